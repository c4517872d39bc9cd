/*
 * Runs the batch over organisations. RunBatch first resolves the codes, then starts runOne on a
 * fresh thread for each organisation and joins it before starting the next. runOne makes the
 * annual return the session's, optionally recomputes, validates and exports it, and then reads its
 * figures. Each step's failure text goes into the organisation's line rather than ending the run.
 * Codes with no matching organisation are added at the end as failure lines.
 */
#include "check/batch.h"

#include "check/validate.h"
#include "engine/recompute.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/orgs.h"
#include "store/query.h"
#include "store/returns.h"

#include <algorithm>
#include <thread>

namespace sds::check {

namespace {

// Makes the organisation's annual return of `year` the session's; its id, or 0 when it has none.
int useAnnualReturn(const OrgInfo& org, int year)
{
    SetSessionOrganisation(org);
    DmLease dm(QString::number(org.id));
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns "
                         " where OrgID = %1 and RtnsTypeID = 1 and RtnsYear = %2 and RtnsPeriod = 0 ").arg(org.id).arg(year));
    q.Open();
    // Only a return with RtnsTypeID 1 and period 0 counts; with none, runOne reports false.
    if (q.IsEmpty())
        return 0;
    // Publishes the found row as the session's return, and the id is then read from that same row.
    PublishReturn(q);
    return q.IntField(QStringLiteral("RtnsID"));
}

void readFigures(TIEqDm& dm, int rtnsId, BatchLine& line)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select RptLine, v1 from tSdsRtnsZB where RtnsID = %1 and (RptLine = 25 or RptLine = 33) ").arg(rtnsId));
    q.Open();
    // Each row sets taxableIncome or taxDue by its line number; a line with no row keeps its zero
    // default.
    for (q.First(); !q.Eof(); q.Next())
        (q.IntField(QStringLiteral("RptLine")) == 25 ? line.taxableIncome : line.taxDue) = q.MoneyField(QStringLiteral("v1"));
    q.Close();
    q.add(QStringLiteral(" select count(1) as N from tSdsReturnsItem where RtnsID = %1 and ItemLevel = 2 and ItemType = 2 "
                         " and IsShow = -1 and IsOver <> -1 ").arg(rtnsId));
    q.Open();
    line.openItems = q.IntField(QStringLiteral("N"));
    // Set only when both queries have gone through; an exception thrown earlier leaves it false.
    line.hasFigures = true;
}

// One organisation, on the calling thread. Returns false when it has no return of the year.
bool runOne(const OrgInfo& org, const BatchOptions& o, BatchLine& line)
{
    try {
        line.rtnsId = useAnnualReturn(org, o.year);
        if (line.rtnsId == 0)
            return false;
        QStringList failures;
        if (o.recompute) {
            const RecomputeResult r = RecomputeReturn();
            // Recompute problems are collected, not thrown, so validation, figures and export
            // still run.
            if (!r.done || !r.complete)
                failures << r.message;
        }
        DmLease dm(QString::number(org.id));
        if (o.check) {
            const ValidationResult v = ValidateReturn(*dm, org.id, line.rtnsId);
            // When validation did not run, checked stays false and its message joins the failures.
            if (v.ran) {
                line.checked = true;
                line.errors = v.errors();
                line.warnings = v.warnings();
            } else {
                failures << v.message;
            }
        }
        readFigures(*dm, line.rtnsId, line);
        if (!o.exportDir.isEmpty()) {
            // Export errors are caught on their own, so the figures already read stay in the line.
            try {
                line.file = o.exporter(o.exportDir, o.format);
            } catch (const std::exception& e) {
                failures << QString::fromUtf8(e.what());
            }
        }
        // The failure texts are joined with a full-width semicolon; the result is empty when
        // nothing failed.
        line.failure = failures.join(QStringLiteral("；"));
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("batch: organisation %1 failed: %2").arg(org.code, QString::fromUtf8(e.what())));
        line.failure = QStringLiteral("无法读取该账套的数据库，已跳过。");
    }
    return true;
}

} // namespace

bool BatchResult::anyError() const
{
    // Warnings alone do not count as an error.
    for (const BatchLine& l : lines)
        if (!l.failure.isEmpty() || l.errors > 0)
            return true;
    return false;
}

BatchResult RunBatch(const BatchOptions& o, const BatchProgress& progress)
{
    BatchResult result;
    const QVector<OrgInfo> all = ListOrganisations();
    QVector<OrgInfo> orgs;
    QStringList unknown;
    if (o.orgCodes.isEmpty()) {
        orgs = all;
    } else {
        // Named codes keep the order in which they were given, and a code given twice runs twice.
        for (const QString& code : o.orgCodes) {
            auto it = std::find_if(all.cbegin(), all.cend(), [&](const OrgInfo& x) { return x.code == code; });
            if (it == all.cend())
                unknown << code;
            else
                orgs << *it;
        }
    }
    const bool named = !o.orgCodes.isEmpty();
    for (int i = 0; i < orgs.size(); ++i) {
        const OrgInfo& org = orgs[i];
        if (progress)
            progress(i + 1, int(orgs.size()), org.code, org.name);
        BatchLine line;
        line.orgCode = org.code;
        line.orgName = org.name;
        bool has = false;
        // A thread of its own: the organisation's connections close when it ends.
        std::thread worker([&] { has = runOne(org, o, line); });
        // The join comes before has and line are read, so the worker's writes are complete.
        worker.join();
        if (!has) {
            // In a run over every organisation, those without the year's return are skipped
            // silently; a named one gets a failure line instead.
            if (!named)
                continue;
            line.failure = QStringLiteral("该账套没有%1年度的年度申报表。").arg(o.year);
        }
        result.lines << line;
    }
    for (const QString& code : unknown) {
        BatchLine line;
        line.orgCode = code;
        line.failure = QStringLiteral("没有代码为%1的账套。").arg(code);
        result.lines << line;
    }
    return result;
}

} // namespace sds::check
