/*
 * Lists tax modules of one kind at a time as 80-pixel panels in a scroll area, each with a tick
 * box, a name and a read-only description, and saves the ticks on OK. Modules holds every module
 * with its ticked state. ShowType builds a fresh panel list for one kind, and shown_ maps each
 * panel position to its index in Modules. current_ marks the highlighted panel, which keys, the
 * wheel and clicks move through setCurrentPanel. Every real change of a tick is appended to
 * Changes for SaveTaxModules.
 */
#include "ui/dialogs/frmsdstaxmodule.h"

#include "host/debuglog.h"
#include "host/messagebox.h"
#include "ui/base/image.h"
#include "ui/base/xkimage.h"
#include "ui/base/uifont.h"
#include "ui/dialogs/dialogs.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace sds {

namespace {

constexpr int kPanelWidth = 686;
constexpr int kPanelHeight = 80;
// Six panels fit the scroll area: its height is 6 × 80 + 2 = 482.
constexpr int kVisiblePanels = 6;

const QColor kWhite(255, 255, 255);
const QColor kAlternate(247, 253, 254);
const QColor kCurrent(227, 242, 248);
const QColor kEdge(231, 245, 251);

const char16_t* const kTabCaptions[] = {u"常用涉税模块", u"其他涉税模块", u"财务数据科目模块"};

} // namespace

TfrmSdsTaxModule::TfrmSdsTaxModule(QWidget* owner)
    : TfrmSdsDialog(owner, QSize(728, 627), QStringLiteral("涉税模块信息"), QStringLiteral("window_bg"))
{
    setObjectName(QStringLiteral("frmSdsTaxModule"));
    setWindowTitle(QStringLiteral("涉税模块管理"));
    useWindowTitle();
    imgLeftBorder = makeImage("imgLeftBorder", QRect(0, 34, 6, 545));
    imgRightBorder = makeImage("imgRightBorder", QRect(722, 34, 6, 545));
    imgBottomBorder = makeImage("imgBottomBorder", QRect(0, 579, 728, 6));
    imgBottom = makeImage("imgBottom", QRect(0, 585, 728, 42));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    lblHint = new QLabel(QStringLiteral("* 请根据企业当年发生的财务行为，选择添加对应的涉税模块。"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setGeometry(20, 42, 600, 22);
    lblHint->setFont(UiFontPx(12, true));
    lblHint->setStyleSheet(QStringLiteral("color: rgb(255,128,0);"));

    // Tab i shows kind i + 1; it is checkable so that its checked style marks the kind on show.
    for (int i = 0; i < 3; ++i) {
        auto* t = new QPushButton(QString::fromUtf16(kTabCaptions[i]), this);
        t->setObjectName(QStringLiteral("tab%1").arg(i + 1));
        t->setGeometry(20 + i * 112, 68, 110, 25);
        t->setCheckable(true);
        t->setAutoDefault(false);
        t->setFont(UiFontPx(12));
        t->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid #b8cde0; border-bottom: none; border-top-left-radius: 3px; "
            "border-top-right-radius: 3px; background: #eef4fa; color: #1f2d3d; padding: 0; }"
            "QPushButton:checked { background: #2f6fb0; color: white; border-color: #2f6fb0; }"));
        connect(t, &QPushButton::clicked, this, [this, i] { ShowType(i + 1); });
        Tabs << t;
    }

    sbxModules = new QScrollArea(this);
    sbxModules->setObjectName(QStringLiteral("sbxModules"));
    sbxModules->setGeometry(14, 93, kPanelWidth + 18, kPanelHeight * kVisiblePanels + 2);
    sbxModules->setFrameShape(QFrame::Box);
    sbxModules->setStyleSheet(QStringLiteral("QScrollArea { border: 1px solid #b8cde0; background: white; }"));
    sbxModules->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbxModules->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sbxModules->setFocusPolicy(Qt::StrongFocus);

    btnOk = makeButton(QStringLiteral("确定"), "btnOk", QRect(530, 592, 82, 28));
    btnCancel = makeButton(QStringLiteral("取消"), "btnCancel", QRect(622, 592, 82, 28));
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmSdsTaxModule::LoadImages()
{
    TfrmSdsDialog::LoadImages();
    LoadPngImage(imgLeftBorder, QStringLiteral("left_bg"));
    LoadPngImage(imgRightBorder, QStringLiteral("right_bg"));
    LoadPngImage(imgBottomBorder, QStringLiteral("bottom_bo_bg"));
    LoadPngImage(imgBottom, QStringLiteral("bottom_bg"));
}

void TfrmSdsTaxModule::FormShow()
{
    TfrmSdsDialog::FormShow();
    try {
        // On a read error Modules keeps its earlier contents, which are empty on the first show,
        // and the dialog still opens on kind 1.
        Modules = LoadTaxModules();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("tax modules not read: ") + QString::fromUtf8(e.what()));
        MsgWarning(QStringLiteral("提示"), QStringLiteral("涉税模块读取失败，请稍后再试。"));
    }
    // Changes restarts with each show, so it only holds edits made since the modules were last
    // read.
    Changes.clear();
    ShowType(1);
    sbxModules->setFocus();
}

