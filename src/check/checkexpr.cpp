/*
 * Parses check-rule text into a tree of Node and evaluates that tree against a CheckScope.
 * tokenize feeds a recursive-descent Parser. Precedence from loosest to tightest is OR, AND, NOT,
 * one comparison, + and -, * and /, then unary minus and primaries. Every syntax error throws
 * RuleError with a 1-based character position. CompiledExpr caches trees by their text. Evaluate
 * computes in fixed-point Money with 128-bit intermediates to catch overflow, uses 1 and 0 as
 * truth values, and reaches other returns through the scope, throwing MissingReturn when one is
 * absent.
 */
#include "check/checkexpr.h"

#include <QHash>
#include <QMutex>
#include <limits>
#include <vector>

namespace sds::check {

namespace {

// The table index selects the same entry in kLineTables, kLineColumns and PrintedTableName's list,
// so all three must keep one order. kLineColumns gives the highest column that lineRef accepts for
// each table.
const char* const kLineTables[] = {"ZB", "FB1", "FB2", "FB3", "FB4", "FB5", "FB7", "FB8", "FB9", "FB10", "YJ"};
const int kLineColumns[] = {1, 1, 1, 4, 11, 1, 5, 1, 7, 5, 2};
const char* const kListTables[] = {"FB6", "FB11", "FB11BCZL"};

} // namespace

// Callers pass an index below the table count; these accessors do no range check of their own.
const char* LineTableName(int table) { return kLineTables[table]; }
int LineTableColumns(int table) { return kLineColumns[table]; }
const char* ListTableName(int list) { return kListTables[list]; }

QString PrintedTableName(int table)
{
    static const char16_t* const names[] = {u"主表", u"附表一", u"附表二", u"附表三", u"附表四", u"附表五",
                                            u"附表七", u"附表八", u"附表九", u"附表十", u"预缴申报表"};
    return QString::fromUtf16(names[table]);
}

// The fields a node uses depend on its kind. table is a table index; first and last bound a line
// range. first also holds the CELL row, the PRIOR year count or the ROUND digit count. text holds
// a code or a column name.
struct Node {
    enum class K {
        Num, Neg, Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Not,
        Line, ListSum, Row, MItem, Permit, Cell, Sn, Open, Year, Period, Credit,
        Min, Max, Abs, If, Int, Round, Last, Prior, YjSum, Prev
    };
    K kind = K::Num;
    Money num;
    int table = 0;
    int first = 0;
    int last = 0;
    int col = 0;
    QString text;
    std::vector<Expr> kids;
};

namespace {

using K = Node::K;

struct Token {
    enum Type { Number, String, Name, Op, End } type = End;
    QString text;
    int pos = 0;
};

// Splits the text into numbers, quoted strings, names and operators, and always ends the list with
// an End token.
QVector<Token> tokenize(const QString& s)
{
    QVector<Token> out;
    int i = 0;
    const int n = int(s.size());
    auto fail = [&](const QString& what) { throw RuleError(QStringLiteral("第%1个字符处%2").arg(i + 1).arg(what)); };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c.isDigit()) {
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            // A decimal part is taken only when a digit follows the dot, so "1..3" tokenizes as 1,
            // "..", 3.
            if (j + 1 < n && s[j] == QLatin1Char('.') && s[j + 1].isDigit()) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            t.type = Token::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('"')) {
            // Strings run to the next quote and have no escape, so a string cannot contain a
            // quote.
            const int j = int(s.indexOf(QLatin1Char('"'), i + 1));
            if (j < 0)
                fail(QStringLiteral("的引号没有结束"));
            t.type = Token::String;
            t.text = s.mid(i + 1, j - i - 1);
            i = j + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            t.type = Token::Name;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            static const char* const two[] = {"..", "<=", ">=", "<>"};
            t.type = Token::Op;
            // Two-character operators are tried first, so "<=" becomes one token rather than "<"
            // then "=".
            for (const char* op : two)
                if (s.mid(i, 2) == QLatin1String(op))
                    t.text = QString::fromLatin1(op);
            if (t.text.isEmpty()) {
                if (!QStringLiteral("+-*/(),.=<>").contains(c))
                    fail(QStringLiteral("有不认识的符号“%1”").arg(c));
                t.text = c;
            }
            i += int(t.text.size());
        }
        out << t;
    }
    Token end;
    // The End token sits one past the text, so errors at the end report position n+1.
    end.pos = n;
    out << end;
    return out;
}

