#include "ui/schedules/scheduleform.h"

#include "host/debuglog.h"
#include "sheet/sheetengine.h"
#include "ui/base/formhelpers.h"
#include "ui/base/image.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

namespace sds {

TfrmSdsScheduleForm::TfrmSdsScheduleForm(const QString& objectName, const QString& caption, QWidget* owner)
    : TfrmBase(owner)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xf4, 0xf7, 0xfb));
    setPalette(pal);
    imgToolBar = new TImage(this);
    imgToolBar->setObjectName(QStringLiteral("imgToolBar"));
    imgIcon = new TImage(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
}

void TfrmSdsScheduleForm::layoutToolBar(const QString& formCode)
{
    LoadBmpImage(imgToolBar, QStringLiteral("hsqj_right"));
    if (imgToolBar->Picture().isNull())
        LoadPngImage(imgToolBar, QStringLiteral("hsqj_right"));
    LoadPngImage(imgIcon, QStringLiteral("iconEdit"));
    LayoutToolBarImage(imgToolBar);
    FitToolBarWidth(imgToolBar, width());
    LayoutTableTitle(formCode, imgIcon, lblTitle);
}

void TfrmSdsScheduleForm::resizeEvent(QResizeEvent* e)
{
    TfrmBase::resizeEvent(e);
    FitToolBarWidth(imgToolBar, width());
    layoutControls();
}

void TfrmSdsScheduleForm::paintEvent(QPaintEvent* e)
{
    TfrmBase::paintEvent(e);
    // The thin border of a child window.
    QPainter p(this);
    p.setPen(QColor(0x9a, 0xa9, 0xba));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ShowItemTip(QPlainTextEdit* pane, const QString& itemCode)
{
    QString tip;
    try {
        if (GetItemTipText(itemCode, tip))
            pane->setPlainText(tip);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("tip of %1: %2").arg(itemCode, QString::fromUtf8(e.what())));
    }
}

} // namespace sds