void TfrmSdsTaxModule::ShowType(int type)
{
    type_ = type;
    for (int i = 0; i < Tabs.size(); ++i)
        Tabs[i]->setChecked(i + 1 == type);
    shown_.clear();
    for (int i = 0; i < Modules.size(); ++i)
        if (Modules[i].type == type)
            shown_ << i;
    // A fresh list of panels for the kind.
    list_ = new QWidget;
    // An empty kind still gets one panel height, so the list widget never has zero height.
    list_->setFixedSize(kPanelWidth, qMax(1, int(shown_.size())) * kPanelHeight);
    panels_.clear();
    for (int k = 0; k < shown_.size(); ++k) {
        const TaxModule& m = Modules[shown_[k]];
        auto* p = new QWidget(list_);
        p->setObjectName(QStringLiteral("pnlModule%1").arg(m.id));
        p->setGeometry(0, k * kPanelHeight, kPanelWidth, kPanelHeight);
        p->setAutoFillBackground(true);
        auto* top = new QFrame(p);
        top->setGeometry(0, 0, kPanelWidth, 1);
        top->setStyleSheet(QStringLiteral("background: rgb(231,245,251);"));
        auto* bottom = new QFrame(p);
        bottom->setGeometry(0, kPanelHeight - 1, kPanelWidth, 1);
        bottom->setStyleSheet(QStringLiteral("background: rgb(231,245,251);"));
        auto* check = new QCheckBox(p);
        check->setObjectName(QStringLiteral("chkModule"));
        check->setGeometry(16, 12, 20, 20);
        check->setChecked(m.checked);
        check->setFocusPolicy(Qt::NoFocus);
        auto* name = new QLabel(m.name, p);
        name->setObjectName(QStringLiteral("lblName"));
        name->setGeometry(40, 10, 600, 24);
        name->setFont(UiFontPx(13, true));
        name->setCursor(Qt::PointingHandCursor);
        auto* desc = new QPlainTextEdit(m.desc, p);
        desc->setObjectName(QStringLiteral("memDesc"));
        desc->setGeometry(38, 36, 630, 40);
        desc->setReadOnly(true);
        desc->setFrameShape(QFrame::NoFrame);
        desc->setFocusPolicy(Qt::NoFocus);
        desc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        desc->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: rgb(128,128,128); }"));
        desc->viewport()->setAutoFillBackground(false);
        // Every part of a panel carries its position as the "panel" property, which eventFilter
        // reads to find the panel a wheel turn or press landed on. The description gets it on its
        // viewport because mouse events go to the viewport, not to the editor.
        desc->viewport()->setProperty("panel", k);
        p->setProperty("panel", k);
        name->setProperty("panel", k);
        const int index = shown_[k];
        // The box's toggle makes its panel current and records the module by its index in Modules,
        // whether the toggle came from a mouse tick, Space or a click on the name.
        connect(check, &QCheckBox::toggled, this, [this, index, k](bool on) {
            setCurrentPanel(k);
            setChecked(index, on);
        });
        panels_ << p;
    }
    sbxModules->setWidget(list_);
    // With no panels current_ is -1: Space then does nothing, and setCurrentPanel's range check
    // refuses Up and Down.
    current_ = shown_.isEmpty() ? -1 : 0;
    paintPanels();
}

int TfrmSdsTaxModule::panelCount() const
{
    return int(panels_.size());
}

QWidget* TfrmSdsTaxModule::panel(int index) const
{
    return index >= 0 && index < panels_.size() ? panels_[index] : nullptr;
}

