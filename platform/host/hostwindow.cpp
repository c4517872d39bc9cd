#include "hostwindow.h"

#include "host/usererror.h"

#include "host/home.h"
#include "host/hostcommand.h"
#include "ui/library/launchers.h"
#include "host/messagebox.h"
#include "host/sessvar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace sdshost {

namespace {

HostWindow* gInstance = nullptr;

void hostFormFreed(quint32 tag)
{
    if (gInstance)
        gInstance->formFreed(tag);
}

// The screen each command opens.
struct Route {
    const char* command;
    const char* launcher;
};
const Route kRoutes[] = {
    {"2001", "ShowSdsHSNavForm"},        {"2002", "ShowSdsYJNavForm"},
    {"2003", "ShowSdsCwDataForm"},       {"2004", "ShowSdsCwDataForm"},
    {"2005", "ShowSdsCwDataForm"},       {"2006", "ShowSdsTaxAdjustForm"},
    {"2007", "ShowSdsPatchupLossForm"},  {"2008", "ShowSdsReliefForm"},
    {"2009", "ShowSdsOverseasGainsForm"}, {"2010", "ShowSdsTaxAdjustForm"},
    {"2011", "ShowSdsDepreciationForm"}, {"2012", "ShowSdsCwDataForm"},
    {"2013", "ShowSdsInvestmentForm"},   {"2014", "ShowSdsYjDataForm"},
    {"2015", "ShowSdsRptForm"},
};

QString returnText()
{
    const QString type = sds::SessText(QString::fromLatin1(sds::sv::RtnsTypeID));
    const QString year = sds::SessText(QString::fromLatin1(sds::sv::RtnsYear));
    const QString period = sds::SessText(QString::fromLatin1(sds::sv::RtnsPeriod));
    if (type == QLatin1String("1"))
        return year + QStringLiteral("年 年度汇算清缴");
    if (type == QLatin1String("2"))
        return year + QStringLiteral("年 第") + period + QStringLiteral("季度 预缴");
    if (type == QLatin1String("3"))
        return year + QStringLiteral("年 ") + period + QStringLiteral("月 预缴");
    return QStringLiteral("未选择申报");
}

} // namespace

