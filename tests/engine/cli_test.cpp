// The engine's sds-cli commands, run as a user would run them.
#include "testsupport.h"

#include "core/money.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

class EngineCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(cli({QStringLiteral("init")}).exitCode, 0);
        const CliResult org = cli({QStringLiteral("org add"), QStringLiteral("--code"), QStringLiteral("C1"), QStringLiteral("--name"),
                                   QStringLiteral("测试"), QStringLiteral("--templates"), FixturePath(QStringLiteral("templates"))});
        ASSERT_EQ(org.exitCode, 0) << org.err.toStdString();
        orgId = org.out.trimmed();
        db = QDir(dir.path()).filePath(QStringLiteral("data/org%1.sqlite").arg(orgId));
        annual = open({QStringLiteral("--type"), QStringLiteral("1"), QStringLiteral("--year"), QStringLiteral("2023")});
    }

    CliResult cli(QStringList args) const
    {
        // "org add" is two words on the command line.
        QStringList words = args.takeFirst().split(QLatin1Char(' '));
        return RunCli(dir.path(), words + args);
    }
    QString open(const QStringList& args) const
    {
        const CliResult r = cli(QStringList{QStringLiteral("return open"), QStringLiteral("--org"), orgId} + args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    }
    CliResult onReturn(const QString& command, const QString& rtns, const QStringList& args) const
    {
        return cli(QStringList{command, QStringLiteral("--org"), orgId, QStringLiteral("--return"), rtns} + args);
    }
    Money money(const QString& select) const { return Money::fromVariant(SqliteValue(db, select)); }

    QTemporaryDir dir;
    QString orgId, db, annual;
};

} // namespace