class Parser {
public:
    explicit Parser(const QString& text) : toks_(tokenize(text)) {}

    Expr parse()
    {
        Expr e = orExpr();
        // Catches leftover input, such as a second comparison in "a < b < c".
        if (peek().type != Token::End)
            fail(QStringLiteral("多出了“%1”").arg(peek().text));
        return e;
    }

private:
    const Token& peek() const { return toks_[pos_]; }
    Token take() { return toks_[pos_++]; }
    bool isOp(const char* op) const { return peek().type == Token::Op && peek().text == QLatin1String(op); }
    bool isWord(const char* w) const
    {
        // Keywords match in any letter case.
        return peek().type == Token::Name && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void fail(const QString& what) const
    {
        throw RuleError(QStringLiteral("第%1个字符处%2").arg(peek().pos + 1).arg(what));
    }
    void expect(const char* op)
    {
        if (!isOp(op))
            fail(QStringLiteral("应为“%1”").arg(QLatin1String(op)));
        ++pos_;
    }
    int integer()
    {
        bool neg = false;
        if (isOp("-")) {
            ++pos_;
            neg = true;
        }
        // A decimal point is refused here, and a value too large for int fails at toInt.
        if (peek().type != Token::Number || peek().text.contains(QLatin1Char('.')))
            fail(QStringLiteral("应为整数"));
        bool ok = false;
        const int v = take().text.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("整数太大"));
        return neg ? -v : v;
    }
    QString codeArg()
    {
        // A number keeps its text as written, so M(0101) keeps its leading zero.
        if (peek().type == Token::Number || peek().type == Token::String)
            return take().text;
        fail(QStringLiteral("应为代码"));
    }
    QString nameArg()
    {
        if (peek().type != Token::Name)
            fail(QStringLiteral("应为列名"));
        return take().text;
    }

    static Expr make(K k, std::vector<Expr> kids = {})
    {
        auto n = std::make_shared<Node>();
        n->kind = k;
        n->kids = std::move(kids);
        return n;
    }

    Expr orExpr()
    {
        Expr e = andExpr();
        while (isWord("OR")) {
            ++pos_;
            // The loop builds left-associative trees, so a OR b OR c groups as (a OR b) OR c.
            e = make(K::Or, {e, andExpr()});
        }
        return e;
    }
    Expr andExpr()
    {
        Expr e = notExpr();
        while (isWord("AND")) {
            ++pos_;
            e = make(K::And, {e, notExpr()});
        }
        return e;
    }
    Expr notExpr()
    {
        // NOT binds more loosely than comparison, so NOT a = b means NOT (a = b).
        if (isWord("NOT")) {
            ++pos_;
            return make(K::Not, {notExpr()});
        }
        return compare();
    }
    Expr compare()
    {
        Expr e = sum();
        static const std::pair<const char*, K> ops[] = {{"=", K::Eq}, {"<>", K::Ne}, {"<=", K::Le},
                                                         {">=", K::Ge}, {"<", K::Lt}, {">", K::Gt}};
        // At most one comparison is taken, so comparisons do not chain.
        for (const auto& [op, k] : ops)
            if (isOp(op)) {
                ++pos_;
                return make(k, {e, sum()});
            }
        return e;
    }
    Expr sum()
    {
        Expr e = product();
        while (isOp("+") || isOp("-")) {
            const K k = take().text == QLatin1String("+") ? K::Add : K::Sub;
            // Left-associative: 10 - 3 - 2 evaluates to 5.
            e = make(k, {e, product()});
        }
        return e;
    }
    Expr product()
    {
        Expr e = unary();
        while (isOp("*") || isOp("/")) {
            const K k = take().text == QLatin1String("*") ? K::Mul : K::Div;
            e = make(k, {e, unary()});
        }
        return e;
    }
    Expr unary()
    {
        // Unary minus binds tighter than * and /, so -a*b is (-a)*b.
        if (isOp("-")) {
            ++pos_;
            return make(K::Neg, {unary()});
        }
        return primary();
    }

