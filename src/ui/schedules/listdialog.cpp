/*
 * Builds the two entry dialogs of the list schedules on a shared frameless frame, together with
 * the amount field they use. TfrmSdsListDialog lays out the title bar, the body area, the tip pane
 * and the buttons. Each subclass fills `body` with fields, loads one row from its list by key (0
 * for a new row) and implements save(). 确定 runs OkClick, then save(), then the list's saveEntry
 * through ChangeListOrAsk, and only a true result closes the dialog with FNeedRefresh set. Focus
 * entering a watched field shows that field's tip, keyed by the item code read at first show.
 */
#include "ui/schedules/listdialog.h"

#include "host/debuglog.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "sheet/itemedit.h"
#include "sheet/sheetengine.h"
#include "ui/base/formhelpers.h"
#include "ui/base/image.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"
#include "ui/schedules/scheduleform.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace sds {

// Calls `change` at most twice. A result without changedElsewhere comes back at once. Otherwise
// the user is asked: "no" returns the first result unchanged, and "yes" reruns `change` with the
// list forced so it writes over the other change.
ListChangeResult ChangeListOrAsk(ScheduleList& list, const std::function<ListChangeResult()>& change)
{
    ListChangeResult r = change();
    if (!r.changedElsewhere)
        return r;
    if (!MsgQuestion(QStringLiteral("提示"), r.message + QStringLiteral("\n\n是否仍以本次录入为准保存？")))
        return r;
    // Force is on only around the second call, so later changes through the same list check for
    // conflicts again.
    list.setForce(true);
    r = change();
    list.setForce(false);
    return r;
}

