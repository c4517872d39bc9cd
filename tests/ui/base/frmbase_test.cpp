// The form base class: Enter-key navigation, grid sorting by marked columns,
// the close notice, the activation notice and pictures by resource name.
#include "ui/base/datagrid.h"
#include "ui/base/frmbase.h"
#include "ui/base/resourcelib.h"
#include "ui/base/xkimage.h"
#include "ui/base/hostcommand.h"
#include "host/sessvar.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace sds;

namespace {

// A host main window that records the notices it receives.
class RecordingHost : public QMainWindow {
public:
    RecordingHost()
    {
        setCentralWidget(new QWidget(this));
        resize(800, 600);
    }
    QStringList notices;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == ActivationEvent::EventType) {
            notices << QString::fromUtf8(static_cast<ActivationEvent*>(e)->data().constData());
            return true;
        }
        return QMainWindow::event(e);
    }
};

void setMainHandle(const QString& v)
{
    SetSessText(QString::fromLatin1(sv::MainHandle), v);
}

QVector<quint32> gFreed;
void recordFree(quint32 tag)
{
    gFreed << tag;
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

TEST(FormBase, EnterMovesOnInEditsButNotInMemosOrGrids)
{
    setMainHandle(QString());
    TfrmBase form;
    form.resize(400, 300);
    auto* first = new QLineEdit(&form);
    auto* memo = new QPlainTextEdit(&form);
    auto* grid = new TDataGrid(&form);
    auto* last = new QLineEdit(&form);
    first->setGeometry(10, 10, 100, 24);
    memo->setGeometry(10, 40, 200, 60);
    grid->setGeometry(10, 110, 200, 80);
    last->setGeometry(10, 200, 100, 24);
    QWidget::setTabOrder(first, memo);
    QWidget::setTabOrder(memo, grid);
    QWidget::setTabOrder(grid, last);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QSignalSpy returned(first, &QLineEdit::returnPressed);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(memo->hasFocus()) << "Enter in an edit moves to the next control";
    EXPECT_EQ(returned.count(), 0) << "the edit never sees the Enter key";

    memo->setPlainText(QStringLiteral("a"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\n")) << "Enter in a memo inserts a line";

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Enter);
    EXPECT_TRUE(grid->hasFocus()) << "Enter in a grid stays with the grid";

    // Other keys pass unchanged.
    last->setFocus();
    QTest::keyClicks(last, QStringLiteral("12"));
    EXPECT_EQ(last->text(), QStringLiteral("12"));
}

namespace {

MemTable sampleTable()
{
    MemField memo{QStringLiteral("Memo")};
    memo.largeObject = true;
    MemField calc{QStringLiteral("Calc"), QMetaType::Int};
    calc.kind = MemField::Kind::Calculated;
    MemTable t({{QStringLiteral("Name")}, {QStringLiteral("Amount"), QMetaType::Double}, memo, calc});
    t.loadRows({{QStringLiteral("b"), 20.0, QStringLiteral("z"), 1},
                {QStringLiteral("a"), 20.0, QStringLiteral("y"), 2},
                {QStringLiteral("c"), 5.5, QStringLiteral("x"), 3},
                {QStringLiteral("a"), 7.0, QStringLiteral("w"), 4}});
    return t;
}

QStringList column(const MemTable& t, const QString& field)
{
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.value(r, field).toString();
    return out;
}

} // namespace

TEST(FormBase, GridsWithTagZeroSortByMarkedColumnsOthersKeepTheirDesign)
{
    setMainHandle(QString());
    MemTable sorted = sampleTable();
    MemTable designed = sampleTable();
    TfrmBase form;
    auto* gSorted = new TDataGrid(&form);
    auto* gDesigned = new TDataGrid(&form);
    gSorted->setTable(&sorted);
    gDesigned->setTable(&designed);
    gDesigned->Tag = 1;
    gDesigned->setOptionsEh(dghFixed3D | dghMultiSortMarking);
    form.show();

    EXPECT_EQ(gSorted->OptionsEh() & (dghFixed3D | dghAutoSortMarking | dghMultiSortMarking), 0);
    EXPECT_TRUE(gSorted->Column(0).TitleButton);
    EXPECT_EQ(gDesigned->OptionsEh(), dghFixed3D | dghMultiSortMarking);
    EXPECT_FALSE(gDesigned->Column(0).TitleButton);

    struct Case {
        const char* what;
        QVector<QPair<int, TSortMarker>> marks; // column, marker, in marking order
        QStringList keys;
        QStringList descending;
        QStringList names;
    };
    const Case cases[] = {
        {"one column ascending", {{0, TSortMarker::smUp}}, {"Name"}, {}, {"a", "a", "b", "c"}},
        {"descending where marked, then by name",
         {{1, TSortMarker::smDown}, {0, TSortMarker::smUp}}, {"Amount", "Name"}, {"Amount"}, {"a", "b", "a", "c"}},
        {"memo and calculated columns are skipped",
         {{2, TSortMarker::smUp}, {3, TSortMarker::smDown}, {1, TSortMarker::smUp}}, {"Amount"}, {}, {"c", "a", "b", "a"}},
        {"only a memo column: an empty key list keeps the stored order", {{2, TSortMarker::smDown}}, {}, {}, {"b", "a", "c", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSorted->clearSortMarkers();
        for (int i = 0; i < c.marks.size(); ++i)
            gSorted->setSortMarker(c.marks[i].first, c.marks[i].second, i > 0);
        EXPECT_EQ(sorted.sortIndexName(), QStringLiteral("SortIndexEh"));
        EXPECT_EQ(sorted.sortKeys(), c.keys);
        EXPECT_EQ(sorted.sortDescending(), c.descending);
        EXPECT_EQ(column(sorted, QStringLiteral("Name")), c.names);
        EXPECT_EQ(sorted.recNo(), 0) << "the table is on its first record";
    }

    // A click on a title sorts ascending, a second click descending.
    gSorted->clearSortMarkers();
    QHeaderView* header = gSorted->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(1) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(sorted.sortKeys(), QStringList{QStringLiteral("Amount")});
    EXPECT_EQ(column(sorted, QStringLiteral("Amount")), (QStringList{"5.5", "7", "20", "20"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(sorted.sortDescending(), QStringList{QStringLiteral("Amount")});

    // The designed grid's markers sort nothing.
    gDesigned->setSortMarker(1, TSortMarker::smDown);
    EXPECT_TRUE(designed.sortIndexName().isEmpty());
    EXPECT_EQ(column(designed, QStringLiteral("Name")), (QStringList{"b", "a", "c", "a"}));
}

TEST(FormBase, ChildWindowCloseNotifiesWithExactlyItsTag)
{
    RecordingHost host;
    host.show();
    setMainHandle(QString::number(host.winId()));
    gFreed.clear();

    QPointer<TfrmBase> withCallback = new TfrmBase;
    withCallback->Tag = 4000000001LL; // beyond a signed 32-bit value
    withCallback->FrmFreeCallBack = recordFree;
    withCallback->ShowAsChildWindow();
    EXPECT_EQ(withCallback->parentWidget(), host.centralWidget());
    EXPECT_EQ(withCallback->geometry(), host.centralWidget()->rect()) << "maximised in the work area";
    host.resize(900, 650);
    QCoreApplication::processEvents();
    EXPECT_EQ(withCallback->size(), host.centralWidget()->size()) << "follows the work area";
    QTest::keyClick(withCallback, Qt::Key_Escape);
    EXPECT_TRUE(withCallback->isVisible()) << "Escape does not hide a child window";
    withCallback->close();
    flushDeletes();
    EXPECT_EQ(gFreed, QVector<quint32>{4000000001u});
    EXPECT_TRUE(withCallback.isNull()) << "the form frees itself";

    QPointer<TfrmBase> withoutCallback = new TfrmBase;
    withoutCallback->Tag = 9;
    withoutCallback->ShowAsChildWindow();
    withoutCallback->close();
    flushDeletes();
    EXPECT_TRUE(withoutCallback.isNull());
    EXPECT_EQ(gFreed.size(), 1);

    // A dialog (not a child window) closes with its default action and notifies nobody.
    TfrmBase dialog;
    dialog.Tag = 5;
    dialog.FrmFreeCallBack = recordFree;
    dialog.show();
    dialog.close();
    flushDeletes();
    EXPECT_EQ(gFreed.size(), 1);
    setMainHandle(QString());
}

TEST(FormBase, ActivationNoticeGoesToTheHostUnlessThereIsNoneOrTheFormIsModal)
{
    RecordingHost host;
    host.show();
    struct Case {
        const char* what;
        QString handle;
        bool modal;
        QStringList expected;
    };
    const QString id = QString::number(host.winId());
    const Case cases[] = {
        {"host window", id, false, {QStringLiteral("2003|7")}},
        {"empty MainHandle", QString(), false, {}},
        {"MainHandle 0", QStringLiteral("0"), false, {}},
        {"not a number", QStringLiteral("abc"), false, {}},
        {"shown modally", id, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.notices.clear();
        setMainHandle(c.handle);
        TfrmBase form;
        form.gsFuncCode = QStringLiteral("2003");
        form.Tag = 7;
        if (c.modal)
            form.setWindowModality(Qt::ApplicationModal);
        form.show();
        QApplication::setActiveWindow(&form);
        QTest::qWaitForWindowActive(&form);
        QCoreApplication::processEvents();
        // One notice per activation, each "gsFuncCode|Tag".
        EXPECT_EQ(host.notices.isEmpty(), c.expected.isEmpty());
        for (const QString& n : host.notices)
            EXPECT_EQ(n.toStdString(), c.expected.value(0).toStdString());
    }
    setMainHandle(QString());
}

TEST(FormBase, PicturesByResourceName)
{
    TfrmBase form;
    TXkImage img;
    QPixmap marker(3, 3);
    marker.fill(Qt::red);

    // Both names blank: nothing changes.
    img.setPicture(marker);
    form.LoadXkImage(&img, QStringLiteral("  "), QString());
    EXPECT_EQ(img.Picture().size(), QSize(3, 3));
    EXPECT_TRUE(img.HotPicture().isNull());

    // A blank first name still loads the hot picture.
    form.LoadXkImage(&img, QString(), QStringLiteral("icon_close_over"));
    EXPECT_EQ(img.Picture().size(), QSize(3, 3));
    EXPECT_FALSE(img.HotPicture().isNull());

    // Both names; letter case does not matter.
    TXkImage both;
    form.LoadXkImage(&both, QStringLiteral("ICON_CLOSE"), QStringLiteral("icon_close_over"));
    EXPECT_FALSE(both.Picture().isNull());
    EXPECT_FALSE(both.HotPicture().isNull());
    EXPECT_TRUE(form.LoadResourceLibrary());

    // A missing picture leaves the control as it was.
    form.LoadPngImage(&img, QStringLiteral("no_such_picture"));
    EXPECT_EQ(img.Picture().size(), QSize(3, 3));

    // Bitmaps are their own resource type.
    TImage bmp;
    form.LoadBmpImage(&bmp, QStringLiteral("hsqj_right"));
    EXPECT_FALSE(bmp.Picture().isNull());
    TImage notBmp;
    form.LoadBmpImage(&notBmp, QStringLiteral("icon_close"));
    EXPECT_TRUE(notBmp.Picture().isNull());
}

TEST(FormBase, WindowPlacement)
{
    TfrmBase form;
    form.SetWindowNormal();
    EXPECT_EQ(form.size(), QSize(950, 700));
    const QRect work = form.screen()->availableGeometry();
    const QRect full = form.screen()->geometry();
    EXPECT_EQ(form.x(), full.x() + (full.width() - 950) / 2);
    EXPECT_EQ(form.y(), work.y() + (work.height() - 700) / 2);
    form.SetWindowMax();
    EXPECT_EQ(form.geometry(), QRect(0, 0, full.width(), work.height()));
}
