#pragma once
// The schedule tests' fixture: the engine tests' organisation (on SQLite and
// on a throwaway PostgreSQL server) with the schedules' templates of
// tests/fixtures/schedules added, and the annual return of 2011 made current.
#include "../engine/enginetest.h"
#include "qtprint.h"

#include "host/sessvar.h"
#include "schedules/schedulelist.h"
#include "store/templates.h"

#include <functional>

namespace sds::test {

// A 确定 that must be refused: the row (0 adds), the fields, the message.
struct Refusal {
    const char* name;
    int key;
    ListFields fields;
    QString message;
};

class ScheduleTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        {
            DmLease dm = DmLease::org();
            Connection& c = dm->ADOConnectionEq();
            Transaction tx(c);
            LoadTemplates(c, FixturePath(QStringLiteral("schedules")));
            tx.commit();
        }
        rtns = openAnnual(2011);
    }

    // The return's stamp of its last change.
    QString stamp() const
    {
        return value(QStringLiteral("select UpdateTime from tSdsReturns where RtnsID = %1").arg(rtns)).toString();
    }
    int isOver(const QString& item) const
    {
        return value(QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '%2'").arg(rtns).arg(item))
            .toInt();
    }
    // Each case is refused with its message and changes nothing that
    // `snapshot` reads, nor the return's stamp.
    void expectRefusals(ScheduleList& list, const QVector<Refusal>& cases, const std::function<QString()>& snapshot) const
    {
        const QString before = snapshot();
        const QString stampBefore = stamp();
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.name);
            const ListChangeResult r = list.save(c.key, c.fields);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(stamp(), stampBefore);
        }
    }
    // Every value of the rows of `select`, joined, to compare before and after.
    QString rowsText(const QString& select) const
    {
        QString s;
        if (!postgres()) {
            for (const auto& row : SqliteRows(OrgDatabaseFile(org), select))
                for (const QVariant& v : row)
                    s += v.toString() + QLatin1Char('|');
            return s;
        }
        // The side connection of the engine tests reads one value at a time: rows joined by the database.
        return value(QStringLiteral("select string_agg(t::text, '|') from (%1) t").arg(select)).toString();
    }
};

} // namespace sds::test