namespace {

// The dialog width is fixed; the title bar, button bar and tip pane heights are added to each
// subclass's body height to give the window size.
constexpr int kWidth = 640;
constexpr int kTitleHeight = 34;
constexpr int kBottomHeight = 54;
constexpr int kTipHeight = 64;

// The readOnly selector only takes effect after a repolish, which TAmountEdit::setReadOnlyField
// does; #btnCancel and #memTip match the object names set in the dialog constructor.
const char* const kStyle = R"(
QLabel { color: #1f2d3d; }
QLineEdit, QComboBox { border: 1px solid #b8c4d2; border-radius: 2px; padding: 1px 4px; background: white; min-height: 22px; }
QLineEdit:focus, QComboBox:focus { border-color: #3a80c7; }
QLineEdit[readOnly="true"] { background: #eceff3; color: #5b6673; }
QGroupBox { border: 1px solid #d6dde6; border-radius: 3px; margin-top: 10px; padding-top: 6px; color: #1f5fa8; font-weight: bold; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }
QPushButton { border: 1px solid #2f6fb0; border-radius: 3px; background: #3a80c7; color: white; padding: 2px 10px; }
QPushButton:hover { background: #4a90d9; }
QPushButton#btnCancel { border-color: #9aa9ba; background: #f4f6f9; color: #1f2d3d; }
QPlainTextEdit#memTip { background: transparent; border: none; color: #5a4a1a; }
)";

// Warning title: the application's display name, or 提示 when none is set.
QString appTitle()
{
    const QString t = QGuiApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("提示") : t;
}

// Captions sit right-aligned against their field and wrap when they are longer than the grid
// column.
QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setWordWrap(true);
    return l;
}

} // namespace

// ---------------------------------------------------------------- amount field

TAmountEdit::TAmountEdit(QWidget* parent) : QLineEdit(parent)
{
    // Accepts an optional sign, up to 14 whole digits and up to four decimals. "-1234.5678" is
    // accepted, while a 15th whole digit or a fifth decimal is rejected as the user types. Partial
    // texts such as "-" or "." can still stand in the field until save.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[+-]?[0-9]{0,14}(\\.[0-9]{0,4})?$")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Starts from a default Money's text so a new field is never blank.
    setValue(Money());
}

// Unparsable text yields whatever a default Money holds, so callers that must tell the two apart
// call hasAmount first.
Money TAmountEdit::value() const
{
    Money m;
    ParseListAmount(text(), m);
    return m;
}

void TAmountEdit::setValue(Money m)
{
    setText(m.toFixed());
}

bool TAmountEdit::hasAmount() const
{
    Money m;
    return ParseListAmount(text(), m);
}

// A read-only field also leaves the focus chain. The unpolish/polish pair reapplies the
// stylesheet's readOnly rule, which Qt does not re-evaluate when the property changes.
void TAmountEdit::setReadOnlyField(bool ro)
{
    setReadOnly(ro);
    setFocusPolicy(ro ? Qt::NoFocus : Qt::StrongFocus);
    style()->unpolish(this);
    style()->polish(this);
}

// Reformats only text that parses, e.g. "12.5" is rewritten through setValue. Unreadable text is
// left as typed so save() can refuse it and put the cursor on this field.
void TAmountEdit::focusOutEvent(QFocusEvent* e)
{
    if (hasAmount())
        setValue(value());
    QLineEdit::focusOutEvent(e);
}

// ---------------------------------------------------------------- dialog pattern

TfrmSdsListDialog::TfrmSdsListDialog(const QString& objectName, const QString& caption, const QString& title,
                                     QSize bodySize, QWidget* owner)
    : TfrmBase(owner)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Frameless, so the title image and title label are the drag handles and imgClose is the close
    // box.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(QString::fromUtf8(kStyle));
    // Worked for the overseas body of 236: bodyHeight is 236 + 64 + 12 = 312, and the window is 34
    // + 312 + 54 = 400 pixels high.
    const int bodyHeight = bodySize.height() + kTipHeight + 12;
    setFixedSize(kWidth, kTitleHeight + bodyHeight + kBottomHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xfb, 0xfc, 0xfe));
    setPalette(pal);
    setAutoFillBackground(true);

    imgTitle = new TImage(this);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    imgTitle->setGeometry(0, 0, kWidth, kTitleHeight);
    imgTitle->Stretch = true;
    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(14, 0, 400, kTitleHeight);
    lblTitle->setFont(UiFontPx(14, true));
    lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    imgClose = new TXkImage(this);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setGeometry(kWidth - 32, 5, 24, 24);
    imgClose->Center = true;
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip(QStringLiteral("关闭"));
    imgBody = new TImage(this);
    imgBody->setObjectName(QStringLiteral("imgBody"));
    imgBody->setGeometry(0, kTitleHeight, kWidth, bodyHeight);
    imgBody->Stretch = true;
    imgBottom = new TImage(this);
    imgBottom->setObjectName(QStringLiteral("imgBottom"));
    imgBottom->setGeometry(0, kTitleHeight + bodyHeight, kWidth, kBottomHeight);
    imgBottom->Stretch = true;

    body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    // The fields' area starts 8 px under the title bar; subclasses put their layouts on it.
    body->setGeometry(12, kTitleHeight + 8, kWidth - 24, bodySize.height());

    // The tip pane starts 4 px under the body; with a body of 236 it runs from 282 to 346, exactly
    // where imgBody ends.
    const int tipTop = kTitleHeight + 8 + bodySize.height() + 4;
    imgTipSide = new TImage(this);
    imgTipSide->setObjectName(QStringLiteral("imgTipSide"));
    imgTipSide->setGeometry(12, tipTop, kWidth - 24, kTipHeight);
    imgTipSide->Stretch = true;
    memTip = new QPlainTextEdit(this);
    memTip->setObjectName(QStringLiteral("memTip"));
    memTip->setReadOnly(true);
    memTip->setFocusPolicy(Qt::NoFocus);
    memTip->setFont(UiFontPt(9));
    memTip->setGeometry(18, tipTop + 4, kWidth - 36, kTipHeight - 8);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The buttons are centred in the bottom bar. For the 400-high window, by = 346 + 13 = 359; 确定
    // is at x 444 and 取消 at 536, ending 22 px from the right edge.
    const int by = kTitleHeight + bodyHeight + (kBottomHeight - 28) / 2;
    btnOk->setGeometry(kWidth - 196, by, 82, 28);
    btnCancel->setGeometry(kWidth - 104, by, 82, 28);
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    MakeDragHandle(imgTitle);
    MakeDragHandle(lblTitle);
    // The close box rejects without touching FNeedRefresh. Only a successful OkClick sets it true,
    // and the list reloads only then.
    connect(imgClose, &TImage::Click, this, [this] { reject(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        FNeedRefresh = false;
        reject();
    });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
}

void TfrmSdsListDialog::FormShow()
{
    // Pictures, the item code and centring happen on the first show only; later shows just run the
    // base. The item code must be set before any field takes focus, since ShowFieldTip builds tip
    // keys from it, so subclasses give focus only after calling this.
    TfrmBase::FormShow();
    if (shown_)
        return;
    shown_ = true;
    SetRoundCorners(this);
    LoadPngImage(imgTitle, QStringLiteral("main_titile_bigbg"));
    LoadXkImage(imgClose, QStringLiteral("icon_close"), QStringLiteral("icon_close_over"));
    LoadPngImage(imgBody, QStringLiteral("textBg"));
    LoadPngImage(imgBottom, QStringLiteral("bbase_bigbg"));
    LoadPngImage(imgTipSide, QStringLiteral("txsm"));
    FCurIConItemCode = SessText(QString::fromLatin1(sv::ItemCode));
    FFormItemCode = FormItemCode(FCurIConItemCode);
    // Centres over the owner's top-level window frame, not over the owner widget itself.
    if (QWidget* owner = parentWidget()) {
        const QRect o = owner->window()->frameGeometry();
        move(o.center() - QPoint(width() / 2, height() / 2));
    }
}

void TfrmSdsListDialog::watchField(QWidget* field)
{
    // The dialog filters the field's events; eventFilter still passes each event on to the base.
    field->installEventFilter(this);
}

bool TfrmSdsListDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn)
        if (auto* w = qobject_cast<QWidget*>(watched))
            ShowFieldTip(w);
    return TfrmBase::eventFilter(watched, e);
}

void TfrmSdsListDialog::ShowFieldTip(QWidget* field)
{
    // For example, "edt3005" and "cbbEdit3005" both give the key FCurIConItemCode + "-3005". A
    // name shorter than four characters shows no tip.
    const QString name = field->objectName();
    if (name.size() >= 4)
        ShowItemTip(memTip, FCurIConItemCode + QLatin1Char('-') + name.right(4));
}

void TfrmSdsListDialog::refuse(const QString& message, const QString& field)
{
    // findChild searches recursively, so fields inside body or a group box are found by object
    // name. An empty or unknown name leaves focus where it is.
    MsgWarning(appTitle(), message);
    if (!field.isEmpty())
        if (auto* w = findChild<QWidget*>(field))
            w->setFocus(Qt::OtherFocusReason);
}

// On false the dialog stays open with its entries; FNeedRefresh is set only just before accept.
bool TfrmSdsListDialog::OkClick()
{
    if (!save())
        return false;
    FNeedRefresh = true;
    accept();
    return true;
}

// ---------------------------------------------------------------- overseas income

TfrmSdsOverseasGainsInfo::TfrmSdsOverseasGainsInfo(OverseasList& list, int key, QWidget* owner)
    : TfrmSdsListDialog(QStringLiteral("frmSdsOverseasGainsInfo"), QStringLiteral("附表6境外所得信息"),
                        QStringLiteral("境外所得抵免"), QSize(kWidth - 24, 236), owner),
      FCreditMethodID(list.method()), FOverseasID(key), list_(list)
{
    // FOperFlag 0 means adding, and save then passes key 0 to saveEntry; a nonzero key changes
    // that row.
    FOperFlag = key == 0 ? 0 : 1;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(0, 150);
    grid->setColumnMinimumWidth(2, 150);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    lblMethod = new QLabel(body);
    lblMethod->setObjectName(QStringLiteral("lblMethod"));
    lblMethod->setStyleSheet(QStringLiteral("color: #1f5fa8; font-weight: bold;"));
    grid->addWidget(lblMethod, 0, 0, 1, 4);

    cbbEdit3001 = new QComboBox(body);
    cbbEdit3001->setObjectName(QStringLiteral("cbbEdit3001"));
    // The items carry "1" and "2" as data, which entry() maps back to the two credit types.
    cbbEdit3001->addItem(CreditTypeName(kCreditDirect), QStringLiteral("1"));
    cbbEdit3001->addItem(CreditTypeName(kCreditIndirect), QStringLiteral("2"));
    cbbEdit3002 = new QComboBox(body);
    cbbEdit3002->setObjectName(QStringLiteral("cbbEdit3002"));
    cbbEdit3002->setMaxVisibleItems(20);
    // A failed country read is only logged. The combo then stays empty, and save() refuses for
    // want of a country.
    try {
        for (const Nation& n : ReadNations())
            cbbEdit3002->addItem(n.name, n.code);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("countries not read: ") + QString::fromUtf8(e.what()));
    }
    // No country is preselected; setEntry picks the row's own.
    cbbEdit3002->setCurrentIndex(-1);
    grid->addWidget(captionLabel(OverseasFieldCaption(3001), body), 1, 0);
    grid->addWidget(cbbEdit3001, 1, 1);
    grid->addWidget(captionLabel(OverseasFieldCaption(3002), body), 1, 2);
    grid->addWidget(cbbEdit3002, 1, 3);
    watchField(cbbEdit3001);
    watchField(cbbEdit3002);

    for (int n = 3003; n <= 3011; ++n) {
        auto* edit = new TAmountEdit(body);
        edit->setObjectName(QStringLiteral("edt%1").arg(n));
        auto* caption = captionLabel(OverseasFieldCaption(n), body);
        caption->setObjectName(QStringLiteral("lbl%1").arg(n));
        // Nine fields fill two column pairs: i = n − 3003 gives row 2 + i/2 and column (i%2)*2.
        // For example, 3008 (i = 5) goes to row 4, caption in column 2 and field in column 3; 3011
        // (i = 8) stands alone in row 6.
        const int i = n - 3003;
        grid->addWidget(caption, 2 + i / 2, (i % 2) * 2);
        grid->addWidget(edit, 2 + i / 2, (i % 2) * 2 + 1);
        edits[n] = edit;
        captions[n] = caption;
        watchField(edit);
    }
    // Rows of hidden fields take no room; the rest stay at the top.
    grid->setRowStretch(2 + 9 / 2 + 1, 1);
    // 3008 shows the rate and 3010 the computed limit; both are written by code, not typed.
    edits[3008]->setReadOnlyField(true);
    edits[3010]->setReadOnlyField(true);
    // Set before the signal connection below, so this choice triggers no recalculation.
    cbbEdit3001->setCurrentIndex(0);

    connect(cbbEdit3001, &QComboBox::currentIndexChanged, this, [this] {
        ShowCreditType();
        Recalculate();
    });
    // Only these four inputs feed the recalculation, which runs when the user leaves or confirms
    // one of them.
    for (int n : {3004, 3005, 3006, 3007})
        connect(edits[n], &QLineEdit::editingFinished, this, [this] { Recalculate(); });

    // A new row starts as a direct credit at the default rate. A key missing from the list is
    // logged, and the dialog then shows these defaults.
    OverseasEntry e;
    e.creditType = kCreditDirect;
    e.rate = DefaultOverseasRate();
    if (key != 0 && !list_.entryOf(key, e))
        DebugLog(QStringLiteral("overseas row %1 not found for the dialog").arg(key));
    setEntry(e);
}

void TfrmSdsOverseasGainsInfo::FormShow()
{
    TfrmSdsListDialog::FormShow();
    // ShowMethod runs first so the method decides 3009–3011; ShowCreditType then touches 3011 only
    // when the method does not hide it.
    ShowMethod();
    ShowCreditType();
    cbbEdit3001->setFocus(Qt::OtherFocusReason);
}

void TfrmSdsOverseasGainsInfo::setEntry(const OverseasEntry& e)
{
    // Signals are blocked so filling the combo does not run ShowCreditType and Recalculate on a
    // half-filled form.
    QSignalBlocker block(cbbEdit3001);
    // A credit type other than the two known ones leaves no selection; ShowCreditType at first
    // show then selects the first item.
    cbbEdit3001->setCurrentIndex(e.creditType == kCreditIndirect ? 1 : e.creditType == kCreditDirect ? 0 : -1);
    // An unknown nation code makes findData return -1, leaving no country selected.
    cbbEdit3002->setCurrentIndex(cbbEdit3002->findData(e.nationCode));
    edits[3003]->setValue(e.gains);
    edits[3004]->setValue(e.taxGains);
    edits[3005]->setValue(e.priorLoss);
    edits[3006]->setValue(e.freeIncome);
    edits[3007]->setValue(e.territoryLoss);
    // The rate is written with toGeneral rather than setValue, so it is not forced into the amount
    // format.
    edits[3008]->setText(e.rate.toGeneral());
    edits[3009]->setValue(e.credits);
    // 3010 is not stored in the entry; it is recomputed from the loaded values under this dialog's
    // method.
    edits[3010]->setValue(ComputeOverseasRow(FCreditMethodID, e).limit);
    edits[3011]->setValue(e.carriedOver);
}

OverseasEntry TfrmSdsOverseasGainsInfo::entry() const
{
    OverseasEntry e;
    // A combo with no selection or with blank text reads as type 0 or an empty nation code, which
    // save() refuses. 3010 is never read back, since it is derived.
    const QString type = cbbEdit3001->currentIndex() < 0 || cbbEdit3001->currentText().trimmed().isEmpty()
                             ? QString()
                             : cbbEdit3001->currentData().toString();
    e.creditType = type == QLatin1String("1") ? kCreditDirect : type == QLatin1String("2") ? kCreditIndirect : 0;
    if (cbbEdit3002->currentIndex() >= 0 && !cbbEdit3002->currentText().trimmed().isEmpty())
        e.nationCode = cbbEdit3002->currentData().toString();
    e.gains = edits[3003]->value();
    e.taxGains = edits[3004]->value();
    e.priorLoss = edits[3005]->value();
    e.freeIncome = edits[3006]->value();
    e.territoryLoss = edits[3007]->value();
    // An unreadable rate becomes a default Money instead of failing.
    e.rate = Money::parse(edits[3008]->text()).value_or(Money());
    e.credits = edits[3009]->value();
    e.carriedOver = edits[3011]->value();
    return e;
}

void TfrmSdsOverseasGainsInfo::showField(int field, bool on)
{
    edits[field]->setVisible(on);
    captions[field]->setVisible(on);
}

void TfrmSdsOverseasGainsInfo::ShowMethod()
{
    const bool fixedRate = FCreditMethodID == kCreditFixedRate;
    lblMethod->setText(QStringLiteral("境外所得抵免方法：") + CreditMethodName(FCreditMethodID));
    // The fixed-rate method hides 3009 to 3011 entirely; any other method shows them.
    for (int n : {3009, 3010, 3011})
        showField(n, !fixedRate);
}

void TfrmSdsOverseasGainsInfo::ShowCreditType()
{
    // An empty selection is reset to the first item with signals blocked, so this call does not
    // re-enter itself.
    if (cbbEdit3001->currentIndex() < 0) {
        QSignalBlocker block(cbbEdit3001);
        cbbEdit3001->setCurrentIndex(0);
    }
    const bool direct = cbbEdit3001->currentData().toString() == QLatin1String("1");
    const bool fixedRate = FCreditMethodID == kCreditFixedRate;
    // 3005, 3006, and 3011 when the method shows it, apply only to direct credit. Otherwise they
    // are hidden and zeroed, so entry() and save() carry zeros rather than stale input.
    showField(3005, direct);
    showField(3006, direct);
    if (!fixedRate)
        showField(3011, direct);
    if (!direct) {
        edits[3005]->setValue(Money());
        edits[3006]->setValue(Money());
        if (!fixedRate)
            edits[3011]->setValue(Money());
    }
}

void TfrmSdsOverseasGainsInfo::Recalculate()
{
    // Computes from the current fields and writes back only the derived values; 3010 becomes the
    // rate applied to the row's taxable amount.
    const OverseasRow r = ComputeOverseasRow(FCreditMethodID, entry());
    // An entry above the income before it is cut down to that income.
    edits[3007]->setValue(r.territoryLoss);
    edits[3010]->setValue(RateProduct(r.taxable, r.rate));
}

bool TfrmSdsOverseasGainsInfo::save()
{
    // Checks in key order, so the first unreadable field from 3003 upward is named and focused;
    // the rate field 3008 is checked too. Hidden fields hold reset values and pass.
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        if (!it.value()->hasAmount()) {
            refuse(ListAmountRefusal(OverseasFieldCaption(it.key())), it.value()->objectName());
            return false;
        }
    }
    const OverseasEntry e = entry();
    // Both checks run, each with its warning.
    bool ok = true;
    if (e.creditType == 0) {
        refuse(QString::fromUtf16(kChooseCreditType), QStringLiteral("cbbEdit3001"));
        ok = false;
    }
    if (e.nationCode.isEmpty()) {
        refuse(QString::fromUtf16(kChooseNation), QStringLiteral("cbbEdit3002"));
        ok = false;
    }
    if (!ok)
        return false;
    // An add passes key 0. The lambda runs again under force if the user confirms over another
    // workstation's change.
    const ListChangeResult r = ChangeListOrAsk(list_, [&] { return list_.saveEntry(FOperFlag == 0 ? 0 : FOverseasID, e); });
    if (!r.ok) {
        // A conflict the user declined has already been asked about, so nothing more is shown.
        if (!r.changedElsewhere)
            refuse(r.message, r.focusField);
        return false;
    }
    // The key as the list reports it, which is a new key after an add.
    FOverseasID = r.key;
    // A warning does not stop the save; the dialog still closes.
    if (!r.warning.isEmpty())
        MsgWarning(appTitle(), r.warning);
    return true;
}

