/*
 * Builds a regional XML declaration file for an annual return and saves it base64-encoded in the
 * tax data folder. ExportHsqjXml reads a template and an INI mapping from RegionalExportDir, then
 * fills the template tree in a fixed order. First come the workbook cells named by the mapping,
 * then the taxpayer record `rec`, then three list schedules read from the database. The tree is
 * encoded in the template's declared encoding, GBK or UTF-8, and the previous export named in
 * rec.lstfn is moved to the archive folder. Only after the new file is committed does rec.lstfn
 * take its name. Failures are ExportErrors whose message reaches the result, or other exceptions
 * that are only logged.
 */
#include "report/hsqjxml.h"

#include "core/clock.h"
#include "core/gbk.h"
#include "core/money.h"
#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/settings.h"
#include "report/xmltree.h"
#include "store/query.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace sds {

namespace {

const QString kTemplateFile = QStringLiteral("hsqjdata.xml");
const QString kMappingFile = QStringLiteral("hsqjName.ini");
const QString kNsrxxVo = QStringLiteral("gov.nblt.taxcore.comm.SBnsrxxVO");
// Put in front of the vo and arrayList names for the period, validation and list schedules.
const QString kPrefix = QStringLiteral("gov.nblt.taxcore.comm00.");

// A failure of a step; `message` is what the user is told.
class ExportError : public std::runtime_error {
public:
    // what() carries the detail that goes to the debug log. `message` is the text shown to the
    // user, and it stays empty when only the detail is given.
    ExportError(const QString& detail, const QString& message = QString())
        : std::runtime_error(detail.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Text of a file in UTF-8, or else in GBK.
QString decodeText(const QByteArray& bytes)
{
    // Bytes that are valid UTF-8 are taken as UTF-8 even if they would also decode as GBK. Pure
    // ASCII, for example, always goes this way.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString s = utf8(bytes);
    if (!utf8.hasError())
        return s;
    QString g;
    if (DecodeGbk(bytes, g))
        return g;
    throw ExportError(QStringLiteral("file is neither UTF-8 nor GBK"));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ExportError(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

struct MapEntry {
    QString section;
    QString key;
    QString value;
};

// The mapping file's entries in file order ("[section]", "key=value"; lines
// starting with ";" or "#" are comments).
QVector<MapEntry> readMapping(const QString& path)
{
    QVector<MapEntry> out;
    QString section;
    // Splitting on '\n' and trimming also removes a '\r', so CRLF files read the same as LF files.
    // Entries that come before any "[section]" get an empty section.
    for (QString line : decodeText(readFile(path)).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq < 0)
            continue;
        // Only the first '=' splits the line, so a value may itself contain '='.
        out.push_back({section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

// An amount as the client reads it: plain decimal, no grouping, no trailing zeros.
QString amountText(const Money& m)
{
    return m.toGeneral();
}

// The cell of `vo` named `key`, or else `key` followed by one space.
XmlElement* cellOf(XmlElement& vo, const QString& key)
{
    // The fallback accepts templates whose cell names carry one trailing space.
    if (XmlElement* c = vo.findChild(QStringLiteral("cell"), QStringLiteral("name"), key))
        return c;
    return vo.findChild(QStringLiteral("cell"), QStringLiteral("name"), key + QLatin1Char(' '));
}

XmlElement* voOf(XmlElement& root, const QString& name)
{
    return root.findDescendant(QStringLiteral("vo"), QStringLiteral("name"), name);
}

XmlElement newCell(const QString& name, const QString& value, const QString& x, const QString& y, const QString& z)
{
    XmlElement c;
    c.name = QStringLiteral("cell");
    c.attributes = {{QStringLiteral("name"), name}, {QStringLiteral("value"), value},
                    {QStringLiteral("x"), x},       {QStringLiteral("y"), y},
                    {QStringLiteral("z"), z}};
    return c;
}

// Whether GBK holds `value`; the user is told which field does not.
void checkGbk(const QString& value, const QString& field)
{
    QByteArray out;
    int bad = 0;
    // `bad` is the position of the first character GBK cannot hold. A surrogate pair is shown
    // whole: in "AB😀", bad is 2, and mid(2, 2) shows the emoji rather than half of it.
    if (!EncodeGbk(value, out, &bad))
        throw ExportError(QStringLiteral("%1 cannot be held in GBK").arg(field),
                          QStringLiteral("%1中的字符“%2”无法按GBK编码导出，请修改后重新导出。")
                              .arg(field, value.mid(bad, value.at(bad).isHighSurrogate() ? 2 : 1)));
}

// Step 3: the mapped cells of the workbook.
void fillMappedCells(XmlElement& root, const Workbook& grid, const QVector<MapEntry>& mapping)
{
    for (const MapEntry& e : mapping) {
        // Entries with an empty key or value, or with fewer than three comma-separated parts, are
        // skipped without error. Parts that are not integers stop the export.
        if (e.key.isEmpty() || e.value.isEmpty())
            continue;
        const QStringList parts = e.value.split(QLatin1Char(','));
        if (parts.size() < 3)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const int sheet = parts[0].trimmed().toInt(&ok1);
        const int row = parts[1].trimmed().toInt(&ok2);
        const int col = parts[2].trimmed().toInt(&ok3);
        if (!ok1 || !ok2 || !ok3)
            throw ExportError(QStringLiteral("mapping %1/%2 = %3 is not sheet,row,column").arg(e.section, e.key, e.value));
        // Worked example: "1,12,3" takes the number of sheet 1, row 12, column 3 as an amount.
        // "1,12,3,t" (or "T") takes that cell's text instead.
        const bool asText = parts.size() >= 4 && parts[3].trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
        const QString value = asText ? grid.TextSRC(sheet, row, col)
                                     : amountText(Money::fromDouble(grid.NumberSRC(sheet, row, col)));
        XmlElement* vo = voOf(root, e.section);
        // A section that names no vo in the template stops the export. A key with no cell in an
        // existing vo is silently ignored.
        if (!vo)
            throw ExportError(QStringLiteral("the template has no vo %1").arg(e.section));
        if (XmlElement* cell = cellOf(*vo, e.key)) {
            // Only text is checked against GBK. Amounts are written as plain decimal text.
            if (asText)
                checkGbk(value, QStringLiteral("报表第%1张表第%2行第%3列").arg(sheet).arg(row).arg(col));
            cell->setAttribute(QStringLiteral("value"), value);
        }
    }
}

// Step 4: the taxpayer, the period and the validation flags. A missing
// element ends the step; the export goes on.
void fillTaxpayerCells(XmlElement& root, const TOutputInfo0574& rec)
{
    // Returns false at the first missing vo or cell, leaving the cells already set. Because the
    // three calls are joined with &&, a failure also skips the vos that come after it.
    auto set = [&](const QString& voName, const QVector<QPair<QString, QString>>& cells) {
        XmlElement* vo = voOf(root, voName);
        if (!vo)
            return false;
        for (const auto& [name, value] : cells) {
            XmlElement* c = cellOf(*vo, name);
            if (!c)
                return false;
            c->setAttribute(QStringLiteral("value"), value);
        }
        return true;
    };
    const QString one = QStringLiteral("1");
    QVector<QPair<QString, QString>> flags;
    // valG3 needs both ssqx and zssm. valG6 is always set, and each of the other flags follows one
    // nonempty field of the record.
    if (!rec.ssqx.isEmpty() && !rec.zssm.isEmpty())
        flags.push_back({QStringLiteral("valG3"), one});
    if (!rec.nshsbh.isEmpty())
        flags.push_back({QStringLiteral("valG4"), one});
    if (!rec.nshmc.isEmpty())
        flags.push_back({QStringLiteral("valG5"), one});
    flags.push_back({QStringLiteral("valG6"), one});
    if (!rec.sshydm.isEmpty())
        flags.push_back({QStringLiteral("valG7"), one});
    if (!rec.dmfsdm.isEmpty())
        flags.push_back({QStringLiteral("valG8"), one});
    if (!rec.qykjzddm.isEmpty())
        flags.push_back({QStringLiteral("valG9"), one});
    if (!rec.hjedm.isEmpty())
        flags.push_back({QStringLiteral("valG10"), one});
    const bool done =
        set(kNsrxxVo, {{QStringLiteral("nshsbh"), rec.nshsbh}, {QStringLiteral("nshdm"), rec.nshdm},
                       {QStringLiteral("nshmc"), rec.nshmc},   {QStringLiteral("gxggqy"), rec.gxggqy},
                       {QStringLiteral("sshy"), rec.sshy},     {QStringLiteral("dmfs"), rec.dmfs},
                       {QStringLiteral("qykjzd"), rec.qykjzd}, {QStringLiteral("hje"), rec.hje},
                       {QStringLiteral("sshydm"), rec.sshydm}, {QStringLiteral("dmfsdm"), rec.dmfsdm},
                       {QStringLiteral("qykjzddm"), rec.qykjzddm}, {QStringLiteral("sksx"), rec.sksx},
                       {QStringLiteral("hjedm"), rec.hjedm}}) &&
        set(kPrefix + QStringLiteral("qysdsnbsssq"),
            {{QStringLiteral("sjjyyf"), rec.sjjyyf}, {QStringLiteral("jsjyyf"), rec.jsjyyf},
             {QStringLiteral("sssqs2009"), rec.sssqs2009}, {QStringLiteral("sssqz2009"), rec.sssqz2009}}) &&
        set(kPrefix + QStringLiteral("validationVO"), flags);
    if (!done) {
        DebugLog(QStringLiteral("export template lacks a taxpayer cell; the remaining ones are not set"));
        return;
    }
    // The list cells are added when either ssqx or zssm is set, even though valG3 asked for both.
    if (rec.ssqx.isEmpty() && rec.zssm.isEmpty())
        return;
    const QString list = kPrefix + QStringLiteral("qysdsnbzssm");
    XmlElement* array = root.findDescendant(QStringLiteral("arrayList"), QStringLiteral("name"), list);
    XmlElement* vo = array ? array->findChild(QStringLiteral("vo"), QStringLiteral("name"), list) : nullptr;
    if (!vo) {
        DebugLog(QStringLiteral("export template lacks the collection list"));
        return;
    }
    // The two cells are appended to the template's vo, not written into existing cells.
    vo->children.push_back(newCell(QStringLiteral("zssm"), rec.zssm, QStringLiteral("4"), QStringLiteral("3"),
                                   QStringLiteral("17")));
    vo->children.push_back(newCell(QStringLiteral("ssqx"), rec.ssqx, QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("17")));
}

struct ListField {
    // `cell` is the XML cell name and `field` the database column. `x` becomes the cell's x
    // attribute, and `text` chooses text over an amount.
    const char* cell;
    const char* field;
    int x;
    bool text;
};

struct ListSchedule {
    const char* list;
    const char* table;
    // `where` is spliced after the RtnsID condition, so it must begin with "and" or be empty.
    const char* where;
    const char* order;
    const char* z;
    QString what; // the schedule as the user knows it
    std::vector<ListField> fields;
};

const std::vector<ListField> kDirectFields = {
    {"GJHDQ", "NationCode", 2, true},           {"JWSD", "OverseasGains", 3, false},
    {"JWSDHSHSSD", "OverseasTaxGains", 4, false}, {"MBYQNDKS", "MakeupPriorLoss", 5, false},
    {"MSSD", "FreeTaxIncome", 6, false},          {"MBKSQJWYSSDE", "BeforeMakeUpTaxIncome", 7, false},
    {"KMBJNKS", "ReparableTerritoryLoss", 8, false}, {"JWYNSSDE", "OutsideTaxable", 9, false},
    {"SL", "TaxRate", 10, false},                 {"JWSDYNSE", "OverseasIncomeTax", 11, false},
    {"JWSDKDMSE", "OverseasIncomeTaxCredits", 12, false}, {"JWSDSKDMXE", "TaxCreditLimit", 13, false},
    {"BNKDMJWSDSK", "ThisYearTaxCredit", 14, false}, {"WCGJWYE", "NoExceedLimitTax", 15, false},
    {"BNKDMYQNDSDSE", "CreditPriorIncome", 16, false}, {"QWNYE", "FiveYearPaidNoCredit", 17, false},
    {"DLDM", "FixedRateCredit", 18, false}};

// The indirect credit list leaves out the cells at x 5, 6, 15, 16 and 17 that the direct list
// carries.
const std::vector<ListField> kIndirectFields = {
    {"GJHDQ", "NationCode", 2, true},           {"JWSD", "OverseasGains", 3, false},
    {"JWSDHSHSSD", "OverseasTaxGains", 4, false}, {"MBKSQJWYSSDE", "BeforeMakeUpTaxIncome", 7, false},
    {"KMBJNKS", "ReparableTerritoryLoss", 8, false}, {"JWYNSSDE", "OutsideTaxable", 9, false},
    {"SL", "TaxRate", 10, false},                 {"JWSDYNSE", "OverseasIncomeTax", 11, false},
    {"JWSDKDMSE", "OverseasIncomeTaxCredits", 12, false}, {"JWSDSKDMXE", "TaxCreditLimit", 13, false},
    {"BNKDMJWSDSK", "ThisYearTaxCredit", 14, false}, {"DLDM", "FixedRateCredit", 18, false}};

const std::vector<ListField> kInvestFields = {
    {"BTZQY", "InvestCopName", 2, true},       {"QCTZE", "InvestmentVC", 3, false},
    {"BNZJTZE", "AdjustValue", 4, false},      {"CSTZCB", "CostVC", 5, false},
    {"QYFHSSY", "EquityAdjustGains", 6, false}, {"KJHSTZSY", "AccEquityGains", 7, false},
    {"KJTZSY", "AccGains", 8, false},          {"MSSR", "TaxFreeIncome", 9, false},
    {"QEZSSR", "FullTaxIncome", 10, false},    {"GXKJSSCY", "AccTaxGainDiffer", 11, false},
    {"TZZRJSR", "TransNetRevenue", 12, false}, {"TZZRKJCB", "TransAccCost", 13, false},
    {"TZZRSSCB", "TransTaxCost", 14, false},   {"KJZRSDSS", "AccTransGainsLost", 15, false},
    {"SSZRSS", "TaxTransGainsLost", 16, false}, {"TZKJSSCY", "AccTaxLossDiffer", 17, false}};

// Step 5: one list schedule into its arrayList: the first record into the
// vo the template holds, each further record into a new vo.
void fillList(XmlElement& root, TIEqDm& dm, int rtnsId, const ListSchedule& s, int& y)
{
    const QString list = kPrefix + QString::fromLatin1(s.list);
    XmlElement* array = root.findDescendant(QStringLiteral("arrayList"), QStringLiteral("name"), list);
    // A missing list, or a list without its template vo, is skipped with a log line, and `y` is
    // left unchanged.
    if (!array || !array->findChild(QStringLiteral("vo"), QStringLiteral("name"), list)) {
        DebugLog(QStringLiteral("export template lacks the list %1; skipped").arg(list));
        return;
    }
    QStringList cols;
    for (const ListField& f : s.fields)
        cols << QString::fromLatin1(f.field);
    // The query selects the schedule's fields in table order for this return, sorted by the
    // schedule's order column.
    Query q(&dm.ADOConnectionEq());
    q.add(QStringLiteral(" select %1 from %2 where RtnsID = %3 %4 order by %5 ")
              .arg(cols.join(QStringLiteral(", ")), QString::fromLatin1(s.table))
              .arg(rtnsId)
              .arg(QString::fromLatin1(s.where), QString::fromLatin1(s.order)));
    q.Open();
    bool first = true;
    for (q.First(); !q.Eof(); q.Next(), ++y) {
        XmlElement* vo = nullptr;
        if (first) {
            vo = array->findChild(QStringLiteral("vo"), QStringLiteral("name"), list);
            first = false;
        } else {
            XmlElement fresh;
            fresh.name = QStringLiteral("vo");
            fresh.attributes = {{QStringLiteral("name"), list}};
            array->children.push_back(std::move(fresh));
            // The new vo is taken again after each push_back, because appending can move the
            // vectors' elements.
            vo = &array->children.back();
        }
        for (const ListField& f : s.fields) {
            const QVariant v = q.FieldByName(QString::fromLatin1(f.field));
            const QString value = f.text ? v.toString() : amountText(Money::fromVariant(v));
            if (f.text)
                checkGbk(value, QStringLiteral("%1第%2条的%3").arg(s.what).arg(y).arg(QString::fromLatin1(f.cell)));
            vo->children.push_back(newCell(QString::fromLatin1(f.cell), value, QString::number(f.x), QString::number(y),
                                           QString::fromLatin1(s.z)));
        }
    }
}

// Line 45 of the main table of the return, 0 when it cannot be read.
Money line45(TIEqDm& dm, int rtnsId)
{
    // Any exception is logged and gives an empty amount, so a failed read changes only the file
    // name and never stops the export.
    try {
        Query q(&dm.ADOConnectionEq());
        q.add(QStringLiteral(" select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = 45 ").arg(rtnsId));
        q.Open();
        return q.IsEmpty() ? Money() : q.MoneyField(QStringLiteral("v1"));
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("line 45 not read: ") + QString::fromUtf8(e.what()));
        return Money();
    }
}

QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QByteArray out;
    // Each line holds at most 76 base64 characters and ends with CRLF. Worked example: 100 bytes
    // encode to 136 characters, written as a line of 76 and a line of 60. Empty input yields a
    // single CRLF.
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    if (b64.isEmpty())
        out = "\r\n";
    return out;
}

// Moves the data file of the previous export into the archive folder.
void archivePrevious(const QDir& out, const QDir& archive, const QString& lstfn)
{
    if (lstfn.isEmpty())
        return;
    // Only a plain name is used, so the previous file is always looked for inside the output
    // folder.
    if (!IsPlainName(lstfn)) {
        DebugLog(QStringLiteral("last file name \"%1\" is not a plain name; nothing archived").arg(lstfn));
        return;
    }
    const QString from = out.filePath(lstfn);
    if (!QFile::exists(from))
        return;
    const QString to = archive.filePath(lstfn);
    // The target is removed first because QFile::copy does not overwrite an existing file. The
    // source is removed only after the copy succeeds.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw ExportError(QStringLiteral("cannot copy %1 to %2").arg(from, to));
    QFile::remove(from);
}

} // namespace

QVector<QPair<QString, QString>> OutputInfoFields(const TOutputInfo0574& r)
{
    // Name and value pairs of every record field in a fixed order, with the three period numbers
    // as decimal text.
    return {{QStringLiteral("nshsbh"), r.nshsbh},
            {QStringLiteral("nshdm"), r.nshdm},
            {QStringLiteral("nshmc"), r.nshmc},
            {QStringLiteral("gxggqy"), r.gxggqy},
            {QStringLiteral("sshy"), r.sshy},
            {QStringLiteral("sshydm"), r.sshydm},
            {QStringLiteral("dmfs"), r.dmfs},
            {QStringLiteral("dmfsdm"), r.dmfsdm},
            {QStringLiteral("qykjzd"), r.qykjzd},
            {QStringLiteral("qykjzddm"), r.qykjzddm},
            {QStringLiteral("sksx"), r.sksx},
            {QStringLiteral("hje"), r.hje},
            {QStringLiteral("hjedm"), r.hjedm},
            {QStringLiteral("sjjyyf"), r.sjjyyf},
            {QStringLiteral("jsjyyf"), r.jsjyyf},
            {QStringLiteral("sssqYear"), QString::number(r.sssqYear)},
            {QStringLiteral("sssqSMonth"), QString::number(r.sssqSMonth)},
            {QStringLiteral("sssqEMonth"), QString::number(r.sssqEMonth)},
            {QStringLiteral("sssqs2009"), r.sssqs2009},
            {QStringLiteral("sssqz2009"), r.sssqz2009},
            {QStringLiteral("zssm"), r.zssm},
            {QStringLiteral("ssqx"), r.ssqx},
            {QStringLiteral("lstfn"), r.lstfn}};
}

QString RegionalExportDir()
{
    return HomePath(QStringLiteral("Sds/0574"));
}

namespace {
QString& taxDataDirOverride()
{
    // An empty override means none is set. It lives for the whole process.
    static QString dir;
    return dir;
}
} // namespace

void SetTaxDataDirOverride(const QString& dir)
{
    taxDataDirOverride() = dir;
}

QString TaxDataDir()
{
    // The order of precedence is the override, then the [Export] TaxDataDir setting, then
    // taxData/nb under the home folder. Only a leading "~/" is expanded, and the result is always
    // a cleaned path.
    if (!taxDataDirOverride().isEmpty())
        return QDir::cleanPath(QDir(taxDataDirOverride()).absolutePath());
    QString dir = settings::HostIni().read(QStringLiteral("Export"), QStringLiteral("TaxDataDir")).trimmed();
    if (dir.isEmpty())
        dir = QDir::home().filePath(QStringLiteral("taxData/nb"));
    else if (dir.startsWith(QLatin1String("~/")))
        dir = QDir::home().filePath(dir.mid(2));
    return QDir::cleanPath(dir);
}

QString HsqjBaseName(const TOutputInfo0574& rec)
{
    // Copies are taken because remove() changes the string. Worked example: code 123 with dates
    // 2009-01-01 and 2009-12-31 gives qysdsnb2009_123_20090101_20091231.
    QString s = rec.sssqs2009, z = rec.sssqz2009;
    return QStringLiteral("qysdsnb2009_") + rec.nshdm + QLatin1Char('_') + s.remove(QLatin1Char('-')) +
           QLatin1Char('_') + z.remove(QLatin1Char('-'));
}

HsqjExportResult ExportHsqjXml(const Workbook& grid, TOutputInfo0574& rec, const ReportReturn& r)
{
    HsqjExportResult result;
    const QDir dir(RegionalExportDir());
    try {
        if (!QFile::exists(dir.filePath(kTemplateFile)) || !QFile::exists(dir.filePath(kMappingFile)))
            throw ExportError(QStringLiteral("%1 or %2 missing in %3").arg(kTemplateFile, kMappingFile, dir.path()),
                              QStringLiteral("导出模板 Sds/0574/%1 或对照文件 %2 不存在，请重新安装本系统。")
                                  .arg(kTemplateFile, kMappingFile));
        // The code becomes both a folder name and part of the file name, so it is checked before
        // it is used for either.
        if (!IsPlainName(rec.nshdm))
            throw ExportError(QStringLiteral("taxpayer code \"%1\" is not a plain name").arg(rec.nshdm),
                              QStringLiteral("纳税户代码不能含有“/”“\\”或“..”，请修改后重新导出。"));
        const QString base = HsqjBaseName(rec);

        const QByteArray templateBytes = readFile(dir.filePath(kTemplateFile));
        const QString encoding = DeclaredEncoding(templateBytes);
        // A declared encoding that starts with "GB" (in either case) is decoded and written back
        // as GBK. Any other template is read as UTF-8, and the output is declared UTF-8.
        const bool gbk = encoding.startsWith(QLatin1String("GB"), Qt::CaseInsensitive);
        QString text;
        if (gbk) {
            if (!DecodeGbk(templateBytes, text))
                throw ExportError(QStringLiteral("%1 is not GBK").arg(kTemplateFile));
        } else {
            text = QString::fromUtf8(templateBytes);
        }
        QString parseError;
        std::optional<XmlElement> root = ParseXml(text, &parseError);
        if (!root)
            throw ExportError(QStringLiteral("%1 does not parse: %2").arg(kTemplateFile, parseError));

        fillMappedCells(*root, grid, readMapping(dir.filePath(kMappingFile)));
        // The three names are checked against GBK even for a UTF-8 template, so the same record
        // exports in both cases.
        for (const auto& [field, label] : {std::pair{&rec.nshmc, QStringLiteral("纳税户名称")},
                                           std::pair{&rec.nshsbh, QStringLiteral("纳税人识别号")},
                                           std::pair{&rec.nshdm, QStringLiteral("纳税户代码")}})
            checkGbk(*field, label);
        fillTaxpayerCells(*root, rec);

        DmLease dm = DmLease::org();
        // The two schedule-6 lists share one running `y` that starts at 7. Schedule 11 starts
        // again at 8.
        int y = 7;
        fillList(*root, *dm, r.rtnsId,
                 {"qysdsnbfb06zjdh", "tSdsRtnsFB6", "and CreditTypeID = 1", "OverseasID", "11",
                  QStringLiteral("附表6直接抵免"), kDirectFields},
                 y);
        fillList(*root, *dm, r.rtnsId,
                 {"qysdsnbfb06jjdh", "tSdsRtnsFB6", "and CreditTypeID = 2", "OverseasID", "11",
                  QStringLiteral("附表6间接抵免"), kIndirectFields},
                 y);
        y = 8;
        fillList(*root, *dm, r.rtnsId,
                 {"qysdsnbfb11dh", "tSdsRtnsFB11", "", "InvestID", "16", QStringLiteral("附表11"), kInvestFields}, y);
        const Money a = line45(*dm, r.rtnsId);

        QByteArray document;
        const QString xml = WriteXml(*root, gbk ? encoding : QStringLiteral("UTF-8"));
        // The whole document is checked again after writing, which catches characters from the
        // template and the database as well as those from the record.
        if (gbk) {
            int bad = 0;
            if (!EncodeGbk(xml, document, &bad))
                throw ExportError(QStringLiteral("character %1 of the document has no GBK code").arg(bad),
                                  QStringLiteral("导出内容中的字符“%1”无法按GBK编码，请修改后重新导出。").arg(xml.mid(bad, 1)));
        } else {
            document = xml.toUtf8();
        }

        const QDir data(TaxDataDir());
        // Worked example: code 123 and period year 2009 give <TaxDataDir>/123/201001, with the new
        // file in 0 and the archived one in 3.
        const QString folder = data.filePath(rec.nshdm + QLatin1Char('/') + QString::number(rec.sssqYear + 1) +
                                             QStringLiteral("01"));
        const QDir out(folder + QStringLiteral("/0"));
        const QDir archive(folder + QStringLiteral("/3"));
        if (!QDir().mkpath(out.path()) || !QDir().mkpath(archive.path()))
            throw ExportError(QStringLiteral("cannot create %1").arg(folder),
                              QStringLiteral("无法创建导出文件夹 %1，请检查设置 [Export] TaxDataDir。").arg(folder));
        // The previous file is archived before the new one is written, so the output folder keeps
        // only the latest export.
        archivePrevious(out, archive, rec.lstfn);

        const QString name = base + QLatin1Char('_') +
                             clock::now().toString(QStringLiteral("yyyyMMddhh'#'mm'#'ss")) + QLatin1Char('_') +
                             amountText(a) + QStringLiteral(".xml");
        QSaveFile file(out.filePath(name));
        const QByteArray payload = base64Lines(document);
        if (!file.open(QIODevice::WriteOnly) || file.write(payload) != payload.size() || !file.commit())
            throw ExportError(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
        // lstfn changes only after the commit, so the next export archives exactly this file.
        rec.lstfn = name;
        result.file = out.filePath(name);
        result.ok = true;
    } catch (const ExportError& e) {
        DebugLog(QStringLiteral("regional export failed: ") + QString::fromUtf8(e.what()));
        result.message = e.message();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("regional export failed: ") + QString::fromUtf8(e.what()));
    }
    return result;
}

} // namespace sds
