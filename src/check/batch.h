#pragma once
// A tax agent's batch run over many organisations: for every registered
// organisation that has the year's annual return (or each one named by its
// code), in the order of the register, optionally recompute the return
// (engine/recompute.h), validate it (check/validate.h) and export it, then
// read its figures. Each organisation runs on a worker thread of its own, so
// that its database connections close when it is done; one organisation at a
// time, with its return made the session's. A failure of one organisation is
// kept in its line and the run goes on.
#include "core/money.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace sds::check {

// Writes the declaration tables of the session's return into `dir` in
// `format` ("xls", "xlsx", "pdf"); returns the file written, or throws an
// exception whose text is the user's message.
using ReturnExporter = std::function<QString(const QString& dir, const QString& format)>;

struct BatchOptions {
    int year = 0;
    QStringList orgCodes; // empty: every organisation with the year's annual return
    bool recompute = false;
    bool check = false;
    QString exportDir;    // empty: no export
    QString format;
    ReturnExporter exporter;
};

struct BatchLine {
    QString orgCode;
    QString orgName;
    int rtnsId = 0;
    Money taxableIncome; // main table line 25
    Money taxDue;        // main table line 33
    int openItems = 0;
    bool checked = false;
    int errors = 0;
    int warnings = 0;
    QString file;
    QString failure;     // for the user; empty when all went well
    bool hasFigures = false;
};

struct BatchResult {
    QVector<BatchLine> lines;
    // Any organisation failed or has a validation error.
    bool anyError() const;
};

// Called before each organisation: its place in the run (from 1), the number
// of organisations, its code and name.
using BatchProgress = std::function<void(int index, int total, const QString& code, const QString& name)>;

BatchResult RunBatch(const BatchOptions& options, const BatchProgress& progress = {});

} // namespace sds::check
