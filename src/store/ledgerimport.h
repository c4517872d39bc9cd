#pragma once
// Importing an organisation's ledger from the three files its accounting
// software exports: tEtlAccount.csv, tEtlBalance.csv, tEtlVoucher.csv (the
// CSV rules of the templates; UTF-8 with or without a byte-order mark, or
// GB18030/GBK). The years of the chart of accounts replace the
// organisation's ledger of those years; a balance or voucher line must name
// an account of its year's chart.
//
// All or nothing: a malformed file stops the import with a message naming
// the file, the line and the field, and the ledger stays as it was. Refused:
// a file that is missing, not a regular file or larger than kMaxLedgerFileBytes;
// a file that holds no data line (the import would empty the years it
// replaces); bytes that are neither UTF-8 nor GB18030; a year outside
// 1900–2100, a month outside 0–12, a level outside 1–9, an amount of 10^13
// or more, a date that does not exist, a control character in a text.
//
// The files are read as a stream: the chart of accounts is held in memory,
// balances and voucher lines are checked and written one by one inside the
// import's transaction, so that a ledger of millions of lines needs little
// memory and a failure anywhere undoes everything.
#include <QString>
#include <QtGlobal>
#include <functional>

namespace sds {

// The largest ledger file accepted (1 GiB).
inline constexpr qint64 kMaxLedgerFileBytes = qint64(1) << 30;

struct LedgerImportResult {
    bool ok = false;
    QString message; // for the user: what was imported, or what is wrong and what to do
    int accounts = 0;
    int balances = 0;
    int vouchers = 0;
};

// progress(done, total) is called now and then with the KiB read so far of
// the three files together and their total size in KiB.
LedgerImportResult ImportLedger(int orgId, const QString& dir,
                                const std::function<void(int done, int total)>& progress = {});

// Whether the organisation's database holds any ledger account.
bool HasLedger(int orgId);

} // namespace sds
