#pragma once
// The engine tests' fixture: a throwaway home with one organisation built
// from the shared template fixture plus tests/fixtures/engine, and an annual
// return made current. Values are set and read back with the SQLite C API,
// independently of the store under test.
#include "testsupport.h"

#include "core/money.h"
#include "core/textutil.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "store/templates.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace sds {
// Amounts in failure messages.
inline void PrintTo(const Money& m, std::ostream* os)
{
    *os << m.toGeneral().toStdString();
}
} // namespace sds

namespace sds::test {

inline Money M(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Opens (or creates) a return and makes it current; returns its id.
    int openAnnual(int year);
    int openPrepayment(int kind, int year, int period);

    QString db() const { return OrgDatabaseFile(org); }
    // Statements and reads through an independent SQLite connection.
    void sql(const QString& statement) const { SqliteExec(db(), statement); }
    QVariant value(const QString& select) const { return SqliteValue(db(), select); }
    Money money(const QString& select) const { return Money::fromVariant(value(select)); }

    // Lines, middle items and cells of the current return (or of `rtns`).
    void setLine(const QString& table, int crow, const QString& col, Money v, int rtns = 0) const;
    Money line(const QString& table, int crow, const QString& col = QStringLiteral("v1"), int rtns = 0) const;
    void setMItem(const QString& code, Money v) const;
    Money mitem(const QString& code) const;
    void setCell(const QString& item, int row, int col, Money v) const;

    // An edit-save action for `item` (ActCode must be unique).
    void addAction(const QString& item, int order, const QString& actCode, const QString& type, const QString& sqlText) const;
    // A cell rule.
    void addCellRule(const QString& item, int row, int col, int num, const QString& sqlText) const;

    int current() const;

    std::unique_ptr<TempHome> home;
    int org = 0;
    int rtns = 0;
};

inline void EngineTest::SetUp()
{
    home = std::make_unique<TempHome>();
    org = home->addOrg();
    {
        DmLease dm = DmLease::org();
        Connection& c = dm->ADOConnectionEq();
        Transaction tx(c);
        LoadTemplates(c, FixturePath(QStringLiteral("engine")));
        tx.commit();
    }
    rtns = openAnnual(2023);
}

inline int EngineTest::openAnnual(int year)
{
    ReturnCreator creator;
    creator.InitSdsNsrxx();
    creator.InitHsqjReturns(year);
    return CurRtnsID();
}

inline int EngineTest::openPrepayment(int kind, int year, int period)
{
    ReturnCreator creator;
    creator.InitSdsNsrxx();
    creator.InitYjReturns(kind, year, period);
    return CurRtnsID();
}

inline int EngineTest::current() const
{
    return CurRtnsID();
}

inline void EngineTest::setLine(const QString& table, int crow, const QString& col, Money v, int r) const
{
    sql(QStringLiteral("update %1 set %2 = %3 where RtnsID = %4 and CRow = %5")
            .arg(table, col, v.toSql()).arg(r ? r : current()).arg(crow));
}

inline Money EngineTest::line(const QString& table, int crow, const QString& col, int r) const
{
    return money(QStringLiteral("select %1 from %2 where RtnsID = %3 and CRow = %4").arg(col, table).arg(r ? r : current()).arg(crow));
}

inline void EngineTest::setMItem(const QString& code, Money v) const
{
    sql(QStringLiteral("update tSdsRtnsMItem set MAmount = %1 where RtnsID = %2 and MItemCode = '%3'").arg(v.toSql()).arg(current()).arg(code));
}

inline Money EngineTest::mitem(const QString& code) const
{
    return money(QStringLiteral("select MAmount from tSdsRtnsMItem where RtnsID = %1 and MItemCode = '%2'").arg(current()).arg(code));
}

inline void EngineTest::setCell(const QString& item, int row, int col, Money v) const
{
    sql(QStringLiteral("update tSdsReturnsItemEditValue set CValue = %1 where RtnsID = %2 and ItemCode = '%3' and CRow = %4 and CCol = %5")
            .arg(v.toSql()).arg(current()).arg(item).arg(row).arg(col));
}

inline void EngineTest::addAction(const QString& item, int order, const QString& actCode, const QString& type, const QString& sqlText) const
{
    sql(QStringLiteral("insert into tSdsEditSaveAction (ItemCode, ExecOrder, ActCode) values (%1, %2, %3)")
            .arg(QuoteCode(item)).arg(order).arg(QuoteCode(actCode)));
    sql(QStringLiteral("insert into tSdsActionList (ActCode, ActType, SQLText) values (%1, %2, %3)")
            .arg(QuoteCode(actCode), QuoteCode(type), QuoteCode(sqlText)));
}

inline void EngineTest::addCellRule(const QString& item, int row, int col, int num, const QString& sqlText) const
{
    sql(QStringLiteral("insert into tSdsItemExecSQL (ItemCode, CRow, CCol, SQLNum, ExecSqlText) values (%1, %2, %3, %4, %5)")
            .arg(QuoteCode(item)).arg(row).arg(col).arg(num).arg(QuoteCode(sqlText)));
}

} // namespace sds::test
