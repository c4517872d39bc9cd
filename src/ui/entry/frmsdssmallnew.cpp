/*
 * Runs the small and micro enterprise and high-technology relief dialog: a fixed 600×500 frameless
 * window whose widgets sit at absolute positions, small-enterprise inputs in the left column and
 * the high-technology side in the right. The dialog holds no figures of its own. Each radio click
 * or finished edit goes to `form_`, and `syncView` then rewrites every widget from what `form_`
 * reports. `syncing_` is set throughout a refresh so that signals raised by that refresh are not
 * fed back into `form_`. Focus events tell `form_` which field is active so both hint boxes can
 * change. `recomputed_` is set only when 确定 is accepted.
 */
#include "ui/entry/frmsdssmallnew.h"

#include "host/messagebox.h"
#include "ui/base/formhelpers.h"
#include "ui/base/image.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

namespace sds {

namespace {

// Green marks a relief whose conditions are met and red one that is not; `syncView` picks between
// them for the two captions.
const QColor kMet(45, 168, 30);
const QColor kNotMet(255, 0, 0);

// Sets the text colour through the palette. The captions have no style sheet, so the palette
// colour is the one that shows.
void colour(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// Builds a titled box holding two radio buttons side by side, made exclusive by a `QButtonGroup`
// that the box owns. The buttons are returned through the reference parameters. Their object names
// add "Yes" and "No" to `name`, so "rgSmall" gives "rgSmallYes" and "rgSmallNo".
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& title, QRadioButton*& first,
                      const QString& firstText, QRadioButton*& second, const QString& secondText)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(8, 2, 8, 2);
    first = new QRadioButton(firstText, g);
    second = new QRadioButton(secondText, g);
    first->setObjectName(QStringLiteral("%1Yes").arg(QLatin1String(name)));
    second->setObjectName(QStringLiteral("%1No").arg(QLatin1String(name)));
    l->addWidget(first);
    l->addWidget(second);
    auto* group = new QButtonGroup(g);
    group->addButton(first);
    group->addButton(second);
    return g;
}

// Places a label at a fixed geometry; most rows use the default height of 20.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h = 20)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    return l;
}

// Number fields: 24 pixels high and right-aligned. The two income fields are created read-only
// because they only display `form_`'s figure.
QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 24);
    e->setReadOnly(readOnly);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

} // namespace

