#include "ui/check/frmsdscheck.h"

#include "host/messagebox.h"
#include "host/sessvar.h"
#include "ui/base/formhelpers.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"

#include <QAction>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace sds {

namespace {

const char* const kStyle = R"(
QPushButton { border: 1px solid #2f6fb0; border-radius: 3px; background: #3a80c7; color: white; padding: 2px 10px; }
QPushButton:hover { background: #4a90d9; }
QPushButton:pressed { background: #2f6fb0; }
QPushButton#rzbtbtnClose { border-color: #9aa9ba; background: #f4f6f9; color: #1f2d3d; }
QPushButton#rzbtbtnClose:hover { background: #e6ebf1; }
QLabel { color: #1f2d3d; }
QTableView { border: 1px solid #b8c4d2; gridline-color: #dde3ea; selection-background-color: #d6e6f7; selection-color: #1f2d3d; }
QHeaderView::section { background: #e8eef5; color: #1f2d3d; border: none; border-right: 1px solid #c9d3de;
                       border-bottom: 1px solid #c9d3de; padding: 3px; }
)";

const QColor kErrorColor(192, 41, 30);
const QColor kWarningColor(178, 106, 0);

constexpr int kWidth = 820;
constexpr int kHeight = 500;

} // namespace

void CheckFindingsModel::setFindings(QVector<check::CheckFinding> findings)
{
    beginResetModel();
    findings_ = std::move(findings);
    endResetModel();
}

QVariant CheckFindingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= findings_.size())
        return {};
    const check::CheckFinding& f = findings_[index.row()];
    if (role == Qt::ForegroundRole)
        return f.level == check::CheckLevel::Error ? kErrorColor : kWarningColor;
    if (role == Qt::ToolTipRole)
        return f.message;
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 3 || index.column() == 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return f.levelText();
    case 1: return f.code;
    case 2: return check::PrintedTableTitle(f.table);
    case 3: return f.line > 0 ? QString::number(f.line) : QString();
    case 4: return f.col > 0 ? QString::number(f.col) : QString();
    case 5: return f.itemName.isEmpty() ? f.item : f.itemName;
    case 6: return f.message;
    }
    return {};
}

QVariant CheckFindingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char16_t* const titles[] = {u"级别", u"代码", u"申报表", u"行次", u"列次", u"项目", u"说明"};
    return QString::fromUtf16(titles[section]);
}

TfrmSdsCheck::TfrmSdsCheck(QWidget* owner)
    : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmSdsCheck"));
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QString::fromUtf8(kStyle));

    imgTitle = new TImage(this);
    imgTitle->setGeometry(0, 0, kWidth, 34);
    imgTitle->Stretch = true;
    lblTitle = new QLabel(QStringLiteral("表间校验"), this);
    lblTitle->setGeometry(14, 0, 300, 34);
    lblTitle->setFont(UiFontPx(14, true));
    lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    imgClose = new TXkImage(this);
    imgClose->setGeometry(kWidth - 32, 5, 24, 24);
    imgClose->Center = true;
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip(QStringLiteral("关闭"));

    lblSummary = new QLabel(this);
    lblSummary->setGeometry(16, 42, kWidth - 32, 40);
    lblSummary->setWordWrap(true);

    Findings = new CheckFindingsModel(this);
    grdFindings = new QTableView(this);
    grdFindings->setGeometry(16, 86, kWidth - 32, kHeight - 86 - 56 - 50);
    grdFindings->setModel(Findings);
    grdFindings->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFindings->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFindings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFindings->setWordWrap(false);
    grdFindings->setTextElideMode(Qt::ElideRight);
    grdFindings->verticalHeader()->setVisible(false);
    grdFindings->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdFindings->verticalHeader()->setDefaultSectionSize(24);
    QHeaderView* h = grdFindings->horizontalHeader();
    h->setStretchLastSection(true);
    h->setHighlightSections(false);
    const int widths[] = {44, 96, 84, 44, 44, 130};
    for (int c = 0; c < 6; ++c)
        grdFindings->setColumnWidth(c, widths[c]);

    lblDetail = new QLabel(this);
    lblDetail->setGeometry(16, kHeight - 56 - 46, kWidth - 32, 44);
    lblDetail->setWordWrap(true);
    lblDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);

    rzbtbtnRecheck = new QPushButton(QStringLiteral("重新校验"), this);
    rzbtbtnRecheck->setObjectName(QStringLiteral("rzbtbtnRecheck"));
    rzbtbtnRecheck->setGeometry(kWidth - 16 - 82 * 2 - 10, kHeight - 42, 82, 28);
    rzbtbtnClose = new QPushButton(QStringLiteral("关闭"), this);
    rzbtbtnClose->setObjectName(QStringLiteral("rzbtbtnClose"));
    rzbtbtnClose->setGeometry(kWidth - 16 - 82, kHeight - 42, 82, 28);
    rzbtbtnRecheck->setAutoDefault(false);
    rzbtbtnClose->setAutoDefault(false);

    const std::pair<QWidget*, const char*> names[] = {{imgTitle, "imgTitle"}, {lblTitle, "lblTitle"}, {imgClose, "imgClose"},
                                                      {lblSummary, "lblSummary"}, {grdFindings, "grdFindings"},
                                                      {lblDetail, "lblDetail"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QString::fromLatin1(name));
    for (QWidget* w : std::initializer_list<QWidget*>{imgTitle, lblTitle})
        MakeDragHandle(w);

    connect(imgClose, &TXkImage::Click, this, [this] { reject(); });
    connect(rzbtbtnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(rzbtbtnRecheck, &QPushButton::clicked, this, [this] { RecheckClick(); });
    connect(grdFindings, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { OpenFinding(i.row()); });
    connect(grdFindings->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        lblDetail->setText(i.isValid() ? Findings->finding(i.row()).message : QString());
    });
}

