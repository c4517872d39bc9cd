// Emits a parsed statement for SQLite or PostgreSQL, keeping the meaning the
// stored dialect gives it:
// - iif → CASE WHEN; Nz → coalesce; True/False → -1/0; a comparison used as a
//   value is -1 or 0; a plain value used as a condition is true when not 0;
// - & is concatenation in which a NULL side counts as empty text; + is
//   concatenation when a side is text (a literal, a text column of the schema
//   or a concatenation), with NULL propagating;
// - / never truncates; Mod is the remainder;
// - UPDATE over several tables becomes UPDATE … FROM, the updated table being
//   the one the set list names;
// - LIKE ignores letter case, as the dialect does.
#include "store/dialect_emitter.h"

#include "store/dialect.h"
#include "store/schema.h"

#include <QHash>
#include <QSet>

namespace sds::dialect {

namespace {

enum class VT { Unknown, Text, Number, Money };

VT merge(VT a, VT b)
{
    if (a == VT::Text || b == VT::Text)
        return VT::Text;
    if (a == VT::Money || b == VT::Money)
        return VT::Money;
    if (a == VT::Number || b == VT::Number)
        return VT::Number;
    return VT::Unknown;
}

bool eq(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The schema by lower-case names, for looking up column types quickly.
struct SchemaIndex {
    QHash<QString, const TableDef*> tables;
    QHash<const TableDef*, QHash<QString, const Column*>> columns;
    SchemaIndex()
    {
        for (const auto* schema : {&OrgSchema(), &SystemSchema()}) {
            for (const TableDef& t : *schema) {
                tables.insert(t.name.toLower(), &t);
                auto& cols = columns[&t];
                for (const Column& c : t.columns)
                    cols.insert(c.name.toLower(), &c);
            }
        }
    }
};

const SchemaIndex& schemaIndex()
{
    static const SchemaIndex index;
    return index;
}

const TableDef* tableDef(const QString& name)
{
    return schemaIndex().tables.value(name.toLower());
}

const Column* columnOf(const TableDef* t, const QString& name)
{
    const auto& index = schemaIndex().columns;
    const auto it = index.constFind(t);
    return it == index.constEnd() ? nullptr : it->value(name.toLower());
}

// The tables a query part can see: (alias or name, table definition).
struct ScopeTable {
    QString key;
    QString name;
    const TableDef* def = nullptr;
};

struct Scope {
    std::vector<ScopeTable> tables;
    const Scope* parent = nullptr;
};

void collectTables(const TableRef* r, std::vector<ScopeTable>& out)
{
    switch (r->kind) {
    case TableRef::Kind::Table:
        out.push_back({r->alias.isEmpty() ? r->name.text : r->alias.text, r->name.text, tableDef(r->name.text)});
        break;
    case TableRef::Kind::Subquery:
        out.push_back({r->alias.text, QString(), nullptr});
        break;
    case TableRef::Kind::Join:
        collectTables(r->left, out);
        collectTables(r->right, out);
        break;
    case TableRef::Kind::Paren:
        collectTables(r->left, out);
        break;
    }
}

bool sqlKeyword(const QString& w)
{
    static const char* const words[] = {
        "all", "and", "any", "as", "asc", "between", "by", "case", "cast", "check", "collate", "column",
        "constraint", "create", "cross", "current_date", "current_time", "current_timestamp", "current_user",
        "default", "delete", "desc", "distinct", "do", "else", "end", "except", "exists", "false", "fetch",
        "for", "foreign", "from", "full", "grant", "group", "having", "in", "index", "inner", "insert",
        "intersect", "into", "is", "join", "key", "left", "like", "limit", "natural", "not", "null", "offset",
        "on", "or", "order", "outer", "primary", "references", "right", "select", "set", "table", "then",
        "to", "true", "union", "unique", "update", "user", "using", "values", "when", "where", "window",
        "with"};
    for (const char* k : words)
        if (w.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool plainName(const QString& s)
{
    if (s.isEmpty() || s[0].isDigit())
        return false;
    for (QChar c : s)
        if (!(c == QLatin1Char('_') || c.isLetterOrNumber()))
            return false;
    return true;
}

QString quoteText(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : s) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

bool isBoolNode(const Node* n)
{
    switch (n->kind) {
    case NK::Binary:
        return n->text == QLatin1String("AND") || n->text == QLatin1String("OR") || n->text == QLatin1String("=") ||
               n->text == QLatin1String("<>") || n->text == QLatin1String("<") || n->text == QLatin1String(">") ||
               n->text == QLatin1String("<=") || n->text == QLatin1String(">=");
    case NK::Not:
    case NK::IsNull:
    case NK::Between:
    case NK::In:
    case NK::Like:
    case NK::Exists:
        return true;
    case NK::Func:
        return n->text == QLatin1String("isnull");
    default:
        return false;
    }
}

// A string literal with no letter that has a case: a pattern that matches
// the same with and without regard to case.
bool caseless(const Node* n)
{
    if (n->kind != NK::String)
        return false;
    for (const QChar c : n->text)
        if (c.toLower() != c.toUpper())
            return false;
    return true;
}

bool isNumberLiteral(const Node* n)
{
    return n->kind == NK::Number || (n->kind == NK::Unary && n->a->kind == NK::Number);
}

QString numberText(const Node* n)
{
    return n->kind == NK::Number ? n->text : QStringLiteral("-") + n->a->text;
}

class Emitter {
public:
    explicit Emitter(Engine e) : pg_(e == Engine::PostgreSQL) {}

    QString statement(const Statement& st)
    {
        switch (st.kind) {
        case Statement::Kind::Select:
            return select(st.select, nullptr);
        case Statement::Kind::Insert:
            return insert(st);
        case Statement::Kind::Update:
            return update(st);
        case Statement::Kind::Delete:
            return del(st);
        }
        return QString();
    }

private:
    [[noreturn]] void unsupported(const QString& construct, int pos) const
    {
        throw DialectError(QStringLiteral("%1 is not supported (at position %2)").arg(construct).arg(pos));
    }

    // ---- names
    QString ident(const QString& text, bool quoted) const
    {
        if (!quoted || (plainName(text) && !sqlKeyword(text)))
            return text;
        QString body = pg_ ? text.toLower() : text;
        body.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + body + QLatin1Char('"');
    }
    QString ident(const Name& n) const { return ident(n.text, n.quoted); }

    // ---- types
    const Column* findColumn(const Node* col, const Scope* s) const
    {
        for (; s; s = s->parent) {
            if (!col->qual.isEmpty()) {
                for (const ScopeTable& t : s->tables) {
                    if (eq(t.key, col->qual) || (!t.name.isEmpty() && eq(t.name, col->qual)))
                        return t.def ? columnOf(t.def, col->text) : nullptr;
                }
            } else {
                for (const ScopeTable& t : s->tables)
                    if (t.def)
                        if (const Column* c = columnOf(t.def, col->text))
                            return c;
            }
        }
        return nullptr;
    }

    VT typeOf(const Node* n, const Scope* s) const
    {
        switch (n->kind) {
        case NK::Number:
        case NK::Bool:
            return VT::Number;
        case NK::String:
            return VT::Text;
        case NK::Null:
        case NK::Param:
        case NK::Star:
            return VT::Unknown;
        case NK::Column: {
            const Column* c = findColumn(n, s);
            if (!c)
                return VT::Unknown;
            switch (c->type) {
            case ColType::Text: return VT::Text;
            case ColType::Money: return VT::Money;
            case ColType::DateTime: return VT::Unknown;
            default: return VT::Number;
            }
        }
        case NK::Unary:
            return typeOf(n->a, s);
        case NK::Binary: {
            const QString& op = n->text;
            if (op == QLatin1String("&") || op == QLatin1String("||"))
                return VT::Text;
            if (isBoolNode(n))
                return VT::Number;
            const VT a = typeOf(n->a, s), b = typeOf(n->b, s);
            if (op == QLatin1String("+"))
                return merge(a, b);
            if (op == QLatin1String("-") || op == QLatin1String("*"))
                return (a == VT::Money || b == VT::Money) ? VT::Money : VT::Number;
            return VT::Number;
        }
        case NK::Case: {
            VT t = n->c ? typeOf(n->c, s) : VT::Unknown;
            for (size_t i = 1; i < n->list.size(); i += 2)
                t = merge(t, typeOf(n->list[i], s));
            return t;
        }
        case NK::Cast: {
            const QString& t = n->text;
            if (t == QLatin1String("TEXT") || t.startsWith(QLatin1String("VARCHAR")) || t.startsWith(QLatin1String("CHAR")))
                return VT::Text;
            return VT::Number;
        }
        case NK::Subquery: {
            if (n->sub->items.empty())
                return VT::Unknown;
            Scope inner = scopeOf(n->sub, s);
            return typeOf(n->sub->items[0].expr, &inner);
        }
        case NK::Func:
            return funcType(n, s);
        default:
            return VT::Number; // conditions
        }
    }

    VT funcType(const Node* n, const Scope* s) const
    {
        const QString& f = n->text;
        auto argType = [&](size_t i) { return i < n->list.size() ? typeOf(n->list[i], s) : VT::Unknown; };
        if (f == QLatin1String("iif"))
            return merge(argType(1), argType(2));
        if (f == QLatin1String("nz") || f == QLatin1String("coalesce") || f == QLatin1String("ifnull") ||
            f == QLatin1String("nullif") || f == QLatin1String("min") || f == QLatin1String("max")) {
            VT t = VT::Unknown;
            for (size_t i = 0; i < n->list.size(); ++i)
                t = merge(t, argType(i));
            return t;
        }
        if (f == QLatin1String("sum") || f == QLatin1String("abs"))
            return argType(0) == VT::Money ? VT::Money : VT::Number;
        static const char* const text[] = {"mid", "left", "right", "trim", "ltrim", "rtrim", "ucase",
                                           "lcase", "upper", "lower", "substr", "cstr", "replace"};
        for (const char* t : text)
            if (f == QLatin1String(t))
                return VT::Text;
        if (f == QLatin1String("ccur"))
            return VT::Money;
        return VT::Number;
    }

    Scope scopeOf(const Select* sel, const Scope* parent) const
    {
        Scope sc;
        sc.parent = parent;
        for (const TableRef* r : sel->from)
            collectTables(r, sc.tables);
        return sc;
    }

    // ---- expressions
    // An expression used as a value: conditions give -1 or 0.
    QString value(const Node* n, const Scope* s)
    {
        if (n->kind == NK::Bool)
            return n->flag ? QStringLiteral("-1") : QStringLiteral("0");
        if (isBoolNode(n))
            return QStringLiteral("CASE WHEN ") + cond(n, s) + QStringLiteral(" THEN -1 ELSE 0 END");
        return expr(n, s);
    }

    // A value as the operand of an operator: parenthesised when compound.
    QString operand(const Node* n, const Scope* s)
    {
        const QString v = value(n, s);
        if (n->kind == NK::Binary && !isBoolNode(n))
            return QLatin1Char('(') + v + QLatin1Char(')');
        return v;
    }

    // A value that must be text on PostgreSQL (its || and text functions take
    // no numbers).
    QString textOperand(const Node* n, const Scope* s)
    {
        const VT t = typeOf(n, s);
        if (!pg_ || t == VT::Text || n->kind == NK::Param)
            return operand(n, s);
        if (n->kind == NK::Null)
            return QStringLiteral("NULL");
        if (isNumberLiteral(n))
            return quoteText(numberText(n));
        if (t == VT::Money)
            return QStringLiteral("CAST(trim_scale(") + value(n, s) + QStringLiteral(") AS TEXT)");
        return QStringLiteral("CAST(") + value(n, s) + QStringLiteral(" AS TEXT)");
    }

    // A branch of iif, CASE or coalesce whose result is text: PostgreSQL
    // does not mix text and numbers there, the dialect turns numbers into text.
    QString branch(const Node* n, const Scope* s, bool text)
    {
        if (pg_ && text && !isBoolNode(n) && n->kind != NK::Bool)
            return textOperand(n, s);
        return value(n, s);
    }

    // An integer argument of a text function on PostgreSQL.
    QString intArg(const Node* n, const Scope* s)
    {
        if (!pg_ || (n->kind == NK::Number && !n->text.contains(QLatin1Char('.')) && !n->text.contains(QLatin1Char('e'), Qt::CaseInsensitive)))
            return value(n, s);
        return QStringLiteral("CAST(") + value(n, s) + QStringLiteral(" AS INTEGER)");
    }

    // A condition: plain values are true when not 0.
    QString cond(const Node* n, const Scope* s)
    {
        switch (n->kind) {
        case NK::Bool:
            return n->flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case NK::Binary: {
            const QString& op = n->text;
            if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
                auto side = [&](const Node* k) {
                    const QString c = cond(k, s);
                    const bool wrap = k->kind == NK::Binary && (k->text == QLatin1String("AND") || k->text == QLatin1String("OR")) && k->text != op;
                    return wrap ? QLatin1Char('(') + c + QLatin1Char(')') : c;
                };
                return side(n->a) + QLatin1Char(' ') + op + QLatin1Char(' ') + side(n->b);
            }
            if (isBoolNode(n))
                return compareOperand(n->a, n->b, s) + QLatin1Char(' ') + op + QLatin1Char(' ') +
                       compareOperand(n->b, n->a, s);
            break;
        }
        case NK::Not:
            return QStringLiteral("NOT (") + cond(n->a, s) + QLatin1Char(')');
        case NK::IsNull:
            return operand(n->a, s) + (n->flag ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        case NK::Between:
            return operand(n->a, s) + (n->flag ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) +
                   compareOperand(n->b, n->a, s) + QStringLiteral(" AND ") + compareOperand(n->c, n->a, s);
        case NK::In: {
            QString out = operand(n->a, s) + (n->flag ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("));
            if (n->sub) {
                out += select(n->sub, s);
            } else {
                for (size_t i = 0; i < n->list.size(); ++i) {
                    if (i)
                        out += QStringLiteral(", ");
                    out += compareOperand(n->list[i], n->a, s);
                }
            }
            return out + QLatin1Char(')');
        }
        case NK::Like: {
            QString out = pg_ ? textOperand(n->a, s) : operand(n->a, s);
            out += n->flag ? QStringLiteral(" NOT ") : QStringLiteral(" ");
            // ILIKE matches as the stored dialect does (letters in either
            // case); a pattern written without letters matches the same with
            // LIKE, which the server does several times faster.
            out += pg_ && !caseless(n->b) ? QStringLiteral("ILIKE ") : QStringLiteral("LIKE ");
            out += pg_ ? textOperand(n->b, s) : operand(n->b, s);
            // PostgreSQL takes \ as an escape in patterns by default; the
            // dialect has no escape character.
            if (pg_ && !(n->b->kind == NK::String && !n->b->text.contains(QLatin1Char('\\'))))
                out += QStringLiteral(" ESCAPE ''");
            return out;
        }
        case NK::Exists:
            return QStringLiteral("EXISTS (") + select(n->sub, s) + QLatin1Char(')');
        case NK::Func:
            if (n->text == QLatin1String("isnull")) {
                if (n->list.size() != 1)
                    unsupported(QStringLiteral("IsNull() with %1 arguments").arg(n->list.size()), n->pos);
                return operand(n->list[0], s) + QStringLiteral(" IS NULL");
            }
            break;
        default:
            break;
        }
        return operand(n, s) + QStringLiteral(" <> 0");
    }

    // A side of a comparison. PostgreSQL does not compare text with numbers:
    // a number literal compared with a text value is written as text, as the
    // dialect converts it.
    QString compareOperand(const Node* n, const Node* other, const Scope* s)
    {
        if (pg_ && isNumberLiteral(n) && typeOf(other, s) == VT::Text)
            return quoteText(numberText(n));
        return operand(n, s);
    }

    // One side of &: a NULL side counts as empty text.
    QString ampPart(const Node* n, const Scope* s)
    {
        switch (n->kind) {
        case NK::String:
            return quoteText(n->text);
        case NK::Number:
            return quoteText(n->text);
        case NK::Null:
            return QStringLiteral("''");
        case NK::Binary:
            if (n->text == QLatin1String("&"))
                return expr(n, s); // never NULL, and || is associative
            break;
        default:
            break;
        }
        const VT t = typeOf(n, s);
        if (t == VT::Money) {
            // Money as text without trailing zeros (100, 1234.5), as the dialect writes it.
            if (pg_)
                return QStringLiteral("coalesce(CAST(trim_scale(") + value(n, s) + QStringLiteral(") AS TEXT), '')");
            const QString v = value(n, s);
            return QStringLiteral("CASE WHEN ") + v + QStringLiteral(" IS NULL THEN '' ELSE printf('%.15g', ") + v +
                   QStringLiteral(") END");
        }
        if (pg_ && t != VT::Text)
            return QStringLiteral("coalesce(CAST(") + value(n, s) + QStringLiteral(" AS TEXT), '')");
        return QStringLiteral("coalesce(") + value(n, s) + QStringLiteral(", '')");
    }

    QString expr(const Node* n, const Scope* s)
    {
        switch (n->kind) {
        case NK::Number:
            return n->text;
        case NK::String:
            return quoteText(n->text);
        case NK::Null:
            return QStringLiteral("NULL");
        case NK::Bool:
            return n->flag ? QStringLiteral("-1") : QStringLiteral("0");
        case NK::Param:
            return n->text;
        case NK::Column:
            if (!n->qual.isEmpty() && !(columnsAs_.isEmpty() && qualsAs_.isEmpty())) {
                const auto it = columnsAs_.constFind(n->qual.toLower() + QLatin1Char('.') + n->text.toLower());
                if (it != columnsAs_.constEnd())
                    return *it;
                const auto q = qualsAs_.constFind(n->qual.toLower());
                if (q != qualsAs_.constEnd())
                    return *q + QLatin1Char('.') + ident(n->text, n->quoted);
            }
            return n->qual.isEmpty() ? ident(n->text, n->quoted)
                                     : ident(n->qual, n->qualQuoted) + QLatin1Char('.') + ident(n->text, n->quoted);
        case NK::Star:
            return n->qual.isEmpty() ? QStringLiteral("*") : ident(n->qual, n->qualQuoted) + QStringLiteral(".*");
        case NK::Unary: {
            const NK k = n->a->kind;
            const bool simple = k == NK::Number || k == NK::Column || k == NK::Param || k == NK::Func ||
                                k == NK::Subquery || k == NK::Case || k == NK::Cast;
            return QStringLiteral("-") + (simple ? value(n->a, s) : QLatin1Char('(') + value(n->a, s) + QLatin1Char(')'));
        }
        case NK::Binary:
            return binary(n, s);
        case NK::Case: {
            const bool text = typeOf(n, s) == VT::Text;
            QString out = QStringLiteral("CASE");
            if (n->a)
                out += QLatin1Char(' ') + value(n->a, s);
            for (size_t i = 0; i + 1 < n->list.size(); i += 2) {
                out += QStringLiteral(" WHEN ") + (n->a ? value(n->list[i], s) : cond(n->list[i], s));
                out += QStringLiteral(" THEN ") + branch(n->list[i + 1], s, text);
            }
            if (n->c)
                out += QStringLiteral(" ELSE ") + branch(n->c, s, text);
            return out + QStringLiteral(" END");
        }
        case NK::Cast:
            return QStringLiteral("CAST(") + value(n->a, s) + QStringLiteral(" AS ") + castType(n->text, n->pos) +
                   QLatin1Char(')');
        case NK::Subquery:
            return QLatin1Char('(') + select(n->sub, s) + QLatin1Char(')');
        case NK::Func:
            return func(n, s);
        default:
            return value(n, s); // conditions
        }
    }

    QString castType(const QString& t, int pos) const
    {
        const QString base = t.section(QLatin1Char('('), 0, 0);
        if (base == QLatin1String("TEXT") || base == QLatin1String("VARCHAR") || base == QLatin1String("CHAR"))
            return QStringLiteral("TEXT");
        if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("LONG") ||
            base == QLatin1String("BIGINT") || base == QLatin1String("SMALLINT"))
            return pg_ && base == QLatin1String("BIGINT") ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
        if (base == QLatin1String("REAL") || base == QLatin1String("DOUBLE") || base == QLatin1String("FLOAT"))
            return pg_ ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
        if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL") || base == QLatin1String("CURRENCY"))
            return pg_ ? (base == QLatin1String("CURRENCY") ? QStringLiteral("NUMERIC(19, 4)") : QString(t).replace(base, QStringLiteral("NUMERIC")))
                       : QStringLiteral("REAL");
        unsupported(QStringLiteral("CAST to %1").arg(t), pos);
    }

    QString binary(const Node* n, const Scope* s)
    {
        const QString& op = n->text;
        if (op == QLatin1String("&"))
            return ampPart(n->a, s) + QStringLiteral(" || ") + ampPart(n->b, s);
        if (op == QLatin1String("||") ||
            (op == QLatin1String("+") && (typeOf(n->a, s) == VT::Text || typeOf(n->b, s) == VT::Text)))
            return textOperand(n->a, s) + QStringLiteral(" || ") + textOperand(n->b, s);
        if (op == QLatin1String("/")) {
            // The dialect's division never truncates; both engines truncate
            // integer division.
            const Node* a = n->a;
            const bool real = (a->kind == NK::Number && (a->text.contains(QLatin1Char('.')) || a->text.contains(QLatin1Char('e'), Qt::CaseInsensitive))) ||
                              typeOf(a, s) == VT::Money;
            const QString left = real ? operand(a, s)
                                      : QStringLiteral("CAST(") + value(a, s) +
                                            (pg_ ? QStringLiteral(" AS NUMERIC)") : QStringLiteral(" AS REAL)"));
            return left + QStringLiteral(" / ") + operand(n->b, s);
        }
        if (op == QLatin1String("MOD"))
            return operand(n->a, s) + QStringLiteral(" % ") + operand(n->b, s);
        if (op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*"))
            return operand(n->a, s) + QLatin1Char(' ') + op + QLatin1Char(' ') + operand(n->b, s);
        return value(n, s); // comparisons and logic
    }

    void argCount(const Node* n, size_t lo, size_t hi) const
    {
        if (n->star || n->list.size() < lo || n->list.size() > hi)
            unsupported(QStringLiteral("%1() with %2 arguments").arg(n->text).arg(n->star ? QStringLiteral("*") : QString::number(n->list.size())), n->pos);
        if (n->flag)
            unsupported(QStringLiteral("DISTINCT in %1()").arg(n->text), n->pos);
    }

    QString call(const QString& name, const QStringList& args) const
    {
        return name + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    QString func(const Node* n, const Scope* s)
    {
        const QString& f = n->text;
        const auto& a = n->list;
        auto v = [&](size_t i) { return value(a[i], s); };
        auto t = [&](size_t i) { return pg_ ? textOperand(a[i], s) : value(a[i], s); };

        // Aggregates
        if (f == QLatin1String("count")) {
            if (n->star)
                return QStringLiteral("count(*)");
            if (a.size() != 1)
                unsupported(QStringLiteral("count() with %1 arguments").arg(a.size()), n->pos);
            return QStringLiteral("count(") + (n->flag ? QStringLiteral("DISTINCT ") : QString()) + v(0) + QLatin1Char(')');
        }
        if (f == QLatin1String("sum") || f == QLatin1String("avg") ||
            ((f == QLatin1String("min") || f == QLatin1String("max")) && a.size() == 1)) {
            if (n->star || a.size() != 1)
                unsupported(QStringLiteral("%1() with %2 arguments").arg(f).arg(a.size()), n->pos);
            return f + QLatin1Char('(') + (n->flag ? QStringLiteral("DISTINCT ") : QString()) + v(0) + QLatin1Char(')');
        }
        if (f == QLatin1String("min") || f == QLatin1String("max")) {
            argCount(n, 2, 64);
            QStringList args;
            for (size_t i = 0; i < a.size(); ++i)
                args << v(i);
            return call(pg_ ? (f == QLatin1String("min") ? QStringLiteral("least") : QStringLiteral("greatest")) : f, args);
        }
        // Dialect functions
        if (f == QLatin1String("iif")) {
            argCount(n, 3, 3);
            const bool text = typeOf(n, s) == VT::Text;
            return QStringLiteral("CASE WHEN ") + cond(a[0], s) + QStringLiteral(" THEN ") + branch(a[1], s, text) +
                   QStringLiteral(" ELSE ") + branch(a[2], s, text) + QStringLiteral(" END");
        }
        if (f == QLatin1String("nz")) {
            argCount(n, 1, 2);
            const bool text = typeOf(n, s) == VT::Text;
            const QString other = a.size() == 2 ? branch(a[1], s, text) : (text ? QStringLiteral("''") : QStringLiteral("0"));
            return call(QStringLiteral("coalesce"), {branch(a[0], s, text), other});
        }
        if (f == QLatin1String("coalesce") || f == QLatin1String("ifnull")) {
            argCount(n, f == QLatin1String("ifnull") ? 2 : 1, f == QLatin1String("ifnull") ? 2 : 64);
            const bool text = typeOf(n, s) == VT::Text;
            QStringList args;
            for (size_t i = 0; i < a.size(); ++i)
                args << branch(a[i], s, text);
            return call(QStringLiteral("coalesce"), args);
        }
        if (f == QLatin1String("nullif")) {
            argCount(n, 2, 2);
            return call(f, {v(0), v(1)});
        }
        if (f == QLatin1String("abs")) {
            argCount(n, 1, 1);
            return call(f, {v(0)});
        }
        if (f == QLatin1String("len") || f == QLatin1String("length")) {
            argCount(n, 1, 1);
            return call(QStringLiteral("length"), {t(0)});
        }
        if (f == QLatin1String("mid") || f == QLatin1String("substr")) {
            argCount(n, 2, 3);
            QStringList args{t(0), intArg(a[1], s)};
            if (a.size() == 3)
                args << intArg(a[2], s);
            return call(QStringLiteral("substr"), args);
        }
        if (f == QLatin1String("left")) {
            argCount(n, 2, 2);
            return call(QStringLiteral("substr"), {t(0), QStringLiteral("1"), intArg(a[1], s)});
        }
        if (f == QLatin1String("right")) {
            argCount(n, 2, 2);
            if (pg_)
                return call(QStringLiteral("right"), {t(0), intArg(a[1], s)});
            // substr from the (n)th character before the end; n = 0 gives ''.
            const QString str = v(0);
            return call(QStringLiteral("substr"),
                        {str, QStringLiteral("max(length(") + str + QStringLiteral(") - ") + operand(a[1], s) +
                                  QStringLiteral(" + 1, 1)")});
        }
        if (f == QLatin1String("instr")) {
            // InStr(text, part): the position of part in text, 0 when absent.
            argCount(n, 2, 2);
            return call(pg_ ? QStringLiteral("strpos") : QStringLiteral("instr"), {t(0), t(1)});
        }
        if (f == QLatin1String("replace")) {
            argCount(n, 3, 3);
            return call(f, {t(0), t(1), t(2)});
        }
        if (f == QLatin1String("trim") || f == QLatin1String("ltrim") || f == QLatin1String("rtrim")) {
            argCount(n, 1, 1);
            return call(f, {t(0)});
        }
        if (f == QLatin1String("ucase") || f == QLatin1String("upper")) {
            argCount(n, 1, 1);
            return call(QStringLiteral("upper"), {t(0)});
        }
        if (f == QLatin1String("lcase") || f == QLatin1String("lower")) {
            argCount(n, 1, 1);
            return call(QStringLiteral("lower"), {t(0)});
        }
        if (f == QLatin1String("int")) {
            // Int is the largest whole number not above the value.
            argCount(n, 1, 1);
            return call(QStringLiteral("floor"), {v(0)});
        }
        if (f == QLatin1String("fix")) {
            argCount(n, 1, 1);
            return call(QStringLiteral("trunc"), {v(0)});
        }
        if (f == QLatin1String("round")) {
            // Halves away from zero, as money is rounded everywhere else
            // (PostgreSQL rounds doubles to even, numerics away from zero).
            argCount(n, 1, 2);
            QStringList args{pg_ ? QStringLiteral("CAST(") + v(0) + QStringLiteral(" AS NUMERIC)") : v(0)};
            if (a.size() == 2)
                args << intArg(a[1], s);
            return call(f, args);
        }
        if (f == QLatin1String("val")) {
            // The number at the start of the text, 0 when there is none.
            argCount(n, 1, 1);
            if (!pg_)
                return QStringLiteral("CAST(") + v(0) + QStringLiteral(" AS REAL)");
            const QString str = t(0);
            return QStringLiteral("CAST(coalesce(substring(") + str +
                   QStringLiteral(" from '^\\s*[-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?'), CASE WHEN ") +
                   str + QStringLiteral(" IS NULL THEN NULL ELSE '0' END) AS NUMERIC)");
        }
        if (f == QLatin1String("cstr")) {
            argCount(n, 1, 1);
            if (pg_)
                return textOperand(a[0], s);
            return QStringLiteral("CAST(") + v(0) + QStringLiteral(" AS TEXT)");
        }
        if (f == QLatin1String("cdbl")) {
            argCount(n, 1, 1);
            return QStringLiteral("CAST(") + v(0) + (pg_ ? QStringLiteral(" AS DOUBLE PRECISION)") : QStringLiteral(" AS REAL)"));
        }
        if (f == QLatin1String("ccur")) {
            argCount(n, 1, 1);
            return pg_ ? QStringLiteral("CAST(") + v(0) + QStringLiteral(" AS NUMERIC(19, 4))")
                       : QStringLiteral("round(CAST(") + v(0) + QStringLiteral(" AS REAL), 4)");
        }
        if (f == QLatin1String("isnull"))
            return value(n, s);
        unsupported(QStringLiteral("function %1()").arg(f), n->pos);
    }

    // ---- statements
    QString tableRef(const TableRef* r, const Scope* s)
    {
        switch (r->kind) {
        case TableRef::Kind::Table:
            return r->alias.isEmpty() ? ident(r->name) : ident(r->name) + QStringLiteral(" AS ") + ident(r->alias);
        case TableRef::Kind::Subquery: {
            // PostgreSQL wants every subquery in FROM named.
            const QString alias = r->alias.isEmpty() ? QStringLiteral("sds_sq%1").arg(++subqueries_) : ident(r->alias);
            return QLatin1Char('(') + select(r->sub, s->parent) + QStringLiteral(") AS ") + alias;
        }
        case TableRef::Kind::Join: {
            QString out = tableRef(r->left, s) + QLatin1Char(' ') + r->joinType + QStringLiteral(" JOIN ") +
                          tableRef(r->right, s);
            if (r->on)
                out += QStringLiteral(" ON ") + cond(r->on, s);
            return out;
        }
        case TableRef::Kind::Paren:
            return QLatin1Char('(') + tableRef(r->left, s) + QLatin1Char(')');
        }
        return QString();
    }

    QString selectCore(const Select* sel, const Scope* parent)
    {
        Scope sc = scopeOf(sel, parent);
        QString out = sel->distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
        for (size_t i = 0; i < sel->items.size(); ++i) {
            if (i)
                out += QStringLiteral(", ");
            out += value(sel->items[i].expr, &sc);
            if (!sel->items[i].alias.isEmpty())
                out += QStringLiteral(" AS ") + ident(sel->items[i].alias);
        }
        if (!sel->from.empty()) {
            out += QStringLiteral(" FROM ");
            for (size_t i = 0; i < sel->from.size(); ++i) {
                if (i)
                    out += QStringLiteral(", ");
                out += tableRef(sel->from[i], &sc);
            }
        }
        if (sel->where)
            out += QStringLiteral(" WHERE ") + cond(sel->where, &sc);
        if (!sel->groupBy.empty()) {
            out += QStringLiteral(" GROUP BY ");
            for (size_t i = 0; i < sel->groupBy.size(); ++i)
                out += (i ? QStringLiteral(", ") : QString()) + value(sel->groupBy[i], &sc);
        }
        if (sel->having)
            out += QStringLiteral(" HAVING ") + cond(sel->having, &sc);
        return out;
    }

    QString select(const Select* sel, const Scope* parent)
    {
        QString out = selectCore(sel, parent);
        for (const auto& [kind, part] : sel->compound)
            out += QLatin1Char(' ') + kind + QLatin1Char(' ') + selectCore(part, parent);
        if (!sel->orderBy.empty() || sel->limit) {
            Scope sc = scopeOf(sel, parent);
            if (!sel->orderBy.empty()) {
                out += QStringLiteral(" ORDER BY ");
                for (size_t i = 0; i < sel->orderBy.size(); ++i) {
                    if (i)
                        out += QStringLiteral(", ");
                    out += value(sel->orderBy[i].expr, &sc);
                    if (sel->orderBy[i].desc)
                        out += QStringLiteral(" DESC");
                }
            }
            if (sel->limit)
                out += QStringLiteral(" LIMIT ") + value(sel->limit, &sc);
            if (sel->offset)
                out += QStringLiteral(" OFFSET ") + value(sel->offset, &sc);
        }
        return out;
    }

    QString insert(const Statement& st)
    {
        QString out = QStringLiteral("INSERT INTO ") + ident(st.table);
        if (!st.columns.empty()) {
            out += QStringLiteral(" (");
            for (size_t i = 0; i < st.columns.size(); ++i)
                out += (i ? QStringLiteral(", ") : QString()) + ident(st.columns[i]);
            out += QLatin1Char(')');
        }
        if (st.select)
            return out + QLatin1Char(' ') + select(st.select, nullptr);
        out += QStringLiteral(" VALUES ");
        Scope none;
        for (size_t r = 0; r < st.values.size(); ++r) {
            out += r ? QStringLiteral(", (") : QStringLiteral("(");
            for (size_t i = 0; i < st.values[r].size(); ++i)
                out += (i ? QStringLiteral(", ") : QString()) + value(st.values[r][i], &none);
            out += QLatin1Char(')');
        }
        return out;
    }

    // The tables of an UPDATE as a flat list; inner join conditions are
    // collected for the WHERE clause.
    void flatten(const TableRef* r, std::vector<const TableRef*>& out, std::vector<const Node*>& conds)
    {
        switch (r->kind) {
        case TableRef::Kind::Table:
        case TableRef::Kind::Subquery:
            out.push_back(r);
            break;
        case TableRef::Kind::Paren:
            flatten(r->left, out, conds);
            break;
        case TableRef::Kind::Join:
            if (r->joinType != QLatin1String("INNER") && r->joinType != QLatin1String("CROSS"))
                unsupported(QStringLiteral("UPDATE with a %1 JOIN").arg(r->joinType), r->pos);
            flatten(r->left, out, conds);
            flatten(r->right, out, conds);
            if (r->on)
                conds.push_back(r->on);
            break;
        }
    }

    // "UPDATE t [AS a] SET x = …, y = …"
    QString updateHead(const Statement& st, const TableRef* t, const Scope& sc)
    {
        QString out = QStringLiteral("UPDATE ") + ident(t->name);
        if (!t->alias.isEmpty())
            out += QStringLiteral(" AS ") + ident(t->alias);
        out += QStringLiteral(" SET ");
        for (size_t i = 0; i < st.set.size(); ++i) {
            if (i)
                out += QStringLiteral(", ");
            out += ident(st.set[i].column) + QStringLiteral(" = ") + value(st.set[i].value, &sc);
        }
        return out;
    }

    static QString refKey(const TableRef* r) { return r->alias.isEmpty() ? r->name.text : r->alias.text; }

    QString update(const Statement& st)
    {
        std::vector<const TableRef*> tables;
        std::vector<const Node*> conds;
        for (const TableRef* r : st.tables)
            flatten(r, tables, conds);

        // The updated table: the one whose alias (or name) the set list names.
        int target = -1;
        for (const SetItem& item : st.set) {
            int found = -1;
            if (item.qual.isEmpty()) {
                // An unqualified column belongs to the first table that has
                // it; when no table is known to have it, to the first table.
                for (size_t i = 0; i < tables.size() && found < 0; ++i) {
                    const TableDef* def = tables[i]->kind == TableRef::Kind::Table ? tableDef(tables[i]->name.text) : nullptr;
                    if (def && columnOf(def, item.column.text))
                        found = int(i);
                }
                if (found < 0)
                    found = 0;
                if (target >= 0 && target != found)
                    unsupported(QStringLiteral("UPDATE setting columns of two tables (%1 and %2)")
                                    .arg(refKey(tables[size_t(target)]), refKey(tables[size_t(found)])),
                                item.pos);
                target = found;
                continue;
            }
            for (size_t i = 0; i < tables.size() && found < 0; ++i)
                if (eq(refKey(tables[i]), item.qual.text))
                    found = int(i);
            for (size_t i = 0; i < tables.size() && found < 0; ++i)
                if (tables[i]->kind == TableRef::Kind::Table && eq(tables[i]->name.text, item.qual.text))
                    found = int(i);
            if (found < 0)
                unsupported(QStringLiteral("UPDATE setting a column of '%1', which is not among its tables").arg(item.qual.text), item.pos);
            if (target >= 0 && target != found)
                unsupported(QStringLiteral("UPDATE setting columns of two tables (%1 and %2)")
                                .arg(refKey(tables[size_t(target)]), refKey(tables[size_t(found)])),
                            item.pos);
            target = found;
        }
        if (target < 0)
            target = 0;
        const TableRef* t = tables[size_t(target)];
        if (t->kind != TableRef::Kind::Table)
            unsupported(QStringLiteral("UPDATE of a subquery"), t->pos);

        Scope sc;
        for (const TableRef* r : tables)
            sc.tables.push_back({refKey(r), r->kind == TableRef::Kind::Table ? r->name.text : QString(),
                                 r->kind == TableRef::Kind::Table ? tableDef(r->name.text) : nullptr});

        if (pg_) {
            const QString scanned = updateScanningOnce(st, tables, conds, target, sc);
            if (!scanned.isEmpty())
                return scanned;
        }

        QString out = updateHead(st, t, sc);
        bool first = true;
        for (size_t i = 0; i < tables.size(); ++i) {
            if (int(i) == target)
                continue;
            out += first ? QStringLiteral(" FROM ") : QStringLiteral(", ");
            first = false;
            out += tableRef(tables[i], &sc);
        }
        std::vector<const Node*> where = conds;
        if (st.where)
            where.push_back(st.where);
        for (size_t i = 0; i < where.size(); ++i) {
            const QString c = cond(where[i], &sc);
            const bool wrap = where.size() > 1 && where[i]->kind == NK::Binary && where[i]->text == QLatin1String("OR");
            out += (i ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + (wrap ? QLatin1Char('(') + c + QLatin1Char(')') : c);
        }
        return out;
    }

    // ---- many lookups of one table, read in one scan (PostgreSQL)
    //
    // The calculations' statements look up single rows of one table many
    // times over (up to 21 lines of a schedule in one UPDATE … FROM), each
    // lookup named by literal keys. On a server each lookup is an index scan
    // of its own, and setting up and running a nested loop of 20 of them
    // costs several times what one scan of the same rows costs. So where at
    // least kLookupsScanned aliases of one table are each pinned by literals
    // (or by a column of the updated row that is itself pinned by a literal)
    // and read only for their columns, they become one aggregate over the
    // rows they name: the column of each alias is the maximum over the rows
    // matching its keys, and the update happens only when every alias found
    // a row, as the join did. Anything else keeps the join.
    static constexpr size_t kLookupsScanned = 6;

    static void conjuncts(const Node* n, std::vector<const Node*>& out)
    {
        if (n->kind == NK::Binary && n->text == QLatin1String("AND")) {
            conjuncts(n->a, out);
            conjuncts(n->b, out);
        } else {
            out.push_back(n);
        }
    }

    // Calls f on n and every node below it (not into subqueries).
    template <typename F>
    static void eachNode(const Node* n, const F& f)
    {
        if (!n)
            return;
        f(n);
        eachNode(n->a, f);
        eachNode(n->b, f);
        eachNode(n->c, f);
        for (const Node* k : n->list)
            eachNode(k, f);
    }

    // Every column named with its table, nothing that opens a scope of its own.
    static bool plainReferences(const Node* n)
    {
        bool plain = true;
        eachNode(n, [&](const Node* k) {
            if (k->kind == NK::Subquery || k->kind == NK::Exists || k->kind == NK::Star || k->sub ||
                (k->kind == NK::Column && k->qual.isEmpty()))
                plain = false;
        });
        return plain;
    }

    static void qualsIn(const Node* n, QSet<QString>& out)
    {
        eachNode(n, [&](const Node* k) {
            if (k->kind == NK::Column)
                out.insert(k->qual.toLower());
        });
    }

    static void columnsOf(const Node* n, const QString& qual, QStringList& out)
    {
        eachNode(n, [&](const Node* k) {
            if (k->kind == NK::Column && k->qual.toLower() == qual && !out.contains(k->text.toLower()))
                out << k->text.toLower();
        });
    }

    static bool isLiteral(const Node* n) { return n->kind == NK::String || isNumberLiteral(n); }

    QString updateScanningOnce(const Statement& st, const std::vector<const TableRef*>& tables,
                               const std::vector<const Node*>& joinConds, int target, const Scope& sc)
    {
        if (tables.size() < kLookupsScanned + 1)
            return QString();
        std::vector<const Node*> conds;
        for (const Node* c : joinConds)
            conjuncts(c, conds);
        if (st.where)
            conjuncts(st.where, conds);
        for (const Node* c : conds)
            if (!plainReferences(c))
                return QString();
        for (const SetItem& item : st.set)
            if (!plainReferences(item.value))
                return QString();

        const TableRef* t = tables[size_t(target)];
        const QString tKey = refKey(t).toLower();
        // The updated row's columns pinned by a literal.
        QHash<QString, const Node*> targetPins;
        for (const Node* c : conds) {
            if (c->kind != NK::Binary || c->text != QLatin1String("="))
                continue;
            const Node* col = c->a->kind == NK::Column ? c->a : c->b;
            const Node* lit = col == c->a ? c->b : c->a;
            if (col->kind == NK::Column && col->qual.toLower() == tKey && isLiteral(lit))
                targetPins.insert(col->text.toLower(), lit);
        }

        // Per alias: its keys (column node → literal node) and the conditions they came from.
        struct Lookup {
            const TableRef* ref = nullptr;
            QString key;
            std::vector<std::pair<const Node*, const Node*>> pins;
            QSet<const Node*> from;
        };
        std::vector<Lookup> lookups;
        QSet<QString> keys;
        for (size_t i = 0; i < tables.size(); ++i) {
            const TableRef* r = tables[i];
            if (int(i) == target || r->kind != TableRef::Kind::Table || !tableDef(r->name.text))
                continue;
            const QString key = refKey(r).toLower();
            if (keys.contains(key))
                return QString(); // two tables under one name: left as written
            keys.insert(key);
            Lookup l;
            l.ref = r;
            l.key = key;
            bool usable = true;
            for (const Node* c : conds) {
                QSet<QString> quals;
                qualsIn(c, quals);
                if (!quals.contains(key))
                    continue;
                const bool eq = c->kind == NK::Binary && c->text == QLatin1String("=");
                const Node* col = eq && c->a->kind == NK::Column && c->a->qual.toLower() == key ? c->a
                                  : eq && c->b->kind == NK::Column && c->b->qual.toLower() == key ? c->b
                                                                                                 : nullptr;
                const Node* other = col == c->a ? c->b : c->a;
                const Node* lit = nullptr;
                if (col && isLiteral(other))
                    lit = other;
                else if (col && other->kind == NK::Column && other->qual.toLower() == tKey)
                    lit = targetPins.value(other->text.toLower());
                if (!lit) {
                    usable = false; // read for more than its keys
                    break;
                }
                l.pins.push_back({col, lit});
                l.from.insert(c);
            }
            if (usable && !l.pins.empty())
                lookups.push_back(l);
        }

        // Lookups of one table by the same key columns, in the order written.
        std::vector<std::vector<const Lookup*>> groups;
        QHash<QString, size_t> groupOf;
        for (const Lookup& l : lookups) {
            QStringList cols;
            for (const auto& p : l.pins)
                cols << p.first->text.toLower();
            cols.sort();
            cols.removeDuplicates();
            if (cols.size() != int(l.pins.size()))
                continue; // one column pinned twice
            const QString g = l.ref->name.text.toLower() + QLatin1Char('|') + cols.join(QLatin1Char(','));
            if (!groupOf.contains(g)) {
                groupOf.insert(g, groups.size());
                groups.emplace_back();
            }
            groups[groupOf.value(g)].push_back(&l);
        }
        std::vector<std::vector<const Lookup*>> scanned;
        for (auto& g : groups)
            if (g.size() >= kLookupsScanned)
                scanned.push_back(g);
        if (scanned.empty())
            return QString();

        // Every column the statement reads of a scanned alias must be known.
        QSet<QString> scannedKeys;
        QSet<const Node*> pinConds;
        for (const auto& g : scanned)
            for (const Lookup* l : g) {
                scannedKeys.insert(l->key);
                for (const Node* c : l->from)
                    pinConds.insert(c);
            }

        QStringList scans;
        QStringList exists;
        int scanNo = 0;
        for (const auto& g : scanned) {
            const QString name = QStringLiteral("sds_scan%1").arg(++scanNo);
            const QString row = QStringLiteral("sds_row");
            const TableDef* def = tableDef(g.front()->ref->name.text);
            // Key columns with the same literal for every lookup, and the others.
            QStringList shared, differing;
            for (const auto& p : g.front()->pins) {
                const QString col = p.first->text.toLower();
                bool same = true;
                const QString lit = expr(p.second, &sc);
                for (const Lookup* l : g)
                    for (const auto& q : l->pins)
                        if (q.first->text.toLower() == col && expr(q.second, &sc) != lit)
                            same = false;
                (same ? shared : differing) << col;
            }
            // A key written as a condition on the scan's row, and an alias's keys that tell its row apart.
            const auto equals = [&](const Node* col, const Node* lit) {
                Node eq;
                eq.kind = NK::Binary;
                eq.text = QStringLiteral("=");
                eq.a = const_cast<Node*>(col);
                eq.b = const_cast<Node*>(lit);
                return cond(&eq, &sc);
            };
            const auto matching = [&](const Lookup& l) {
                QStringList out;
                for (const auto& p : l.pins)
                    if (!shared.contains(p.first->text.toLower()))
                        out << equals(p.first, p.second);
                return out;
            };
            QStringList items, where;
            int n = 0;
            for (const Lookup* l : g) {
                qualsAs_.insert(l->key, row);
                const QStringList match = matching(*l);
                const QString filter = match.isEmpty() ? QString() : QStringLiteral(" FILTER (WHERE %1)").arg(match.join(QStringLiteral(" AND ")));
                QStringList cols;
                for (const SetItem& item : st.set)
                    columnsOf(item.value, l->key, cols);
                for (const Node* c : conds)
                    if (!pinConds.contains(c))
                        columnsOf(c, l->key, cols);
                for (const QString& col : cols) {
                    if (!columnOf(def, col)) {
                        columnsAs_.clear();
                        qualsAs_.clear();
                        return QString();
                    }
                    const QString out = QStringLiteral("v%1").arg(++n);
                    items << QStringLiteral("max(%1.%2)%3 AS %4").arg(row, ident(col, false), filter, out);
                    columnsAs_.insert(l->key + QLatin1Char('.') + col, name + QLatin1Char('.') + out);
                }
                const QString found = QStringLiteral("n%1").arg(++n);
                items << QStringLiteral("count(*)%1 AS %2").arg(filter, found);
                exists << name + QLatin1Char('.') + found + QStringLiteral(" > 0");
            }
            // The rows the lookups name: the shared keys, and the others as a list when one column differs.
            const Lookup* first = g.front();
            for (const auto& p : first->pins)
                if (shared.contains(p.first->text.toLower()))
                    where << equals(p.first, p.second);
            if (differing.size() == 1) {
                Node in;
                in.kind = NK::In;
                QStringList seen;
                for (const Lookup* l : g)
                    for (const auto& p : l->pins)
                        if (p.first->text.toLower() == differing.front()) {
                            if (!in.a)
                                in.a = const_cast<Node*>(p.first);
                            const QString lit = expr(p.second, &sc);
                            if (!seen.contains(lit)) {
                                seen << lit;
                                in.list.push_back(const_cast<Node*>(p.second));
                            }
                        }
                where << cond(&in, &sc);
            } else if (differing.size() > 1) {
                QStringList any;
                for (const Lookup* l : g)
                    any << QLatin1Char('(') + matching(*l).join(QStringLiteral(" AND ")) + QLatin1Char(')');
                where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            }
            for (const Lookup* l : g)
                qualsAs_.remove(l->key);
            scans << QStringLiteral("(SELECT %1 FROM %2 AS %3%4) AS %5")
                         .arg(items.join(QStringLiteral(", ")), ident(g.front()->ref->name), row,
                              where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")), name);
        }

        QString out = updateHead(st, t, sc);
        QStringList from;
        for (size_t i = 0; i < tables.size(); ++i)
            if (int(i) != target && !scannedKeys.contains(refKey(tables[i]).toLower()))
                from << tableRef(tables[i], &sc);
        from << scans;
        out += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
        QStringList where;
        for (const Node* c : conds) {
            if (pinConds.contains(c))
                continue;
            const QString text = cond(c, &sc);
            where << (c->kind == NK::Binary && c->text == QLatin1String("OR") ? QLatin1Char('(') + text + QLatin1Char(')') : text);
        }
        where << exists;
        out += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        columnsAs_.clear();
        return out;
    }

    QString del(const Statement& st)
    {
        Scope sc;
        sc.tables.push_back({st.alias.isEmpty() ? st.table.text : st.alias.text, st.table.text, tableDef(st.table.text)});
        QString out = QStringLiteral("DELETE FROM ") + ident(st.table);
        if (!st.alias.isEmpty())
            out += QStringLiteral(" AS ") + ident(st.alias);
        if (st.where)
            out += QStringLiteral(" WHERE ") + cond(st.where, &sc);
        return out;
    }

    bool pg_;
    // While an UPDATE is written with its lookups of one table read in one
    // scan: "alias.column" (lower case) → the scan's output, and an alias →
    // the name its row has inside the scan.
    QHash<QString, QString> columnsAs_;
    QHash<QString, QString> qualsAs_;
    int subqueries_ = 0;
};

} // namespace

QString Emit(const Statement& statement, Engine engine)
{
    Emitter e(engine);
    return e.statement(statement);
}

} // namespace sds::dialect