TfrmSdsSmallNew::TfrmSdsSmallNew(QWidget* owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmSdsSmallNew"));
    setWindowTitle(QStringLiteral("附表5 小型微利企业减免税"));
    setFixedSize(600, 500);

    // Body, title bar and bottom strip do not overlap: 0–34, 34–446 and 446–500. The title's
    // corner pieces are created after `imgTitle`, so they stack above it.
    imgBody = new TImage(this);
    imgBody->setObjectName(QStringLiteral("imgBody"));
    imgBody->Stretch = true;
    imgBody->setGeometry(0, 34, 600, 412);
    MakeDragHandle(imgBody);
    imgTitle = new TImage(this);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    imgTitle->Stretch = true;
    imgTitle->setGeometry(0, 0, 600, 34);
    MakeDragHandle(imgTitle);
    imgTitleLeft = new TImage(this);
    imgTitleLeft->setObjectName(QStringLiteral("imgTitleLeft"));
    imgTitleLeft->setGeometry(0, 0, 10, 34);
    imgTitleRight = new TImage(this);
    imgTitleRight->setObjectName(QStringLiteral("imgTitleRight"));
    imgTitleRight->setGeometry(590, 0, 10, 34);
    lblTitle = label(this, "lblTitle", QStringLiteral("小型微利高新技术企业减免税"), 14, 7, 300);
    lblTitle->setFont(UiFontPt(10, true));
    lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    // Mouse events on the title text pass through to `imgTitle` underneath.
    lblTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgClose = new TXkImage(this);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setGeometry(570, 5, 24, 24);
    imgClose->setCursor(Qt::PointingHandCursor);
    connect(imgClose, &TImage::Click, this, [this] { imgCloseClick(); });
    imgBottom = new TImage(this);
    imgBottom->setObjectName(QStringLiteral("imgBottom"));
    imgBottom->Stretch = true;
    imgBottom->setGeometry(0, 446, 600, 54);
    MakeDragHandle(imgBottom);

    // The small-enterprise side.
    rgSmall = radioGroup(this, "rgSmall", QStringLiteral("小型微利企业"), rbSmallYes, QStringLiteral("是"), rbSmallNo,
                         QStringLiteral("否"));
    rgSmall->setGeometry(16, 44, 270, 46);
    rgForbid = radioGroup(this, "rgForbid", QStringLiteral("是否从事国家非限制和禁止行业"), rbForbidYes,
                          QStringLiteral("是"), rbForbidNo, QStringLiteral("否"));
    rgForbid->setGeometry(16, 94, 270, 46);
    lblPeople = label(this, "lblPeople", QStringLiteral("企业从业人数（全年平均人数）"), 16, 146, 270);
    edtPeople = edit(this, "edtPeople", 16, 168, 150, false);
    // Labels created with empty text are filled by `syncView` from `form_`.
    lblPeopleLimit = label(this, "lblPeopleLimit", QString(), 172, 170, 114);
    lblAssets = label(this, "lblAssets", QStringLiteral("资产总额（全年平均数）"), 16, 196, 270);
    edtAssets = edit(this, "edtAssets", 16, 218, 150, false);
    lblAssetLimit = label(this, "lblAssetLimit", QString(), 172, 220, 114);
    rgTrade = radioGroup(this, "rgTrade", QStringLiteral("所属行业"), rbIndustrial, QStringLiteral("工业企业"), rbOther,
                         QStringLiteral("其他企业"));
    rgTrade->setGeometry(16, 246, 270, 46);
    lblIncome = label(this, "lblIncome", QStringLiteral("当前应纳税所得额"), 16, 298, 150);
    edtIncome = edit(this, "edtIncome", 16, 320, 150, true);
    lblIncomeLimit = label(this, "lblIncomeLimit", QStringLiteral("小于等于30万"), 172, 322, 114);
    lblSmallRateTitle = label(this, "lblSmallRateTitle", QStringLiteral("小型微利企业减免税率 ="), 16, 352, 160);
    lblSmallRate = label(this, "lblSmallRate", QString(), 176, 352, 110);
    lblSmallCaption = label(this, "lblSmallCaption", QString(), 16, 378, 160);
    lblSmallAmount = label(this, "lblSmallAmount", QString(), 176, 378, 110);
    lblSmallHint = label(this, "lblSmallHint", QString(), 16, 410, 270, 26);
    // The high-technology side.
    rgHigh = radioGroup(this, "rgHigh", QStringLiteral("高新技术企业"), rbHighYes, QStringLiteral("是"), rbHighNo,
                        QStringLiteral("否"));
    rgHigh->setGeometry(314, 44, 270, 46);
    lblHighIncome = label(this, "lblHighIncome", QStringLiteral("当前应纳税所得额"), 314, 298, 150);
    edtHighIncome = edit(this, "edtHighIncome", 314, 320, 150, true);
    lblHighRateTitle = label(this, "lblHighRateTitle", QStringLiteral("高新技术企业减免税率 ="), 314, 352, 160);
    lblHighRate = label(this, "lblHighRate", QString(), 474, 352, 110);
    lblHighCaption = label(this, "lblHighCaption", QString(), 314, 378, 160);
    lblHighAmount = label(this, "lblHighAmount", QString(), 474, 378, 110);
    lblHighHint = label(this, "lblHighHint", QString(), 314, 410, 270, 26);
    for (QLabel* hint : {lblSmallHint, lblHighHint}) {
        hint->setStyleSheet(QStringLiteral("QLabel { background: #fbfcfe; border: 1px solid #d6dde6; color: #666; padding-left: 4px; }"));
    }
    // Both amounts stay bold and red. `syncView` changes only their text and whether they are
    // visible.
    for (QLabel* amount : {lblSmallAmount, lblHighAmount}) {
        amount->setFont(UiFontPt(10, true));
        colour(amount, kNotMet);
    }
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(400, 458, 80, 28);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(496, 458, 80, 28);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // 取消 closes the dialog without consulting `form_`. The title's close image goes through
    // `PressClose` instead.
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    // Each radio click runs its action on `form_` and then refreshes the whole view. The click is
    // ignored while a refresh is running.
    auto click = [this](QRadioButton* b, std::function<void()> action) {
        connect(b, &QRadioButton::clicked, this, [this, action] {
            if (syncing_)
                return;
            action();
            syncView();
        });
    };
    click(rbSmallYes, [this] { form_.ClickSmall(true); });
    click(rbSmallNo, [this] { form_.ClickSmall(false); });
    click(rbForbidYes, [this] { form_.ClickForbid(true); });
    click(rbForbidNo, [this] { form_.ClickForbid(false); });
    // Trade codes are 1 for industrial and 2 for other. `syncView` checks 其他企业 for any code other
    // than 1.
    click(rbIndustrial, [this] { form_.ClickTrade(1); });
    click(rbOther, [this] { form_.ClickTrade(2); });
    click(rbHighYes, [this] { form_.ClickHigh(true); });
    click(rbHighNo, [this] { form_.ClickHigh(false); });
    // `editingFinished` fires on Enter or on loss of focus. It can also fire when `syncView` hides
    // a focused edit, which is why the handlers check `syncing_`.
    connect(edtPeople, &QLineEdit::editingFinished, this, [this] { peopleLeft(); });
    connect(edtAssets, &QLineEdit::editingFinished, this, [this] { assetsLeft(); });
    // Every input reports its focus through `eventFilter`, so the hints follow the active field.
    for (QWidget* w : std::initializer_list<QWidget*>{rbSmallYes, rbSmallNo, rbForbidYes, rbForbidNo, edtPeople, edtAssets,
                                                      rbIndustrial, rbOther, edtIncome, edtHighIncome, rbHighYes, rbHighNo})
        w->installEventFilter(this);
}

