#include "sheet/formhelpers.h"

#include "host/sessvar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace sds {

bool IsLedgerOrg()
{
    return SessText(QString::fromLatin1(sv::OrgType)) == QLatin1String("1");
}

int GetAccDC(const QString& direction)
{
    if (direction.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0)
        return 0;
    if (direction.compare(QLatin1String("J"), Qt::CaseInsensitive) == 0)
        return 1;
    return 2;
}

bool HasRows(const MemTable& table)
{
    return table.isActive() && table.recordCount() > 0 && table.recNo() < table.recordCount();
}

std::optional<QString> TableTitle(const QString& formCode, int year, int period)
{
    static const char* const kTitles[] = {
        "年度汇算清缴申报主表",
        "收入明细表",
        "成本费用明细表",
        "纳税调整项目明细表",
        "企业所得税弥补亏损明细表",
        "税收优惠明细表",
        "境外所得税抵免计算明细表",
        "以公允价值计量资产纳税调整表",
        "广告费和业务宣传费跨年度纳税调整表",
        "资产折旧、摊销纳税调整明细表",
        "资产减值准备项目调整明细表",
        "长期股权投资所得（损失）明细表",
    };
    if (formCode == QLatin1String("99"))
        return QStringLiteral("%1年 第%2季度 预缴纳税申报表").arg(year).arg(period);
    if (formCode == QLatin1String("98"))
        return QStringLiteral("%1年 %2月 预缴纳税申报表").arg(year).arg(period);
    if (formCode.size() == 2 && formCode[0].isDigit() && formCode[1].isDigit()) {
        const int n = formCode.toInt();
        if (n >= 0 && n <= 11)
            return QString::fromUtf8(kTitles[n]);
    }
    return std::nullopt;
}

std::optional<QString> TableTitle(const QString& formCode)
{
    return TableTitle(formCode, CurRtnsYear(), CurRtnsPeriod());
}

void Delay(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

} // namespace sds
