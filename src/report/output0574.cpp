/*
 * Drives the regional annual-return export: code lists for the entry choices, entries preset from
 * a per-organisation settings file in the regional folder, checks of those entries, and the export
 * run itself. Output0574Presets fills the entries and CheckOutput0574 reports the first bad one.
 * RunOutput0574 then turns the entries into the export record, runs the recalculations, updates
 * the taxpayer record, loads the report workbook and hands it to ExportHsqjXml. The entries are
 * saved back to the settings file only after the data file is written, together with the new
 * file's name, which the next run reads as the file to move aside.
 */
#include "report/output0574.h"

#include "core/clock.h"
#include "core/gbk.h"
#include "core/textutil.h"
#include "engine/returnvalues.h"
#include "host/debuglog.h"
#include "host/inifile.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/query.h"
#include "store/queryhelpers.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

namespace sds {

namespace {

// Section of the settings file that holds every stored entry; saveSettings writes only this
// section.
const QString kInfo = QStringLiteral("info");

// Builds a code list from pairs of UTF-16 display text and Latin-1 code, keeping the given order.
QVector<CodeItem> items(std::initializer_list<std::pair<const char16_t*, const char*>> list)
{
    QVector<CodeItem> out;
    for (const auto& [text, code] : list)
        out.push_back({QString::fromUtf16(text), QString::fromLatin1(code)});
    return out;
}

// Linear search by code only; a code that none of the lists holds, including an empty one, gives
// false.
bool listHolds(const QVector<CodeItem>& list, const QString& code)
{
    for (const CodeItem& i : list)
        if (i.code == code)
            return true;
    return false;
}

// An integer of the settings file: its default when missing or unreadable.
int storedInt(const IniFile& ini, const QString& key, int def)
{
    // A missing key yields the default as text, so only a present but non-numeric value is logged;
    // e.g. "12a" with default 12 is logged and 12 is returned.
    const QString v = ini.read(kInfo, key, QString::number(def)).trimmed();
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok) {
        DebugLog(QStringLiteral("%1: [info] %2 = \"%3\" is not a whole number; %4 taken").arg(ini.path(), key, v).arg(def));
        return def;
    }
    return n;
}

// Text entries come back trimmed; a missing key gives an empty string.
QString stored(const IniFile& ini, const QString& key)
{
    return ini.read(kInfo, key).trimmed();
}

std::optional<IniFile> settingsOf(const ReportReturn& r)
{
    // An empty path means the organisation code could not form a plain file name, so there is
    // nothing to read or write.
    const QString path = Output0574SettingsFile(GetOrgCode(), r.year);
    if (path.isEmpty()) {
        DebugLog(QStringLiteral("organisation code \"%1\" is no plain name: no export settings file").arg(GetOrgCode()));
        return std::nullopt;
    }
    return IniFile(path);
}

// The method number of a credit-method code for the change check:
// 定率抵免 ("0") is method 2, the others method 1.
int methodOf(const QString& dmfsdm)
{
    return dmfsdm == QLatin1String("0") ? 2 : 1;
}

// Rewrites the whole file as UTF-8 rather than updating single keys, so any other key is dropped.
// Only codes are stored; the display texts are rebuilt from the code lists on the next run.
void saveSettings(const QString& path, const TOutputInfo0574& rec)
{
    QString text;
    QTextStream out(&text);
    out << "[info]\n";
    const QVector<QPair<QString, QString>> keys = {
        {QStringLiteral("ssqx"), rec.ssqx},       {QStringLiteral("zssm"), rec.zssm},
        {QStringLiteral("nshdm"), rec.nshdm},     {QStringLiteral("nshsbh"), rec.nshsbh},
        {QStringLiteral("nshmc"), rec.nshmc},     {QStringLiteral("sssqYear"), QString::number(rec.sssqYear)},
        {QStringLiteral("sssqSMonth"), QString::number(rec.sssqSMonth)},
        {QStringLiteral("sssqEMonth"), QString::number(rec.sssqEMonth)},
        {QStringLiteral("sshydm"), rec.sshydm},   {QStringLiteral("dmfsdm"), rec.dmfsdm},
        {QStringLiteral("hjedm"), rec.hjedm},     {QStringLiteral("lstfn"), rec.lstfn}};
    for (const auto& [k, v] : keys)
        out << k << '=' << v << '\n';
    out.flush();
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous settings in place; the throw is caught in runOutput.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    const QByteArray bytes = text.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()).toStdString());
}