TEST_F(EngineCliTest, CellSetWritesTheCellAndRunsItsRules)
{
    SqliteExec(db, QStringLiteral("insert into tSdsItemExecSQL values ('03-202', 2, 2, 1, "
                                  "'update tSdsRtnsZB set v1 = @Value where RtnsID = @RtnsID and CRow = 20')"));
    const QStringList where{QStringLiteral("--item"), QStringLiteral("03-202"), QStringLiteral("--row"), QStringLiteral("2"),
                            QStringLiteral("--col"), QStringLiteral("2"), QStringLiteral("--value")};
    const CliResult ok = onReturn(QStringLiteral("cell set"), annual, where + QStringList{QStringLiteral("1234.5")});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(money(QStringLiteral("select CValue from tSdsReturnsItemEditValue where ItemCode = '03-202' and CRow = 2 and CCol = 2")),
              Money::fromDouble(1234.5));
    EXPECT_EQ(money(QStringLiteral("select v1 from tSdsRtnsZB where CRow = 20")), Money::fromDouble(1234.5));

    // Not an amount: refused, nothing stored.
    const CliResult bad = onReturn(QStringLiteral("cell set"), annual, where + QStringList{QStringLiteral("12abc")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("sds-cli: "))) << bad.err.toStdString();
    // A failing rule: the cell keeps its old value.
    SqliteExec(db, QStringLiteral("insert into tSdsItemExecSQL values ('03-202', 2, 2, 2, 'update tNoSuchTable set x = 1')"));
    EXPECT_EQ(onReturn(QStringLiteral("cell set"), annual, where + QStringList{QStringLiteral("7")}).exitCode, 1);
    EXPECT_EQ(money(QStringLiteral("select CValue from tSdsReturnsItemEditValue where ItemCode = '03-202' and CRow = 2 and CCol = 2")),
              Money::fromDouble(1234.5));
    // No such cell.
    const CliResult missing = onReturn(QStringLiteral("cell set"), annual,
                                       {QStringLiteral("--item"), QStringLiteral("03-202"), QStringLiteral("--row"), QStringLiteral("99"),
                                        QStringLiteral("--col"), QStringLiteral("2"), QStringLiteral("--value"), QStringLiteral("1")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no cell"))) << missing.err.toStdString();
}

TEST_F(EngineCliTest, ActionsAndCalc)
{
    SqliteExec(db, QStringLiteral("update tSdsRtnsFB1 set v1 = 10 where CRow in (8, 18)"));
    CliResult r = onReturn(QStringLiteral("actions"), annual, {QStringLiteral("--item"), QStringLiteral("01")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.rows().value(1), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(money(QStringLiteral("select MAmount from tSdsRtnsMItem where MItemCode = '101'")), Money::fromInt(10));

    r = onReturn(QStringLiteral("calc"), annual, {QStringLiteral("--code"), QStringLiteral("1-002")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(money(QStringLiteral("select MAmount from tSdsRtnsMItem where MItemCode = '102'")), Money::fromInt(10));

    EXPECT_EQ(onReturn(QStringLiteral("calc"), annual, {QStringLiteral("--code"), QStringLiteral("7-777")}).exitCode, 2);
    EXPECT_EQ(onReturn(QStringLiteral("actions"), annual, {QStringLiteral("--item"), QStringLiteral("01' or '1'='1")}).exitCode, 2);
    EXPECT_EQ(onReturn(QStringLiteral("actions"), QStringLiteral("999"), {QStringLiteral("--item"), QStringLiteral("01")}).exitCode, 1);

    // A failing stored statement: exit 1, the other actions ran.
    SqliteExec(db, QStringLiteral("insert into tSdsEditSaveAction values ('01', 2, 'bad'); "
                                  "insert into tSdsActionList values ('bad', '1', 'update tNoSuchTable set x = 1')"));
    SqliteExec(db, QStringLiteral("update tSdsRtnsFB1 set v1 = 20 where CRow = 8"));
    r = onReturn(QStringLiteral("actions"), annual, {QStringLiteral("--item"), QStringLiteral("01")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(money(QStringLiteral("select MAmount from tSdsRtnsMItem where MItemCode = '101'")), Money::fromInt(20));
}

TEST_F(EngineCliTest, ItemOverAndPrepayment)
{
    EXPECT_EQ(onReturn(QStringLiteral("item over"), annual, {QStringLiteral("--item"), QStringLiteral("03-202")}).exitCode, 0);
    EXPECT_EQ(SqliteValue(db, QStringLiteral("select IsOver from tSdsReturnsItem where ItemCode = '03-202'")).toInt(), -1);
    EXPECT_EQ(onReturn(QStringLiteral("item over"), annual, {QStringLiteral("--item"), QStringLiteral("03-999")}).exitCode, 1);

    EXPECT_EQ(onReturn(QStringLiteral("yj calc"), annual, {}).exitCode, 1); // not a prepayment return
    const QString q1 = open({QStringLiteral("--type"), QStringLiteral("2"), QStringLiteral("--year"), QStringLiteral("2024"),
                             QStringLiteral("--period"), QStringLiteral("1")});
    SqliteExec(db, QStringLiteral("update tSdsRtnsYJ set v2 = 100000 where RtnsID = %1 and CRow = 9").arg(q1));
    SqliteExec(db, QStringLiteral("update tSdsReturnsItemEditValue set CValue = 5000 where RtnsID = %1 and ItemCode = '99-201' and CRow = 9").arg(q1));
    const CliResult r = onReturn(QStringLiteral("yj calc"), q1, {QStringLiteral("--item"), QStringLiteral("99-201")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.rows().size(), 4);
    EXPECT_EQ(money(QStringLiteral("select v2 from tSdsRtnsYJ where RtnsID = %1 and CRow = 16").arg(q1)), Money::fromInt(25000));
    EXPECT_EQ(money(QStringLiteral("select v2 from tSdsRtnsYJ where RtnsID = %1 and CRow = 17").arg(q1)), Money::fromInt(5000));
    EXPECT_EQ(money(QStringLiteral("select v1 from tSdsRtnsYJ where RtnsID = %1 and CRow = 16").arg(q1)), Money::fromInt(25000));
    // Without --item the relief is the return's own prepayment item's, not that of no item.
    const CliResult own = onReturn(QStringLiteral("yj calc"), q1, {});
    EXPECT_EQ(own.exitCode, 0) << own.err.toStdString();
    EXPECT_EQ(money(QStringLiteral("select v2 from tSdsRtnsYJ where RtnsID = %1 and CRow = 17").arg(q1)), Money::fromInt(5000));
    // Item codes: the whole text, any number of digit groups.
    for (const char* bad : {"03-202\n", "03-202 ", "3-202", "03-"})
        EXPECT_EQ(onReturn(QStringLiteral("item over"), annual, {QStringLiteral("--item"), QString::fromLatin1(bad)}).exitCode, 2) << bad;
}
