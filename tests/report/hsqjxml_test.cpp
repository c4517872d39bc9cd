// The regional export: a golden run at a fixed time (the file decoded back:
// the mapped cells, the taxpayer cells, the validation flags, the lists with
// their y/x/z, the name, the folders, the line lengths, the settings file),
// and a second run that archives the first file; the checks of the entries in
// their order, with the unsafe code and the name GBK cannot hold; the names
// that must stay plain; the question before schedule 6 is cleared; the
// settings file written only on success and its unreadable integers; the
// mapping's entries read as text, as numbers or skipped.
#include "reporttest.h"

#include "core/clock.h"
#include "core/gbk.h"
#include "host/home.h"
#include "report/output0574.h"
#include "report/xmltree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace sds;
using namespace sds::test;

namespace {

Output0574Entries goodEntries()
{
    Output0574Entries e;
    e.ssqx = QStringLiteral("02");
    e.zssm = QStringLiteral("040000");
    e.nshdm = QStringLiteral("1234567");
    e.nshsbh = QStringLiteral("913302001234567890");
    e.nshmc = QStringLiteral("宁波测试有限公司");
    e.year = 2010;
    e.startMonth = 1;
    e.endMonth = 12;
    e.sshydm = QStringLiteral("1");
    e.dmfsdm = QStringLiteral("1");
    e.hjedm = QStringLiteral("0");
    return e;
}

// The document inside a data file: its lines, and the XML decoded.
struct DataFile {
    QStringList lines;
    QByteArray declaration;
    std::optional<XmlElement> root;
};

DataFile readDataFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = f.readAll();
    DataFile d;
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QByteArray b64;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith('\r'));
        d.lines << QString::fromLatin1(line.chopped(1));
        b64 += line.chopped(1);
    }
    const QByteArray doc = QByteArray::fromBase64(b64);
    d.declaration = doc.left(doc.indexOf("?>") + 2);
    QString text;
    EXPECT_TRUE(DecodeGbk(doc, text));
    d.root = ParseXml(text);
    return d;
}

QString cellValue(XmlElement& root, const QString& vo, const QString& cell)
{
    XmlElement* v = root.findDescendant(QStringLiteral("vo"), QStringLiteral("name"), vo);
    if (!v)
        return QStringLiteral("<no vo>");
    XmlElement* c = v->findChild(QStringLiteral("cell"), QStringLiteral("name"), cell);
    return c ? c->attribute(QStringLiteral("value")) : QStringLiteral("<no cell>");
}

const QString kP = QStringLiteral("gov.nblt.taxcore.comm00.");

class RegionalExport : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        if (IsSkipped())
            return;
        SetTaxDataDirOverride(data.path());
    }
    void TearDown() override
    {
        SetTaxDataDirOverride(QString());
        clock::setNow(QDateTime());
        ReportTest::TearDown();
    }
    QTemporaryDir data;
};

