#pragma once
// Importing an organisation's ledger from the three files its accounting
// software exports: tEtlAccount.csv, tEtlBalance.csv, tEtlVoucher.csv (the
// CSV rules of the templates). The years present in the files replace the
// organisation's ledger of those years. All or nothing: a malformed file
// (wrong header, wrong number of fields, a non-number amount, an account
// that the chart does not hold) stops the import with a message naming the
// file and line, and the ledger stays as it was.
#include <QString>
#include <functional>

namespace sds {

struct LedgerImportResult {
    bool ok = false;
    QString message;
    int accounts = 0;
    int balances = 0;
    int vouchers = 0;
};

// progress(done, total) is called now and then with the number of rows written.
LedgerImportResult ImportLedger(int orgId, const QString& dir,
                                const std::function<void(int done, int total)>& progress = {});

} // namespace sds
