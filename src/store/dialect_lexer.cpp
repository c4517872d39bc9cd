#include "store/dialect_lexer.h"

#include "store/dialect.h"

#include <algorithm>
#include <iterator>

namespace sds::dialect {

namespace {

bool isNameStart(QChar c)
{
    return c == QLatin1Char('_') || (c.unicode() < 128 ? c.isLetter() : c.isLetterOrNumber());
}

bool isNameChar(QChar c)
{
    return c == QLatin1Char('_') || c.isLetterOrNumber();
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Every word the parser tests for, in upper case and sorted.
const char* const kKeywords[] = {
    "ALL", "AND", "AS", "ASC", "BETWEEN", "BY", "CASE", "CAST", "CROSS", "DELETE", "DESC", "DISTINCT",
    "DISTINCTROW", "DOUBLE", "ELSE", "END", "EQV", "ESCAPE", "EXCEPT", "EXISTS", "FALSE", "FROM", "FULL",
    "GROUP", "HAVING", "IMP", "IN", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "LEFT", "LIKE",
    "LIMIT", "MINUS", "MOD", "NOT", "NULL", "OFFSET", "ON", "OR", "ORDER", "OUTER", "PARAMETERS", "PIVOT",
    "PRECISION", "RIGHT", "SELECT", "SET", "THEN", "TOP", "TRANSFORM", "TRUE", "UNION", "UPDATE", "VALUES",
    "WHEN", "WHERE", "XOR"};

// The keyword the word at s[start, start + len) spells, letter case ignored.
const char* keyword(const QString& s, int start, int len)
{
    char buf[16];
    if (len >= int(sizeof buf))
        return nullptr;
    for (int k = 0; k < len; ++k) {
        const char16_t c = s[start + k].unicode();
        if (c >= 128)
            return nullptr;
        buf[k] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    buf[len] = 0;
    const auto* end = std::end(kKeywords);
    const auto* it = std::lower_bound(std::begin(kKeywords), end, buf,
                                      [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    return it != end && std::strcmp(*it, buf) == 0 ? *it : nullptr;
}

[[noreturn]] void fail(const QString& what, int pos)
{
    throw DialectError(QStringLiteral("%1 (at position %2)").arg(what).arg(pos));
}

} // namespace

std::vector<Token> Tokenize(const QString& s)
{
    std::vector<Token> out;
    out.reserve(s.size() / 3 + 4);
    const int n = int(s.size());
    int i = 0;
    auto push = [&](Tok t, QString text, int pos) { out.push_back(Token{t, std::move(text), nullptr, pos}); };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        // Comments: /* … */ only. The dialect has no "--" comment: a value
        // replaced into "v2-@Value" gives "v2--20", a double minus.
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                fail(QStringLiteral("unterminated /* comment"), i);
            i = end + 2;
            continue;
        }
        const int start = i;
        if (isNameStart(c)) {
            while (i < n && isNameChar(s[i]))
                ++i;
            push(Tok::Word, s.mid(start, i - start), start);
            out.back().upper = keyword(s, start, i - start);
            continue;
        }
        if (isDigit(c) || (c == QLatin1Char('.') && isDigit(next))) {
            while (i < n && isDigit(s[i]))
                ++i;
            if (i < n && s[i] == QLatin1Char('.')) {
                ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && isDigit(s[j])) {
                    i = j;
                    while (i < n && isDigit(s[i]))
                        ++i;
                }
            }
            if (i < n && isNameChar(s[i]))
                fail(QStringLiteral("malformed number '%1'").arg(s.mid(start, i - start + 1)), start);
            push(Tok::Number, s.mid(start, i - start), start);
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            ++i;
            for (;;) {
                if (i >= n)
                    fail(QStringLiteral("unterminated text literal"), start);
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            push(Tok::String, text, start);
            continue;
        }
        if (c == QLatin1Char('[')) {
            const int end = s.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated [name]"), start);
            const QString name = s.mid(i + 1, end - i - 1);
            if (name.trimmed().isEmpty())
                fail(QStringLiteral("empty [name]"), start);
            push(Tok::QuotedName, name, start);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('#'))
            fail(QStringLiteral("#date# literal is not supported"), start);
        if (c == QLatin1Char('@')) {
            int j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            fail(QStringLiteral("unreplaced placeholder %1").arg(s.mid(i, j - i)), start);
        }
        if (c == QLatin1Char('!') && next != QLatin1Char('='))
            fail(QStringLiteral("! references (Forms!…) are not supported"), start);
        if (c == QLatin1Char('?')) {
            push(Tok::Param, QStringLiteral("?"), start);
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && !next.isNull() && isNameChar(next)) {
            int j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            push(Tok::Param, s.mid(i, j - i), start);
            i = j;
            continue;
        }
        // Operators: two characters first.
        static const char* const two[] = {"<>", "<=", ">=", "!=", "||"};
        bool matched = false;
        for (const char* op : two) {
            if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1])) {
                push(Tok::Op, QString::fromLatin1(op), start);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (QStringLiteral("(),.;+-*/\\&=<>^%").contains(c)) {
            push(Tok::Op, QString(c), start);
            ++i;
            continue;
        }
        fail(QStringLiteral("unexpected character '%1'").arg(c), start);
    }
    push(Tok::End, QString(), n);
    return out;
}

} // namespace sds::dialect
