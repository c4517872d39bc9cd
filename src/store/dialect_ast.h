#pragma once
// The parsed form of one statement in the stored dialect, as the translator
// sees it. Internal to the translator: the parser builds it, the emitter
// writes it out for one engine. Nodes live in the statement's arena.
#include <QString>
#include <deque>
#include <vector>

namespace sds::dialect {

struct Select;

enum class NK {
    Number,   // text: as written
    String,   // text: content
    Null,
    Bool,     // flag: true/false (Jet True/False, -1/0)
    Param,    // text: ? or :name
    Column,   // qual (may be empty), text: name; quoted: the name was bracketed
    Star,     // qual (may be empty): * or qual.*
    Func,     // text: name in lower case; list: arguments; flag: DISTINCT; star: count(*)
    Unary,    // text: "-" or "+"; a
    Binary,   // text: operator (upper case for AND/OR, "MOD", "&", "+", …); a, b
    Not,      // a
    IsNull,   // a; flag: IS NOT NULL
    Between,  // a, b, c; flag: NOT BETWEEN
    In,       // a; list or sub; flag: NOT IN
    Like,     // a, b; flag: NOT LIKE
    Exists,   // sub
    Case,     // a: operand or null; list: when, then, when, then …; c: else or null
    Cast,     // a; text: target type in upper case
    Subquery  // sub
};

struct Node {
    NK kind = NK::Null;
    QString text;
    QString qual;
    bool flag = false;
    bool quoted = false;
    bool qualQuoted = false;
    bool star = false;
    Node* a = nullptr;
    Node* b = nullptr;
    Node* c = nullptr;
    std::vector<Node*> list;
    Select* sub = nullptr;
    int pos = 0;
};

// A name as written: bracketed names keep their brackets' meaning.
struct Name {
    QString text;
    bool quoted = false;
    bool isEmpty() const { return text.isEmpty(); }
};

struct TableRef {
    enum class Kind { Table, Subquery, Join, Paren };
    Kind kind = Kind::Table;
    Name name;               // Table
    Name alias;              // Table, Subquery
    Select* sub = nullptr;   // Subquery
    TableRef* left = nullptr;  // Join; Paren: the inner reference
    TableRef* right = nullptr; // Join
    QString joinType;        // Join: "INNER", "LEFT", "RIGHT", "FULL", "CROSS"
    Node* on = nullptr;      // Join (null for CROSS)
    int pos = 0;
};

struct SelectItem {
    Node* expr = nullptr;
    Name alias;
};

struct OrderItem {
    Node* expr = nullptr;
    bool desc = false;
};

struct Select {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<TableRef*> from;
    Node* where = nullptr;
    std::vector<Node*> groupBy;
    Node* having = nullptr;
    // Further parts of a compound select: "UNION" or "UNION ALL" and the part.
    std::vector<std::pair<QString, Select*>> compound;
    std::vector<OrderItem> orderBy;
    Node* limit = nullptr;
    Node* offset = nullptr;
};

struct SetItem {
    Name qual;
    Name column;
    Node* value = nullptr;
    int pos = 0;
};

struct Statement {
    enum class Kind { Select, Insert, Update, Delete };
    Kind kind = Kind::Select;
    Select* select = nullptr;          // Select; Insert … SELECT
    Name table;                        // Insert, Delete
    Name alias;                        // Delete
    std::vector<Name> columns;         // Insert
    std::vector<std::vector<Node*>> values; // Insert … VALUES
    std::vector<TableRef*> tables;     // Update
    std::vector<SetItem> set;          // Update
    Node* where = nullptr;             // Update, Delete

    // The arena that owns every node of the statement.
    std::deque<Node> nodes;
    std::deque<Select> selects;
    std::deque<TableRef> refs;
    Node* node(NK k, int pos)
    {
        nodes.emplace_back();
        nodes.back().kind = k;
        nodes.back().pos = pos;
        return &nodes.back();
    }
    Select* newSelect()
    {
        selects.emplace_back();
        return &selects.back();
    }
    TableRef* ref(TableRef::Kind k, int pos)
    {
        refs.emplace_back();
        refs.back().kind = k;
        refs.back().pos = pos;
        return &refs.back();
    }
};

// Parses one statement (a trailing ";" is allowed). Throws DialectError
// naming the construct it cannot take.
void Parse(const QString& text, Statement& out);

} // namespace sds::dialect
