/*
 * Lets the user pick a year, lists that year's report records in a read-only grid, and on OK
 * stores the chosen record's RtnsID in a session variable before accepting. The year combo carries
 * the year number as item data. Showing the form or changing the year runs QueryData, which
 * replaces cdsData and builds the grid's columns again. OkClick is reached by the button or by a
 * double click, and it needs a current row inside cdsData.
 */
#include "ui/dialogs/frmsdshisrpt.h"

#include "dialogs/history.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "ui/base/datagrid.h"
#include "ui/base/image.h"
#include "ui/dialogs/dialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace sds {

TfrmSdsHisRpt::TfrmSdsHisRpt(QWidget* owner)
    : TfrmSdsDialog(owner, QSize(457, 369), QStringLiteral("历史报表查询"), QStringLiteral("main_titile_bg"))
{
    setObjectName(QStringLiteral("frmSdsHisRpt"));
    imgBody = makeImage("imgBody", QRect(0, 34, 457, 281));
    imgYear = makeImage("imgYear", QRect(10, 44, 437, 32));
    imgBottom = makeImage("imgBottom", QRect(0, 315, 457, 54));
    imgBody->lower();
    lblYear = new QLabel(QStringLiteral("年度："), this);
    lblYear->setObjectName(QStringLiteral("lblYear"));
    lblYear->setGeometry(22, 47, 50, 26);
    cbbYear = new QComboBox(this);
    cbbYear->setObjectName(QStringLiteral("cbbYear"));
    cbbYear->setGeometry(74, 47, 110, 26);
    const int year = CurRtnsYear();
    // The combo is filled before its currentIndexChanged connection is made, so no query runs
    // during construction; the first query comes from FormShow.
    for (int y : HistoryYears(year))
        cbbYear->addItem(QStringLiteral("%1年").arg(y), y);
    cbbYear->setCurrentIndex(0);

    dbgrdhData = new TDataGrid(this);
    dbgrdhData->setObjectName(QStringLiteral("dbgrdhData"));
    dbgrdhData->Tag = 1; // the history keeps its own order
    dbgrdhData->setGeometry(10, 84, 437, 222);
    dbgrdhData->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdhData->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdhData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdhData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dbgrdhData->verticalHeader()->setDefaultSectionSize(20);
    dbgrdhData->verticalHeader()->hide();
    // The two columns fill the grid; a pixel short is no reason for a scroll bar.
    dbgrdhData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgrdhData->tableModel()->setReadOnly(true);

    btnOk = makeButton(QStringLiteral("确定"), "btnOk", QRect(262, 328, 82, 28));
    btnCancel = makeButton(QStringLiteral("取消"), "btnCancel", QRect(354, 328, 82, 28));
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(dbgrdhData, &QAbstractItemView::doubleClicked, this, [this] { OkClick(); });
    connect(cbbYear, &QComboBox::currentIndexChanged, this, [this] { QueryData(); });
}

void TfrmSdsHisRpt::LoadImages()
{
    TfrmSdsDialog::LoadImages();
    LoadPngImage(imgBody, QStringLiteral("textBg"));
    LoadPngImage(imgYear, QStringLiteral("listbg"));
    LoadPngImage(imgBottom, QStringLiteral("bbase_bg"));
}

void TfrmSdsHisRpt::FormShow()
{
    TfrmSdsDialog::FormShow();
    QueryData();
}

void TfrmSdsHisRpt::QueryData()
{
    const HistoryRows r = QueryHistory(cbbYear->currentData().toInt());
    // A failed query still replaces the table with the rows it returned, so the grid never shows a
    // previous year's data under the newly chosen year.
    if (!r.ok)
        MsgWarning(QStringLiteral("提示"), r.message);
    cdsData = r.rows;
    // The grid reads cdsData in place, and the columns are given again after every new table.
    dbgrdhData->setTable(&cdsData);
    TGridColumn year;
    year.FieldName = QStringLiteral("RtnsYear");
    year.Title = QStringLiteral("年度");
    year.Width = 128;
    year.Alignment = Qt::AlignCenter;
    TGridColumn name;
    name.FieldName = QStringLiteral("RptTableName");
    name.Title = QStringLiteral("报表名称");
    name.Width = 308;
    dbgrdhData->setColumns({year, name});
    dbgrdhData->refresh();
    // Selecting the first row lets OK work without a click; an empty result leaves no current row,
    // and OkClick then does nothing.
    if (cdsData.recordCount() > 0)
        dbgrdhData->selectRow(0);
}

void TfrmSdsHisRpt::OkClick()
{
    const QModelIndex current = dbgrdhData->currentIndex();
    // Guards against an invalid index and against a row past the end of the table.
    if (!current.isValid() || current.row() >= cdsData.recordCount())
        return;
    // The chosen return reaches its reader only through the session text named by sv::QueryID; the
    // dialog itself reports only accepted or not.
    SetSessText(QString::fromLatin1(sv::QueryID), cdsData.value(current.row(), QStringLiteral("RtnsID")).toString());
    accept();
}

bool ShowSdsHisRpt(QWidget* owner)
{
    // QPointer goes null if the dialog is destroyed while modal, and deleting a null pointer does
    // nothing.
    QPointer<TfrmSdsHisRpt> d = new TfrmSdsHisRpt(owner);
    const bool ok = d->ShowModal() == QDialog::Accepted;
    delete d.data();
    return ok;
}

} // namespace sds