TEST_P(RegionalExport, WritesTheDataFileTheClientReads)
{
    // The worked return: the export recomputes the return, so its figures come from the items.
    const int r = openAnnual(2010);
    saveWorkedReturn();
    addOverseas(r, 1, QStringLiteral("美国"), 100);
    addOverseas(r, 1, QStringLiteral("日本"), 200);
    addOverseas(r, 2, QStringLiteral("韩国"), 300);
    addInvestee(r, QStringLiteral("甲公司"), 400);
    clock::setNow(QDateTime(QDate(2011, 5, 6), QTime(7, 8, 9)));
    const ReportReturn shown = *FindReportReturn(r);
    Workbook grid;
    const Output0574Result done = RunOutput0574(goodEntries(), shown, grid);
    ASSERT_TRUE(done.ok) << done.message.toStdString();

    // Line 45 of the main table, as the export's recalculation left it, ends the name.
    const QString due = money(QStringLiteral("select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = 45").arg(r)).toGeneral();
    EXPECT_TRUE(due.startsWith('-') && due.contains('.')) << due.toStdString();
    const QString name = QStringLiteral("qysdsnb2009_1234567_20100101_20101231_2011050607#08#09_%1.xml").arg(due);
    EXPECT_EQ(done.file, QDir(data.path()).filePath(QStringLiteral("1234567/201101/0/") + name));
    EXPECT_TRUE(QDir(data.path()).exists(QStringLiteral("1234567/201101/3")));
    DataFile d = readDataFile(done.file);
    for (int i = 0; i < d.lines.size(); ++i)
        EXPECT_EQ(d.lines[i].size(), i + 1 < d.lines.size() ? 76 : d.lines[i].size()) << "line " << i + 1;
    EXPECT_EQ(d.declaration, QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?>"));
    ASSERT_TRUE(d.root.has_value());
    XmlElement& root = *d.root;

    const struct {
        QString vo, cell, value;
    } cells[] = {
        {kP + "qysdsnbzb", "h1", "10700000"},
        {kP + "qysdsnbzb", "h40", due},
        {kP + "qysdsnbzb", "h26", "0.25"},
        {kP + "qysdsnbzb", "h37", "0"},
        {kP + "qysdsnbfb04", "h4_10", "200000"},
        {kP + "qysdsnbfb04", "h1_1", "2005"},
        {"gov.nblt.taxcore.comm.SBnsrxxVO", "nshmc", "宁波测试有限公司"},
        {"gov.nblt.taxcore.comm.SBnsrxxVO", "nshdm", "1234567"},
        {"gov.nblt.taxcore.comm.SBnsrxxVO", "sshy", "工业企业"},
        {"gov.nblt.taxcore.comm.SBnsrxxVO", "dmfs", "定额抵免"},
        {"gov.nblt.taxcore.comm.SBnsrxxVO", "qykjzd", "企业"},
        {"gov.nblt.taxcore.comm.SBnsrxxVO", "sksx", "00"},
        {kP + "qysdsnbsssq", "sjjyyf", "12"},
        {kP + "qysdsnbsssq", "sssqs2009", "2010-01-01"},
        {kP + "qysdsnbsssq", "sssqz2009", "2010-12-31"},
        {kP + "validationVO", "valG3", "1"},
        {kP + "validationVO", "valG6", "1"},
        {kP + "validationVO", "valG10", "1"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(cellValue(root, c.vo, c.cell), c.value) << c.vo.toStdString() << " " << c.cell.toStdString();

    // The lists: one vo per record, y counting on from the direct to the indirect credits.
    auto listVos = [&](const QString& list) {
        XmlElement* a = root.findDescendant(QStringLiteral("arrayList"), QStringLiteral("name"), kP + list);
        return a ? a->children : std::vector<XmlElement>{};
    };
    const auto direct = listVos(QStringLiteral("qysdsnbfb06zjdh"));
    ASSERT_EQ(direct.size(), 2u);
    ASSERT_EQ(direct[1].children.size(), 17u);
    const XmlElement& gains = direct[1].children[1];
    EXPECT_EQ(gains.attribute(QStringLiteral("name")), QStringLiteral("JWSD"));
    EXPECT_EQ(gains.attribute(QStringLiteral("value")), QStringLiteral("203"));
    EXPECT_EQ(gains.attribute(QStringLiteral("x")), QStringLiteral("3"));
    EXPECT_EQ(gains.attribute(QStringLiteral("y")), QStringLiteral("8"));
    EXPECT_EQ(gains.attribute(QStringLiteral("z")), QStringLiteral("11"));
    const auto indirect = listVos(QStringLiteral("qysdsnbfb06jjdh"));
    ASSERT_EQ(indirect.size(), 1u);
    ASSERT_EQ(indirect[0].children.size(), 12u);
    EXPECT_EQ(indirect[0].children[0].attribute(QStringLiteral("value")), QStringLiteral("300"));
    EXPECT_EQ(indirect[0].children[0].attribute(QStringLiteral("y")), QStringLiteral("9"));
    EXPECT_EQ(indirect[0].children.back().attribute(QStringLiteral("x")), QStringLiteral("18"));
    const auto investees = listVos(QStringLiteral("qysdsnbfb11dh"));
    ASSERT_EQ(investees.size(), 1u);
    EXPECT_EQ(investees[0].children[0].attribute(QStringLiteral("value")), QStringLiteral("甲公司"));
    EXPECT_EQ(investees[0].children[0].attribute(QStringLiteral("y")), QStringLiteral("8"));
    EXPECT_EQ(investees[0].children[0].attribute(QStringLiteral("z")), QStringLiteral("16"));
    const auto zssm = listVos(QStringLiteral("qysdsnbzssm"));
    ASSERT_EQ(zssm.size(), 1u);
    ASSERT_EQ(zssm[0].children.size(), 2u);
    EXPECT_EQ(zssm[0].children[1].attribute(QStringLiteral("value")), QStringLiteral("02"));
    EXPECT_EQ(zssm[0].children[1].attribute(QStringLiteral("x")), QStringLiteral("2"));

    // The organisation's record and the session took the taxpayer's data.
    EXPECT_EQ(value(QStringLiteral("select Nsrmc from tSdsNsrxx")).toString(), QStringLiteral("宁波测试有限公司"));
    // The settings file remembers the entries, the file name with them.
    const IniFile ini(Output0574SettingsFile(GetOrgCode(), 2010));
    EXPECT_EQ(ini.read(QStringLiteral("info"), QStringLiteral("lstfn")), name);
    EXPECT_EQ(ini.read(QStringLiteral("info"), QStringLiteral("sssqEMonth")), QStringLiteral("12"));
    EXPECT_EQ(Output0574Presets(shown).nshdm, QStringLiteral("1234567"));

    // The next export moves this file into the folder "3".
    clock::setNow(QDateTime(QDate(2011, 5, 6), QTime(7, 8, 10)));
    const Output0574Result again = RunOutput0574(goodEntries(), shown, grid);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_FALSE(QFile::exists(done.file));
    EXPECT_TRUE(QFile::exists(QDir(data.path()).filePath(QStringLiteral("1234567/201101/3/") + name)));
    EXPECT_TRUE(QFile::exists(again.file));
}

TEST_P(RegionalExport, AFailedExportLeavesTheSettingsFileAsItWas)
{
    const int r = openAnnual(2010);
    const ReportReturn shown = *FindReportReturn(r);
    ASSERT_TRUE(QFile::remove(HomePath(QStringLiteral("Sds/0574/hsqjName.ini"))));
    Workbook grid;
    const Output0574Result done = RunOutput0574(goodEntries(), shown, grid);
    EXPECT_FALSE(done.ok);
    EXPECT_TRUE(done.message.startsWith(QStringLiteral("报表导出失败."))) << done.message.toStdString();
    EXPECT_FALSE(QFile::exists(Output0574SettingsFile(GetOrgCode(), 2010)));
    EXPECT_TRUE(QDir(data.path()).isEmpty());
}

TEST_P(RegionalExport, ASettingOfTheWrongKindTakesItsDefault)
{
    const int r = openAnnual(2010);
    const QString path = Output0574SettingsFile(GetOrgCode(), 2010);
    IniFile ini(path);
    ini.write(QStringLiteral("info"), QStringLiteral("sssqSMonth"), QStringLiteral("三"));
    ini.write(QStringLiteral("info"), QStringLiteral("sssqEMonth"), QStringLiteral(" 6 "));
    ini.write(QStringLiteral("info"), QStringLiteral("ssqx"), QStringLiteral("13"));
    const Output0574Entries e = Output0574Presets(*FindReportReturn(r));
    EXPECT_EQ(e.startMonth, 1);
    EXPECT_EQ(e.endMonth, 6);
    EXPECT_EQ(e.ssqx, QStringLiteral("13"));
    EXPECT_EQ(e.zssm, QStringLiteral("040000"));
    EXPECT_EQ(e.year, 2010);
    EXPECT_EQ(e.nshmc, QStringLiteral("宁波测试有限公司")); // from the session
}

TEST_P(RegionalExport, TheCreditMethodQuestionComesOnlyWhenRowsWouldGo)
{
    const int r = openAnnual(2010);
    const ReportReturn shown = *FindReportReturn(r);
    sql(QStringLiteral("update tSdsNsrxx set CreditMethodID = 1"));
    Output0574Entries e = goodEntries();
    const struct {
        const char* name;
        const char* method;
        bool rows;
        bool asked;
    } cases[] = {
        {"fixed rate, rows", "0", true, true},
        {"no overseas income counts as method 1", "2", true, false},
        {"the same method", "1", true, false},
        {"fixed rate, no rows", "0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql(QStringLiteral("delete from tSdsRtnsFB6"));
        if (c.rows)
            addOverseas(r, 1, QStringLiteral("美国"), 100);
        e.dmfsdm = QString::fromLatin1(c.method);
        EXPECT_EQ(OverseasResetPending(e, shown), c.asked);
    }
}

TEST_P(RegionalExport, TheMappingReadsTextNumbersAndSkipsWhatItCannotUse)
{
    const int r = openAnnual(2010);
    saveItem(QStringLiteral("01-201"), {{2, 2, QStringLiteral("123.4")}}); // main line 1
    const QString mapping = HomePath(QStringLiteral("Sds/0574/hsqjName.ini"));
    ASSERT_TRUE(QFile::remove(mapping));
    ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("report/hsqjName-cases.ini")), mapping));
    // The template's cell h4 of the main table carries a space after its name.
    {
        QFile t(HomePath(QStringLiteral("Sds/0574/hsqjdata.xml")));
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        QString xml;
        ASSERT_TRUE(DecodeGbk(t.readAll(), xml));
        t.close();
        const qsizetype at = xml.indexOf(QStringLiteral("name=\"h4\""), xml.indexOf(QStringLiteral("qysdsnbzb")));
        ASSERT_GT(at, 0);
        xml.replace(at, 9, QStringLiteral("name=\"h4 \""));
        QByteArray bytes;
        ASSERT_TRUE(EncodeGbk(xml, bytes));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
        t.write(bytes);
    }
    clock::setNow(QDateTime(QDate(2011, 5, 6), QTime(7, 8, 9)));
    Workbook grid;
    const Output0574Result done = RunOutput0574(goodEntries(), *FindReportReturn(r), grid);
    ASSERT_TRUE(done.ok) << done.message.toStdString();
    DataFile d = readDataFile(done.file);
    const QString zb = kP + QStringLiteral("qysdsnbzb");
    const struct {
        const char* cell;
        const char16_t* value;
    } cases[] = {
        {"h1", u"123.4"},                                      // a number
        {"h2", u"税款所属期间: 2010年1月1日至2010年12月31日"}, // "t": the cell's text
        {"h3", u"0"},                                           // a text cell read as a number
        {"h4 ", u"123.4"},                                      // the cell named with a space after it
        {"h5", u"0"},                                           // too few entries: left as it was
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellValue(*d.root, zb, QString::fromLatin1(c.cell)), QString::fromUtf16(c.value)) << c.cell;

    // A section naming no value object ends the export.
    QFile f(mapping);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("[no.such.vo]\nx=1,6,4\n");
    f.close();
    EXPECT_FALSE(RunOutput0574(goodEntries(), *FindReportReturn(r), grid).ok);
}

TEST(RegionalExportChecks, RefuseTheFirstBadEntryInTheDialogsOrder)
{
    const struct {
        const char* name;
        std::function<void(Output0574Entries&)> change;
        const char16_t* message;
        const char* control;
    } cases[] = {
        {"no district", [](Output0574Entries& e) { e.ssqx.clear(); e.nshdm.clear(); }, u"请选择所属区县！", "cbbSsqx"},
        {"no collection item", [](Output0574Entries& e) { e.zssm = QStringLiteral("9"); }, u"请选择征收项目！", "cbbZssm"},
        {"no code", [](Output0574Entries& e) { e.nshdm = QStringLiteral("   "); }, u"请填写纳税户代码！", "edtNshdm"},
        {"a short code", [](Output0574Entries& e) { e.nshdm = QStringLiteral("123456"); e.nshsbh.clear(); },
         u"纳税户代码必须为7位！", "edtNshdm"},
        {"a code that is a path", [](Output0574Entries& e) { e.nshdm = QStringLiteral("../../x"); },
         u"纳税户代码不能含有“/”“\\”或“..”！", "edtNshdm"},
        {"no number", [](Output0574Entries& e) { e.nshsbh.clear(); e.nshmc.clear(); }, u"请填写纳税人识别号！", "edtNshsbh"},
        {"a short number", [](Output0574Entries& e) { e.nshsbh = QStringLiteral("12345678901234"); },
         u"纳税人识别号必须为15位至20位！", "edtNshsbh"},
        {"no name", [](Output0574Entries& e) { e.nshmc = QStringLiteral(" "); e.year = 0; }, u"请填写纳税户名称！", "edtNshmc"},
        {"a name GBK cannot hold", [](Output0574Entries& e) { e.nshmc = QStringLiteral("宁波\U0001F600公司"); },
         u"纳税户名称中的字符“\U0001F600”无法按GBK编码导出，请修改！", "edtNshmc"},
        {"no year", [](Output0574Entries& e) { e.year = 0; e.startMonth = 0; }, u"请选择所属时期（年份）！", "cbbYear"},
        {"no start month", [](Output0574Entries& e) { e.startMonth = 0; }, u"请选择开始月份！", "cbbSMonth"},
        {"no end month", [](Output0574Entries& e) { e.endMonth = 13; }, u"请选择结束月份！", "cbbEMonth"},
        {"an end before the start", [](Output0574Entries& e) { e.startMonth = 7; e.endMonth = 6; },
         u"结束月份不能早于开始月份！", "cbbEMonth"},
        {"no industry", [](Output0574Entries& e) { e.sshydm.clear(); e.hjedm.clear(); }, u"请选择所属行业！", "cbbSshy"},
        {"no credit method", [](Output0574Entries& e) { e.dmfsdm = QStringLiteral("3"); }, u"请选择境外所得抵免方式！", "cbbDmfs"},
        {"no deferral", [](Output0574Entries& e) { e.hjedm.clear(); }, u"请选择是否有缓缴！", "cbbHje"},
    };
    EXPECT_FALSE(CheckOutput0574(goodEntries(), 2010).has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Output0574Entries e = goodEntries();
        c.change(e);
        const std::optional<EntryRefusal> refused = CheckOutput0574(e, 2010);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message, QString::fromUtf16(c.message));
        EXPECT_EQ(refused->control, QString::fromLatin1(c.control));
    }
}