void TfrmSdsCheck::FormShow()
{
    TfrmBase::FormShow();
    SetRoundCorners(this);
    LoadXkImage(imgClose, QStringLiteral("icon_close"), QStringLiteral("icon_close_over"));
    LoadPngImage(imgTitle, QStringLiteral("main_titile_bg"));
}

void TfrmSdsCheck::ShowResult(const check::ValidationResult& r)
{
    Findings->setFindings(r.findings);
    QString text;
    QColor colour(0x1f, 0x2d, 0x3d);
    if (!r.ran) {
        text = r.message;
        colour = kErrorColor;
    } else if (r.findings.isEmpty()) {
        text = QStringLiteral("未发现问题：各表之间、与其他申报表之间的关系均已核对。");
    } else {
        text = QStringLiteral("共发现%1项：错误%2项，提示%3项。").arg(r.findings.size()).arg(r.errors()).arg(r.warnings());
        text += r.errors() > 0 ? QStringLiteral("有错误的申报表请改正后再申报。") : QStringLiteral("提示项请核对，不影响申报。");
        text += QStringLiteral("双击一项可打开相应的项目修改。");
        if (r.errors() > 0)
            colour = kErrorColor;
    }
    lblSummary->setText(text);
    lblSummary->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    lblDetail->clear();
    if (Findings->rowCount() > 0)
        grdFindings->selectRow(0);
}

void TfrmSdsCheck::OpenFinding(int row)
{
    if (row < 0 || row >= Findings->rowCount())
        return;
    const check::CheckFinding& f = Findings->finding(row);
    const QString command = check::ItemFormCommand(f.item);
    if (command.isEmpty()) {
        MsgNotice(QStringLiteral("这一项没有对应的填写项目，请按说明核对申报表。"));
        return;
    }
    SetSessText(QString::fromLatin1(sv::ItemCode), f.item);
    SetSessText(QString::fromLatin1(kSessItemCell), f.cellText());
    accept();
    SendHostCommand(command);
}

void TfrmSdsCheck::RecheckClick()
{
    ShowResult(check::ValidateReturn(CurRtnsID()));
}

void ShowReturnCheck(QWidget* owner)
{
    TfrmSdsCheck dlg(owner);
    dlg.ShowResult(check::ValidateReturn(CurRtnsID()));
    dlg.ShowModal();
}

QAction* AddReturnCheckAction(QMenu* menu, QWidget* owner)
{
    QAction* a = menu->addAction(QStringLiteral("表间校验"));
    a->setObjectName(QStringLiteral("miReturnCheck"));
    QObject::connect(a, &QAction::triggered, owner, [owner] { ShowReturnCheck(owner); });
    return a;
}

void WarnBeforeExport()
{
    const check::ValidationResult r = check::ValidateReturn(CurRtnsID());
    if (r.ran && r.errors() > 0)
        MsgWarning(QStringLiteral("提示"), check::ExportWithErrorsMessage(r.errors()));
}

} // namespace sds
