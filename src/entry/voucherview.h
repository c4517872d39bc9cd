#pragma once
// The voucher viewer without its screen: the whole voucher of the current
// line of an item-entry form's voucher list, stepping through that list and
// ticking its current line.
//
// The viewer works on the opener's list: stepping moves the list's current
// line, and a tick is stored in the list, after which the opener's hook
// recomputes its states, total and cell. The voucher's lines are read through
// the communication service with the voucher's type and number bound as
// values; a read that fails empties the detail and says so, so that the head
// of one voucher never stands over the lines of another.
#include "core/memtable.h"
#include "core/money.h"

#include <QString>
#include <functional>

namespace sds {

class LedgerPane;

class VoucherViewer {
public:
    // `tickStored` runs after each tick the viewer stores (the opener's hook).
    VoucherViewer(LedgerPane& pane, std::function<void()> tickStored);

    // Shows the current line's voucher; false, showing nothing, when the
    // list has no current line.
    bool Open();

    // The buttons 首行, 后退, 前进, 末尾 (the list's current line moves and the
    // voucher follows), 选中 and 不选.
    void First();
    void Prior();
    void Next();
    void Last();
    void Check(bool ticked);

    // The voucher's lines: ID, AccYear, AccMonth, AccCode, AccName, VouchDate,
    // VouchType, VouchNum, Digest, MoneyDebit, MoneyCredit.
    const MemTable& detail() const { return detail_; }
    MemTable& detail() { return detail_; }
    // ID of the current line; its row of the detail is highlighted.
    int currentId() const { return FID; }
    QString currentAccount() const { return FsAccCode; }
    // The head: voucher type, number and date of the current line.
    QString voucherType() const;
    QString voucherNumber() const;
    QString voucherDate() const;
    // The footer's sums of the detail.
    Money sumDebit() const;
    Money sumCredit() const;
    // Why the last read failed (empty when it did not).
    const QString& message() const { return message_; }

    // Reads the current line's voucher into the detail.
    void ShowDetailData();
    // The statement that reads a voucher of `month`: its type and number as "?" placeholders.
    static QString DetailSelect(int year, int month);

private:
    void moved();
    QString currentText(int field) const;

    LedgerPane& pane_;
    std::function<void()> tickStored_;
    MemTable detail_;
    QString message_;
    int FID = 0;
    QString FsAccCode;
    Money FvMDebit;
    Money FvMCredit;
    bool FbMondify = false;
};

} // namespace sds