// Step 4: the taxpayer's registration data into the organisation's record
// and the session. Errors are logged; the export goes on.
void updateTaxpayer(const TOutputInfo0574& rec)
{
    // Only non-empty fields are set, so a blank entry never erases a stored value.
    QStringList sets;
    QVariantList values;
    if (!rec.nshsbh.isEmpty()) {
        sets << QStringLiteral("Nsrsbh = ?");
        values << rec.nshsbh;
    }
    if (!rec.nshmc.isEmpty()) {
        sets << QStringLiteral("Nsrmc = ?");
        values << rec.nshmc;
    }
    // Credit code "1" stores method 1 and "0" stores method 2; code "2" (no overseas income)
    // leaves the stored method unchanged.
    if (rec.dmfsdm == QLatin1String("1"))
        sets << QStringLiteral("CreditMethodID = 1");
    else if (rec.dmfsdm == QLatin1String("0"))
        sets << QStringLiteral("CreditMethodID = 2");
    if (!sets.isEmpty()) {
        try {
            DmLease dm = DmLease::org();
            // The values go in as bound parameters; the organisation id is put into the statement
            // text directly.
            ExecSQL(*dm, QStringLiteral(" update tSdsNsrxx set %1 where OrgID = %2 ").arg(sets.join(QStringLiteral(", "))).arg(GetOrgID()),
                    values);
        } catch (const std::exception& e) {
            DebugLog(QStringLiteral("taxpayer record not updated: ") + QString::fromUtf8(e.what()));
        }
    }
    // The session is updated even when the database update failed.
    if (!rec.nshsbh.isEmpty())
        SetSessText(QString::fromLatin1(sv::NSRSBH), rec.nshsbh);
    if (!rec.nshmc.isEmpty())
        SetSessText(QString::fromLatin1(sv::NSRMC), rec.nshmc);
}

// Empty when the whole value encodes to GBK. Otherwise it returns a message naming the field and
// the first character that does not encode, taking two UTF-16 units for a surrogate pair so the
// whole character is shown.
QString gbkRefusal(const QString& value, const QString& field)
{
    QByteArray out;
    int bad = 0;
    if (EncodeGbk(value, out, &bad))
        return {};
    return QStringLiteral("%1中的字符“%2”无法按GBK编码导出，请修改！").arg(field, value.mid(bad, value.at(bad).isHighSurrogate() ? 2 : 1));
}

} // namespace

const QVector<CodeItem>& DistrictCodes()
{
    // Built once on first call; presets and checks accept a district only when its code is in this
    // list.
    static const QVector<CodeItem> l = items({{u"市直属分局", "01"}, {u"鄞州区", "02"}, {u"象山县", "04"},
                                              {u"江东区", "05"}, {u"宁海县", "06"}, {u"奉化市", "07"},
                                              {u"大榭区", "09"}, {u"江北区", "08"}, {u"镇海区", "10"},
                                              {u"海曙区", "11"}, {u"保税区", "12"}, {u"北仑区", "13"},
                                              {u"东钱湖区", "14"}, {u"高新技术产业开发区", "15"}, {u"慈溪市", "16"},
                                              {u"余姚市", "17"}, {u"杭州湾新区", "18"}});
    return l;
}

const QVector<CodeItem>& CollectionCodes()
{
    // The first entry is the collection code that Output0574Presets falls back to.
    static const QVector<CodeItem> l = items({{u"企业所得税", "040000"}, {u"国有企业所得税", "040100"},
                                              {u"集体企业所得税", "040200"}, {u"私营企业所得税", "040300"},
                                              {u"联营企业所得税", "040400"}, {u"股份制企业所得税", "040500"},
                                              {u"股份制合作企业所得税", "040600"}, {u"其他企业所得税", "040900"},
                                              {u"小型微利企业所得税", "040902"}});
    return l;
}

const QVector<CodeItem>& IndustryCodes()
{
    static const QVector<CodeItem> l = items({{u"工业企业", "1"}, {u"其他企业", "0"}});
    return l;
}

const QVector<CodeItem>& CreditMethodCodes()
{
    // Code "0" is the only one methodOf maps to method 2; the others map to 1.
    static const QVector<CodeItem> l = items({{u"无境外所得项", "2"}, {u"定额抵免", "1"}, {u"定率抵免", "0"}});
    return l;
}