// ---------------------------------------------------------------- investments

TfrmSdsInvestmentInfo::TfrmSdsInvestmentInfo(InvestmentList& list, int key, QWidget* owner)
    : TfrmSdsListDialog(QStringLiteral("frmSdsInvestmentInfo"), QStringLiteral("附表11所得税长期股权投资信息"),
                        QStringLiteral("长期股权投资信息"), QSize(kWidth - 24, 350), owner),
      FInvestID(key), list_(list)
{
    // Same flag as in the overseas dialog: 0 adds and any nonzero key changes that row.
    FOperFlag = key == 0 ? 0 : 1;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Each group gets its own box and grid, so the cell count restarts for each group.
    struct Group {
        const char16_t* title;
        QVector<int> fields;
    };
    const Group groups[] = {
        {u"基本信息", {3001, 3002, 3003}},
        {u"投资成本", {3004, 3005}},
        {u"股息红利", {3006, 3007, 3008}},
        {u"投资转让所得", {3009, 3010, 3011}},
    };
    for (const Group& g : groups) {
        auto* box = new QGroupBox(QString::fromUtf16(g.title), body);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(8, 8, 8, 4);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(4);
        grid->setColumnMinimumWidth(0, 130);
        grid->setColumnMinimumWidth(2, 130);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        int cell = 0;
        for (int n : g.fields) {
            QLineEdit* edit;
            int span = 1;
            // 3001, the name, is a plain text field with a length limit that spans three columns.
            // It is kept out of `edits`, so the amount checks and loops skip it.
            if (n == 3001) {
                edt3001 = new QLineEdit(box);
                edt3001->setMaxLength(kInvesteeNameLength);
                edit = edt3001;
                span = 3;
            } else {
                auto* amount = new TAmountEdit(box);
                edits[n] = amount;
                edit = amount;
            }
            edit->setObjectName(QStringLiteral("edt%1").arg(n));
            auto* caption = captionLabel(InvestmentFieldCaption(n), box);
            caption->setFont(UiFontPt(8));
            // Two cells per row: cell 0 goes to row 0 column 0, cell 1 to row 0 column 2. The name
            // at cell 0 takes two cells, so in the first group 3002 lands in row 1 column 0 and
            // 3003 in row 1 column 2.
            const int row = cell / 2;
            const int col = (cell % 2) * 2;
            grid->addWidget(caption, row, col);
            grid->addWidget(edit, row, col + 1, 1, span);
            cell += span == 3 ? 2 : 1;
            watchField(edit);
        }
        column->addWidget(box);
    }

    InvestmentEntry e;
    // A missing key is logged, and the fields keep the default entry's values.
    if (key != 0 && !list_.entryOf(key, e))
        DebugLog(QStringLiteral("investee %1 not found for the dialog").arg(key));
    edt3001->setText(e.name);
    // The amount fields take their text from the list's own field mapping, keyed like the fields.
    const ListFields f = InvestmentList::fieldsOf(e);
    for (auto it = edits.begin(); it != edits.end(); ++it)
        it.value()->setText(f.value(it.key()));
}