    std::vector<Expr> args(int least, int most)
    {
        expect("(");
        std::vector<Expr> out;
        if (!isOp(")")) {
            out.push_back(orExpr());
            while (isOp(",")) {
                ++pos_;
                out.push_back(orExpr());
            }
        }
        expect(")");
        // A most of -1 means there is no upper limit on the argument count.
        if (int(out.size()) < least || (most >= 0 && int(out.size()) > most))
            throw RuleError(QStringLiteral("函数的参数个数不对"));
        return out;
    }

    Expr primary()
    {
        const Token& t = peek();
        if (t.type == Token::Number) {
            auto n = std::make_shared<Node>();
            n->kind = K::Num;
            const auto m = Money::parse(take().text);
            if (!m)
                fail(QStringLiteral("数字无法读取"));
            n->num = *m;
            return n;
        }
        if (isOp("(")) {
            ++pos_;
            Expr e = orExpr();
            expect(")");
            return e;
        }
        if (t.type != Token::Name)
            fail(t.type == Token::End ? QStringLiteral("表达式不完整") : QStringLiteral("不应出现“%1”").arg(t.text));
        const QString word = take().text.toUpper();
        // Table names are checked against the upper-cased word before any other keyword.
        for (int i = 0; i < LineTableCount; ++i)
            if (word == QLatin1String(kLineTables[i]))
                return lineRef(i);
        for (int i = 0; i < ListTableCount; ++i)
            if (word == QLatin1String(kListTables[i])) {
                // List tables take only the "name.column" form, which sums that column.
                expect(".");
                auto n = std::make_shared<Node>();
                n->kind = K::ListSum;
                n->table = i;
                n->text = nameArg();
                return n;
            }
        auto node = std::make_shared<Node>();
        if (word == QLatin1String("ROW") || word == QLatin1String("SN")) {
            expect(".");
            node->kind = word == QLatin1String("ROW") ? K::Row : K::Sn;
            node->text = nameArg();
            return node;
        }
        if (word == QLatin1String("M") || word == QLatin1String("P") || word == QLatin1String("OPEN")) {
            node->kind = word == QLatin1String("M") ? K::MItem : word == QLatin1String("P") ? K::Permit : K::Open;
            expect("(");
            node->text = codeArg();
            expect(")");
            return node;
        }
        if (word == QLatin1String("CELL")) {
            node->kind = K::Cell;
            expect("(");
            node->text = codeArg();
            expect(",");
            node->first = integer();
            expect(",");
            node->col = integer();
            expect(")");
            return node;
        }
        if (word == QLatin1String("YEAR") || word == QLatin1String("PERIOD") || word == QLatin1String("CREDITMETHOD")) {
            node->kind = word == QLatin1String("YEAR") ? K::Year : word == QLatin1String("PERIOD") ? K::Period : K::Credit;
            return node;
        }
        if (word == QLatin1String("PRIOR")) {
            node->kind = K::Prior;
            expect("(");
            node->first = integer();
            if (node->first < 1)
                throw RuleError(QStringLiteral("PRIOR 的年数应大于0"));
            expect(",");
            node->kids.push_back(orExpr());
            expect(")");
            return node;
        }
        if (word == QLatin1String("ROUND")) {
            node->kind = K::Round;
            expect("(");
            node->kids.push_back(orExpr());
            expect(",");
            node->first = integer();
            // The digit count is kept as 0 to 4 and passed negated to RoundMoney in Evaluate.
            if (node->first < 0 || node->first > 4)
                throw RuleError(QStringLiteral("ROUND 的位数应为0到4"));
            expect(")");
            return node;
        }
        static const struct {
            const char* name;
            K kind;
            int least, most;
        } functions[] = {{"MIN", K::Min, 1, -1}, {"MAX", K::Max, 1, -1}, {"ABS", K::Abs, 1, 1},
                         {"IF", K::If, 3, 3},    {"INT", K::Int, 1, 1},   {"LAST", K::Last, 1, 1},
                         {"YJSUM", K::YjSum, 1, 1}, {"PREV", K::Prev, 1, 2}};
        for (const auto& f : functions)
            if (word == QLatin1String(f.name)) {
                node->kind = f.kind;
                node->kids = args(f.least, f.most);
                return node;
            }
        throw RuleError(QStringLiteral("不认识的名称“%1”").arg(word));
    }

