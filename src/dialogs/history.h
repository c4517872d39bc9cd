#pragma once
// The history of returns: the returns of the organisation for one of the
// six years up to the current return's year, with the name of their report
// book, read through the communication service as the history dialog shows
// them. The chosen return becomes the one the report viewer opens.
#include "core/memtable.h"

#include <QString>
#include <QVector>

namespace sds {

// The years offered: `year` down to `year` − 5.
QVector<int> HistoryYears(int year);

struct HistoryRows {
    bool ok = false;
    MemTable rows;   // RtnsID, RtnsYear, RptTableName
    QString message; // when the service could not answer
};
// The returns of the current organisation for `year`.
HistoryRows QueryHistory(int year);

} // namespace sds