void WriteDefaultSkin()
{
    const QString dir = sds::HomePath(QStringLiteral("skin"));
    const QString file = QDir(dir).filePath(QStringLiteral("msgbox.qss"));
    if (QFile::exists(file) || !QDir().mkpath(dir))
        return;
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(R"(QMessageBox { background: #f6f9fc; }
QMessageBox QLabel { color: #1f2d3d; }
QMessageBox QPushButton { border: 1px solid #2f6fb0; border-radius: 3px; background: #3a80c7; color: white;
                          padding: 4px 16px; min-width: 56px; icon-size: 0px; }
QMessageBox QPushButton:hover { background: #4a90d9; }
QMessageBox QPushButton:default { border-color: #245a93; }
)");
    f.commit();
}

HostWindow::HostWindow(QWidget* parent)
    : QMainWindow(parent)
{
    gInstance = this;
    setWindowTitle(QStringLiteral("企业所得税申报"));
    resize(1180, 760);
    setStyleSheet(QStringLiteral(
        "QMainWindow { background: #f6f9fc; }"
        "QToolBar { background: #2f6fb0; border: none; padding: 4px 8px; spacing: 6px; }"
        "QToolBar QToolButton { color: white; padding: 5px 12px; border-radius: 3px; }"
        "QToolBar QToolButton:hover { background: #3d82c8; }"
        "QStatusBar { background: #e9eff6; color: #1f2d3d; border-top: 1px solid #c9d6e3; }"
        "QStatusBar QLabel { padding: 0 8px; }"));

    auto* bar = addToolBar(QStringLiteral("功能"));
    bar->setMovable(false);
    bar->addAction(QStringLiteral("开始申报"), this, [this] { openStart(); });
    bar->addAction(QStringLiteral("年度汇算清缴"), this, [this] { runCommand(QStringLiteral("2001")); });
    bar->addAction(QStringLiteral("预缴"), this, [this] { runCommand(QStringLiteral("2002")); });
    bar->addAction(QStringLiteral("申报报表"), this, [this] { runCommand(QStringLiteral("2015")); });
    bar->addAction(QStringLiteral("关闭功能"), this, [this] { runCommand(QStringLiteral("cmd:close")); });

    workArea_ = new QWidget(this);
    workArea_->setObjectName(QStringLiteral("workArea"));
    auto* l = new QVBoxLayout(workArea_);
    hint_ = new QLabel(QStringLiteral("点击“开始申报”，选择账套、申报类型和申报期间。"), workArea_);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setStyleSheet(QStringLiteral("color: #8a97a6; font-size: 15px;"));
    l->addWidget(hint_);
    setCentralWidget(workArea_);

    sessionLabel_ = new QLabel(this);
    activeLabel_ = new QLabel(this);
    statusBar()->addWidget(sessionLabel_, 1);
    statusBar()->addPermanentWidget(activeLabel_);
    showSession();
}

HostWindow::~HostWindow()
{
    if (gInstance == this)
        gInstance = nullptr;
}

HostWindow* HostWindow::instance()
{
    return gInstance;
}

bool HostWindow::loadLibrary(QString& error)
{
    if (sds_.isLoaded())
        return true;
    if (!sds_.load(QStringLiteral("Sds"))) {
        error = sds_.errorString();
        return false;
    }
    return true;
}

bool HostWindow::openStart()
{
    auto fn = reinterpret_cast<sds::ShowDialogFn>(sds_.resolve("ShowSdsStartForm"));
    if (!fn) {
        sds::MsgInformation(QStringLiteral("提示"), QStringLiteral("申报程序库中没有启动窗口。"));
        return false;
    }
    if (!pressInStart_.isEmpty()) {
        // Automation: press the named button as soon as the dialog is up.
        auto* timer = new QTimer(this);
        const qint64 until = QDateTime::currentMSecsSinceEpoch() + 20000;
        connect(timer, &QTimer::timeout, this, [this, timer, until] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* b = modal ? modal->findChild<QAbstractButton*>(pressInStart_) : nullptr;
            if (b && b->isVisible()) {
                timer->deleteLater();
                b->click();
            } else if (QDateTime::currentMSecsSinceEpoch() > until) {
                timer->deleteLater();
            }
        });
        timer->start(50);
    }
    log(QStringLiteral("start"));
    const bool ok = fn(qApp, &hostFormFreed);
    log(QStringLiteral("start result ") + (ok ? QStringLiteral("true") : QStringLiteral("false")));
    showSession();
    return ok;
}

void HostWindow::runCommand(const QString& command)
{
    log(QStringLiteral("command ") + command);
    if (command.startsWith(QLatin1String("cmd:Caption-"))) {
        setWindowTitle(command.mid(12));
        return;
    }
    if (command == QLatin1String("cmd:close")) {
        closeForms();
        return;
    }
    if (command == QLatin1String("cmd:update")) {
        sds::MsgInformation(QStringLiteral("提示"), QStringLiteral("本程序不提供在线升级。"));
        return;
    }
    if (command == QLatin1String("1005")) {
        sds::MsgInformation(QStringLiteral("提示"), QStringLiteral("本程序不提供财务报表功能。"));
        return;
    }
    for (const Route& r : kRoutes) {
        if (command == QLatin1String(r.command)) {
            // Open after the sender's handler has finished (the sender may be a closing dialog).
            const char* launcher = r.launcher;
            QTimer::singleShot(0, this, [this, command, launcher] { openScreen(command, launcher); });
            return;
        }
    }
    sds::MsgInformation(QStringLiteral("提示"), QStringLiteral("本程序不提供该功能（命令 %1）。").arg(command));
}

void HostWindow::openScreen(const QString& command, const char* launcher)
{
    showSession();
    // A navigator already open is brought forward and reloaded.
    if (command == QLatin1String("2001") || command == QLatin1String("2002")) {
        for (const QPointer<QWidget>& f : std::as_const(forms_)) {
            if (f && f->property("gsFuncCode").toString() == command) {
                f->raise();
                f->show();
                QMetaObject::invokeMethod(f, "ReLoadForm");
                return;
            }
        }
    }
    auto fn = reinterpret_cast<sds::ShowFormFn>(sds_.resolve(launcher));
    if (!fn) {
        sds::MsgInformation(QStringLiteral("提示"),
                            QStringLiteral("该功能的窗口尚未提供（命令 %1，%2）。").arg(command, QString::fromLatin1(launcher)));
        return;
    }
    QWidget* form = fn(qApp, &hostFormFreed);
    if (!form)
        return;
    const quint32 tag = nextTag_++;
    form->setProperty("Tag", qint64(tag));
    form->setProperty("gsFuncCode", command);
    form->setProperty("gsFuncName", QString::fromLatin1(launcher));
    form->setProperty("gsDllName", QStringLiteral("Sds"));
    forms_.insert(tag, form);
    hint_->hide();
    log(QStringLiteral("opened %1 tag %2").arg(QString::fromLatin1(launcher)).arg(tag));
}

void HostWindow::formFreed(quint32 tag)
{
    log(QStringLiteral("freed %1").arg(tag));
    forms_.remove(tag);
    if (openFormCount() == 0)
        hint_->show();
}

int HostWindow::openFormCount() const
{
    int n = 0;
    for (const QPointer<QWidget>& f : forms_)
        n += f ? 1 : 0;
    return n;
}

void HostWindow::closeForms()
{
    const auto forms = forms_;
    for (const QPointer<QWidget>& f : forms)
        if (f)
            f->close();
}

bool HostWindow::event(QEvent* e)
{
    if (e->type() == sds::HostCommandEvent::EventType) {
        runCommand(static_cast<sds::HostCommandEvent*>(e)->command());
        return true;
    }
    if (e->type() == sds::ActivationEvent::EventType) {
        const QString text = QString::fromUtf8(static_cast<sds::ActivationEvent*>(e)->data().constData());
        log(QStringLiteral("activate ") + text);
        activeLabel_->setText(QStringLiteral("当前功能 ") + text);
        return true;
    }
    return QMainWindow::event(e);
}

void HostWindow::closeEvent(QCloseEvent* e)
{
    closeForms();
    QMainWindow::closeEvent(e);
}

void HostWindow::log(const QString& line)
{
    const QByteArray path = qgetenv("SDS_HOST_LOG");
    if (path.isEmpty())
        return;
    QFile f(QString::fromLocal8Bit(path));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write((line + QLatin1Char('\n')).toUtf8());
}

void HostWindow::showSession()
{
    QString org;
    try {
        org = sds::GetOrgCode().isEmpty() ? QStringLiteral("未选择账套")
                                          : sds::GetOrgCode() + QStringLiteral(" ") + sds::GetOrgName();
        sessionLabel_->setText(QStringLiteral("账套：") + org + QStringLiteral("    申报：") + returnText());
    } catch (const std::exception& e) {
        sessionLabel_->setText(sds::UserMessage(e, QStringLiteral("当前账套未能读取"), QStringLiteral("host session label")));
    }
}

} // namespace sdshost