void TfrmSdsSmallNew::FormShow()
{
    TfrmBase::FormShow();
    LoadPngImage(imgTitle, QStringLiteral("window_bg"));
    LoadPngImage(imgTitleLeft, QStringLiteral("window_left"));
    LoadPngImage(imgTitleRight, QStringLiteral("window_right"));
    LoadPngImage(imgBody, QStringLiteral("textBg"));
    LoadXkImage(imgClose, QStringLiteral("icon_close"), QStringLiteral("icon_close_over"));
    LoadPngImage(imgBottom, QStringLiteral("bbase_bigbg"));
    SetRoundCorners(this);
    // `form_` is prepared before the first `syncView` reads it.
    form_.Show();
    syncView();
}

// Formats the assets for display. For example, "-1234567.6" rounds to 1234568, which the C locale
// groups as "1,234,568", and the negative sign turns it into "(1,234,568)". Text that does not
// parse counts as zero and shows "0". Empty text stays empty.
QString TfrmSdsSmallNew::assetsShown() const
{
    // ",0;(,0)": whole yuan with separators, a negative amount in brackets.
    if (form_.assetsText().isEmpty())
        return {};
    const Money m = Money::parse(form_.assetsText()).value_or(Money());
    const QString whole = QLocale(QLocale::C).toString(qlonglong(std::llround(abs(m).toDouble())));
    return m < Money() ? QStringLiteral("(%1)").arg(whole) : whole;
}

