// Parser of the stored dialect: SELECT (joins, subqueries, UNION, GROUP BY,
// ORDER BY, LIMIT), INSERT … VALUES / SELECT, UPDATE over one or several
// tables, DELETE. Expressions follow the dialect's precedence: arithmetic,
// then & concatenation, then comparisons, NOT, AND, OR.
#include "store/dialect_ast.h"
#include "store/dialect_lexer.h"

#include "store/dialect.h"


namespace sds::dialect {

namespace {

// Words that are never names.
bool reservedWord(const Token& t)
{
    static const char* const words[] = {
        "SELECT", "FROM", "WHERE", "GROUP", "BY", "HAVING", "ORDER", "UNION", "ALL", "INSERT", "INTO",
        "VALUES", "UPDATE", "SET", "DELETE", "AND", "OR", "NOT", "IS", "NULL", "LIKE", "BETWEEN", "IN",
        "EXISTS", "AS", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "OUTER", "CROSS", "FULL", "CASE", "WHEN",
        "THEN", "ELSE", "END", "MOD", "TRUE", "FALSE", "LIMIT", "OFFSET", "DISTINCT", "DISTINCTROW", "TOP",
        "ASC", "DESC", "ESCAPE"};
    if (t.type != Tok::Word || !t.upper)
        return false;
    for (const char* w : words)
        if (std::strcmp(w, t.upper) == 0)
            return true;
    return false;
}

// Bounds of a statement: the parser and the emitter walk it recursively, so
// a statement nested deeper, or with a longer chain of operators, than any
// stored rule would need is refused before it could exhaust the stack.
constexpr int kMaxNesting = 64;   // brackets, subqueries, NOT and signs inside each other
constexpr int kMaxChain = 256;    // terms joined by the operators of one level (a + b + …)
constexpr int kMaxTreeDepth = 256; // the parsed statement from its top to its deepest value

class Parser {
public:
    Parser(const QString& text, Statement& st) : text_(text), st_(st), toks_(Tokenize(text)) {}

    void parseStatement()
    {
        const Token& t = peek();
        if (t.isWord("SELECT")) {
            st_.kind = Statement::Kind::Select;
            st_.select = parseSelect();
        } else if (t.isWord("INSERT")) {
            parseInsert();
        } else if (t.isWord("UPDATE")) {
            parseUpdate();
        } else if (t.isWord("DELETE")) {
            parseDelete();
        } else if (t.type == Tok::End) {
            fail(QStringLiteral("empty statement"), t);
        } else if (t.type == Tok::Word && (t.isWord("TRANSFORM") || t.isWord("PARAMETERS") || t.isWord("PIVOT"))) {
            unsupported(t.text.toUpper(), t);
        } else {
            fail(QStringLiteral("statement kind '%1' is not supported").arg(t.text), t);
        }
        while (peek().isOp(";"))
            ++i_;
        if (peek().type != Tok::End) {
            if (peek().type == Tok::Word && peek().text.compare(QLatin1String("PIVOT"), Qt::CaseInsensitive) == 0)
                unsupported(QStringLiteral("PIVOT"), peek());
            fail(QStringLiteral("unexpected '%1' (several statements, or a construct the translator does not know)")
                     .arg(peek().text),
                 peek());
        }
    }

private:
    // One level deeper while it lives; too deep a statement is refused.
    class Nest {
    public:
        Nest(Parser& p) : p_(p)
        {
            if (++p_.nesting_ > kMaxNesting)
                p_.fail(QStringLiteral("the statement nests more than %1 levels deep").arg(kMaxNesting), p_.peek());
        }
        ~Nest() { --p_.nesting_; }

    private:
        Parser& p_;
    };
    // Counts the terms of one operator chain.
    void chained(int& terms)
    {
        if (++terms > kMaxChain)
            fail(QStringLiteral("more than %1 terms joined by operators in one expression").arg(kMaxChain), peek());
    }

    // ---- token helpers
    const Token& peek(int ahead = 0) const
    {
        const size_t k = i_ + size_t(ahead);
        return k < toks_.size() ? toks_[k] : toks_.back();
    }
    const Token& take() { return toks_[i_ < toks_.size() - 1 ? i_++ : i_]; }
    bool acceptWord(const char* kw)
    {
        if (peek().isWord(kw)) {
            ++i_;
            return true;
        }
        return false;
    }
    bool acceptOp(const char* op)
    {
        if (peek().isOp(op)) {
            ++i_;
            return true;
        }
        return false;
    }
    void expectWord(const char* kw)
    {
        if (!acceptWord(kw))
            fail(QStringLiteral("expected %1").arg(QLatin1String(kw)), peek());
    }
    void expectOp(const char* op)
    {
        if (!acceptOp(op))
            fail(QStringLiteral("expected '%1'").arg(QLatin1String(op)), peek());
    }

