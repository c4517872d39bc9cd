#pragma once
// The amounts the auto-fill takes from the ledger, read once per run: the
// first-level accounts of the return's year with their opening balance in
// the year's first month present in the ledger, their debits and their
// credits of the year. A cell's amount is then the sum over the accounts of
// one standard code, or over the accounts whose names match the cell's keys.
#include "autofill/namekeys.h"
#include "core/money.h"
#include "host/pool.h"

#include <QString>
#include <QVector>

namespace sds {

struct LedgerAccount {
    QString code;
    QString name;
    QString stdCode;
    Money opening; // BegBal of the year's first month
    Money debit;   // Σ MDebit
    Money credit;  // Σ MCredit
};

class LedgerSums {
public:
    // The organisation's first-level accounts of `year` that have balance rows. Throws DbError.
    static LedgerSums Read(TIEqDm& dm, int orgId, int year);

    // Direction "C" the opening balances, "J" the debits, "D" the credits
    // (letter case ignored); any other direction gives 0, as does no account.
    Money ByStdCode(const QString& stdCode, const QString& direction) const;
    Money ByKeys(const NameKeys& keys, const QString& direction) const;

    const QVector<LedgerAccount>& accounts() const { return accounts_; }

private:
    QVector<LedgerAccount> accounts_;
};

} // namespace sds
