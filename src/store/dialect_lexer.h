#pragma once
// Tokens of a statement in the stored dialect. Internal to the translator.
#include <QString>
#include <cstring>
#include <vector>

namespace sds::dialect {

enum class Tok {
    Word,       // a name or keyword as written
    QuotedName, // [bracketed name]: text is the name without brackets
    Number,     // 12, 1.5, .5, 1e3
    String,     // 'text' or "text": text is the content, quotes undone
    Param,      // ? or :name, text as written
    Op,         // ( ) , . ; + - * / \ & = < > <= >= <> != || ^ %
    End
};

struct Token {
    Tok type = Tok::End;
    QString text;
    // Word: the text in upper case when it is short plain ASCII (every
    // keyword is), else null; points into a static table.
    const char* upper = nullptr;
    int pos = 0; // offset in the statement

    bool isOp(const char* op) const { return type == Tok::Op && text == QLatin1String(op); }
    // A bare word equal to the keyword (given in upper case).
    bool isWord(const char* kw) const { return upper && std::strcmp(upper, kw) == 0; }
};

// Splits a statement into tokens (the last one is End). Throws DialectError
// for characters and literals the dialect cannot carry over (#date#,
// unterminated quotes, unreplaced @placeholders).
std::vector<Token> Tokenize(const QString& statement);

} // namespace sds::dialect