    [[noreturn]] void fail(const QString& what, const Token& at) const
    {
        const QString near = at.type == Tok::End ? QStringLiteral("the end") : QStringLiteral("'%1'").arg(at.text);
        throw DialectError(QStringLiteral("%1 near %2 (at position %3)").arg(what, near).arg(at.pos));
    }
    [[noreturn]] void unsupported(const QString& construct, const Token& at) const
    {
        throw DialectError(QStringLiteral("%1 is not supported (at position %2)").arg(construct).arg(at.pos));
    }

    bool isNameToken(const Token& t) const
    {
        return t.type == Tok::QuotedName || (t.type == Tok::Word && !reservedWord(t));
    }
    Name takeName(const char* what)
    {
        const Token& t = peek();
        if (!isNameToken(t))
            fail(QStringLiteral("expected %1").arg(QLatin1String(what)), t);
        ++i_;
        return Name{t.text, t.type == Tok::QuotedName};
    }
    // An optional alias: AS name, or a bare name that is no keyword.
    Name optionalAlias()
    {
        if (acceptWord("AS")) {
            if (peek().type == Tok::String) {
                const Token& t = take();
                return Name{t.text, true};
            }
            return takeName("an alias after AS");
        }
        if (isNameToken(peek()))
            return takeName("an alias");
        return {};
    }

    // ---- statements
    Select* parseSelect()
    {
        Nest nest(*this);
        Select* s = parseSelectCore();
        for (;;) {
            if (acceptWord("UNION")) {
                const bool all = acceptWord("ALL");
                s->compound.push_back({all ? QStringLiteral("UNION ALL") : QStringLiteral("UNION"), parseSelectCore()});
            } else if (peek().isWord("INTERSECT") || peek().isWord("EXCEPT") || peek().isWord("MINUS")) {
                unsupported(peek().text.toUpper(), peek());
            } else {
                break;
            }
        }
        if (acceptWord("ORDER")) {
            expectWord("BY");
            do {
                OrderItem o;
                o.expr = parseExpr();
                if (acceptWord("DESC"))
                    o.desc = true;
                else
                    acceptWord("ASC");
                s->orderBy.push_back(o);
            } while (acceptOp(","));
        }
        if (acceptWord("LIMIT")) {
            s->limit = parseExpr();
            if (acceptWord("OFFSET"))
                s->offset = parseExpr();
        }
        return s;
    }

    Select* parseSelectCore()
    {
        expectWord("SELECT");
        Select* s = st_.newSelect();
        if (peek().isWord("DISTINCTROW"))
            unsupported(QStringLiteral("DISTINCTROW"), peek());
        if (acceptWord("DISTINCT"))
            s->distinct = true;
        else
            acceptWord("ALL");
        if (peek().isWord("TOP"))
            unsupported(QStringLiteral("TOP"), peek());
        do {
            s->items.push_back(parseSelectItem());
        } while (acceptOp(","));
        if (peek().isWord("INTO"))
            unsupported(QStringLiteral("SELECT … INTO"), peek());
        if (acceptWord("FROM"))
            s->from = parseTableList();
        if (acceptWord("WHERE"))
            s->where = parseExpr();
        if (acceptWord("GROUP")) {
            expectWord("BY");
            do {
                s->groupBy.push_back(parseExpr());
            } while (acceptOp(","));
        }
        if (acceptWord("HAVING"))
            s->having = parseExpr();
        return s;
    }

    SelectItem parseSelectItem()
    {
        SelectItem item;
        const Token& t = peek();
        if (t.isOp("*")) {
            item.expr = st_.node(NK::Star, t.pos);
            ++i_;
            return item;
        }
        if ((t.type == Tok::Word || t.type == Tok::QuotedName) && peek(1).isOp(".") && peek(2).isOp("*")) {
            Node* n = st_.node(NK::Star, t.pos);
            n->qual = t.text;
            n->qualQuoted = t.type == Tok::QuotedName;
            i_ += 3;
            item.expr = n;
            return item;
        }
        item.expr = parseExpr();
        item.alias = optionalAlias();
        return item;
    }

