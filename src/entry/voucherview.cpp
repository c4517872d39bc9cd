#include "entry/voucherview.h"

#include "core/tablesum.h"
#include "host/debuglog.h"
#include "host/sessvar.h"
#include "host/svchub.h"
#include "ledger/ledgerpane.h"

namespace sds {

namespace {

const QString kReadFailed = QStringLiteral("凭证明细未能读取，请稍后再试。");

} // namespace

QString VoucherViewer::DetailSelect(int year, int month)
{
    return QStringLiteral(" select V.ID, V.AccYear, V.AccMonth, V.AccCode, A.AccName, V.VouchDate, V.VouchType, V.VouchNum, "
                          " V.Digest, V.MoneyDebit, V.MoneyCredit "
                          " from tEtlVoucher V, tEtlAccount A "
                          " where A.OrgID = V.OrgID and A.AccYear = V.AccYear and A.AccCode = V.AccCode "
                          " and V.AccYear = %1 and V.AccMonth = %2 and V.VouchType = ? and V.VouchNum = ? "
                          " order by V.ID ")
        .arg(year)
        .arg(month);
}

VoucherViewer::VoucherViewer(LedgerPane& pane, std::function<void()> tickStored)
    : pane_(pane), tickStored_(std::move(tickStored))
{
}

bool VoucherViewer::Open()
{
    const MemTable& lines = pane_.vouchers();
    if (!lines.isActive() || lines.eof())
        return false;
    ShowDetailData();
    return true;
}

QString VoucherViewer::currentText(int field) const
{
    const MemTable& lines = pane_.vouchers();
    return lines.eof() ? QString() : lines.value(lines.recNo(), field).toString().trimmed();
}

QString VoucherViewer::voucherType() const { return currentText(vch::VouchType); }
QString VoucherViewer::voucherNumber() const { return currentText(vch::VouchNum); }
QString VoucherViewer::voucherDate() const { return currentText(vch::VouchDate); }

void VoucherViewer::ShowDetailData()
{
    const MemTable& lines = pane_.vouchers();
    if (!lines.isActive() || lines.eof())
        return;
    const int r = lines.recNo();
    const int month = lines.value(r, vch::AccMonth).toInt();
    FsAccCode = lines.value(r, vch::AccCode).toString().trimmed();
    FID = lines.value(r, vch::ID).toInt();
    FvMDebit = Money::fromVariant(lines.value(r, vch::MDebit));
    FvMCredit = Money::fromVariant(lines.value(r, vch::MCredit));
    const QString select = DetailSelect(CurRtnsYear(), month);
    DebugLog(select);
    message_.clear();
    ISvcHub* hub = GetSvcHub();
    QString why;
    MemTable packet;
    if (hub && hub->QueryDataBound(QString::number(GetOrgID()), select,
                                   {lines.value(r, vch::VouchType), lines.value(r, vch::VouchNum)}, why, packet)) {
        detail_ = std::move(packet);
        detail_.first();
        return;
    }
    DebugLog(QStringLiteral("voucher of line %1 not read: %2").arg(FID).arg(hub ? why : QStringLiteral("no communication service")));
    detail_.clearRows();
    message_ = kReadFailed;
}

void VoucherViewer::moved()
{
    if (!FbMondify)
        ShowDetailData();
}

void VoucherViewer::First()
{
    MemTable& lines = pane_.vouchers();
    if (lines.first())
        moved();
}

void VoucherViewer::Last()
{
    MemTable& lines = pane_.vouchers();
    if (lines.moveTo(lines.recordCount() - 1))
        moved();
}

void VoucherViewer::Prior()
{
    MemTable& lines = pane_.vouchers();
    if (!lines.eof() && lines.recNo() > 0 && lines.moveTo(lines.recNo() - 1))
        moved();
}

void VoucherViewer::Next()
{
    MemTable& lines = pane_.vouchers();
    if (!lines.eof() && lines.recNo() + 1 < lines.recordCount() && lines.moveTo(lines.recNo() + 1))
        moved();
}

void VoucherViewer::Check(bool ticked)
{
    MemTable& lines = pane_.vouchers();
    if (!lines.isActive() || lines.eof())
        return;
    FbMondify = true;
    try {
        pane_.setVoucherState(lines.recNo(), ticked ? kTicked : kUnticked);
        if (tickStored_)
            tickStored_();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("voucher tick: ") + QString::fromStdString(e.what()));
    }
    FbMondify = false;
}

Money VoucherViewer::sumDebit() const
{
    return detail_.hasField(QStringLiteral("MoneyDebit")) ? ColumnSum(detail_, QStringLiteral("MoneyDebit")) : Money();
}

Money VoucherViewer::sumCredit() const
{
    return detail_.hasField(QStringLiteral("MoneyCredit")) ? ColumnSum(detail_, QStringLiteral("MoneyCredit")) : Money();
}

} // namespace sds