const QVector<CodeItem>& DeferralCodes()
{
    static const QVector<CodeItem> l = items({{u"是", "1"}, {u"否", "0"}});
    return l;
}

// The current year and the four before it, newest first, plus the return's year when it lies
// outside them; e.g. current year Y and return year Y−7 give Y, Y−1, Y−2, Y−3, Y−4, Y−7.
QVector<int> ExportYears(int thisYear, int returnYear)
{
    QVector<int> years;
    for (int y = thisYear; y > thisYear - 5; --y)
        years << y;
    if (!years.contains(returnYear)) {
        years << returnYear;
        std::sort(years.begin(), years.end(), std::greater<int>());
    }
    return years;
}

// Gives empty text for an unknown code, which leaves the record's text field blank.
QString CodeText(const QVector<CodeItem>& list, const QString& code)
{
    for (const CodeItem& i : list)
        if (i.code == code)
            return i.text;
    return {};
}

QString Output0574SettingsFile(const QString& orgCode, int year)
{
    // The organisation code and the year run together with no separator. A name that is not plain
    // is refused, which keeps the file inside the regional folder.
    const QString name = orgCode.trimmed() + QString::number(year) + QStringLiteral(".ini");
    if (orgCode.trimmed().isEmpty() || !IsPlainName(name))
        return {};
    return QDir(RegionalExportDir()).filePath(name);
}

Output0574Entries Output0574Presets(const ReportReturn& r)
{
    Output0574Entries e;
    const std::optional<IniFile> ini = settingsOf(r);
    const bool have = ini && ini->exists();
    // Without a settings file every key reads as empty, so each entry below falls back to its
    // default.
    auto value = [&](const char* key) { return have ? stored(*ini, QString::fromLatin1(key)) : QString(); };

    // A missing or unknown district stays empty, so CheckOutput0574 refuses it until one is
    // chosen.
    e.ssqx = listHolds(DistrictCodes(), value("ssqx")) ? value("ssqx") : QString();
    e.zssm = listHolds(CollectionCodes(), value("zssm")) ? value("zssm") : CollectionCodes().first().code;
    // The identification number and name fall back to the session values; the taxpayer code has no
    // fallback.
    e.nshsbh = value("nshsbh").isEmpty() ? SessText(QString::fromLatin1(sv::NSRSBH)) : value("nshsbh");
    e.nshdm = value("nshdm");
    e.nshmc = value("nshmc").isEmpty() ? SessText(QString::fromLatin1(sv::NSRMC)) : value("nshmc");
    // The year always comes from the return, never from the stored sssqYear.
    e.year = r.year;
    e.startMonth = have ? storedInt(*ini, QStringLiteral("sssqSMonth"), 1) : 1;
    e.endMonth = have ? storedInt(*ini, QStringLiteral("sssqEMonth"), 12) : 12;
    if (have)
        storedInt(*ini, QStringLiteral("sssqYear"), 0); // read as the dialog reads it; an unreadable one is logged
    // Stored months outside 1 to 12 are reset so each month passes its own range check; an end
    // month before the start month is still refused later.
    if (e.startMonth < 1 || e.startMonth > 12)
        e.startMonth = 1;
    if (e.endMonth < 1 || e.endMonth > 12)
        e.endMonth = 12;

    {
        // The scope makes IsIndustrial and GetCreditMethod answer for this return; a stored credit
        // method of 2 presets code "0", any other method presets "1".
        ReturnSessionScope scope(r);
        e.sshydm = listHolds(IndustryCodes(), value("sshydm")) ? value("sshydm")
                   : IsIndustrial()                              ? QStringLiteral("1")
                                                                 : QStringLiteral("0");
        e.dmfsdm = listHolds(CreditMethodCodes(), value("dmfsdm")) ? value("dmfsdm")
                   : GetCreditMethod() == 2                        ? QStringLiteral("0")
                                                                   : QStringLiteral("1");
    }
    e.hjedm = listHolds(DeferralCodes(), value("hjedm")) ? value("hjedm") : QStringLiteral("0");
    return e;
}

