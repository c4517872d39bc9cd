// The voucher viewer's logic over schedule 3's voucher list of 业务招待费: a
// voucher's lines with the opened one current and their sums, stepping that
// stays inside the list and moves the opener's line, a tick that the opener
// recomputes at once, a voucher type holding a quote (bound, not spliced),
// and a read that fails emptying the detail instead of keeping the last one.
#include "entrytest.h"

#include "entry/itementry.h"
#include "entry/voucherview.h"

using namespace sds;
using namespace sds::test;

namespace {

class VoucherViewTest : public EntryTest {
protected:
    // The lines of 550204 (12 in 2025, one a month) in the voucher list.
    std::unique_ptr<ItemEntryForm> opener()
    {
        useItem(QStringLiteral("03-202"));
        auto e = std::make_unique<ItemEntryForm>(EntryForm::TaxAdjust);
        e->Show();
        e->SelectCell(2, 2);
        MemTable& a = e->accountList();
        for (int v = 0; v < a.recordCount(); ++v)
            if (a.value(v, acc::AccCode).toString() == QLatin1String("5502"))
                e->DblClickAccount(v);
        for (int v = 0; v < a.recordCount(); ++v)
            if (a.value(v, acc::AccCode).toString() == QLatin1String("550204"))
                e->ClickAccount(v, false);
        return e;
    }
    static QList<int> ids(const VoucherViewer& v)
    {
        QList<int> out;
        for (int r = 0; r < v.detail().recordCount(); ++r)
            out << v.detail().value(r, QStringLiteral("ID")).toInt();
        return out;
    }
};

} // namespace

TEST_F(VoucherViewTest, StepsThroughTheOpenersLinesAndShowsEachWholeVoucher)
{
    auto e = opener();
    LedgerPane& pane = e->ledger();
    ASSERT_EQ(pane.vouchers().recordCount(), 12);
    int stored = 0;
    VoucherViewer v(pane, [&] {
        ++stored;
        e->VoucherStored();
    });
    ASSERT_TRUE(v.Open());
    // Line 27 and the bank line of the same voucher; the opened one is current.
    EXPECT_EQ(ids(v), (QList<int>{27, 28}));
    EXPECT_EQ(v.currentId(), 27);
    EXPECT_EQ(v.voucherType(), QStringLiteral("记"));
    EXPECT_EQ(v.voucherNumber(), QStringLiteral("014"));
    EXPECT_EQ(v.voucherDate(), QStringLiteral("2025-01-17"));
    EXPECT_EQ(v.sumDebit(), M("8631.78"));
    EXPECT_EQ(v.sumCredit(), M("8631.78"));

    v.Prior(); // at the first line: stays
    EXPECT_EQ(v.currentId(), 27);
    v.Next();
    EXPECT_EQ(v.currentId(), 67);
    EXPECT_EQ(pane.vouchers().recNo(), 1); // the opener's list moved
    v.Last();
    const int last = v.currentId();
    v.Next(); // at the last line: stays
    EXPECT_EQ(v.currentId(), last);
    v.First();
    EXPECT_EQ(v.currentId(), 27);

    // 选中: stored in the opener's list, which recomputes at once.
    v.Check(true);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(pane.rowState(pane.vouchers(), 0), kTicked);
    EXPECT_EQ(e->pane().dataTotal, QStringLiteral("8631.78"));
    EXPECT_EQ(e->sheet().NumberRC(2, 2), 8631.78);
    v.Check(false);
    EXPECT_EQ(e->pane().dataTotal, QStringLiteral("0"));
}

TEST_F(VoucherViewTest, AQuotedVoucherTypeIsReadAsAValueAndAFailedReadShowsNoLines)
{
    // A voucher whose type holds a quote, and a second line of it.
    sql(QStringLiteral("update tEtlVoucher set VouchType = 'O''K' where ID in (67, 68)"));
    auto e = opener();
    VoucherViewer v(e->ledger(), {});
    ASSERT_TRUE(v.Open());
    v.Next();
    EXPECT_EQ(v.voucherType(), QStringLiteral("O'K"));
    EXPECT_EQ(ids(v), (QList<int>{67, 68}));
    EXPECT_TRUE(v.message().isEmpty());

    // The ledger's chart gone: the next voucher cannot be read; its head
    // never stands over the last one's lines.
    sql(QStringLiteral("alter table tEtlAccount rename to tEtlAccountGone"));
    v.Next();
    EXPECT_EQ(v.currentId(), 107);
    EXPECT_TRUE(ids(v).isEmpty());
    EXPECT_FALSE(v.message().isEmpty());
    sql(QStringLiteral("alter table tEtlAccountGone rename to tEtlAccount"));

    // Over an empty list the viewer does not open.
    LedgerPane empty;
    VoucherViewer none(empty, {});
    EXPECT_FALSE(none.Open());
}