    std::vector<TableRef*> parseTableList()
    {
        std::vector<TableRef*> list;
        do {
            list.push_back(parseTableRef());
        } while (acceptOp(","));
        return list;
    }

    TableRef* parseTableRef()
    {
        TableRef* left = parseTablePrimary();
        for (;;) {
            const Token& t = peek();
            QString type;
            if (t.isWord("JOIN")) {
                type = QStringLiteral("INNER");
                ++i_;
            } else if (t.isWord("INNER") || t.isWord("LEFT") || t.isWord("RIGHT") || t.isWord("FULL") ||
                       t.isWord("CROSS")) {
                type = QString::fromLatin1(t.upper);
                ++i_;
                acceptWord("OUTER");
                expectWord("JOIN");
            } else {
                break;
            }
            TableRef* j = st_.ref(TableRef::Kind::Join, t.pos);
            j->joinType = type;
            j->left = left;
            j->right = parseTablePrimary();
            if (type != QLatin1String("CROSS")) {
                expectWord("ON");
                j->on = parseExpr();
            }
            left = j;
        }
        return left;
    }

    TableRef* parseTablePrimary()
    {
        Nest nest(*this);
        const Token& t = peek();
        if (t.isOp("(")) {
            ++i_;
            if (peek().isWord("SELECT")) {
                TableRef* r = st_.ref(TableRef::Kind::Subquery, t.pos);
                r->sub = parseSelect();
                expectOp(")");
                r->alias = optionalAlias();
                return r;
            }
            TableRef* r = st_.ref(TableRef::Kind::Paren, t.pos);
            r->left = parseTableRef();
            expectOp(")");
            return r;
        }
        if (!isNameToken(t))
            fail(QStringLiteral("expected a table"), t);
        TableRef* r = st_.ref(TableRef::Kind::Table, t.pos);
        r->name = takeName("a table");
        if (peek().isOp("."))
            unsupported(QStringLiteral("a table name with a database or schema prefix"), peek());
        if (peek().isWord("IN"))
            unsupported(QStringLiteral("a table IN an external database"), peek());
        r->alias = optionalAlias();
        return r;
    }

    void parseInsert()
    {
        expectWord("INSERT");
        st_.kind = Statement::Kind::Insert;
        expectWord("INTO");
        st_.table = takeName("a table after INSERT INTO");
        if (peek().isOp("(") && !peek(1).isWord("SELECT")) {
            ++i_;
            do {
                st_.columns.push_back(takeName("a column"));
            } while (acceptOp(","));
            expectOp(")");
        }
        if (acceptWord("VALUES")) {
            do {
                expectOp("(");
                std::vector<Node*> row;
                do {
                    row.push_back(parseExpr());
                } while (acceptOp(","));
                expectOp(")");
                st_.values.push_back(std::move(row));
            } while (acceptOp(","));
        } else if (peek().isWord("SELECT")) {
            st_.select = parseSelect();
        } else if (peek().isOp("(") && peek(1).isWord("SELECT")) {
            ++i_;
            st_.select = parseSelect();
            expectOp(")");
        } else {
            fail(QStringLiteral("expected VALUES or SELECT"), peek());
        }
    }

    void parseUpdate()
    {
        expectWord("UPDATE");
        st_.kind = Statement::Kind::Update;
        st_.tables = parseTableList();
        expectWord("SET");
        do {
            SetItem item;
            item.pos = peek().pos;
            Name first = takeName("a column in the set list");
            if (acceptOp(".")) {
                item.qual = first;
                item.column = takeName("a column in the set list");
            } else {
                item.column = first;
            }
            expectOp("=");
            item.value = parseExpr();
            st_.set.push_back(item);
        } while (acceptOp(","));
        if (acceptWord("WHERE"))
            st_.where = parseExpr();
    }

    void parseDelete()
    {
        expectWord("DELETE");
        st_.kind = Statement::Kind::Delete;
        // DELETE * FROM t, DELETE t.* FROM t, DELETE FROM t
        if (!peek().isWord("FROM")) {
            if (acceptOp("*")) {
            } else if (isNameToken(peek()) && peek(1).isOp(".") && peek(2).isOp("*")) {
                i_ += 3;
            } else {
                fail(QStringLiteral("expected FROM"), peek());
            }
        }
        const Token& at = peek();
        expectWord("FROM");
        std::vector<TableRef*> tables = parseTableList();
        if (tables.size() != 1 || tables[0]->kind != TableRef::Kind::Table)
            unsupported(QStringLiteral("DELETE over several tables"), at);
        st_.table = tables[0]->name;
        st_.alias = tables[0]->alias;
        if (acceptWord("WHERE"))
            st_.where = parseExpr();
    }