void TfrmSdsSmallNew::syncView()
{
    syncing_ = true;
    rbSmallYes->setChecked(form_.isSmall());
    rbSmallNo->setChecked(!form_.isSmall());
    rbForbidYes->setChecked(form_.isForbid());
    rbForbidNo->setChecked(!form_.isForbid());
    rbIndustrial->setChecked(form_.trade() == 1);
    rbOther->setChecked(form_.trade() != 1);
    rbHighYes->setChecked(form_.isHigh());
    rbHighNo->setChecked(!form_.isHigh());
    // A focused edit is left alone so a refresh does not overwrite what is being typed.
    if (!edtPeople->hasFocus())
        edtPeople->setText(form_.peopleText());
    if (!edtAssets->hasFocus())
        edtAssets->setText(assetsShown());
    // Both columns show the same taxable income.
    const QString income = form_.income().toGeneral();
    edtIncome->setText(income);
    edtHighIncome->setText(income);
    lblPeopleLimit->setText(form_.peopleLimit());
    lblAssetLimit->setText(form_.assetLimit());
    // The small-enterprise details only for "是".
    for (QWidget* w : std::initializer_list<QWidget*>{rgForbid, lblPeople, edtPeople, lblPeopleLimit, lblAssets,
                                                      edtAssets, lblAssetLimit, rgTrade, lblIncome, edtIncome,
                                                      lblIncomeLimit})
        w->setVisible(form_.detailsShown());
    lblSmallRate->setText(form_.smallRateText());
    lblHighRate->setText(form_.highRateText());
    lblSmallCaption->setText(form_.smallCaption());
    // A caption turns green when its relief is allowed. The amount and its rate appear only in
    // that case.
    colour(lblSmallCaption, form_.allowSmall() ? kMet : kNotMet);
    lblSmallAmount->setText(form_.smallAmount());
    for (QWidget* w : std::initializer_list<QWidget*>{lblSmallAmount, lblSmallRateTitle, lblSmallRate})
        w->setVisible(form_.allowSmall());
    lblHighCaption->setText(form_.highCaption());
    colour(lblHighCaption, form_.allowNew() ? kMet : kNotMet);
    lblHighAmount->setText(form_.highAmount());
    for (QWidget* w : std::initializer_list<QWidget*>{lblHighAmount, lblHighRateTitle, lblHighRate})
        w->setVisible(form_.allowNew());
    lblSmallHint->setText(form_.smallHint());
    lblHighHint->setText(form_.highHint());
    syncing_ = false;
}

// Commits the typed headcount. On rejection it warns with `form_`'s message. Either way the edit
// is rewritten with `form_`'s text. The result tells `btnOkClick` whether to go on.
bool TfrmSdsSmallNew::peopleLeft()
{
    if (syncing_)
        return true;
    const bool ok = form_.EnterPeople(edtPeople->text());
    if (!ok)
        MsgWarning(QStringLiteral("提示"), form_.message());
    edtPeople->setText(form_.peopleText());
    syncView();
    return ok;
}

// `syncView` runs first because it skips the still-focused edit. The formatted assets are then
// written explicitly, even while the field keeps focus.
bool TfrmSdsSmallNew::assetsLeft()
{
    if (syncing_)
        return true;
    const bool ok = form_.EnterAssets(edtAssets->text());
    if (!ok)
        MsgWarning(QStringLiteral("提示"), form_.message());
    syncView();
    edtAssets->setText(assetsShown());
    return ok;
}

// On focus-in the filter tells `form_` which field became active and refreshes only the two hints.
// The event is always passed on to the base class.
bool TfrmSdsSmallNew::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        using F = SmallNewForm::Field;
        if (watched == edtPeople)
            form_.Focus(F::People);
        else if (watched == edtAssets) {
            form_.Focus(F::Assets);
            // Entering the assets field swaps the formatted figure for the raw text, so the number
            // can be edited without separators or brackets.
            edtAssets->setText(form_.assetsText());
        } else if (watched == edtIncome || watched == edtHighIncome)
            form_.Focus(F::Income);
        else if (watched == rbSmallYes || watched == rbSmallNo)
            form_.Focus(F::Small);
        else if (watched == rbForbidYes || watched == rbForbidNo)
            form_.Focus(F::Forbid);
        else if (watched == rbIndustrial || watched == rbOther)
            form_.Focus(F::Trade);
        else if (watched == rbHighYes || watched == rbHighNo)
            form_.Focus(F::High);
        lblSmallHint->setText(form_.smallHint());
        lblHighHint->setText(form_.highHint());
    }
    return TfrmBase::eventFilter(watched, e);
}

void TfrmSdsSmallNew::btnOkClick()
{
    // A headcount or assets still being typed counts as left.
    if ((edtPeople->hasFocus() && !peopleLeft()) || (edtAssets->hasFocus() && !assetsLeft()))
        return;
    // `form_` gets the final say. A refusal keeps the dialog open with its message.
    if (!form_.PressOk()) {
        MsgWarning(QStringLiteral("提示"), form_.message());
        return;
    }
    // Set only on an accepted OK; the other exits leave it as it was.
    recomputed_ = true;
    accept();
}

void TfrmSdsSmallNew::imgCloseClick()
{
    // Closing through the title image also asks `form_`, and a refusal keeps the dialog open.
    if (!form_.PressClose()) {
        MsgWarning(QStringLiteral("提示"), form_.message());
        return;
    }
    reject();
}

} // namespace sds