QString Output0574LastFile(const ReportReturn& r)
{
    const std::optional<IniFile> ini = settingsOf(r);
    // The stored name of the previous export's file, or empty when there is no settings file.
    return ini && ini->exists() ? stored(*ini, QStringLiteral("lstfn")) : QString();
}

std::optional<EntryRefusal> CheckOutput0574(const Output0574Entries& e, int returnYear)
{
    const QString code = e.nshdm.trimmed();
    const QString taxNo = e.nshsbh.trimmed();
    const QString name = e.nshmc.trimmed();
    // Every check is evaluated when the array is built, but only the first failing one in this
    // order is reported, with its control name. The GBK checks build their message as well as
    // their test, so gbkRefusal runs twice per field.
    const struct {
        bool ok;
        QString message;
        const char* control;
    } checks[] = {
        {listHolds(DistrictCodes(), e.ssqx), QStringLiteral("请选择所属区县！"), "cbbSsqx"},
        {listHolds(CollectionCodes(), e.zssm), QStringLiteral("请选择征收项目！"), "cbbZssm"},
        {!code.isEmpty(), QStringLiteral("请填写纳税户代码！"), "edtNshdm"},
        {code.size() == kTaxpayerCodeLength, QStringLiteral("纳税户代码必须为7位！"), "edtNshdm"},
        {IsPlainName(code), QStringLiteral("纳税户代码不能含有“/”“\\”或“..”！"), "edtNshdm"},
        {gbkRefusal(code, QStringLiteral("纳税户代码")).isEmpty(), gbkRefusal(code, QStringLiteral("纳税户代码")), "edtNshdm"},
        {!taxNo.isEmpty(), QStringLiteral("请填写纳税人识别号！"), "edtNshsbh"},
        {taxNo.size() >= 15 && taxNo.size() <= kTaxNoMaxLength, QStringLiteral("纳税人识别号必须为15位至20位！"), "edtNshsbh"},
        {gbkRefusal(taxNo, QStringLiteral("纳税人识别号")).isEmpty(), gbkRefusal(taxNo, QStringLiteral("纳税人识别号")),
         "edtNshsbh"},
        {!name.isEmpty(), QStringLiteral("请填写纳税户名称！"), "edtNshmc"},
        {gbkRefusal(name, QStringLiteral("纳税户名称")).isEmpty(), gbkRefusal(name, QStringLiteral("纳税户名称")), "edtNshmc"},
        {e.year > 0 && ExportYears(clock::today().year(), returnYear).contains(e.year),
         QStringLiteral("请选择所属时期（年份）！"), "cbbYear"},
        {e.startMonth >= 1 && e.startMonth <= 12, QStringLiteral("请选择开始月份！"), "cbbSMonth"},
        {e.endMonth >= 1 && e.endMonth <= 12, QStringLiteral("请选择结束月份！"), "cbbEMonth"},
        {e.endMonth >= e.startMonth, QStringLiteral("结束月份不能早于开始月份！"), "cbbEMonth"},
        {listHolds(IndustryCodes(), e.sshydm), QStringLiteral("请选择所属行业！"), "cbbSshy"},
        {listHolds(CreditMethodCodes(), e.dmfsdm), QStringLiteral("请选择境外所得抵免方式！"), "cbbDmfs"},
        {listHolds(DeferralCodes(), e.hjedm), QStringLiteral("请选择是否有缓缴！"), "cbbHje"},
    };
    for (const auto& c : checks)
        if (!c.ok)
            return EntryRefusal{c.message, QString::fromLatin1(c.control)};
    return std::nullopt;
}

TOutputInfo0574 MakeOutputInfo(const Output0574Entries& e, const QString& lstfn)
{
    TOutputInfo0574 r;
    r.nshsbh = e.nshsbh.trimmed();
    r.nshdm = e.nshdm.trimmed();
    r.nshmc = e.nshmc.trimmed();
    r.sshydm = e.sshydm;
    r.sshy = CodeText(IndustryCodes(), e.sshydm);
    r.dmfsdm = e.dmfsdm;
    r.dmfs = CodeText(CreditMethodCodes(), e.dmfsdm);
    r.hjedm = e.hjedm;
    r.hje = CodeText(DeferralCodes(), e.hjedm);
    r.sssqSMonth = e.startMonth;
    r.sssqEMonth = e.endMonth;
    // Period fields are filled only when the months are in order; otherwise sssqYear stays 0 and
    // the dates stay empty. Start 3 and end 9 give month counts "7", start "Y-03-01" and end
    // "Y-09-31"; the end day is 31 for every month.
    if (e.endMonth >= e.startMonth) {
        r.sjjyyf = r.jsjyyf = QString::number(e.endMonth - e.startMonth + 1);
        r.sssqYear = e.year;
        r.sssqs2009 = QStringLiteral("%1-%2-01").arg(e.year).arg(e.startMonth, 2, 10, QLatin1Char('0'));
        r.sssqz2009 = QStringLiteral("%1-%2-31").arg(e.year).arg(e.endMonth, 2, 10, QLatin1Char('0'));
    }
    r.zssm = e.zssm;
    r.ssqx = e.ssqx;
    r.lstfn = lstfn;
    return r;
}