    // ---- expressions
    Node* parseExpr()
    {
        Nest nest(*this);
        return parseOr();
    }

    Node* binary(const QString& op, Node* a, Node* b, int pos)
    {
        Node* n = st_.node(NK::Binary, pos);
        n->text = op;
        n->a = a;
        n->b = b;
        return n;
    }

    Node* parseOr()
    {
        Node* l = parseAnd();
        int terms = 1;
        while (peek().isWord("OR")) {
            chained(terms);
            const int pos = take().pos;
            l = binary(QStringLiteral("OR"), l, parseAnd(), pos);
        }
        if (peek().isWord("XOR") || peek().isWord("EQV") || peek().isWord("IMP"))
            unsupported(peek().text.toUpper(), peek());
        return l;
    }

    Node* parseAnd()
    {
        Node* l = parseNot();
        int terms = 1;
        while (peek().isWord("AND")) {
            chained(terms);
            const int pos = take().pos;
            l = binary(QStringLiteral("AND"), l, parseNot(), pos);
        }
        return l;
    }

    Node* parseNot()
    {
        if (peek().isWord("NOT")) {
            Nest nest(*this);
            const int pos = take().pos;
            Node* n = st_.node(NK::Not, pos);
            n->a = parseNot();
            return n;
        }
        return parseComparison();
    }

    Node* parseComparison()
    {
        Node* l = parseConcat();
        int terms = 1;
        for (;;) {
            const Token& t = peek();
            chained(terms);
            if (t.type == Tok::Op &&
                (t.text == QLatin1String("=") || t.text == QLatin1String("<>") || t.text == QLatin1String("!=") ||
                 t.text == QLatin1String("<") || t.text == QLatin1String(">") || t.text == QLatin1String("<=") ||
                 t.text == QLatin1String(">="))) {
                ++i_;
                const QString op = t.text == QLatin1String("!=") ? QStringLiteral("<>") : t.text;
                l = binary(op, l, parseConcat(), t.pos);
                continue;
            }
            bool negated = false;
            int save = int(i_);
            if (t.isWord("NOT")) {
                negated = true;
                ++i_;
            }
            const Token& k = peek();
            if (k.isWord("LIKE")) {
                ++i_;
                Node* n = st_.node(NK::Like, k.pos);
                n->a = l;
                n->b = parseConcat();
                n->flag = negated;
                if (peek().isWord("ESCAPE"))
                    unsupported(QStringLiteral("LIKE … ESCAPE"), peek());
                l = n;
                continue;
            }
            if (k.isWord("BETWEEN")) {
                ++i_;
                Node* n = st_.node(NK::Between, k.pos);
                n->a = l;
                n->b = parseConcat();
                expectWord("AND");
                n->c = parseConcat();
                n->flag = negated;
                l = n;
                continue;
            }
            if (k.isWord("IN")) {
                ++i_;
                Node* n = st_.node(NK::In, k.pos);
                n->a = l;
                n->flag = negated;
                expectOp("(");
                if (peek().isWord("SELECT")) {
                    n->sub = parseSelect();
                } else {
                    do {
                        n->list.push_back(parseExpr());
                    } while (acceptOp(","));
                }
                expectOp(")");
                l = n;
                continue;
            }
            if (negated) {
                i_ = size_t(save);
                break;
            }
            if (k.isWord("IS")) {
                ++i_;
                Node* n = st_.node(NK::IsNull, k.pos);
                n->a = l;
                n->flag = acceptWord("NOT");
                if (!acceptWord("NULL"))
                    fail(QStringLiteral("only IS NULL and IS NOT NULL are supported"), peek());
                l = n;
                continue;
            }
            break;
        }
        return l;
    }

    Node* parseConcat()
    {
        Node* l = parseAdditive();
        int terms = 1;
        for (;;) {
            const Token& t = peek();
            chained(terms);
            if (t.isOp("&") || t.isOp("||")) {
                ++i_;
                l = binary(t.text, l, parseAdditive(), t.pos);
            } else {
                return l;
            }
        }
    }

    Node* parseAdditive()
    {
        Node* l = parseMod();
        int terms = 1;
        for (;;) {
            const Token& t = peek();
            chained(terms);
            if (t.isOp("+") || t.isOp("-")) {
                ++i_;
                l = binary(t.text, l, parseMod(), t.pos);
            } else {
                return l;
            }
        }
    }