TEST(RegionalExportChecks, TheYearListAlwaysHoldsTheReturnsYear)
{
    EXPECT_EQ(ExportYears(2024, 2022), (QVector<int>{2024, 2023, 2022, 2021, 2020}));
    EXPECT_EQ(ExportYears(2024, 2010), (QVector<int>{2024, 2023, 2022, 2021, 2020, 2010}));
    EXPECT_EQ(MakeOutputInfo(goodEntries(), QString()).sssqz2009, QStringLiteral("2010-12-31"));
}

TEST(RegionalExportChecks, NamesBuiltFromDataStayPlain)
{
    const struct {
        const char* code;
        bool usable;
    } cases[] = {{"C01", true}, {"../x", false}, {"a/b", false}, {"..", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Output0574SettingsFile(QString::fromLatin1(c.code), 2010).isEmpty(), !c.usable) << c.code;
}

TEST_P(RegionalExport, APreviousFileNameThatIsAPathMovesNothing)
{
    const int r = openAnnual(2010);
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath(QStringLiteral("keep.xml"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.close();
    IniFile(Output0574SettingsFile(GetOrgCode(), 2010))
        .write(QStringLiteral("info"), QStringLiteral("lstfn"), QDir(data.path()).relativeFilePath(victim));
    Workbook grid;
    clock::setNow(QDateTime(QDate(2011, 5, 6), QTime(7, 8, 9)));
    EXPECT_TRUE(RunOutput0574(goodEntries(), *FindReportReturn(r), grid).ok);
    EXPECT_TRUE(QFile::exists(victim));
}

SDS_ENGINE_SUITE(RegionalExport);

} // namespace
