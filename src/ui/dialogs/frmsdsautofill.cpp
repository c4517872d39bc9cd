#include "ui/dialogs/frmsdsautofill.h"

#include "host/messagebox.h"
#include "ui/base/formhelpers.h"
#include "ui/base/image.h"
#include "ui/base/resourcelib.h"
#include "ui/base/uifont.h"
#include "ui/base/winmessage.h"
#include "ui/base/xkimage.h"
#include "ui/dialogs/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace sds {

namespace {

const QColor kGrey(153, 153, 153);

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& at, const QFont& font,
              const QColor& colour, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    l->setAlignment(align);
    // Never lower than a line of its font: no clipped text.
    l->setGeometry(at.x(), at.y(), at.width(), qMax(at.height(), QFontMetrics(font).height()));
    return l;
}

TImage* image(QWidget* parent, const char* name, const QRect& at)
{
    auto* i = new TImage(parent);
    i->setObjectName(QString::fromLatin1(name));
    i->setGeometry(at);
    i->Stretch = true;
    return i;
}

} // namespace

void TAutoFillThread::run()
{
    AutoFill fill([this](int complete, int total) { emit Progress(complete, total); });
    Result = fill.Run();
    emit Finished();
}

TfrmSdsAutoFill::TfrmSdsAutoFill(QWidget* owner)
    : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmSdsAutoFill"));
    setWindowTitle(QStringLiteral("自动填数"));
    setFixedSize(347, 228);

    imgBG = image(this, "imgBG", QRect(0, 0, 347, 228));
    lblTitle = label(this, "lblTitle", QStringLiteral("自动填数"), QRect(10, 8, 120, 16), UiFontPx(12, true), Qt::white);
    imgRight = image(this, "imgRight", QRect(17, 49, 25, 25));
    lblRight = label(this, "lblRight", QStringLiteral("数据采集已完成！"), QRect(57, 56, 264, 25), UiFontPx(12), QColor(36, 36, 36));
    imgBusy = image(this, "imgBusy", QRect(17, 101, 25, 25));
    lblMessage = label(this, "lblMessage", QString(), QRect(57, 108, 264, 25), UiFontPx(12), QColor(36, 36, 36));
    pbFill = new QProgressBar(this);
    pbFill->setObjectName(QStringLiteral("pbFill"));
    pbFill->setGeometry(57, 136, 280, 22);
    pbFill->setTextVisible(false);
    pbFill->setRange(0, 1);
    pbFill->setValue(0);
    // The caption colours' gradient of the original, as two fixed colours.
    pbFill->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #9fb6cc; border-radius: 2px; background: white; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #bfcddb, stop:1 #2f6fb0); }"));

    imgFinish = image(this, "imgFinish", QRect(52, 36, 46, 46));
    lblFinish = label(this, "lblFinish", QString(), QRect(111, 52, 220, 18), UiFontPx(14, true), QColor(36, 36, 36));
    imgDone = image(this, "imgDone", QRect(58, 110, 16, 16));
    lblDone = label(this, "lblDone", QStringLiteral("已预填写完成项目"), QRect(82, 112, 150, 14), UiFontPx(12), kGrey);
    lblDoneCount = label(this, "lblDoneCount", QString(), QRect(222, 106, 56, 22), UiFontPx(19, true), QColor(0, 128, 0), Qt::AlignCenter);
    lblDoneUnit = label(this, "lblDoneUnit", QStringLiteral("个"), QRect(279, 114, 20, 14), UiFontPx(12), kGrey);
    imgOpen = image(this, "imgOpen", QRect(58, 144, 16, 16));
    lblOpen = label(this, "lblOpen", QStringLiteral("未填写项目，需手工填写"), QRect(82, 146, 150, 14), UiFontPx(12), kGrey);
    lblOpenCount = label(this, "lblOpenCount", QString(), QRect(222, 139, 56, 22), UiFontPx(19, true), QColor(128, 0, 0), Qt::AlignCenter);
    lblOpenUnit = label(this, "lblOpenUnit", QStringLiteral("个"), QRect(279, 145, 20, 14), UiFontPx(12), kGrey);
    lblDone->move(82, 112 + 7 - lblDone->height() / 2);
    lblOpen->move(82, 146 + 7 - lblOpen->height() / 2);
    lblDoneUnit->move(279, 114 + 7 - lblDoneUnit->height() / 2);
    lblOpenUnit->move(279, 145 + 7 - lblOpenUnit->height() / 2);

    imgExit = new TXkImage(this);
    imgExit->setObjectName(QStringLiteral("imgExit"));
    imgExit->setGeometry(38, 195, 68, 26);
    imgExit->Stretch = true;
    lblExit = label(this, "lblExit", QStringLiteral("直接进入"), QRect(38, 195, 68, 26), UiFontPx(12), QColor(36, 36, 36), Qt::AlignCenter);
    imgDemo = new TXkImage(this);
    imgDemo->setObjectName(QStringLiteral("imgDemo"));
    imgDemo->setGeometry(246, 195, 68, 26);
    imgDemo->Stretch = true;
    lblDemo = label(this, "lblDemo", QStringLiteral("查看演示"), QRect(246, 195, 68, 26), UiFontPx(12), QColor(36, 36, 36), Qt::AlignCenter);
    for (QWidget* w : std::initializer_list<QWidget*>{imgExit, imgDemo})
        w->setCursor(Qt::PointingHandCursor);
    // The base class filters every event of the application: the captions'
    // hover and clicks arrive in eventFilter without a filter of their own.
    for (QLabel* l : {lblExit, lblDemo})
        l->setCursor(Qt::PointingHandCursor);
    connect(imgExit, &TXkImage::Click, this, [this] { imgExitClick(); });
    connect(imgDemo, &TXkImage::Click, this, [this] { imgDemoClick(); });
    MakeDragHandle(imgBG);
    MakeDragHandle(lblTitle);

    // FormCreate: the busy view.
    for (QWidget* w : std::initializer_list<QWidget*>{imgFinish, lblFinish, imgDone, imgOpen, lblDone, lblOpen, lblDoneCount,
                                                      lblOpenCount, lblDoneUnit, lblOpenUnit, imgExit, lblExit, imgDemo, lblDemo, pbFill})
        w->hide();
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(width() / 2, height() / 2));
    LoadPngImage(imgBG, QStringLiteral("autofill"));
    LoadPngImage(imgRight, QStringLiteral("right"));
    imgBusy->setAnimation(ResourceBytes(QStringLiteral("busy"), kResRawData), 250); // a missing picture is ignored
    lblMessage->setText(QStringLiteral("正在自动预填写所得税申报项目..."));
    pbFill->show();
}