void TfrmSdsInvestmentInfo::FormShow()
{
    TfrmSdsListDialog::FormShow();
    edt3001->setFocus(Qt::OtherFocusReason);
}

InvestmentEntry TfrmSdsInvestmentInfo::entry() const
{
    ListFields f;
    f[3001] = edt3001->text();
    for (auto it = edits.begin(); it != edits.end(); ++it)
        f[it.key()] = it.value()->text();
    // Goes through the list's field-text conversion, the reverse of the fieldsOf call in the
    // constructor.
    return InvestmentList::entryFromFields(f, nullptr);
}

bool TfrmSdsInvestmentInfo::save()
{
    // The name is trimmed in the field itself, so the saved entry and the shown text agree.
    edt3001->setText(edt3001->text().trimmed());
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        if (!it.value()->hasAmount()) {
            refuse(ListAmountRefusal(InvestmentFieldCaption(it.key())), it.value()->objectName());
            return false;
        }
    }
    const InvestmentEntry e = entry();
    // Apart from unreadable amounts, refusals come from saveEntry with the message and the field
    // to focus; a conflict is handled as in the overseas dialog.
    const ListChangeResult r = ChangeListOrAsk(list_, [&] { return list_.saveEntry(FOperFlag == 0 ? 0 : FInvestID, e); });
    if (!r.ok) {
        if (!r.changedElsewhere)
            refuse(r.message, r.focusField);
        return false;
    }
    FInvestID = r.key;
    if (!r.warning.isEmpty())
        MsgWarning(appTitle(), r.warning);
    return true;
}

} // namespace sds
