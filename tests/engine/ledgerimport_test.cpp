// The ledger import on both engines: every value refused names its file,
// line and field and leaves the stored ledger as it was; a file with only its
// header is refused; the same ledger in GB18030 stores the same names as in
// UTF-8; amounts come back to the cent.
#include "enginetest.h"

#include "store/ledgerimport.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace sds;
using namespace sds::test;

namespace {

const char* kAccounts = "AccYear,AccCode,AccName,AccLevel,AccCodeStd,PreAccCode\n"
                        "2025,1001,现金,1,1001,\n"
                        "2025,5502,管理费用,1,5502,\n"
                        "2025,550201,\"招待费, 餐饮\",2,5502,5502\n";
const char* kBalances = "AccYear,AccMonth,AccCode,BegBal,MDebit,MCredit,EndBal\n"
                        "2025,1,1001,9999999999999.99,0,0.01,9999999999999.98\n"
                        "2025,1,550201,0,300,0,300\n";
const char* kVouchers = "ID,AccYear,AccMonth,AccCode,VouchDate,VouchType,VouchNum,Digest,MoneyDebit,MoneyCredit\n"
                        "1,2025,1,550201,2025-01-05,记,001,宴请客户,300,0\n"
                        "2,2025,1,1001,2025/1/31 17:05:00,记,002,提现,0,0.01\n";

class LedgerImport : public EngineTest {
protected:
    void write(const QString& name, const QByteArray& content)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void writeAll(const QByteArray& acc, const QByteArray& bal, const QByteArray& vou)
    {
        write("tEtlAccount.csv", acc);
        write("tEtlBalance.csv", bal);
        write("tEtlVoucher.csv", vou);
    }
    LedgerImportResult import() { return ImportLedger(org, dir.path()); }
    // What is stored, as text to compare.
    QString ledger() const
    {
        QStringList parts;
        for (const char* sql : {"select count(*) from tEtlAccount", "select count(*) from tEtlBalance",
                                "select count(*) from tEtlVoucher", "select max(AccName) from tEtlAccount",
                                "select max(Digest) from tEtlVoucher", "select sum(MDebit) from tEtlBalance"})
            parts << value(QString::fromLatin1(sql)).toString();
        return parts.join(QLatin1Char('|'));
    }
    static QByteArray gb18030(const char* utf8)
    {
        QStringEncoder encode("GB18030");
        return encode(QString::fromUtf8(utf8));
    }
    QTemporaryDir dir;
};

} // namespace

TEST_P(LedgerImport, TheSameLedgerInUtf8AndGb18030StoresTheSameNamesAndExactAmounts)
{
    struct Case {
        const char* name;
        QByteArray acc, bal, vou;
    };
    const Case cases[] = {
        {"UTF-8", kAccounts, kBalances, kVouchers},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + QByteArray(kAccounts), kBalances, "\xEF\xBB\xBF" + QByteArray(kVouchers)},
        {"GB18030", gb18030(kAccounts), gb18030(kBalances), gb18030(kVouchers)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(c.acc, c.bal, c.vou);
        const LedgerImportResult r = import();
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(r.accounts, 3);
        EXPECT_EQ(r.balances, 2);
        EXPECT_EQ(r.vouchers, 2);
        EXPECT_EQ(value("select AccName from tEtlAccount where AccCode = '550201'").toString(), QStringLiteral("招待费, 餐饮"));
        EXPECT_EQ(value("select Digest from tEtlVoucher where ID = 2").toString(), QStringLiteral("提现"));
        EXPECT_EQ(money("select BegBal from tEtlBalance where AccCode = '1001'"), M("9999999999999.99"));
        EXPECT_EQ(money("select EndBal from tEtlBalance where AccCode = '1001'"), M("9999999999999.98"));
        EXPECT_EQ(money("select MoneyCredit from tEtlVoucher where ID = 2"), M("0.01"));
    }
}