    Expr lineRef(int table)
    {
        auto n = std::make_shared<Node>();
        n->kind = K::Line;
        n->table = table;
        expect("(");
        n->first = integer();
        n->last = n->first;
        if (isOp("..")) {
            ++pos_;
            n->last = integer();
        }
        n->col = 1;
        if (isOp(",")) {
            ++pos_;
            n->col = integer();
        }
        expect(")");
        if (n->first < 1 || n->last < n->first)
            throw RuleError(QStringLiteral("%1的行次%2..%3不对").arg(QLatin1String(kLineTables[table])).arg(n->first).arg(n->last));
        if (n->col < 1 || n->col > kLineColumns[table])
            throw RuleError(QStringLiteral("%1没有第%2列").arg(PrintedTableName(table)).arg(n->col));
        return n;
    }

    QVector<Token> toks_;
    int pos_ = 0;
};

Money truth(bool b) { return b ? Money::fromInt(1) : Money(); }

// Narrows a 128-bit result back to Money's raw range, throwing on overflow.
int64_t checkedRaw(__int128 v)
{
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        throw RuleError(QStringLiteral("计算结果超出金额的范围"));
    return static_cast<int64_t>(v);
}

// q = p / d rounded half away from zero.
__int128 divRound(__int128 p, __int128 d)
{
    // For example, p = -7 and d = 2 give q = -3 and r = -1; since 2·1 ≥ 2, q becomes -4, so -3.5
    // rounds to -4.
    __int128 q = p / d;
    const __int128 r = p % d;
    const __int128 ar = r < 0 ? -r : r;
    const __int128 ad = d < 0 ? -d : d;
    if (2 * ar >= ad)
        q += ((p < 0) != (d < 0)) ? -1 : 1;
    return q;
}

} // namespace

Money MulMoney(Money a, Money b)
{
    // Each raw value carries Money::Scale, so the product carries it twice, and one factor is
    // divided out with rounding.
    return Money::fromRaw(checkedRaw(divRound(static_cast<__int128>(a.raw()) * b.raw(), Money::Scale)));
}

Money DivMoney(Money a, Money b)
{
    if (b.isZero())
        throw RuleError(QStringLiteral("除数为0"));
    // The numerator is scaled up first so that the quotient keeps the fractional digits.
    return Money::fromRaw(checkedRaw(divRound(static_cast<__int128>(a.raw()) * Money::Scale, b.raw())));
}

Expr ParseExpr(const QString& text)
{
    if (text.trimmed().isEmpty())
        throw RuleError(QStringLiteral("表达式为空"));
    return Parser(text).parse();
}

Expr CompiledExpr(const QString& text)
{
    static QMutex mutex;
    static QHash<QString, Expr> cache;
    {
        // The lock is released while parsing, so two threads may parse the same text and the later
        // insert wins. Parse errors are never cached and are thrown again on every call.
        QMutexLocker lock(&mutex);
        if (const auto it = cache.constFind(text); it != cache.cend())
            return *it;
    }
    Expr e = ParseExpr(text);
    QMutexLocker lock(&mutex);
    cache.insert(text, e);
    return e;
}

// Searches the whole tree, including the arguments of LAST, PRIOR, YJSUM and PREV.
bool ReadsRow(const Node& e)
{
    if (e.kind == K::Row)
        return true;
    for (const Expr& k : e.kids)
        if (ReadsRow(*k))
            return true;
    return false;
}