// True only when the entered credit method differs from the return's stored one and schedule 6
// already has rows for the return. Codes "1" and "2" both count as method 1, and any database
// error counts as nothing pending.
bool OverseasResetPending(const Output0574Entries& e, const ReportReturn& r)
{
    try {
        DmLease dm = DmLease::org();
        ReturnSessionScope scope(r);
        if (methodOf(e.dmfsdm) == GetCreditMethod(*dm))
            return false;
        Query q(&dm->ADOConnectionEq());
        q.add(QStringLiteral(" select count(*) as N from tSdsRtnsFB6 where RtnsID = %1 ").arg(r.rtnsId));
        q.Open();
        return q.IntField(QStringLiteral("N")) > 0;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("overseas rows not counted: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

namespace {

Output0574Result runOutput(const Output0574Entries& e, const ReportReturn& r, Workbook& grid)
{
    Output0574Result out;
    // The record starts with the previous export's file name so ExportHsqjXml can move that file
    // aside; on success it replaces the name with the new one.
    out.record = MakeOutputInfo(e, Output0574LastFile(r));
    {
        // Both recalculations run in the return's session before the workbook is loaded; their
        // failures are only logged and the export continues.
        ReturnSessionScope scope(r);
        // Industry code "1" is passed on as "1", and every other code as "2".
        if (!RecalcSmallProfit(out.record.sshydm == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("2")))
            DebugLog(QStringLiteral("regional export: the small-enterprise recalculation reported a failure"));
        if (!ResetOverseasOnCreditChange(methodOf(out.record.dmfsdm)))
            DebugLog(QStringLiteral("regional export: the overseas reset reported a failure"));
    }
    updateTaxpayer(out.record);

    // The current sheet is noted before loading and restored afterwards when its number is still
    // within the workbook's sheets.
    const int sheet = grid.Sheet();
    const RptLoadResult loaded = LoadRptData(grid, r, LoadRptList(r).rptFile);
    if (!loaded.loaded) {
        out.message = QString::fromUtf16(kExportFailed) + QLatin1Char('\n') + loaded.message;
        return out;
    }
    if (sheet >= 1 && sheet <= grid.NumSheets())
        grid.SetSheet(sheet);

    const HsqjExportResult written = ExportHsqjXml(grid, out.record, r);
    if (!written.ok) {
        out.message = QString::fromUtf16(kExportFailed);
        if (!written.message.isEmpty())
            out.message += QLatin1Char('\n') + written.message;
        return out;
    }
    out.file = written.file;
    // Settings are saved only after a successful export, so the stored lstfn names the file just
    // written.
    try {
        const std::optional<IniFile> ini = settingsOf(r);
        if (ini)
            saveSettings(ini->path(), out.record);
    } catch (const std::exception& ex) {
        // The data file is written; only the remembered entries are lost.
        DebugLog(QStringLiteral("export settings not saved: ") + QString::fromUtf8(ex.what()));
    }
    out.ok = true;
    out.message = QString::fromUtf16(kExportDone);
    return out;
}

} // namespace

Output0574Result RunOutput0574(const Output0574Entries& e, const ReportReturn& r, Workbook& grid)
{
    // Any exception from the steps above becomes a plain failure with ok false and no file; the
    // detail goes only to the log.
    try {
        return runOutput(e, r, grid);
    } catch (const std::exception& ex) {
        DebugLog(QStringLiteral("regional export failed: ") + QString::fromUtf8(ex.what()));
        Output0574Result out;
        out.message = QString::fromUtf16(kExportFailed);
        return out;
    }
}

} // namespace sds
