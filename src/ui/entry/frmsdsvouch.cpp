#include "ui/entry/frmsdsvouch.h"

#include "entry/entrytexts.h"
#include "ledger/ledgerpane.h"
#include "ui/base/datagrid.h"
#include "ui/base/formhelpers.h"
#include "ui/base/image.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"
#include "ui/entry/checkcolumn.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace sds {

namespace {

constexpr int kWidth = 760;
constexpr int kHeight = 470;
constexpr int kTitleHeight = 34;

// Draws the row of the current line on its own background.
class CurrentLineDelegate : public QStyledItemDelegate {
public:
    CurrentLineDelegate(VoucherViewer& viewer, QObject* parent) : QStyledItemDelegate(parent), viewer_(viewer) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const MemTable& d = viewer_.detail();
        const int idField = d.fieldIndex(QStringLiteral("ID"));
        if (idField >= 0 && index.row() < d.recordCount() && d.value(index.row(), idField).toInt() == viewer_.currentId())
            painter->fillRect(option.rect, QColor(252, 226, 123));
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    VoucherViewer& viewer_;
};

// Pressing a toolbar picture or its caption shifts the caption one pixel
// right and down; releasing shifts it back and runs the button.
class ToolButton : public QObject {
public:
    ToolButton(TXkImage* picture, QLabel* caption, std::function<void()> click)
        : QObject(picture), caption_(caption), click_(std::move(click))
    {
        picture->installEventFilter(this);
        caption->installEventFilter(this);
        picture->setCursor(Qt::PointingHandCursor);
        caption->setCursor(Qt::PointingHandCursor);
        picture_ = picture;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Enter && watched == caption_)
            picture_->DoMouseEnter();
        if (e->type() == QEvent::Leave && watched == caption_)
            picture_->DoMouseLeave();
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
            return false;
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
            return false;
        if (e->type() == QEvent::MouseButtonPress) {
            caption_->move(caption_->pos() + QPoint(1, 1));
            pressed_ = true;
        } else if (pressed_) {
            pressed_ = false;
            caption_->move(caption_->pos() - QPoint(1, 1));
            if (click_)
                click_();
        }
        return true;
    }

private:
    TXkImage* picture_ = nullptr;
    QLabel* caption_;
    std::function<void()> click_;
    bool pressed_ = false;
};


} // namespace