Money Evaluate(const Node& e, CheckScope& s)
{
    // Children are evaluated only when asked for, so IF evaluates only its chosen branch. AND and
    // OR skip their second operand through && and ||, so a division by zero in an untaken branch
    // never throws.
    auto v = [&](int i) { return Evaluate(*e.kids[size_t(i)], s); };
    switch (e.kind) {
    case K::Num: return e.num;
    case K::Neg: return -v(0);
    case K::Add: return Money::fromRaw(checkedRaw(static_cast<__int128>(v(0).raw()) + v(1).raw()));
    case K::Sub: return Money::fromRaw(checkedRaw(static_cast<__int128>(v(0).raw()) - v(1).raw()));
    case K::Mul: return MulMoney(v(0), v(1));
    case K::Div: return DivMoney(v(0), v(1));
    case K::Eq: return truth(v(0) == v(1));
    case K::Ne: return truth(v(0) != v(1));
    case K::Lt: return truth(v(0) < v(1));
    case K::Le: return truth(v(0) <= v(1));
    case K::Gt: return truth(v(0) > v(1));
    case K::Ge: return truth(v(0) >= v(1));
    case K::And: return truth(!v(0).isZero() && !v(1).isZero());
    case K::Or: return truth(!v(0).isZero() || !v(1).isZero());
    case K::Not: return truth(v(0).isZero());
    case K::Line: {
        Money total;
        // The sum runs over every line of the inclusive range in the one column.
        for (int line = e.first; line <= e.last; ++line)
            total += s.line(e.table, line, e.col);
        return total;
    }
    case K::ListSum: return s.listSum(e.table, e.text);
    case K::Row: return s.rowValue(e.text);
    case K::MItem: return s.middleItem(e.text);
    case K::Permit: return s.permit(e.text);
    case K::Cell: return s.cell(e.text, e.first, e.col);
    case K::Sn: return s.smallNew(e.text);
    case K::Open: return truth(s.itemOpen(e.text));
    case K::Year: return Money::fromInt(s.year());
    case K::Period: return Money::fromInt(s.period());
    case K::Credit: return Money::fromInt(s.creditMethod());
    case K::Min:
    case K::Max: {
        Money m = v(0);
        for (int i = 1; i < int(e.kids.size()); ++i)
            m = e.kind == K::Min ? min(m, v(i)) : max(m, v(i));
        return m;
    }
    case K::Abs: return abs(v(0));
    case K::If: return v(0).isZero() ? v(2) : v(1);
    case K::Int: {
        const int64_t raw = v(0).raw();
        int64_t whole = raw / Money::Scale;
        // Rounds toward negative infinity: -1.5 gives -2 and 1.5 gives 1.
        if (raw < 0 && raw % Money::Scale != 0)
            --whole;
        return Money::fromInt(whole);
    }
    case K::Round: return RoundMoney(-e.first, v(0));
    case K::Last:
    case K::Prior: {
        // LAST is PRIOR with one year. The child is evaluated entirely in the other return's
        // scope.
        CheckScope* other = s.annualYearsBack(e.kind == K::Last ? 1 : e.first);
        if (!other)
            throw MissingReturn();
        return Evaluate(*e.kids[0], *other);
    }
    case K::YjSum: {
        // Evaluates the child in each prepayment scope of the year and sums the results.
        const QVector<CheckScope*> all = s.prepaymentsOfYear();
        if (all.isEmpty())
            throw MissingReturn();
        Money total;
        for (CheckScope* other : all)
            total += Evaluate(*e.kids[0], *other);
        return total;
    }
    case K::Prev: {
        CheckScope* other = s.previousPeriod();
        if (!other) {
            if (e.kids.size() < 2)
                throw MissingReturn();
            // The fallback is evaluated in the current scope.
            return v(1);
        }
        return Evaluate(*e.kids[0], *other);
    }
    }
    return Money();
}

} // namespace sds::check