TEST_P(LedgerImport, AValueOutOfItsRangeIsRefusedNamingFileLineAndFieldAndNothingChanges)
{
    writeAll(kAccounts, kBalances, kVouchers);
    ASSERT_TRUE(import().ok);
    const QString before = ledger();
    const QByteArray acc(kAccounts), bal(kBalances), vou(kVouchers);
    struct Case {
        const char* name;
        const char* file;
        QByteArray content;
        const char* message;
    };
    const Case cases[] = {
        {"a year beyond 32 bits", "tEtlVoucher.csv", vou + "3,4294969321,1,1001,2025-01-06,记,003,x,1,0\n",
         "tEtlVoucher.csv 第 4 行的 AccYear“4294969321”不是 1900 到 2100 之间的年度"},
        {"a negative year", "tEtlAccount.csv", acc + "-2025,1002,银行存款,1,1002,\n", "tEtlAccount.csv 第 5 行的 AccYear“-2025”"},
        {"a month beyond 32 bits", "tEtlBalance.csv", bal + "2025,4294967297,5502,0,0,0,0\n",
         "tEtlBalance.csv 第 4 行的 AccMonth“4294967297”不是 0 到 12 之间的月份"},
        {"a level beyond 32 bits", "tEtlAccount.csv", acc + "2025,1002,银行存款,4294967297,1002,\n", "tEtlAccount.csv 第 5 行的 AccLevel"},
        {"a level of 10", "tEtlAccount.csv", acc + "2025,1002,银行存款,10,1002,\n", "1 到 9 之间的级次"},
        {"an id beyond 32 bits", "tEtlVoucher.csv", vou + "99999999999,2025,1,1001,2025-01-06,记,003,x,1,0\n", "tEtlVoucher.csv 第 4 行的 ID"},
        {"30 February", "tEtlVoucher.csv", vou + "3,2025,1,1001,2025-02-30,记,003,x,1,0\n", "的 VouchDate“2025-02-30”不是有效的日期"},
        {"a time that does not exist", "tEtlVoucher.csv", vou + "3,2025,1,1001,2025-01-06 25:00,记,003,x,1,0\n", "VouchDate"},
        {"a NUL in a name", "tEtlAccount.csv", acc + "2025,1002,银行" + QByteArray(1, '\0') + "存款,1,1002,\n", "tEtlAccount.csv 第 5 行的 AccName 含有控制字符"},
        {"a line break in a name", "tEtlAccount.csv", acc + "2025,1002,\"银行\n存款\",1,1002,\n", "AccName 含有控制字符"},
        {"a control character in a digest", "tEtlVoucher.csv", vou + "3,2025,1,1001,2025-01-06,记,003,x\x01y,1,0\n", "的 Digest 含有控制字符"},
        {"an amount of 14 whole digits", "tEtlVoucher.csv", vou + "3,2025,1,1001,2025-01-06,记,003,x,99999999999999.99,0\n",
         "tEtlVoucher.csv 第 4 行的 MoneyDebit“99999999999999.99”不是金额"},
        {"bytes of neither encoding", "tEtlVoucher.csv", vou.left(vou.indexOf('\n') + 1) + "3,2025,1,1001,2025-01-06,J,003,\xff\xfe,1,0\n",
         "tEtlVoucher.csv 第 2 行含有既不是 UTF-8 也不是 GB18030 的字节"},
        {"an account of no chart", "tEtlVoucher.csv", vou + "3,2025,1,9999,2025-01-06,记,003,x,1,0\n", "的科目 9999 不在 2025 年的科目表中"},
        {"a voucher file with only its header", "tEtlVoucher.csv", vou.left(vou.indexOf('\n') + 1), "tEtlVoucher.csv 只有标题行"},
        {"a balance file with only its header", "tEtlBalance.csv", bal.left(bal.indexOf('\n') + 1), "tEtlBalance.csv 只有标题行"},
        {"a missing column", "tEtlBalance.csv", "AccYear,AccMonth,AccCode,BegBal,MDebit,MCredit\n2025,1,1001,0,0,5\n",
         "tEtlBalance.csv 第 1 行（标题行）缺少列“EndBal”"},
        {"an unterminated quote", "tEtlVoucher.csv", vou + "3,2025,1,1001,\"2025-01-06,记\n", "tEtlVoucher.csv 第 4 行起始的带引号字段没有结束的引号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(acc, bal, vou);
        write(QString::fromLatin1(c.file), c.content);
        const LedgerImportResult r = import();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << r.message.toStdString();
        EXPECT_EQ(ledger(), before);
    }
}

SDS_ENGINE_SUITE(LedgerImport);
