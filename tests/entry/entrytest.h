#pragma once
// The item-entry tests' fixture: the demonstration organisation DEMO01 with
// the shipped templates and its ledger (2025 and 2026), kept as a ledger
// organisation, with its annual return of 2025 and its prepayment return of
// the second quarter of 2026. Built once per program; each test works on a
// copy of the home folder.
#include "../engine/enginetest.h"

#include "store/ledgerimport.h"
#include "store/templates.h"

namespace sds::test {

class EntrySeed {
public:
    static EntrySeed& get()
    {
        static EntrySeed seed;
        return seed;
    }
    QString path() const { return home_->path(); }
    const OrgInfo& org() const { return org_; }
    int annual = 0;
    int quarter = 0;

private:
    EntrySeed()
    {
        const QByteArray previous = qgetenv("SDS_HOME");
        home_.emplace();
        OnOwnThread([&] {
            OrgInfo o;
            o.code = QStringLiteral("DEMO01");
            o.name = QStringLiteral("宁波示范制造有限公司");
            o.taxNo = QStringLiteral("913302000000000001");
            o.isDSH = QStringLiteral("1");
            o.id = AddOrganisation(o, ShippedTemplatesDir());
            org_ = GetOrganisation(o.id);
            SetSessionOrganisation(org_);
            const LedgerImportResult r = ImportLedger(o.id, QDir(BinDir()).filePath(QStringLiteral("demo/DEMO01")));
            if (!r.ok)
                throw std::runtime_error(r.message.toStdString());
            ReturnCreator rc;
            rc.InitSdsNsrxx();
            rc.InitYjReturns(1, 2026, 2);
            quarter = CurRtnsID();
            rc.InitHsqjReturns(2025);
            annual = CurRtnsID();
        });
        qputenv("SDS_HOME", previous);
    }

    std::optional<TempHome> home_;
    OrgInfo org_;
};

// A copy of the seed home, its organisation in the session and a return made current.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const EntrySeed& seed = EntrySeed::get();
        home = std::make_unique<TempHome>(seed.path());
        org = seed.org().id;
        SetSessionOrganisation(seed.org());
        db = OrgDatabaseFile(org);
        useReturn(seed.annual);
        // No cell named by an earlier test.
        SetSessText(QStringLiteral("SdsItemCell"), QString());
    }
    // Makes a return of the organisation current, as the start dialog does.
    void useReturn(int rtnsId)
    {
        const auto rows = SqliteRows(db, QStringLiteral("select RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns where RtnsID = %1").arg(rtnsId));
        ASSERT_EQ(rows.size(), 1);
        SetSessInt(QString::fromLatin1(sv::RtnsID), rtnsId);
        SetSessInt(QString::fromLatin1(sv::RtnsTypeID), rows[0][0].toInt());
        SetSessInt(QString::fromLatin1(sv::RtnsYear), rows[0][1].toInt());
        SetSessInt(QString::fromLatin1(sv::RtnsPeriod), rows[0][2].toInt());
        rtns = rtnsId;
    }
    void useItem(const QString& item) { SetSessText(QString::fromLatin1(sv::ItemCode), item); }
    QVariant value(const QString& select) const { return SqliteValue(db, select); }
    void sql(const QString& statement) const { SqliteExec(db, statement); }
    // A stored cell of the current return.
    Money cell(const QString& item, int row, int col) const
    {
        return Money::fromVariant(value(QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '%2' "
                                                       "and CRow = %3 and CCol = %4").arg(rtns).arg(item).arg(row).arg(col)));
    }

    std::unique_ptr<TempHome> home;
    int org = 0;
    int rtns = 0;
    QString db;
};

} // namespace sds::test