TfrmSdsVouch::TfrmSdsVouch(LedgerPane& pane, std::function<void()> tickStored, std::function<void()> changed,
                           QWidget* owner)
    : TfrmBase(owner), viewer_(pane, std::move(tickStored)), changed_(std::move(changed))
{
    setObjectName(QStringLiteral("frmSdsVouch"));
    setWindowTitle(QStringLiteral("凭证信息"));
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xf4, 0xf7, 0xfb));
    setPalette(pal);

    imgTitle = new TImage(this);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    imgTitle->Stretch = true;
    MakeDragHandle(imgTitle);
    imgTitleLeft = new TImage(this);
    imgTitleLeft->setObjectName(QStringLiteral("imgTitleLeft"));
    imgTitleRight = new TImage(this);
    imgTitleRight->setObjectName(QStringLiteral("imgTitleRight"));
    lblTitle = new QLabel(QStringLiteral("凭证信息"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(UiFontPt(10, true));
    lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    lblTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgClose = new TXkImage(this);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setCursor(Qt::PointingHandCursor);
    connect(imgClose, &TImage::Click, this, [this] { reject(); });

    auto tool = [this](TXkImage*& pic, QLabel*& caption, const char* name, const QString& text) {
        pic = new TXkImage(this);
        pic->setObjectName(QStringLiteral("img%1").arg(QLatin1String(name)));
        caption = new QLabel(text, this);
        caption->setObjectName(QStringLiteral("lbl%1").arg(QLatin1String(name)));
        caption->setFont(UiFontPt(9));
    };
    tool(imgFirst, lblFirst, "First", QStringLiteral("首行"));
    tool(imgPrior, lblPrior, "Prior", QStringLiteral("后退"));
    tool(imgNext, lblNext, "Next", QStringLiteral("前进"));
    tool(imgLast, lblLast, "Last", QStringLiteral("末尾"));
    tool(imgChecked, lblChecked, "Checked", QStringLiteral("选中"));
    tool(imgUnchecked, lblUnchecked, "Unchecked", QStringLiteral("不选"));
    tool(imgExit, lblExit, "Exit", QStringLiteral("关闭"));

    lblVoucher = new QLabel(QStringLiteral("记账凭证"), this);
    lblVoucher->setObjectName(QStringLiteral("lblVoucher"));
    lblVoucher->setFont(UiFontPt(16, true));
    lblVoucher->setAlignment(Qt::AlignCenter);
    lblVouchType = new QLabel(this);
    lblVouchType->setObjectName(QStringLiteral("lblVouchType"));
    lblVouchType->setFont(UiFontPt(10));
    edtVouchNum = new QLineEdit(this);
    edtVouchNum->setObjectName(QStringLiteral("edtVouchNum"));
    edtVouchNum->setReadOnly(true);
    lblDate = new QLabel(QStringLiteral("凭证日期"), this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblDate->setFont(UiFontPt(10));
    edtVouchDate = new QLineEdit(this);
    edtVouchDate->setObjectName(QStringLiteral("edtVouchDate"));
    edtVouchDate->setReadOnly(true);
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setStyleSheet(QStringLiteral("color: red;"));

    dbgrdhDetail = new TDataGrid(this);
    dbgrdhDetail->setObjectName(QStringLiteral("dbgrdhDetail"));
    dbgrdhDetail->Tag = 1;
    dbgrdhDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdhDetail->setSelectionMode(QAbstractItemView::NoSelection);
    dbgrdhDetail->tableModel()->setReadOnly(true);
    dbgrdhDetail->verticalHeader()->setDefaultSectionSize(25);
    dbgrdhDetail->horizontalHeader()->setFixedHeight(30);
    TGridColumn digest = EntryColumn("Digest", QStringLiteral("摘要"), 220);
    digest.Footer = TFooterValue::fvText;
    digest.FooterText = QString::fromUtf16(entrytext::kTotal);
    TGridColumn debit = EntryColumn("MoneyDebit", QStringLiteral("借金额"), 120, 2);
    TGridColumn credit = EntryColumn("MoneyCredit", QStringLiteral("贷金额"), 120, 2);
    debit.Footer = credit.Footer = TFooterValue::fvSum;
    dbgrdhDetail->setColumns({digest, EntryColumn("AccCode", QStringLiteral("科目代码"), 100),
                              EntryColumn("AccName", QStringLiteral("科目名称"), 150), debit, credit});
    dbgrdhDetail->setFooterVisible(true);
    dbgrdhDetail->setItemDelegate(new CurrentLineDelegate(viewer_, dbgrdhDetail));
    imgBottom = new TImage(this);
    imgBottom->setObjectName(QStringLiteral("imgBottom"));
    imgBottom->Stretch = true;
    LinkMouseDownUp();
}

void TfrmSdsVouch::LinkMouseDownUp()
{
    new ToolButton(imgFirst, lblFirst, [this] { step([this] { viewer_.First(); }); });
    new ToolButton(imgPrior, lblPrior, [this] { step([this] { viewer_.Prior(); }); });
    new ToolButton(imgNext, lblNext, [this] { step([this] { viewer_.Next(); }); });
    new ToolButton(imgLast, lblLast, [this] { step([this] { viewer_.Last(); }); });
    new ToolButton(imgChecked, lblChecked, [this] { step([this] { viewer_.Check(true); }); });
    new ToolButton(imgUnchecked, lblUnchecked, [this] { step([this] { viewer_.Check(false); }); });
    new ToolButton(imgExit, lblExit, [this] { reject(); });
}

void TfrmSdsVouch::LoadImages()
{
    LoadXkImage(imgClose, QStringLiteral("icon_close"), QStringLiteral("icon_close_over"));
    LoadPngImage(imgTitle, QStringLiteral("window_bg"));
    LoadPngImage(imgTitleLeft, QStringLiteral("window_left"));
    LoadPngImage(imgTitleRight, QStringLiteral("window_right"));
    LoadXkImage(imgFirst, QStringLiteral("btnfirst"), QStringLiteral("btnfirst_over"));
    LoadXkImage(imgPrior, QStringLiteral("btnprior"), QStringLiteral("btnprior_over"));
    LoadXkImage(imgNext, QStringLiteral("btnnext"), QStringLiteral("btnnext_over"));
    LoadXkImage(imgLast, QStringLiteral("btnlast"), QStringLiteral("btnlast_over"));
    LoadXkImage(imgChecked, QStringLiteral("btnchecked"), QStringLiteral("btnchecked_over"));
    LoadXkImage(imgUnchecked, QStringLiteral("btnunchecked"), QStringLiteral("btnunchecked_over"));
    LoadXkImage(imgExit, QStringLiteral("btnclose"), QStringLiteral("btnclose_over"));
    LoadPngImage(imgBottom, QStringLiteral("bottom_bg"));
}

void TfrmSdsVouch::FormShow()
{
    TfrmBase::FormShow();
    LoadImages();
    SetRoundCorners(this);
}

void TfrmSdsVouch::resizeEvent(QResizeEvent* e)
{
    TfrmBase::resizeEvent(e);
    const int w = width(), h = height();
    imgTitle->setGeometry(0, 0, w, kTitleHeight);
    imgTitleLeft->setGeometry(0, 0, 10, kTitleHeight);
    imgTitleRight->setGeometry(w - 10, 0, 10, kTitleHeight);
    lblTitle->setGeometry(12, 0, 200, kTitleHeight);
    imgClose->setGeometry(w - 30, 5, 24, 24);
    int x = 10;
    for (auto [pic, caption] : {std::pair{imgFirst, lblFirst}, std::pair{imgPrior, lblPrior}, std::pair{imgNext, lblNext},
                                std::pair{imgLast, lblLast}, std::pair{imgChecked, lblChecked},
                                std::pair{imgUnchecked, lblUnchecked}, std::pair{imgExit, lblExit}}) {
        pic->setGeometry(x, kTitleHeight + 8, 64, 26);
        caption->setGeometry(x + 27, kTitleHeight + 8 + 5, 34, 16);
        caption->raise();
        x += 70;
    }
    const int head = kTitleHeight + 42;
    lblVoucher->setGeometry(0, head, w, 34);
    lblVouchType->setGeometry(20, head + 40, 60, 24);
    edtVouchNum->setGeometry(84, head + 40, 110, 24);
    lblDate->setGeometry(w - 250, head + 40, 70, 24);
    edtVouchDate->setGeometry(w - 175, head + 40, 150, 24);
    lblMessage->setGeometry(210, head + 40, w - 470, 24);
    const int gridTop = head + 72;
    imgBottom->setGeometry(0, h - 16, w, 16);
    dbgrdhDetail->setGeometry(10, gridTop, w - 20, h - 16 - gridTop - 6);
}

void TfrmSdsVouch::ShowDetailData()
{
    lblVouchType->setText(viewer_.voucherType());
    edtVouchNum->setText(viewer_.voucherNumber());
    edtVouchDate->setText(viewer_.voucherDate());
    lblMessage->setText(viewer_.message());
    dbgrdhDetail->setTable(&viewer_.detail());
    dbgrdhDetail->viewport()->update();
}

void TfrmSdsVouch::step(const std::function<void()>& action)
{
    action();
    ShowDetailData();
    if (changed_)
        changed_();
}

bool ShowVoucherViewer(LedgerPane& pane, std::function<void()> tickStored, std::function<void()> changed, QWidget* owner)
{
    if (!pane.vouchers().isActive() || pane.vouchers().eof())
        return false;
    auto* form = new TfrmSdsVouch(pane, std::move(tickStored), std::move(changed), owner);
    struct Free {
        TfrmSdsVouch* f;
        ~Free() { delete f; }
    } free{form};
    if (!form->viewer().Open())
        return false;
    form->ShowDetailData();
    return form->ShowModal() == QDialog::Accepted;
}

} // namespace sds