    Node* parseMod()
    {
        Node* l = parseIntDiv();
        int terms = 1;
        for (;;) {
            const Token& t = peek();
            chained(terms);
            if (t.isWord("MOD") || t.isOp("%")) {
                ++i_;
                l = binary(QStringLiteral("MOD"), l, parseIntDiv(), t.pos);
            } else {
                return l;
            }
        }
    }

    Node* parseIntDiv()
    {
        Node* l = parseMul();
        if (peek().isOp("\\"))
            unsupported(QStringLiteral("\\ (integer division)"), peek());
        return l;
    }

    Node* parseMul()
    {
        Node* l = parseUnary();
        int terms = 1;
        for (;;) {
            const Token& t = peek();
            chained(terms);
            if (t.isOp("*") || t.isOp("/")) {
                ++i_;
                l = binary(t.text, l, parseUnary(), t.pos);
            } else {
                return l;
            }
        }
    }

    Node* parseUnary()
    {
        const Token& t = peek();
        if (t.isOp("-") || t.isOp("+")) {
            Nest nest(*this);
            ++i_;
            Node* operand = parseUnary();
            if (t.text == QLatin1String("+"))
                return operand;
            Node* n = st_.node(NK::Unary, t.pos);
            n->text = t.text;
            n->a = operand;
            return n;
        }
        Node* p = parsePrimary();
        if (peek().isOp("^"))
            unsupported(QStringLiteral("^ (power)"), peek());
        return p;
    }

    Node* parsePrimary()
    {
        const Token& t = peek();
        switch (t.type) {
        case Tok::Number: {
            ++i_;
            Node* n = st_.node(NK::Number, t.pos);
            n->text = t.text;
            return n;
        }
        case Tok::String: {
            ++i_;
            Node* n = st_.node(NK::String, t.pos);
            n->text = t.text;
            return n;
        }
        case Tok::Param: {
            ++i_;
            Node* n = st_.node(NK::Param, t.pos);
            n->text = t.text;
            return n;
        }
        case Tok::Op:
            if (t.isOp("(")) {
                ++i_;
                if (peek().isWord("SELECT")) {
                    Node* n = st_.node(NK::Subquery, t.pos);
                    n->sub = parseSelect();
                    expectOp(")");
                    return n;
                }
                Node* inner = parseExpr();
                if (peek().isOp(","))
                    unsupported(QStringLiteral("a row value (a, b, …)"), peek());
                expectOp(")");
                return inner;
            }
            fail(QStringLiteral("expected a value"), t);
        case Tok::End:
            fail(QStringLiteral("expected a value"), t);
        case Tok::QuotedName:
            return parseNameExpr();
        case Tok::Word:
            break;
        }
        if (t.isWord("NULL")) {
            ++i_;
            return st_.node(NK::Null, t.pos);
        }
        if (t.isWord("TRUE") || t.isWord("FALSE")) {
            ++i_;
            Node* n = st_.node(NK::Bool, t.pos);
            n->flag = t.isWord("TRUE");
            return n;
        }
        if (t.isWord("EXISTS")) {
            ++i_;
            Node* n = st_.node(NK::Exists, t.pos);
            expectOp("(");
            if (!peek().isWord("SELECT"))
                fail(QStringLiteral("expected SELECT after EXISTS ("), peek());
            n->sub = parseSelect();
            expectOp(")");
            return n;
        }
        if (t.isWord("CASE"))
            return parseCase();
        if (t.isWord("CAST") && peek(1).isOp("("))
            return parseCast();
        // Left( and Right( are the text functions, not joins.
        if (reservedWord(t) && !((t.isWord("LEFT") || t.isWord("RIGHT")) && peek(1).isOp("(")))
            fail(QStringLiteral("expected a value"), t);
        return parseNameExpr();
    }

    Node* parseNameExpr()
    {
        const Token& t = take();
        const bool quoted = t.type == Tok::QuotedName;
        if (!quoted && peek().isOp("(")) {
            ++i_;
            Node* f = st_.node(NK::Func, t.pos);
            f->text = t.text.toLower();
            if (acceptOp(")"))
                return f;
            if (peek().isOp("*") && peek(1).isOp(")")) {
                i_ += 2;
                f->star = true;
                return f;
            }
            if (acceptWord("DISTINCT"))
                f->flag = true;
            do {
                f->list.push_back(parseExpr());
            } while (acceptOp(","));
            expectOp(")");
            return f;
        }
        Node* n = st_.node(NK::Column, t.pos);
        if (acceptOp(".")) {
            const Token& c = peek();
            if (c.type != Tok::Word && c.type != Tok::QuotedName)
                fail(QStringLiteral("expected a column after '.'"), c);
            ++i_;
            n->qual = t.text;
            n->qualQuoted = quoted;
            n->text = c.text;
            n->quoted = c.type == Tok::QuotedName;
            if (peek().isOp("."))
                unsupported(QStringLiteral("a column name with more than one prefix"), peek());
        } else {
            n->text = t.text;
            n->quoted = quoted;
        }
        return n;
    }