TfrmSdsAutoFill::~TfrmSdsAutoFill()
{
    if (worker_) {
        // The worker may be waiting for a report to be handled.
        while (!worker_->wait(20))
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        delete worker_;
    }
}

void TfrmSdsAutoFill::InitThread()
{
    if (worker_)
        return;
    worker_ = new TAutoFillThread;
    connect(worker_, &TAutoFillThread::Progress, this, [this](int complete, int total) {
        TWinMessageEvent ev(kProgressMessage, complete, total);
        QCoreApplication::sendEvent(this, &ev);
    }, Qt::BlockingQueuedConnection);
    connect(worker_, &TAutoFillThread::Finished, this, [this] {
        result_ = worker_->Result;
        TWinMessageEvent ev(kFinishedMessage);
        QCoreApplication::sendEvent(this, &ev);
    }, Qt::BlockingQueuedConnection);
    worker_->start();
}

void TfrmSdsAutoFill::FormShow()
{
    TfrmBase::FormShow();
    SetRoundCorners(this);
}

bool TfrmSdsAutoFill::event(QEvent* e)
{
    if (e->type() == TWinMessageEvent::EventType) {
        auto* m = static_cast<TWinMessageEvent*>(e);
        if (m->message() == kProgressMessage) {
            CompleteFillCount = int(m->wParam());
            TotalFillCount = int(m->lParam());
            pbFill->setRange(0, qMax(1, TotalFillCount));
            pbFill->setValue(qMin(CompleteFillCount, qMax(1, TotalFillCount)));
            pbFill->repaint();
            return true;
        }
        if (m->message() == kFinishedMessage) {
            showResult();
            return true;
        }
    }
    return TfrmBase::event(e);
}

void TfrmSdsAutoFill::showResult()
{
    TotalFillCount = result_.total;
    CompleteFillCount = result_.complete;
    for (QWidget* w : std::initializer_list<QWidget*>{imgRight, lblRight, imgBusy, lblMessage, pbFill})
        w->hide();
    LoadPngImage(imgDone, QStringLiteral("icon_bmp_01"));
    LoadPngImage(imgOpen, QStringLiteral("icon_bmp_02"));
    LoadXkImage(imgExit, QStringLiteral("Button01"), QStringLiteral("Button01over"));
    LoadXkImage(imgDemo, QStringLiteral("Button01"), QStringLiteral("Button01over"));
    const FillCounts n = CalcAutoFillCount();
    if (n.done <= 0) {
        LoadPngImage(imgFinish, QStringLiteral("sad"));
        lblFinish->setText(QStringLiteral("很遗憾！未找到相关财务数据"));
    } else {
        LoadPngImage(imgFinish, QStringLiteral("happy"));
        lblFinish->setText(QStringLiteral("恭喜您！报表预填写完成"));
    }
    lblDoneCount->setText(QString::number(n.done));
    lblOpenCount->setText(QString::number(n.open));
    for (QWidget* w : std::initializer_list<QWidget*>{imgFinish, lblFinish, imgDone, imgOpen, lblDone, lblOpen, lblDoneCount,
                                                      lblOpenCount, lblDoneUnit, lblOpenUnit, imgExit, lblExit, imgDemo, lblDemo})
        w->show();
    lblExit->raise();
    lblDemo->raise();
    busy_ = false;
    repaint();
    if (!result_.ok) {
        const QString message = result_.message;
        QTimer::singleShot(0, this, [message] { MsgWarning(QStringLiteral("提示"), message); });
    }
}

void TfrmSdsAutoFill::imgExitClick()
{
    if (!busy_)
        accept();
}

void TfrmSdsAutoFill::imgDemoClick()
{
    if (busy_)
        return;
    hide();
    ShowSdsDemo(parentWidget());
    accept();
}

void TfrmSdsAutoFill::closeEvent(QCloseEvent* e)
{
    if (busy_) {
        e->ignore();
        return;
    }
    TfrmBase::closeEvent(e);
}

void TfrmSdsAutoFill::keyPressEvent(QKeyEvent* e)
{
    if (busy_ && e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    TfrmBase::keyPressEvent(e);
}

void TfrmSdsAutoFill::reject()
{
    if (!busy_)
        TfrmBase::reject();
}

bool TfrmSdsAutoFill::eventFilter(QObject* watched, QEvent* e)
{
    TXkImage* button = watched == lblExit ? imgExit : watched == lblDemo ? imgDemo : nullptr;
    if (button) {
        if (e->type() == QEvent::Enter)
            button->DoMouseEnter();
        else if (e->type() == QEvent::Leave)
            button->DoMouseLeave();
        else if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            QMetaObject::invokeMethod(this, [this, button] { button == imgExit ? imgExitClick() : imgDemoClick(); },
                                      Qt::QueuedConnection);
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, e);
}

} // namespace sds