QCheckBox* TfrmSdsTaxModule::panelCheck(int index) const
{
    QWidget* p = panel(index);
    return p ? p->findChild<QCheckBox*>(QStringLiteral("chkModule")) : nullptr;
}

void TfrmSdsTaxModule::setCurrentPanel(int index)
{
    // Out-of-range moves are dropped, so Up on the first panel and Down on the last do nothing.
    if (index < 0 || index >= panels_.size())
        return;
    current_ = index;
    sbxModules->ensureWidgetVisible(panels_[index], 0, 0);
    paintPanels();
}

void TfrmSdsTaxModule::paintPanels()
{
    for (int k = 0; k < panels_.size(); ++k) {
        QPalette pal = panels_[k]->palette();
        // The current panel gets its highlight; the others alternate, with even positions white
        // and odd positions pale.
        pal.setColor(QPalette::Window, k == current_ ? kCurrent : (k % 2 == 0 ? kWhite : kAlternate));
        panels_[k]->setPalette(pal);
    }
}

void TfrmSdsTaxModule::setChecked(int moduleIndex, bool on)
{
    TaxModule& m = Modules[moduleIndex];
    // An unchanged state adds nothing, but ticking and then unticking a module adds two entries,
    // {id, true} then {id, false}, and the save receives them in that order.
    if (m.checked == on)
        return;
    m.checked = on;
    Changes << ModuleChange{m.id, on};
}

void TfrmSdsTaxModule::TogglePanel(int index)
{
    // Going through the box fires its toggled signal, so the change is recorded exactly as a mouse
    // tick would be.
    if (QCheckBox* c = panelCheck(index))
        c->setChecked(!c->isChecked());
}

void TfrmSdsTaxModule::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space && current_ >= 0) {
        TogglePanel(current_);
        return;
    }
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
        setCurrentPanel(current_ + (e->key() == Qt::Key_Down ? 1 : -1));
        return;
    }
    TfrmSdsDialog::keyPressEvent(e);
}

// The base class filters every event of the application: the panels' are
// taken here, those of other windows passed on.
bool TfrmSdsTaxModule::eventFilter(QObject* watched, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Only events of the scroll area and its descendants are handled here, and only once a panel
    // list exists; all other events go straight to the base filter.
    if (!w || !list_ || !(w == sbxModules || sbxModules->isAncestorOf(w)))
        return TfrmSdsDialog::eventFilter(watched, e);
    if (e->type() == QEvent::Wheel && (watched == sbxModules || watched == sbxModules->viewport() ||
                                       watched->property("panel").isValid())) {
        // One wheel event moves the current panel by exactly one, whatever its delta: a negative y
        // moves down and a positive y moves up. Returning true stops the scroll area from
        // scrolling on its own, and the view follows through setCurrentPanel.
        const int steps = static_cast<QWheelEvent*>(e)->angleDelta().y();
        if (steps != 0)
            setCurrentPanel(current_ + (steps < 0 ? 1 : -1));
        return true;
    }
    if (e->type() == QEvent::MouseButtonPress && watched->property("panel").isValid()) {
        const int k = watched->property("panel").toInt();
        // A press on the name toggles the tick and then selects the panel; the press is not
        // consumed and also reaches the base filter.
        if (watched->objectName() == QLatin1String("lblName"))
            TogglePanel(k); // a click on the name ticks
        setCurrentPanel(k);
        sbxModules->setFocus();
    }
    if (e->type() == QEvent::KeyPress && watched == sbxModules) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The scroll area would use these keys for scrolling, so they are taken here and handled
        // by keyPressEvent.
        if (k->key() == Qt::Key_Space || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            keyPressEvent(k);
            return true;
        }
    }
    return TfrmSdsDialog::eventFilter(watched, e);
}

void TfrmSdsTaxModule::OkClick()
{
    // On failure the message is shown and the dialog stays open with the ticks and Changes as they
    // are.
    const TaxModuleSaveResult r = SaveTaxModules(Changes);
    if (!r.saved) {
        MsgWarning(QStringLiteral("提示"), r.message);
        return;
    }
    accept();
}

bool ShowSdsTaxModule(QWidget* owner)
{
    QPointer<TfrmSdsTaxModule> d = new TfrmSdsTaxModule(owner);
    const bool ok = d->ShowModal() == QDialog::Accepted;
    delete d.data();
    return ok;
}

} // namespace sds
