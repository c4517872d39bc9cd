// list show, list add, list change, list delete, list close
#include "cli.h"

#include "core/tablesum.h"
#include "host/sessvar.h"
#include "schedules/schedulelist.h"

#include <QRegularExpression>

namespace sds::cli {

namespace {

// Holds the parsed options together with the ScheduleList that useList creates. The list stays
// null until useList runs.
struct ListArgs {
    int org = 0;
    int rtns = 0;
    QString item;
    std::unique_ptr<ScheduleList> list;
};

// --org, --return and --item of a list schedule; the session is set as the
// navigator sets it before it opens the list.
ListArgs listArgs(Args& a)
{
    ListArgs l;
    l.org = a.requiredInt(QStringLiteral("--org"));
    l.rtns = a.requiredInt(QStringLiteral("--return"));
    l.item = a.required(QStringLiteral("--item"));
    // Exact string compare: only these two item codes are accepted.
    if (l.item != QLatin1String("06-201") && l.item != QLatin1String("11-201"))
        throw UsageError(("--item is 06-201 or 11-201, not \"" + l.item + "\"").toStdString());
    return l;
}

// The return is selected and the session item is written first, and only then is a new list
// created for the item, replacing any earlier list.
void useList(ListArgs& l)
{
    UseReturn(l.org, l.rtns);
    SetSessText(QString::fromLatin1(sv::ItemCode), l.item);
    l.list = ScheduleList::ForItem(l.item);
}

// "N=VALUE" arguments: dialog fields the user can type.
ListFields fieldArgs(const QStringList& args, const QVector<int>& typed)
{
    // A four-digit field number, "=", then any value. The value may be empty, and the
    // DotMatchesEverything option lets it span newlines. For example, "3005=abc" sets field 3005
    // to "abc". When a number is repeated, the later value wins.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})=(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    ListFields fields;
    for (const QString& arg : args) {
        const auto m = re.match(arg);
        if (!m.hasMatch())
            throw UsageError(("'" + arg + "' is not N=VALUE").toStdString());
        const int n = m.captured(1).toInt();
        // Rejects numbers that are not in the list's typedFields.
        if (!typed.contains(n))
            throw UsageError(QStringLiteral("field %1 cannot be typed in the dialog").arg(n).toStdString());
        fields[n] = m.captured(2);
    }
    return fields;
}

// A refusal or a failure of the dialog or the list: exit 1 with its text.
void check(const ListChangeResult& r)
{
    // This case is checked before ok so that its message gets the hint to rerun with --force.
    if (r.changedElsewhere)
        throw Failure(r.message + QStringLiteral("（确认以本次录入为准时，加 --force 再次执行。）"));
    if (!r.ok)
        throw Failure(r.message);
}

// The header is the key followed by the fields of the non-hidden columns. Amount columns are
// formatted by ListAmountText. The footer holds the caption and a ColumnSum for each summed
// column, and stays blank for the other columns.
int cmdListShow(Args& a, QTextStream& out)
{
    ListArgs l = listArgs(a);
    a.finish();
    useList(l);
    const ListLayout layout = l.list->layout();
    const MemTable rows = l.list->load();
    QVector<ListColumn> shown;
    for (const ListColumn& c : layout.columns)
        if (!c.hidden)
            shown << c;
    QStringList header{layout.key};
    for (const ListColumn& c : shown)
        header << c.field;
    PrintRow(out, header);
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList line{FieldText(rows.value(r, layout.key))};
        for (const ListColumn& c : shown)
            line << (c.amount ? ListAmountText(rows.value(r, c.field)) : rows.value(r, c.field).toString());
        PrintRow(out, line);
    }
    QStringList footer{QString::fromUtf16(kFooterCaption)};
    for (const ListColumn& c : shown)
        footer << (c.summed ? ColumnSum(rows, c.field).toFixed() : QString());
    PrintRow(out, footer);
    return 0;
}

int cmdListAdd(Args& a, QTextStream& out)
{
    ListArgs l = listArgs(a);
    const QStringList given = a.positional();
    useList(l);
    ListFields fields;
    // Key 0 gives the presets of a new row. The typed fields then override them.
    l.list->presets(0, fields);
    const ListFields typed = fieldArgs(given, l.list->typedFields());
    for (auto it = typed.begin(); it != typed.end(); ++it)
        fields[it.key()] = it.value();
    const ListChangeResult r = l.list->save(0, fields);
    check(r);
    // The new key is printed before the warning check, so a warning still exits with a failure
    // after the key is shown.
    out << r.key << '\n';
    if (!r.warning.isEmpty())
        throw Failure(r.warning);
    return 0;
}

int cmdListChange(Args& a, QTextStream&)
{
    ListArgs l = listArgs(a);
    const int key = a.requiredInt(QStringLiteral("--key"));
    const bool force = a.flag(QStringLiteral("--force"));
    const QStringList given = a.positional();
    useList(l);
    l.list->load(); // as the form shows the list before its dialog opens
    l.list->setForce(force);
    const ListFields typed = fieldArgs(given, l.list->typedFields());
    ListFields fields;
    // A false result from presets means no record has this key, and it is reported after the list
    // is loaded.
    if (!l.list->presets(key, fields))
        throw Failure(QStringLiteral("%1 没有编号为 %2 的记录").arg(l.item).arg(key));
    for (auto it = typed.begin(); it != typed.end(); ++it)
        fields[it.key()] = it.value();
    const ListChangeResult r = l.list->save(key, fields);
    check(r);
    if (!r.warning.isEmpty())
        throw Failure(r.warning);
    return 0;
}

int cmdListDelete(Args& a, QTextStream&)
{
    ListArgs l = listArgs(a);
    const int key = a.requiredInt(QStringLiteral("--key"));
    const bool force = a.flag(QStringLiteral("--force"));
    a.finish();
    useList(l);
    l.list->load();
    l.list->setForce(force);
    const ListChangeResult r = l.list->remove(key);
    check(r);
    // When remove reports nothing deleted, the key is reported as missing.
    if (!r.deleted)
        throw Failure(QStringLiteral("%1 没有编号为 %2 的记录").arg(l.item).arg(key));
    if (!r.warning.isEmpty())
        throw Failure(r.warning);
    return 0;
}

int cmdListClose(Args& a, QTextStream&)
{
    ListArgs l = listArgs(a);
    a.finish();
    useList(l);
    // A false result from close becomes a Failure saying the item could not be marked done.
    if (!l.list->close(l.item))
        throw Failure(QStringLiteral("%1 未能标记为已完成").arg(l.item));
    return 0;
}

// The usage suffix shared by all five list commands.
const QString kTail = QStringLiteral(" --org ID --return R --item 06-201|11-201");

const CliCommand c1(QStringLiteral("list show"), QStringLiteral("list show") + kTail,
                    QStringLiteral("prints a list schedule as its form shows it, with the footer of sums"), cmdListShow);
const CliCommand c2(QStringLiteral("list add"), QStringLiteral("list add") + kTail + QStringLiteral(" N=VALUE ..."),
                    QStringLiteral("adds a row as the list's dialog does (fields 3001-3011); prints the new key"),
                    cmdListAdd);
const CliCommand c3(QStringLiteral("list change"),
                    QStringLiteral("list change") + kTail + QStringLiteral(" --key K [--force] [N=VALUE ...]"),
                    QStringLiteral("changes a row as the list's dialog does, starting from the row's presets"),
                    cmdListChange);
const CliCommand c4(QStringLiteral("list delete"), QStringLiteral("list delete") + kTail + QStringLiteral(" --key K [--force]"),
                    QStringLiteral("deletes a row of a list schedule, answered yes"), cmdListDelete);
const CliCommand c5(QStringLiteral("list close"), QStringLiteral("list close") + kTail,
                    QStringLiteral("closes a list schedule: the item is done when its list has rows"), cmdListClose);

} // namespace

} // namespace sds::cli