    Node* parseCase()
    {
        const Token& t = take();
        Node* n = st_.node(NK::Case, t.pos);
        if (!peek().isWord("WHEN"))
            n->a = parseExpr();
        while (acceptWord("WHEN")) {
            n->list.push_back(parseExpr());
            expectWord("THEN");
            n->list.push_back(parseExpr());
        }
        if (n->list.empty())
            fail(QStringLiteral("expected WHEN"), peek());
        if (acceptWord("ELSE"))
            n->c = parseExpr();
        expectWord("END");
        return n;
    }

    Node* parseCast()
    {
        const Token& t = take();
        expectOp("(");
        Node* n = st_.node(NK::Cast, t.pos);
        n->a = parseExpr();
        expectWord("AS");
        const Token& type = peek();
        if (type.type != Tok::Word)
            fail(QStringLiteral("expected a type name"), type);
        ++i_;
        QString name = type.text.toUpper();
        if (name == QLatin1String("DOUBLE") && acceptWord("PRECISION"))
            name = QStringLiteral("REAL");
        if (acceptOp("(")) {
            // NUMERIC(19, 4) and the like: keep the figures.
            QString args;
            do {
                const Token& d = peek();
                if (d.type != Tok::Number)
                    fail(QStringLiteral("expected a number"), d);
                ++i_;
                args += (args.isEmpty() ? QString() : QStringLiteral(", ")) + d.text;
            } while (acceptOp(","));
            expectOp(")");
            name += QStringLiteral("(") + args + QStringLiteral(")");
        }
        n->text = name;
        expectOp(")");
        return n;
    }

    const QString& text_;
    Statement& st_;
    std::vector<Token> toks_;
    size_t i_ = 0;
    int nesting_ = 0;
};

// The depth of the parsed statement, walked without recursion; refused
// when deeper than kMaxTreeDepth.
void checkDepth(const Statement& st)
{
    struct Item {
        const Node* node = nullptr;
        const Select* select = nullptr;
        const TableRef* ref = nullptr;
        int depth = 0;
    };
    std::vector<Item> todo;
    auto push = [&](int depth, const Node* n, const Select* s = nullptr, const TableRef* r = nullptr) {
        if (n || s || r)
            todo.push_back({n, s, r, depth});
    };
    push(1, st.where, st.select);
    for (const auto& row : st.values)
        for (const Node* n : row)
            push(1, n);
    for (const TableRef* r : st.tables)
        push(1, nullptr, nullptr, r);
    for (const SetItem& item : st.set)
        push(1, item.value);
    while (!todo.empty()) {
        const Item it = todo.back();
        todo.pop_back();
        if (it.depth > kMaxTreeDepth)
            throw DialectError(QStringLiteral("the statement nests more than %1 levels deep").arg(kMaxTreeDepth));
        const int d = it.depth + 1;
        if (const Node* n = it.node) {
            push(d, n->a);
            push(d, n->b);
            push(d, n->c);
            for (const Node* x : n->list)
                push(d, x);
            push(d, nullptr, n->sub);
        }
        if (const Select* s = it.select) {
            for (const SelectItem& x : s->items)
                push(d, x.expr);
            for (const TableRef* r : s->from)
                push(d, nullptr, nullptr, r);
            push(d, s->where);
            for (const Node* x : s->groupBy)
                push(d, x);
            push(d, s->having);
            for (const auto& part : s->compound)
                push(d, nullptr, part.second);
            for (const OrderItem& o : s->orderBy)
                push(d, o.expr);
            push(d, s->limit);
            push(d, s->offset);
        }
        if (const TableRef* r = it.ref) {
            push(d, r->on, r->sub);
            push(d, nullptr, nullptr, r->left);
            push(d, nullptr, nullptr, r->right);
        }
    }
}

} // namespace

void Parse(const QString& text, Statement& out)
{
    Parser p(text, out);
    p.parseStatement();
    checkDepth(out);
}

} // namespace sds::dialect
