/*
 * Translates one SQL Server statement, given as text or as a token range, into SQLite SQL or into
 * a Translation describing a command the emulator carries out itself: a transaction, a setting, a
 * grant, an IF or a trigger. TranslateStatement tokenizes, rejects unbalanced parentheses and more
 * than one statement, then a Translator walks the token vector. Statement dispatches on the first
 * word, Sequence copies clauses token by token, and Expression, Term, Unary and Primary parse
 * operands, turning arithmetic and built-ins into dm_ calls or SQLite functions. With a
 * SchemaCatalog, column types guide conversions: literals compared with or written into typed
 * columns are wrapped in dm_cast or dm_fit, and text takes the library's collation. Failures are
 * thrown as Failed anywhere inside and caught at each public entry point, which returns the
 * SqlFailure.
 */
#include "dmsim/sql_translator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "dmsim/text.h"
#include "dmsim/sql_tokenizer.h"
#include "dmsim/tsql_trigger_program.h"

namespace dmsim {

namespace {

// An exception type local to this file, so a failure deep in the recursive parse unwinds to the
// public entry points, which catch only Failed.
struct Failed {
    SqlFailure failure;
};

// Never returns; helpers such as MatchParen and Function end in a call to it and rely on
// [[noreturn]] for their missing return.
[[noreturn]] void Fail(int32_t code, std::string message) {
    throw Failed{SqlFailure{code, std::move(message)}};
}

[[noreturn]] void NotSupported(const std::string& what) {
    Fail(sqlerr::kNotSupported, "The emulator does not run " + what + ".");
}

[[noreturn]] void SyntaxNear(const std::string& text) {
    Fail(sqlerr::kSyntax, "Incorrect syntax near '" + text + "'.");
}

// Words of the SQL Server dialect that never name a column or table.
const std::unordered_set<std::string>& Reserved() {
    // Used to tell names from syntax: IsName, StartsOperand and SelectNames treat a word in this
    // set as a keyword, so only a quoted name may be spelt like one.
    static const std::unordered_set<std::string> words = {
        "ADD",     "ALL",        "ALTER",   "AND",       "ANY",       "AS",        "ASC",
        "BEGIN",   "BETWEEN",    "BY",      "CASCADE",   "CASE",      "CHECK",     "CLUSTERED",
        "COLLATE", "CONSTRAINT", "CREATE",  "CROSS",     "CURRENT_TIMESTAMP",     "DECLARE",
        "DEFAULT", "DELETE",     "DENY",    "DESC",      "DISTINCT",  "DROP",      "ELSE",
        "END",     "ESCAPE",     "EXCEPT",  "EXEC",      "EXECUTE",   "EXISTS",    "FOR",
        "FOREIGN", "FROM",       "FULL",    "GRANT",     "GROUP",     "HAVING",    "IDENTITY",
        "IF",      "IN",         "INDEX",   "INNER",     "INSERT",    "INTERSECT", "INTO",
        "IS",      "JOIN",       "KEY",     "LEFT",      "LIKE",      "NONCLUSTERED",
        "NOT",     "NULL",       "ON",      "OR",        "ORDER",     "OUTER",     "OVER",
        "PERCENT", "PRIMARY",    "PROCEDURE",           "REFERENCES", "REVOKE",   "RIGHT",
        "SELECT",  "SET",        "SOME",    "TABLE",     "THEN",      "TO",        "TOP",
        "TRIGGER", "TRUNCATE",   "UNION",   "UNIQUE",    "UPDATE",    "VALUES",    "VIEW",
        "WHEN",    "WHERE",      "WHILE",   "WITH",
    };
    return words;
}

// SQLite keywords: a name of the dialect spelt like one is quoted.
const std::unordered_set<std::string>& SqliteKeywords() {
    // Identifier and Qualified double-quote any plain name found here, so a dialect column called
    // PLAN or QUERY, which the dialect does not reserve, is emitted as "PLAN" or "QUERY".
    static const std::unordered_set<std::string> words = {
        "ABORT",      "ACTION",     "ADD",          "AFTER",        "ALL",
        "ALTER",      "ALWAYS",     "ANALYZE",      "AND",          "AS",
        "ASC",        "ATTACH",     "AUTOINCREMENT", "BEFORE",      "BEGIN",
        "BETWEEN",    "BY",         "CASCADE",      "CASE",         "CAST",
        "CHECK",      "COLLATE",    "COLUMN",       "COMMIT",       "CONFLICT",
        "CONSTRAINT", "CREATE",     "CROSS",        "CURRENT",      "CURRENT_DATE",
        "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATABASE", "DEFAULT", "DEFERRABLE",
        "DEFERRED",   "DELETE",     "DESC",         "DETACH",       "DISTINCT",
        "DO",         "DROP",       "EACH",         "ELSE",         "END",
        "ESCAPE",     "EXCEPT",     "EXCLUDE",      "EXCLUSIVE",    "EXISTS",
        "EXPLAIN",    "FAIL",       "FILTER",       "FIRST",        "FOLLOWING",
        "FOR",        "FOREIGN",    "FROM",         "FULL",         "GENERATED",
        "GLOB",       "GROUP",      "GROUPS",       "HAVING",       "IF",
        "IGNORE",     "IMMEDIATE",  "IN",           "INDEX",        "INDEXED",
        "INITIALLY",  "INNER",      "INSERT",       "INSTEAD",      "INTERSECT",
        "INTO",       "IS",         "ISNULL",       "JOIN",         "KEY",
        "LAST",       "LEFT",       "LIKE",         "LIMIT",        "MATCH",
        "MATERIALIZED", "NATURAL",  "NO",           "NOT",          "NOTHING",
        "NOTNULL",    "NULL",       "NULLS",        "OF",           "OFFSET",
        "ON",         "OR",         "ORDER",        "OTHERS",       "OUTER",
        "OVER",       "PARTITION",  "PLAN",         "PRAGMA",       "PRECEDING",
        "PRIMARY",    "QUERY",      "RAISE",        "RANGE",        "RECURSIVE",
        "REFERENCES", "REGEXP",     "REINDEX",      "RELEASE",      "RENAME",
        "REPLACE",    "RESTRICT",   "RETURNING",    "RIGHT",        "ROLLBACK",
        "ROW",        "ROWS",       "SAVEPOINT",    "SELECT",       "SET",
        "TABLE",      "TEMP",       "TEMPORARY",    "THEN",         "TIES",
        "TO",         "TRANSACTION", "TRIGGER",     "UNBOUNDED",    "UNION",
        "UNIQUE",     "UPDATE",     "USING",        "VACUUM",       "VALUES",
        "VIEW",       "VIRTUAL",    "WHEN",         "WHERE",        "WINDOW",
        "WITH",       "WITHOUT",
    };
    return words;
}

// Statements of the dialect the emulator knows but does not run.
const std::unordered_set<std::string>& BatchWords() {
    // Statement reports these as not supported rather than as a syntax error; BEGIN, ROLLBACK, SET
    // LANGUAGE and SET DATEFORMAT are dispatched before this check, so only their other forms
    // reach it.
    static const std::unordered_set<std::string> words = {
        "ALTER",   "BACKUP",  "BEGIN",    "BREAK", "COMMIT", "CONTINUE", "DECLARE",
        "EXEC",    "EXECUTE", "FETCH",    "GOTO",  "MERGE",  "OPEN",     "PRINT",
        "RAISERROR", "RETURN", "ROLLBACK", "SAVE", "SET",    "TRUNCATE", "USE",
        "WAITFOR", "WHILE",   "WITH",     "CLOSE", "DEALLOCATE",
    };
    return words;
}

// SQL Server functions and their SQLite form; CAST, CONVERT, DATEADD and
// CHARINDEX have rules of their own.
struct FunctionRule {
    // The upper-case SQL Server name that is matched.
    std::string_view name;
    // The function name emitted for SQLite.
    std::string_view target;
    // Fewest arguments accepted; the error message quotes this number.
    size_t minArgs;
    // Most arguments accepted.
    size_t maxArgs;
};

// Searched in order by Function after the special cases; a two-argument ISNULL is handled by
// IsNull first, so its entry only serves to report a wrong argument count.
constexpr std::array kFunctions = {
    FunctionRule{"COUNT", "COUNT", 1, 1},
    FunctionRule{"SUM", "SUM", 1, 1},
    FunctionRule{"AVG", "dm_avg", 1, 1},
    FunctionRule{"MIN", "MIN", 1, 1},
    FunctionRule{"MAX", "MAX", 1, 1},
    FunctionRule{"UPPER", "dm_upper", 1, 1},
    FunctionRule{"LOWER", "dm_lower", 1, 1},
    FunctionRule{"LTRIM", "LTRIM", 1, 1},
    FunctionRule{"RTRIM", "RTRIM", 1, 1},
    FunctionRule{"ABS", "ABS", 1, 1},
    FunctionRule{"ROUND", "ROUND", 2, 2},
    FunctionRule{"REPLACE", "dm_replace", 3, 3},
    FunctionRule{"COALESCE", "COALESCE", 2, 64},
    FunctionRule{"NULLIF", "NULLIF", 2, 2},
    FunctionRule{"ISNULL", "IFNULL", 2, 2},
    FunctionRule{"SUBSTRING", "SUBSTR", 3, 3},
    FunctionRule{"LEN", "dm_len", 1, 1},
    FunctionRule{"GETUTCDATE", "dm_getutcdate", 0, 0},
    FunctionRule{"SYSUTCDATETIME", "dm_getutcdate", 0, 0},
    FunctionRule{"GETDATE", "dm_getdate", 0, 0},
    FunctionRule{"SYSDATETIME", "dm_getdate", 0, 0},
    FunctionRule{"SERVERPROPERTY", "dm_serverproperty", 1, 1},
    FunctionRule{"OBJECT_ID", "dm_object_id", 1, 1},
};

// Target kinds of CAST and CONVERT, by SQL Server type name.
struct CastRule {
    // The upper-case SQL Server type name as written in CAST or CONVERT.
    std::string_view type;
    // The dm_cast kind it maps to.
    std::string_view kind;
};

// Several types collapse onto one kind: DECIMAL, NUMERIC and MONEY cast as FLOAT, SMALLINT,
// TINYINT and BIT as INT, and the four character types as VARCHAR.
constexpr std::array kCastTypes = {
    CastRule{"DATETIME", "DATETIME"},  CastRule{"DATETIME2", "DATETIME"},
    CastRule{"SMALLDATETIME", "DATETIME"}, CastRule{"INT", "INT"},
    CastRule{"INTEGER", "INT"},        CastRule{"BIGINT", "BIGINT"},
    CastRule{"SMALLINT", "INT"},       CastRule{"TINYINT", "INT"},
    CastRule{"BIT", "INT"},            CastRule{"FLOAT", "FLOAT"},
    CastRule{"REAL", "FLOAT"},         CastRule{"DECIMAL", "FLOAT"},
    CastRule{"NUMERIC", "FLOAT"},      CastRule{"MONEY", "FLOAT"},
    CastRule{"VARCHAR", "VARCHAR"},    CastRule{"NVARCHAR", "VARCHAR"},
    CastRule{"CHAR", "VARCHAR"},       CastRule{"NCHAR", "VARCHAR"},
};

// Functions whose result is a text: in a case-insensitive library it
// compares, sorts and groups in the library's collation.
bool GivesText(std::string_view function) {
    // MIN and MAX are included because they may return text; a COLLATE clause on a number-valued
    // result does not change how SQLite compares numbers.
    static const std::unordered_set<std::string_view> names = {
        "UPPER", "LOWER", "LTRIM", "RTRIM", "REPLACE", "SUBSTRING", "ISNULL", "COALESCE", "NULLIF", "MIN", "MAX"};
    return names.count(function) > 0;
}

// Used by OperandAt and OperandEndingAt to refuse an operand that is part of a larger arithmetic
// expression.
bool IsArithmetic(const Token& t) {
    if (t.kind != TokenKind::Operator) return false;
    return t.text == "+" || t.text == "-" || t.text == "*" || t.text == "/" || t.text == "%" || t.text == "&" ||
           t.text == "|" || t.text == "^";
}

// Digits only, at most ten of them, and not above INT32_MAX: '2147483647' passes, while
// '2147483648' and '1.0' do not. The length test comes before stoll, so stoll is never handed a
// number too long for it.
bool IsWholeNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 10 &&
           std::stoll(text) <= INT32_MAX;
}

// Includes the dialect's !< and !>, which Sequence rewrites as >= and <=.
bool IsComparison(const Token& t) {
    if (t.kind != TokenKind::Operator) return false;
    return t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" || t.text == ">" ||
           t.text == "<=" || t.text == ">=" || t.text == "!<" || t.text == "!>";
}

// Letters, digits and underscore, not starting with a digit; any other name is double-quoted by
// Identifier and Qualified.
bool IsPlainName(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// Doubles each single quote, so it's becomes 'it''s'.
std::string Literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Joins pieces with single blanks, none after "(" or "." and none before
// ")", "," or ".".
class Joiner {
public:
    // Empty pieces are skipped entirely, so they add no blank.
    void Add(std::string_view piece) {
        if (piece.empty()) return;
        if (!text_.empty()) {
            char last = text_.back();
            char first = piece.front();
            // Examples: 'a', '.', 'b' join as 'a.b', and 'x', ',', 'y' join as 'x, y', since a
            // blank is added after a comma but never before one.
            bool glue = last == '(' || last == '.' || first == ')' || first == ',' || first == '.';
            if (!glue) text_ += ' ';
        }
        text_ += piece;
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// A half-open span [begin, end) of token indexes.
struct Range {
    size_t begin;
    size_t end;
};

// Holds references to the tokens and the options, which must outlive it, plus the parse state in
// the members below; every position is an index into t_.
class Translator {
public:
    Translator(const std::vector<Token>& tokens, const DialectOptions& options)
        : t_(tokens), o_(options) {}

    Translation Statement(size_t b, size_t e);
    // Wraps a boolean expression as a one-row query yielding 1 or 0; TranslateCondition uses it.
    std::string Condition(size_t b, size_t e) {
        return "SELECT CASE WHEN " + Sequence(b, e) + " THEN 1 ELSE 0 END";
    }
    // Parses exactly one expression over [b, e); leftover tokens, as in 'a b', are a syntax error
    // at the first of them.
    std::string Value(size_t b, size_t e) {
        size_t i = b;
        std::string value = Expression(i, e);
        if (i != e) SyntaxNear(t_[i].text);
        return "SELECT " + value;
    }

private:
    // Bounds-checked, so callers may probe past the end of the tokens.
    bool IsWord(size_t i, std::string_view upper) const {
        return i < t_.size() && t_[i].kind == TokenKind::Word && t_[i].upper == upper;
    }
    // The library's text comparison: letter case counts in a case-sensitive
    // library, trailing blanks never do.
    const char* Collation() const { return o_.caseInsensitive ? " COLLATE NOCASE" : " COLLATE RTRIM"; }
    // Quoted names always count; words count unless reserved.
    bool IsName(size_t i) const {
        return i < t_.size() &&
               (t_[i].kind == TokenKind::QuotedName ||
                (t_[i].kind == TokenKind::Word && !Reserved().count(t_[i].upper)));
    }
    // Decides whether Sequence hands the tokens at i to Expression or copies them as syntax.
    bool StartsOperand(size_t i, size_t e) const;

    std::string Sequence(size_t b, size_t e);
    std::string Expression(size_t& i, size_t e);
    std::string Term(size_t& i, size_t e);
    std::string Unary(size_t& i, size_t e);
    std::string Primary(size_t& i, size_t e);
    std::string Function(size_t& i, size_t e);
    std::string Cast(const std::string& name, const std::vector<Range>& args, size_t b, size_t e);
    std::string IsNull(const std::vector<Range>& args);

    // Types: a plain column operand and what it is compared with.
    std::optional<Range> OperandAt(size_t k, size_t e) const;
    // The tokens [b, end) are a whole argument of a call or a value of
    // VALUES: no comparison sees them as they are.
    bool IsArgument(size_t b, size_t end) const;
    // The plain operand whose last token is at last, extended backwards over dotted names.
    std::optional<Range> OperandEndingAt(size_t last) const;
    // Everything the operand [b, end) is compared with, found by looking at the tokens around it.
    std::vector<Range> Partners(size_t b, size_t end, size_t e) const;
    // The catalog type of a name operand, looked up by its last part.
    ColumnType ColumnOf(const Range& r) const;
    // Whether the operand is a datetime: a date variable, a date column, CURRENT_TIMESTAMP, a date
    // function or a CAST to a DATETIME type.
    bool IsDate(const Range& r) const;
    // A character string: a string literal or a text column.
    bool IsText(const Range& r) const;
    // value converted as the server converts what is written into a
    // column of the type; value stands for the tokens [b, end).
    std::string Converted(const std::string& value, const ColumnType& type, size_t b, size_t end) const;
    // Reads a, a.b or a.* advancing i; parts, when given, collects the raw names.
    std::string NameChain(size_t& i, size_t e, std::vector<std::string>* parts = nullptr);
    std::string Identifier(const Token& token) const;
    // A one- or two-part object name with the owner's schema filled in.
    std::string Qualified(const std::vector<std::string>& parts) const;
    // Reads the count after TOP for a LIMIT.
    std::string ParseTop(size_t& i, size_t e);

    // Index of the ')' matching the '(' at open.
    size_t MatchParen(size_t open, size_t e) const;
    size_t MatchCaseEnd(size_t caseAt, size_t e) const;
    // The depth-0 comma-separated ranges of [b, e).
    std::vector<Range> SplitArgs(size_t b, size_t e) const;
    // The first word equal to upper at depth 0 in [b, e), or e.
    size_t FindWord(size_t b, size_t e, std::string_view upper) const;

    Translation Insert(size_t b, size_t e);
    Translation Update(size_t b, size_t e);
    Translation Delete(size_t b, size_t e);
    Translation Create(size_t b, size_t e);
    Translation CreateTable(size_t i, size_t e);
    Translation CreateIndex(size_t i, size_t e);
    Translation CreateTrigger(size_t i, size_t e);
    Translation Drop(size_t b, size_t e);
    Translation Grant(size_t b, size_t e);
    Translation If(size_t b, size_t e);
    Translation Transaction(size_t b, size_t e);
    Translation Set(size_t b, size_t e);
    std::vector<std::optional<std::string>> SelectNames(size_t b, size_t e) const;

    // The token vector, shared with the caller and held by reference.
    const std::vector<Token>& t_;
    // Options such as catalog, owner, case sensitivity and trigger body, held by reference.
    const DialectOptions& o_;
    // Inside the SET list of an UPDATE at the current level: "=" assigns.
    bool setList_ = false;
    // Handed to the next Sequence only: the updated table's columns, and
    // the columns an INSERT's select list fills, in order.
    const std::vector<std::pair<std::string, ColumnType>>* assignTable_ = nullptr;
    std::vector<ColumnType> insertTargets_;
};

// True for [b, end) between '(' or ',' and ')', ',' or AS, when the enclosing '(' follows a
// non-reserved word (a function name) or VALUES. Callers then skip the collation suffix. Items of
// an IN list fail this test because IN is reserved, so they keep theirs.
bool Translator::IsArgument(size_t b, size_t end) const {
    if (b == 0 || end >= t_.size()) return false;
    const TokenKind before = t_[b - 1].kind, after = t_[end].kind;
    if ((before != TokenKind::LParen && before != TokenKind::Comma) ||
        (after != TokenKind::RParen && after != TokenKind::Comma && !IsWord(end, "AS"))) {
        return false;
    }
    // Walks left, counting ')' to skip nested groups, until the '(' that encloses b: for f('a')
    // the '(' right before 'a' follows f and gives true, while for x IN ('a', 'b') it follows the
    // reserved IN and gives false.
    int depth = 0;
    for (size_t j = b; j-- > 0;) {
        if (t_[j].kind == TokenKind::RParen) ++depth;
        if (t_[j].kind != TokenKind::LParen) continue;
        if (depth-- > 0) continue;
        if (j == 0 || t_[j - 1].kind != TokenKind::Word) return false;
        const std::string& word = t_[j - 1].upper;
        return word == "VALUES" || !Reserved().count(word);
    }
    return false;
}

std::optional<Range> Translator::OperandAt(size_t k, size_t e) const {
    // A plain operand starting at k is one string or number, a minus sign and a number, or a
    // dotted name; anything else gives nullopt.
    if (k >= e) return std::nullopt;
    size_t end = k;
    if (t_[k].kind == TokenKind::String || t_[k].kind == TokenKind::Number) {
        end = k + 1;
    } else if (t_[k].kind == TokenKind::Operator && t_[k].text == "-" && k + 1 < e &&
               t_[k + 1].kind == TokenKind::Number) {
        end = k + 2;
    } else if (IsName(k)) {
        end = k + 1;
        while (end + 1 < e && t_[end].kind == TokenKind::Dot && IsName(end + 1)) end += 2;
    } else {
        return std::nullopt;
    }
    // A following arithmetic operator, '(', '.' or COLLATE means the operand continues, so nullopt
    // results: in 'x = a + 1', x gets no partner.
    if (end < e && (IsArithmetic(t_[end]) || t_[end].kind == TokenKind::LParen || t_[end].kind == TokenKind::Dot ||
                    IsWord(end, "COLLATE"))) {
        return std::nullopt;
    }
    return Range{k, end};
}

std::optional<Range> Translator::OperandEndingAt(size_t last) const {
    if (last >= t_.size()) return std::nullopt;
    size_t begin = last;
    // Looking back, a literal with a '-' right before it is never taken, unlike in OperandAt, and
    // any operand with an arithmetic operator or dot right before it is refused on the next test.
    if (t_[last].kind == TokenKind::String || t_[last].kind == TokenKind::Number) {
        if (last > 0 && t_[last - 1].kind == TokenKind::Operator && t_[last - 1].text == "-") return std::nullopt;
    } else if (IsName(last)) {
        while (begin >= 2 && t_[begin - 1].kind == TokenKind::Dot && IsName(begin - 2)) begin -= 2;
    } else {
        return std::nullopt;
    }
    if (begin > 0 && (IsArithmetic(t_[begin - 1]) || t_[begin - 1].kind == TokenKind::Dot)) return std::nullopt;
    return Range{begin, last + 1};
}

// The operands the one at [b, end) is compared with: by a comparison, by
// BETWEEN, or by IN with a list.
std::vector<Range> Translator::Partners(size_t b, size_t end, size_t e) const {
    std::vector<Range> out;
    auto add = [&](std::optional<Range> r) {
        if (r) out.push_back(*r);
    };
    auto beforeWord = [&](size_t word) -> std::optional<Range> {
        if (word == 0) return std::nullopt;
        size_t last = word - 1;
        if (IsWord(last, "NOT")) {
            if (last == 0) return std::nullopt;
            --last;
        }
        return OperandEndingAt(last);
    };
    // 'x = y': the operand right after a comparison that follows x.
    if (end < e && IsComparison(t_[end])) add(OperandAt(end + 1, e));
    // 'y = x': the operand ending just before the comparison in front of x.
    if (b >= 2 && IsComparison(t_[b - 1])) add(OperandEndingAt(b - 2));
    // k skips a NOT, so that 'x NOT BETWEEN a AND b' and 'x NOT IN (...)' are covered too.
    size_t k = IsWord(end, "NOT") ? end + 1 : end;
    // x BETWEEN low AND high: both bounds are partners when they are plain; the high bound is only
    // read after a plain low bound.
    if (k < e && IsWord(k, "BETWEEN")) {
        if (auto low = OperandAt(k + 1, e)) {
            out.push_back(*low);
            if (IsWord(low->end, "AND")) add(OperandAt(low->end + 1, e));
        }
    }
    // x is the low bound of a BETWEEN: its partner is the operand in front, skipping NOT.
    if (b >= 1 && IsWord(b - 1, "BETWEEN")) add(beforeWord(b - 1));
    // x is the high bound: the operand before AND must be the low bound, with BETWEEN before it,
    // and the operand in front of BETWEEN is the partner.
    if (b >= 2 && IsWord(b - 1, "AND")) {
        if (auto low = OperandEndingAt(b - 2); low && low->begin > 0 && IsWord(low->begin - 1, "BETWEEN")) {
            add(beforeWord(low->begin - 1));
        }
    }
    // Each item of an IN list that is one whole plain operand is a partner; a subquery after IN
    // gives none.
    if (k < e && IsWord(k, "IN") && k + 1 < e && t_[k + 1].kind == TokenKind::LParen) {
        size_t close = MatchParen(k + 1, e);
        if (!IsWord(k + 2, "SELECT")) {
            for (const Range& item : SplitArgs(k + 2, close)) {
                if (auto r = OperandAt(item.begin, item.end); r && r->end == item.end) out.push_back(*r);
            }
        }
    }
    // An item of an IN list: the operand in front of IN.
    if (b >= 1 && (t_[b - 1].kind == TokenKind::LParen || t_[b - 1].kind == TokenKind::Comma)) {
        // Walks left over literal items and commas: in c IN (1, -2, 'x'), starting from 'x' it
        // passes -2 and 1 to the '(' and so finds c; a name or expression among earlier items
        // stops the walk and leaves no partner.
        size_t j = b - 1;
        while (j >= 2 && t_[j].kind == TokenKind::Comma &&
               (t_[j - 1].kind == TokenKind::String || t_[j - 1].kind == TokenKind::Number)) {
            j -= 2;
            if (t_[j].kind == TokenKind::Operator && t_[j].text == "-" && j >= 1) --j;
        }
        if (t_[j].kind == TokenKind::LParen && j >= 1 && IsWord(j - 1, "IN")) add(beforeWord(j - 1));
    }
    return out;
}

ColumnType Translator::ColumnOf(const Range& r) const {
    // Only the last name is looked up, ignoring any table or alias prefix; the catalog merges
    // same-named columns of different tables. Without a catalog, for a string, or when the range
    // does not end in a name, the type is Unknown.
    if (!o_.catalog || !IsName(r.end - 1) || t_[r.begin].kind == TokenKind::String) return {};
    return o_.catalog->Column(t_[r.end - 1].text);
}

bool Translator::IsDate(const Range& r) const {
    if (r.end - r.begin == 0) return false;
    // A variable is a date when DialectOptions lists it with a Date type.
    if (r.end - r.begin == 1 && t_[r.begin].kind == TokenKind::Variable) {
        auto found = o_.variables.find(VariableParameter(t_[r.begin].text));
        return found != o_.variables.end() && found->second.kind == ColumnType::Kind::Date;
    }
    // An odd-length chain of names and dots, not a call, is a date when its column is typed Date.
    if (IsName(r.begin) && (r.end - r.begin) % 2 == 1 && !(r.begin + 1 < r.end && t_[r.begin + 1].kind == TokenKind::LParen)) {
        for (size_t k = r.begin + 1; k < r.end; k += 2) {
            if (t_[k].kind != TokenKind::Dot) return false;
        }
        return ColumnOf(r).kind == ColumnType::Kind::Date;
    }
    if (IsWord(r.begin, "CURRENT_TIMESTAMP")) return r.end - r.begin == 1;
    if (t_[r.begin].kind != TokenKind::Word || r.begin + 1 >= r.end || t_[r.begin + 1].kind != TokenKind::LParen) {
        return false;
    }
    // The call's ')' must be the last token, so 'GETDATE() + 1' does not count as a date here.
    if (MatchParen(r.begin + 1, r.end) != r.end - 1) return false;
    const std::string& f = t_[r.begin].upper;
    if (f == "GETUTCDATE" || f == "GETDATE" || f == "SYSDATETIME" || f == "SYSUTCDATETIME" || f == "DATEADD") return true;
    if (f == "CAST" || f == "TRY_CAST") {
        // Any type name containing DATETIME after AS matches, which covers DATETIME, DATETIME2 and
        // SMALLDATETIME.
        size_t as = FindWord(r.begin + 2, r.end - 1, "AS");
        return as + 1 < r.end && t_[as + 1].upper.find("DATETIME") != std::string::npos;
    }
    return false;
}

bool Translator::IsText(const Range& r) const {
    // One string literal, or a dotted name whose column the catalog types as text; a name of
    // unknown type is not text.
    if (r.end - r.begin == 1 && t_[r.begin].kind == TokenKind::String) return true;
    if (!IsName(r.begin) || (r.end - r.begin) % 2 == 0) return false;
    for (size_t k = r.begin + 1; k < r.end; k += 2) {
        if (t_[k].kind != TokenKind::Dot || !IsName(k + 1)) return false;
    }
    return ColumnOf(r).kind == ColumnType::Kind::Text;
}

std::string Translator::Converted(const std::string& value, const ColumnType& type, size_t b, size_t end) const {
    // NULL is returned unconverted for every type. Only a single number token counts as a literal
    // number.
    const bool one = end - b == 1;
    if (one && IsWord(b, "NULL")) return value;
    const bool number = one && t_[b].kind == TokenKind::Number;
    switch (type.kind) {
        case ColumnType::Kind::Date:
            // A date column takes text through DATEFROMTEXT, read by the session's formats, and
            // any other value through DATETIME.
            return "dm_cast(" + value + (IsText({b, end}) ? ", 'DATEFROMTEXT', 1, 0)" : ", 'DATETIME', 1, 0)");
        case ColumnType::Kind::Int:
            // A whole-number literal within int range is left as it is; anything else, e.g. '5' or
            // 3000000000, is wrapped as dm_cast(v, 'INT', 1, 0), which converts the first and
            // fails on the second.
            if (number && IsWholeNumber(t_[b].text)) return value;
            return "dm_cast(" + value + ", 'INT', 1, 0)";
        case ColumnType::Kind::BigInt:
            // For BIGINT a digits-only literal passes without a range check; anything else goes
            // through dm_cast.
            if (number && t_[b].text.find_first_not_of("0123456789") == std::string::npos) return value;
            return "dm_cast(" + value + ", 'BIGINT', 1, 0)";
        case ColumnType::Kind::Float:
            // Any number literal is left for a float column, whole or not.
            if (number) return value;
            return "dm_cast(" + value + ", 'FLOAT', 1, 0)";
        case ColumnType::Kind::Text:
            // Stored as the server stores it: blanks beyond the width cut,
            // a CHAR padded to it.
            if (type.length <= 0) return value;
            // A width of 0 or below, from MAX or an unknown length, leaves the value as it is;
            // otherwise CHAR(5) gives dm_fit(v, 5, 1) and VARCHAR(5) gives dm_fit(v, 5, 0).
            return "dm_fit(" + value + ", " + std::to_string(type.length) + ", " + (type.fixed ? "1" : "0") + ")";
        // Unknown types are never converted.
        default:
            return value;
    }
}

bool Translator::StartsOperand(size_t i, size_t e) const {
    if (i >= e) return false;
    const Token& tk = t_[i];
    switch (tk.kind) {
        case TokenKind::QuotedName:
        case TokenKind::String:
        case TokenKind::Number:
        case TokenKind::Variable:
        case TokenKind::LParen:
            return true;
        case TokenKind::Word:
            // UPDATE starts an operand only as UPDATE(column) inside a trigger body.
            if (tk.upper == "UPDATE") return o_.triggerBody && i + 1 < e && t_[i + 1].kind == TokenKind::LParen;
            // Non-reserved words are names or calls; CASE, NULL and CURRENT_TIMESTAMP are the
            // reserved words that begin a value.
            return !Reserved().count(tk.upper) || tk.upper == "CASE" || tk.upper == "NULL" ||
                   tk.upper == "CURRENT_TIMESTAMP";
        case TokenKind::Operator:
            // Unary plus, minus and bitwise not begin an operand.
            return tk.text == "-" || tk.text == "+" || tk.text == "~";
        default:
            return false;
    }
}

// Counts depth from open and returns the ')' that brings it back to 0; running out before e is a
// syntax error near '('.
size_t Translator::MatchParen(size_t open, size_t e) const {
    int depth = 0;
    for (size_t i = open; i < e; ++i) {
        if (t_[i].kind == TokenKind::LParen) ++depth;
        if (t_[i].kind == TokenKind::RParen && --depth == 0) return i;
    }
    SyntaxNear("(");
}

// Counts nested CASE words at parenthesis depth 0, so in CASE WHEN CASE ... END = 1 THEN ... END
// the outer CASE gets the last END; a CASE inside parentheses is skipped together with its END.
size_t Translator::MatchCaseEnd(size_t caseAt, size_t e) const {
    int depth = 0;
    int nested = 0;
    for (size_t i = caseAt + 1; i < e; ++i) {
        if (t_[i].kind == TokenKind::LParen) ++depth;
        if (t_[i].kind == TokenKind::RParen) --depth;
        if (depth != 0 || t_[i].kind != TokenKind::Word) continue;
        if (t_[i].upper == "CASE") ++nested;
        if (t_[i].upper == "END" && nested-- == 0) return i;
    }
    SyntaxNear("CASE");
}

// An empty range gives no arguments, but an empty argument, as in f(,a) or f(a,), is a syntax
// error near ','.
std::vector<Range> Translator::SplitArgs(size_t b, size_t e) const {
    std::vector<Range> args;
    if (b == e) return args;
    int depth = 0;
    size_t start = b;
    for (size_t i = b; i < e; ++i) {
        if (t_[i].kind == TokenKind::LParen) ++depth;
        if (t_[i].kind == TokenKind::RParen) --depth;
        if (depth == 0 && t_[i].kind == TokenKind::Comma) {
            if (i == start) SyntaxNear(",");
            args.push_back({start, i});
            start = i + 1;
        }
    }
    if (start == e) SyntaxNear(",");
    args.push_back({start, e});
    return args;
}

// Depth is counted from b, so the word is found only outside parentheses opened after b; callers
// test the result against e for absence.
size_t Translator::FindWord(size_t b, size_t e, std::string_view upper) const {
    int depth = 0;
    for (size_t i = b; i < e; ++i) {
        if (t_[i].kind == TokenKind::LParen) ++depth;
        if (t_[i].kind == TokenKind::RParen) --depth;
        if (depth == 0 && t_[i].kind == TokenKind::Word && t_[i].upper == upper) return i;
    }
    return e;
}

// A plain word that is not a SQLite keyword stays bare. A quoted name, and any other word, is
// double-quoted with embedded double quotes doubled, so a word PLAN becomes "PLAN".
std::string Translator::Identifier(const Token& token) const {
    const std::string& name = token.text;
    if (token.kind == TokenKind::Word && IsPlainName(name) && !SqliteKeywords().count(token.upper)) {
        return name;
    }
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Translator::NameChain(size_t& i, size_t e, std::vector<std::string>* parts) {
    std::string out;
    for (;;) {
        // Each part must be a word or a quoted name; a missing part, as after a trailing dot, is a
        // syntax error.
        if (i >= e || (t_[i].kind != TokenKind::Word && t_[i].kind != TokenKind::QuotedName)) {
            SyntaxNear(i < e ? t_[i].text : std::string("."));
        }
        std::string upper = ToUpper(t_[i].text);
        // SQLite's hidden row-id names are refused as unknown columns, whatever the table.
        if (upper == "ROWID" || upper == "OID" || upper == "_ROWID_") {
            Fail(sqlerr::kInvalidColumn, "Invalid column name '" + t_[i].text + "'.");
        }
        // Names beginning with SQLITE_ are refused as unknown objects, which keeps SQLite's
        // internal tables out of reach.
        if (upper.rfind("SQLITE_", 0) == 0) {
            Fail(sqlerr::kInvalidObject, "Invalid object name '" + t_[i].text + "'.");
        }
        // The trigger's rows exist only while a trigger runs.
        bool alone = out.empty() && !(i + 1 < e && t_[i + 1].kind == TokenKind::Dot);
        // Only a bare INSERTED or DELETED is refused outside a trigger; a dotted form such as
        // inserted.col passes this test.
        if (alone && !o_.triggerBody && (upper == "INSERTED" || upper == "DELETED")) {
            Fail(sqlerr::kInvalidObject, "Invalid object name '" + t_[i].text + "'.");
        }
        out += Identifier(t_[i]);
        if (parts) parts->push_back(t_[i].text);
        ++i;
        // A dot followed by '*' ends the chain as t.*, and a dot with nothing after it in range is
        // left for the caller.
        if (i + 1 < e && t_[i].kind == TokenKind::Dot) {
            if (t_[i + 1].kind == TokenKind::Operator && t_[i + 1].text == "*") {
                out += ".*";
                i += 2;
                return out;
            }
            out += ".";
            ++i;
            continue;
        }
        return out;
    }
}

// A plain name stays bare even if it came quoted, unlike in Identifier.
std::string Translator::Qualified(const std::vector<std::string>& parts) const {
    auto quote = [](const std::string& s) {
        if (IsPlainName(s) && !SqliteKeywords().count(ToUpper(s))) return s;
        std::string out = "\"";
        for (char c : s) {
            if (c == '"') out += '"';
            out += c;
        }
        return out + "\"";
    };
    // One part is placed in the owner's schema, so PROFILE becomes OWNER.PROFILE for owner OWNER;
    // two parts are kept as given, and more are not supported.
    if (parts.size() == 1) return quote(o_.owner) + "." + quote(parts[0]);
    if (parts.size() == 2) return quote(parts[0]) + "." + quote(parts[1]);
    NotSupported("names with more than two parts");
}

// Accepts TOP n and TOP (n) with n made of digits only and returns n as text; PERCENT and WITH
// TIES after the count are refused.
std::string Translator::ParseTop(size_t& i, size_t e) {
    ++i;  // TOP
    bool paren = i < e && t_[i].kind == TokenKind::LParen;
    if (paren) ++i;
    if (i >= e || t_[i].kind != TokenKind::Number ||
        t_[i].text.find_first_not_of("0123456789") != std::string::npos) {
        NotSupported("TOP with anything but a whole number");
    }
    std::string count = t_[i++].text;
    if (paren) {
        if (i >= e || t_[i].kind != TokenKind::RParen) SyntaxNear(count);
        ++i;
    }
    if (IsWord(i, "PERCENT") || IsWord(i, "WITH")) NotSupported("TOP PERCENT or TOP WITH TIES");
    return count;
}

std::string Translator::Sequence(size_t b, size_t e) {
    // State handed in by the caller is taken and cleared at once, so nested Sequence calls made
    // through Expression, for subqueries and function arguments, start without it; setList_ is
    // restored on return.
    bool outerSetList = setList_;
    setList_ = false;
    const auto* assignTable = assignTable_;
    assignTable_ = nullptr;
    std::vector<ColumnType> targets = std::move(insertTargets_);
    insertTargets_.clear();
    std::optional<ColumnType> assigning;  // the column a SET item's "=" fills
    // The select list of an INSERT ... SELECT: the item being read, or -1.
    long item = -1;
    // True at the start of a select-list item, so that only its first expression is converted.
    bool itemStart = false;
    Joiner out;
    // The TOP count of this level, emitted as a trailing LIMIT.
    std::optional<std::string> limit;
    // Set by UNION, EXCEPT or INTERSECT at this level.
    bool compound = false;
    size_t i = b;
    while (i < e) {
        const Token& tk = t_[i];
        if (StartsOperand(i, e)) {
            const size_t start = i;
            std::string value = Expression(i, e);
            // The value after a SET item's '=' is converted to the assigned column's type: SET n =
            // '7' with n an INT column gives dm_cast('7', 'INT', 1, 0).
            if (assigning) {
                value = Converted(value, *assigning, start, i);
                assigning.reset();
            } else if (setList_ && assignTable && i < e && t_[i].kind == TokenKind::Operator && t_[i].text == "=") {
                if (auto column = OperandEndingAt(i - 1); column && column->begin == start && IsName(i - 1)) {
                    const std::string name = t_[i - 1].upper;
                    for (const auto& [n, type] : *assignTable) {
                        if (n == name) assigning = type;
                    }
                }
            }
            // In an INSERT ... SELECT, item k's first expression is converted to the k-th target
            // column. A t.* item means later items no longer line up, so conversion stops, and
            // items beyond the targets are left as they are.
            if (item >= 0 && itemStart) {
                itemStart = false;
                if (value.size() >= 2 && value.ends_with(".*")) {
                    item = -1;  // the items no longer line up with the columns
                } else if (static_cast<size_t>(item) < targets.size()) {
                    value = Converted(value, targets[static_cast<size_t>(item)], start, i);
                }
            }
            out.Add(value);
            continue;
        }
        switch (tk.kind) {
            case TokenKind::Word: {
                const std::string& w = tk.upper;
                if (w == "SELECT") {
                    out.Add("SELECT");
                    ++i;
                    // DISTINCT or ALL is copied; TOP is lifted out and emitted as LIMIT at the
                    // end. A subquery gets its own Sequence and so its own limit.
                    if (IsWord(i, "DISTINCT") || IsWord(i, "ALL")) out.Add(t_[i++].upper);
                    if (IsWord(i, "TOP")) {
                        if (limit) NotSupported("two TOP clauses in one query");
                        limit = ParseTop(i, e);
                    }
                    // Item tracking starts only when an INSERT handed in its target columns.
                    if (!targets.empty()) {
                        item = 0;
                        itemStart = true;
                    }
                    continue;
                }
                // These words end the select list, so item conversion stops and the targets are
                // dropped.
                if (w == "FROM" || w == "WHERE" || w == "UNION" || w == "GROUP" || w == "ORDER") {
                    item = -1;
                    targets.clear();
                }
                if (w == "TOP") NotSupported("TOP outside a SELECT list");
                // SET opens a SET list, in which Primary treats '=' as assignment; FROM or WHERE
                // closes it.
                if (w == "SET") setList_ = true;
                if (w == "FROM" || w == "WHERE") setList_ = false;
                if (w == "ANY" || w == "SOME" || w == "OVER") NotSupported(w);
                if (w == "UNION" || w == "EXCEPT" || w == "INTERSECT") compound = true;
                if (w == "AS" && i + 1 < e && t_[i + 1].kind == TokenKind::String) {
                    // AS 'alias' names a column in SQL Server.
                    out.Add("AS");
                    // The alias string becomes a double-quoted identifier.
                    out.Add(Identifier(Token{TokenKind::QuotedName, t_[i + 1].text, ""}));
                    i += 2;
                    continue;
                }
                if (w == "INTO" && IsName(i + 1)) {
                    // A table; a "(" after it opens the column list, not a call.
                    out.Add("INTO");
                    ++i;
                    out.Add(NameChain(i, e));
                    continue;
                }
                // A LIKE pattern literal containing '[' is refused.
                if (w == "LIKE" && i + 1 < e && t_[i + 1].kind == TokenKind::String &&
                    t_[i + 1].text.find('[') != std::string::npos) {
                    NotSupported("LIKE patterns with [ ] character sets");
                }
                // Other words are copied in upper case.
                out.Add(w);
                ++i;
                continue;
            }
            case TokenKind::Comma:
                out.Add(",");
                ++i;
                // A comma in the select list moves to the next target column.
                if (item >= 0) {
                    ++item;
                    itemStart = true;
                }
                continue;
            case TokenKind::Operator: {
                const std::string& op = tk.text;
                // The old outer-join operators fail with the server's error.
                if (op == "=*" || op == "*=") {
                    Fail(sqlerr::kOldOuterJoin,
                         "The query uses non-ANSI outer join operators (\"*=\" or \"=*\").");
                }
                // !< and !> have no SQLite form and become >= and <=. A bare '*', as in SELECT *
                // or COUNT(*), is copied, and any other operator here is out of place.
                if (op == "!<") out.Add(">=");
                else if (op == "!>") out.Add("<=");
                else if (op == "*" || IsComparison(tk)) out.Add(op);
                else SyntaxNear(op);
                // A '*' in an INSERT ... SELECT list stops conversion, since the columns no longer
                // line up.
                if (op == "*" && item >= 0) item = -1;
                ++i;
                continue;
            }
            default:
                SyntaxNear(tk.text);
        }
    }
    if (limit) {
        // TOP becomes a trailing LIMIT, which in SQLite would apply to the whole compound query,
        // so it is refused there.
        if (compound) NotSupported("TOP in a UNION, EXCEPT or INTERSECT query");
        out.Add("LIMIT " + *limit);
    }
    setList_ = outerSetList;
    return out.Take();
}

// Additive level: "+", "-", "&", "|", "^" share one precedence in SQL Server
// and group from the left; "+" becomes dm_add, which concatenates texts.
std::string Translator::Expression(size_t& i, size_t e) {
    // Collects all terms and operators first, then folds from the left: a + b - c becomes
    // dm_subtract(dm_add(a, b), c).
    std::vector<std::string> terms{Term(i, e)};
    std::vector<std::string> ops;
    while (i < e && t_[i].kind == TokenKind::Operator &&
           (t_[i].text == "+" || t_[i].text == "-" || t_[i].text == "&" || t_[i].text == "|" ||
            t_[i].text == "^")) {
        ops.push_back(t_[i].text);
        ++i;
        if (!StartsOperand(i, e)) SyntaxNear(ops.back());
        terms.push_back(Term(i, e));
    }
    if (ops.empty()) return terms[0];
    // A lone & or | is emitted bare; in a longer chain each is parenthesised where it stands, so a
    // & b + c becomes dm_add((a & b), c) and SQLite's own precedence cannot regroup it.
    if (ops.size() == 1 && (ops[0] == "&" || ops[0] == "|")) {
        return terms[0] + " " + ops[0] + " " + terms[1];
    }
    std::string acc = terms[0];
    for (size_t k = 0; k < ops.size(); ++k) {
        if (ops[k] == "+") {
            acc = "dm_add(" + acc + ", " + terms[k + 1] + ")";
        } else if (ops[k] == "-") {
            acc = "dm_subtract(" + acc + ", " + terms[k + 1] + ")";
        } else if (ops[k] == "^") {
            NotSupported("the ^ operator");
        } else {
            acc = "(" + acc + " " + ops[k] + " " + terms[k + 1] + ")";
        }
    }
    return acc;
}

// '*', '/' and '%' bind tighter and fold from the left: a * b / c becomes dm_divide(dm_multiply(a,
// b), c).
std::string Translator::Term(size_t& i, size_t e) {
    std::string acc = Unary(i, e);
    while (i < e && t_[i].kind == TokenKind::Operator &&
           (t_[i].text == "*" || t_[i].text == "/" || t_[i].text == "%")) {
        std::string op = t_[i].text;
        ++i;
        if (!StartsOperand(i, e)) SyntaxNear(op);
        const char* function = op == "*" ? "dm_multiply(" : op == "/" ? "dm_divide(" : "dm_modulo(";
        acc = function + acc + ", " + Unary(i, e) + ")";
    }
    return acc;
}

// A unary '+' vanishes; '-' and '~' are prefixed, with parentheses when the operand itself starts
// with a sign, so - -1 gives -(-1).
std::string Translator::Unary(size_t& i, size_t e) {
    if (t_[i].kind == TokenKind::Operator) {
        std::string op = t_[i].text;
        ++i;
        if (!StartsOperand(i, e)) SyntaxNear(op);
        std::string operand = Unary(i, e);
        if (op == "+") return operand;
        // "--" would start a comment.
        if (!operand.empty() && (operand[0] == '-' || operand[0] == '+')) {
            return op + "(" + operand + ")";
        }
        return op + operand;
    }
    return Primary(i, e);
}

std::string Translator::Primary(size_t& i, size_t e) {
    const Token& tk = t_[i];
    std::string out;
    switch (tk.kind) {
        // A parenthesised group goes through Sequence, so a subquery and a nested expression are
        // handled alike.
        case TokenKind::LParen: {
            size_t close = MatchParen(i, e);
            out = "(" + Sequence(i + 1, close) + ")";
            i = close + 1;
            break;
        }
        case TokenKind::String: {
            out = Literal(tk.text);
            // A text compared with a column of another type is converted
            // to it; otherwise it takes the library's collation, as with
            // SQL Server's default collation.
            const bool assigned = setList_ && i > 0 && t_[i - 1].text == "=";
            ColumnType partner;
            // The first partner with a known type decides: in id = '5' with id an INT column, the
            // literal becomes dm_cast('5', 'INT', 1, 0).
            if (!assigned && o_.catalog) {
                for (const Range& r : Partners(i, i + 1, e)) {
                    ColumnType type = ColumnOf(r);
                    if (type.kind != ColumnType::Kind::Unknown) {
                        partner = type;
                        break;
                    }
                }
            }
            switch (partner.kind) {
                case ColumnType::Kind::Date: out = "dm_cast(" + out + ", 'DATEFROMTEXT', 1, 0)"; break;
                case ColumnType::Kind::Int: out = "dm_cast(" + out + ", 'INT', 1, 0)"; break;
                case ColumnType::Kind::BigInt: out = "dm_cast(" + out + ", 'BIGINT', 1, 0)"; break;
                case ColumnType::Kind::Float: out = "dm_cast(" + out + ", 'FLOAT', 1, 0)"; break;
                default:
                    // With no typed partner, the literal takes the library's collation unless it
                    // is a whole function argument or VALUES item.
                    if (!assigned && !IsArgument(i, i + 1)) out += Collation();
            }
            ++i;
            break;
        }
        case TokenKind::Number:
            out = tk.text;
            ++i;
            break;
        case TokenKind::Variable:
            // Variables exist only in trigger bodies, where they become parameters named by
            // VariableParameter.
            if (!o_.triggerBody) NotSupported("variables (" + tk.text + ")");
            out = VariableParameter(tk.text);
            ++i;
            break;
        case TokenKind::Word:
            // CASE ... END is translated as one unit and takes the collation, since its result may
            // be text.
            if (tk.upper == "CASE") {
                size_t end = MatchCaseEnd(i, e);
                out = "CASE " + Sequence(i + 1, end) + " END" + Collation();
                i = end + 1;
                break;
            }
            if (tk.upper == "NULL") {
                out = "NULL";
                ++i;
                break;
            }
            if (tk.upper == "CURRENT_TIMESTAMP") {
                out = "dm_getdate()";
                ++i;
                break;
            }
            // A word followed by '(' is a call.
            if (i + 1 < e && t_[i + 1].kind == TokenKind::LParen) {
                out = Function(i, e);
                break;
            }
            [[fallthrough]];
        case TokenKind::QuotedName: {
            const size_t start = i;
            out = NameChain(i, e);
            // A text column compared with a number is converted to a
            // number, row by row, as the server does.
            const bool assignedTo = setList_ && i < e && t_[i].kind == TokenKind::Operator && t_[i].text == "=";
            if (o_.catalog && !assignedTo && IsName(i - 1) && ColumnOf({start, i}).kind == ColumnType::Kind::Text) {
                for (const Range& r : Partners(start, i, e)) {
                    const Range number = t_[r.begin].kind == TokenKind::Operator ? Range{r.begin + 1, r.end} : r;
                    if (t_[number.begin].kind != TokenKind::Number) continue;
                    out = "dm_cast(" + out + (IsWholeNumber(t_[number.begin].text) ? ", 'INT', 1, 0)" : ", 'FLOAT', 1, 0)");
                    break;
                }
            }
            break;
        }
        default:
            SyntaxNear(tk.text);
    }
    while (IsWord(i, "COLLATE") && i < e) {
        ++i;
        if (i >= e || t_[i].kind != TokenKind::Word) SyntaxNear("COLLATE");
        const std::string& name = t_[i].upper;
        // A collation name containing _CI maps to NOCASE, and one with _CS or BIN maps to RTRIM;
        // _CI is tested first, so a name with both becomes NOCASE, and any other name fails with
        // 448.
        if (name.find("_CI") != std::string::npos) {
            out += " COLLATE NOCASE";
        } else if (name.find("_CS") != std::string::npos || name.find("BIN") != std::string::npos) {
            out += " COLLATE RTRIM";
        } else {
            Fail(448, "Invalid collation '" + t_[i].text + "'.");
        }
        ++i;
    }
    return out;
}

std::string Translator::Function(size_t& i, size_t e) {
    std::string name = t_[i].upper;
    size_t open = i + 1;
    // Arguments are split once at depth-0 commas, and i moves past ')' before any rule runs.
    size_t close = MatchParen(open, e);
    std::vector<Range> args = SplitArgs(open + 1, close);
    i = close + 1;

    if (name == "CAST" || name == "TRY_CAST" || name == "CONVERT" || name == "TRY_CONVERT") {
        return Cast(name, args, open + 1, close);
    }
    if (name == "DATEADD") {
        if (args.size() != 3) Fail(sqlerr::kArgumentCount, "The dateadd function requires 3 argument(s).");
        // The part must be a single word; it is lower-cased and passed as a literal, so
        // DATEADD(DAY, 1, c) becomes dm_dateadd('day', 1, c), and a text date is first read
        // through DATEFROMTEXT.
        if (args[0].end - args[0].begin != 1 || t_[args[0].begin].kind != TokenKind::Word) {
            SyntaxNear("DATEADD");
        }
        std::string part = t_[args[0].begin].text;
        for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string date = Sequence(args[2].begin, args[2].end);
        if (IsText(args[2])) date = "dm_cast(" + date + ", 'DATEFROMTEXT', 1, 0)";
        return "dm_dateadd(" + Literal(part) + ", " + Sequence(args[1].begin, args[1].end) + ", " + date + ")";
    }
    // In a trigger body these two functions read the parameters @DMSIM_XACT_STATE and
    // @DMSIM_ERROR_NUMBER.
    if (name == "XACT_STATE" && o_.triggerBody) {
        if (!args.empty()) Fail(sqlerr::kArgumentCount, "The xact_state function requires 0 argument(s).");
        return VariableParameter("@@XACT_STATE");
    }
    if (name == "ERROR_NUMBER" && o_.triggerBody) {
        if (!args.empty()) Fail(sqlerr::kArgumentCount, "The error_number function requires 0 argument(s).");
        return VariableParameter("@@ERROR_NUMBER");
    }
    if (name == "UPDATE" && o_.triggerBody) {
        // UPDATE(column): whether the statement that fired the trigger
        // wrote the column.
        if (args.size() != 1 || args[0].end - args[0].begin != 1 || !IsName(args[0].begin)) SyntaxNear("UPDATE");
        const std::string column = ToUpper(t_[args[0].begin].text);
        const auto* columns = o_.catalog ? o_.catalog->Table(o_.triggerTable) : nullptr;
        bool known = !columns;
        for (size_t k = 0; columns && k < columns->size(); ++k) known = known || (*columns)[k].first == column;
        if (!known) Fail(sqlerr::kInvalidColumn, "Invalid column name '" + t_[args[0].begin].text + "'.");
        return "dm_updated(" + Literal(column) + ")";
    }
    if (name == "CHARINDEX") {
        // CHARINDEX keeps its two or three arguments, with no collation suffix on the result.
        if (args.size() != 2 && args.size() != 3) {
            Fail(sqlerr::kArgumentCount, "The charindex function requires 2 to 3 arguments.");
        }
        std::string out = "dm_charindex(";
        for (size_t k = 0; k < args.size(); ++k) out += (k ? ", " : "") + Sequence(args[k].begin, args[k].end);
        return out + ")";
    }
    // A two-argument ISNULL goes to IsNull, and its result always takes the collation, even as an
    // argument of another call.
    if (name == "ISNULL" && args.size() == 2) {
        return IsNull(args) + Collation();
    }
    for (const auto& rule : kFunctions) {
        if (rule.name != name) continue;
        // The message quotes only minArgs, so COALESCE(a) reports that 2 argument(s) are required.
        if (args.size() < rule.minArgs || args.size() > rule.maxArgs) {
            Fail(sqlerr::kArgumentCount, "The " + ToUpper(name) + " function requires " +
                                             std::to_string(rule.minArgs) + " argument(s).");
        }
        std::string out = std::string(rule.target) + "(";
        for (size_t k = 0; k < args.size(); ++k) {
            if (k) out += ", ";
            out += Sequence(args[k].begin, args[k].end);
        }
        out += ")";
        // The range from the name to ')' is tested, so a text function that is a whole argument of
        // another call gets no collation.
        if (GivesText(name) && !IsArgument(open - 1, close + 1)) out += Collation();
        return out;
    }
    // An unknown function fails with its name as written.
    Fail(sqlerr::kUnknownFunction, "'" + t_[open - 1].text + "' is not a recognized built-in function name.");
}

std::string Translator::Cast(const std::string& name, const std::vector<Range>& args, size_t b,
                             size_t e) {
    // CAST and CONVERT fail on bad input; the TRY_ forms give NULL.
    bool strict = name == "CAST" || name == "CONVERT";
    Range value{}, type{};
    if (name == "CAST" || name == "TRY_CAST") {
        // CAST(value AS type) needs an AS at depth 0 with something before it.
        size_t as = FindWord(b, e, "AS");
        if (as == e || as == b) SyntaxNear(name);
        value = {b, as};
        type = {as + 1, e};
    } else {
        if (args.size() != 2 && args.size() != 3) {
            Fail(sqlerr::kArgumentCount, "The " + name + " function requires 2 to 3 arguments.");
        }
        // CONVERT takes (type, value[, style]), in the reverse order of CAST.
        type = args[0];
        value = args[1];
    }
    // A style: only 126, a date as text to the millisecond
    // (yyyy-mm-ddThh:mi:ss.mmm).
    bool iso = false;
    if (args.size() == 3 && (name == "CONVERT" || name == "TRY_CONVERT")) {
        const Range style = args[2];
        // Any other style, or a style written as an expression, is refused.
        if (style.end - style.begin != 1 || t_[style.begin].kind != TokenKind::Number || t_[style.begin].text != "126") {
            NotSupported(name + " with a style other than 126");
        }
        iso = true;
    }
    if (type.begin >= type.end || t_[type.begin].kind != TokenKind::Word) SyntaxNear(name);
    const std::string& typeName = t_[type.begin].upper;
    std::string length = "0";
    size_t next = type.begin + 1;
    // The length comes from a numeric first argument in parentheses, so VARCHAR(10) gives 10 and
    // DECIMAL(10,2) reads 10, which the rule loop then zeroes. VARCHAR(MAX) keeps 0, meaning
    // uncut.
    if (next < type.end && t_[next].kind == TokenKind::LParen) {
        size_t close = MatchParen(next, type.end);
        if (close != type.end - 1) SyntaxNear(t_[close].text);
        if (next + 1 < close && t_[next + 1].kind == TokenKind::Number) length = t_[next + 1].text;
        next = close + 1;
    } else if (typeName.find("CHAR") != std::string::npos) {
        length = "30";  // SQL Server's length of CAST(x AS VARCHAR)
    }
    // Nothing may follow the type.
    if (next != type.end) SyntaxNear(t_[next].text);
    for (const auto& rule : kCastTypes) {
        if (rule.type != typeName) continue;
        std::string kind(rule.kind);
        // Only a VARCHAR target may carry a style; every other kind drops the length.
        if (iso && kind != "VARCHAR") NotSupported(name + " of a " + typeName + " with a style");
        if (kind != "VARCHAR") length = "0";
        // A date becomes the server's text of it.
        else if (IsDate(value)) kind = iso ? "DATETEXTISO" : "DATETEXT";
        // Text cast to DATETIME is read by the session's language and date format through
        // DATEFROMTEXT.
        if (kind == "DATETIME" && IsText(value)) kind = "DATEFROMTEXT";
        // For example, TRY_CAST(x AS INT) becomes dm_cast(x, 'INT', 0, 0).
        std::string out = "dm_cast(" + Sequence(value.begin, value.end) + ", '" + kind + "', " + (strict ? "1" : "0") +
                          ", " + length + ")";
        // A VARCHAR result takes the collation unless the whole cast is itself an argument; b - 2
        // and e + 1 are the function name and the closing ')'.
        if (rule.kind == "VARCHAR" && !IsArgument(b - 2, e + 1)) out += Collation();
        return out;
    }
    // A type not in kCastTypes fails with its name as written.
    Fail(sqlerr::kUnknownType, "Type " + t_[type.begin].text + " is not a defined system type.");
}

// ISNULL(a, b): the result has a's type, so b is converted to it (a text
// cut to a's length).
std::string Translator::IsNull(const std::vector<Range>& args) {
    // Both arguments are translated first; a is typed only when it is one whole plain operand.
    std::string first = Sequence(args[0].begin, args[0].end);
    std::string second = Sequence(args[1].begin, args[1].end);
    auto column = OperandAt(args[0].begin, args[0].end);
    const ColumnType type = column && column->end == args[0].end ? ColumnOf(*column) : ColumnType{};
    if (type.kind == ColumnType::Kind::Text) {
        // For a text column with a length, b is cut to it by a strict VARCHAR cast: ISNULL(code,
        // 'ABCDEF') with code VARCHAR(3) gives IFNULL(code, dm_cast('ABCDEF', 'VARCHAR', 1, 3)),
        // which yields 'ABC'.
        if (type.length > 0) second = "dm_cast(" + second + ", 'VARCHAR', 1, " + std::to_string(type.length) + ")";
    } else {
        second = Converted(second, type, args[1].begin, args[1].end);
    }
    return "IFNULL(" + first + ", " + second + ")";
}

// Predicts each select-list item's column name without translating: nullopt for * and t.*, the
// alias given with AS, the last part of a dotted name, an alias written straight after an
// expression, or an empty string when the item has no name.
std::vector<std::optional<std::string>> Translator::SelectNames(size_t b, size_t e) const {
    std::vector<std::optional<std::string>> names;
    size_t i = b + 1;  // after SELECT
    if (IsWord(i, "DISTINCT") || IsWord(i, "ALL")) ++i;
    // Skips TOP n or TOP (n).
    if (IsWord(i, "TOP")) {
        ++i;
        if (i < e && t_[i].kind == TokenKind::LParen) i = MatchParen(i, e) + 1;
        else ++i;
    }
    size_t end = e;
    // The list ends at the first of these words at depth 0.
    for (std::string_view stop : {"FROM", "WHERE", "ORDER", "GROUP", "UNION", "INTO"}) {
        end = std::min(end, FindWord(i, e, stop));
    }
    for (const Range& item : SplitArgs(i, end)) {
        size_t s = item.begin, f = item.end;
        const Token& last = t_[f - 1];
        if (f - s == 1 && last.kind == TokenKind::Operator && last.text == "*") {
            names.push_back(std::nullopt);
            continue;
        }
        if (f - s >= 2 && last.kind == TokenKind::Operator && last.text == "*" &&
            t_[f - 2].kind == TokenKind::Dot) {
            names.push_back(std::nullopt);
            continue;
        }
        // A string also counts, so AS 'total' names the column total.
        bool lastIsName = last.kind == TokenKind::QuotedName || last.kind == TokenKind::String ||
                          (last.kind == TokenKind::Word && !Reserved().count(last.upper));
        if (f - s >= 2 && IsWord(f - 2, "AS") && lastIsName) {
            names.push_back(last.text);
            continue;
        }
        // A chain alternates names and dots and has odd length, so t.col gives col.
        bool chain = true;
        for (size_t k = s; k < f; ++k) {
            bool wantName = (k - s) % 2 == 0;
            bool isName = t_[k].kind == TokenKind::QuotedName || t_[k].kind == TokenKind::Word;
            if (wantName != isName || (!wantName && t_[k].kind != TokenKind::Dot)) chain = false;
        }
        if (chain && (f - s) % 2 == 1) {
            names.push_back(last.text);
            continue;
        }
        // The token before the last; a one-token item reads itself here.
        const Token& before = t_[f - 2 < s ? s : f - 2];
        // 'price cost', 'COUNT(*) total' and 'CASE ... END kind' name their last word; a last word
        // after a dot, an operator, or a reserved word other than END or NULL is not taken as an
        // alias.
        bool aliasAfterExpression = f - s >= 2 && lastIsName && last.kind != TokenKind::String &&
                                    before.kind != TokenKind::Dot &&
                                    before.kind != TokenKind::Operator &&
                                    !(before.kind == TokenKind::Word && Reserved().count(before.upper) &&
                                      before.upper != "END" && before.upper != "NULL");
        names.push_back(aliasAfterExpression ? std::optional<std::string>(last.text)
                                             : std::optional<std::string>(std::string()));
    }
    return names;
}

Translation Translator::Insert(size_t b, size_t e) {
    size_t i = b + 1;
    // INTO is optional, as in the dialect.
    if (IsWord(i, "INTO")) ++i;
    std::vector<std::string> parts;
    std::string table = NameChain(i, e, &parts);
    Translation tr;
    tr.kind = Translation::Kind::Command;
    tr.changesRows = true;
    // The write target records the table by its last name part.
    tr.write = {WriteTarget::Event::Insert, parts.back(), {}};
    Joiner out;
    out.Add("INSERT INTO");
    out.Add(table);
    // The types of the columns filled, in order, when the library knows
    // them all: each value is converted to its column's type.
    std::vector<ColumnType> targets;
    const auto* columns = o_.catalog ? o_.catalog->Table(parts.back()) : nullptr;
    // With a column list, each entry must be a single name, and any other entry drops all targets;
    // a name the table lacks gets an Unknown type and stays unconverted. The list itself is copied
    // through Sequence.
    if (columns && i < e && t_[i].kind == TokenKind::LParen) {
        size_t close = MatchParen(i, e);
        for (const Range& c : SplitArgs(i + 1, close)) {
            if (c.end - c.begin != 1 || !IsName(c.begin)) {
                targets.clear();
                break;
            }
            ColumnType type;
            for (const auto& [n, t] : *columns) {
                if (n == t_[c.begin].upper) type = t;
            }
            targets.push_back(type);
        }
        out.Add(Sequence(i, close + 1));
        i = close + 1;
    } else if (columns) {
        // Without a column list, the targets are all of the table's columns in catalog order.
        for (const auto& c : *columns) targets.push_back(c.second);
    }
    // VALUES: the k-th value of each row is converted to the k-th target, so INSERT INTO t (n)
    // VALUES ('5') with n an INT column gives VALUES (dm_cast('5', 'INT', 1, 0)); values beyond
    // the targets stay as written.
    if (!targets.empty() && IsWord(i, "VALUES")) {
        out.Add("VALUES");
        ++i;
        for (;;) {
            if (i >= e || t_[i].kind != TokenKind::LParen) SyntaxNear(i < e ? t_[i].text : "VALUES");
            size_t close = MatchParen(i, e);
            std::vector<Range> values = SplitArgs(i + 1, close);
            std::string tuple = "(";
            for (size_t k = 0; k < values.size(); ++k) {
                std::string value = Sequence(values[k].begin, values[k].end);
                if (k < targets.size()) value = Converted(value, targets[k], values[k].begin, values[k].end);
                tuple += (k ? ", " : "") + value;
            }
            out.Add(tuple + ")");
            i = close + 1;
            // Rows are separated by commas, and anything after the last row is a syntax error.
            if (i < e && t_[i].kind == TokenKind::Comma) {
                out.Add(",");
                ++i;
                continue;
            }
            break;
        }
        if (i != e) SyntaxNear(t_[i].text);
    } else {
        // For INSERT ... SELECT, the targets are handed to the next Sequence through
        // insertTargets_; any other form is copied as it is.
        if (IsWord(i, "SELECT")) insertTargets_ = std::move(targets);
        out.Add(Sequence(i, e));
    }
    tr.sql = out.Take();
    return tr;
}

Translation Translator::Update(size_t b, size_t e) {
    size_t i = b + 1;
    // UPDATE TOP is refused, and SET must follow the target name.
    if (IsWord(i, "TOP")) NotSupported("UPDATE TOP");
    std::vector<std::string> parts;
    std::string target = NameChain(i, e, &parts);
    if (!IsWord(i, "SET")) SyntaxNear(i < e ? t_[i].text : target);
    // UPDATE t SET ... FROM: a FROM clause that names t again would join a
    // second copy of it in SQLite, so it is refused.
    size_t from = FindWord(i, e, "FROM");
    if (from < e) {
        size_t where = FindWord(from, e, "WHERE");
        int depth = 0;
        for (size_t k = from; k < where; ++k) {
            if (t_[k].kind == TokenKind::LParen) ++depth;
            if (t_[k].kind == TokenKind::RParen) --depth;
            bool startsTable = depth == 0 && (IsWord(k, "FROM") || IsWord(k, "JOIN") ||
                                              t_[k].kind == TokenKind::Comma);
            if (!startsTable || !IsName(k + 1)) continue;
            size_t j = k + 1;
            while (j + 2 < where && t_[j + 1].kind == TokenKind::Dot) j += 2;
            // Each table named after FROM, JOIN or a depth-0 comma is compared by its last part,
            // case ignored, so both OTHER.T and T match an update of T.
            if (EqualsNoCase(t_[j].text, parts.back())) {
                NotSupported("UPDATE ... FROM that names the updated table again");
            }
        }
    }
    Translation tr;
    tr.kind = Translation::Kind::Command;
    tr.changesRows = true;
    tr.write = {WriteTarget::Event::Update, parts.back(), {}};
    // The SET list: "column = value" items up to FROM or WHERE.
    const size_t setEnd = std::min(FindWord(i + 1, e, "FROM"), FindWord(i + 1, e, "WHERE"));
    for (const Range& item : SplitArgs(i + 1, setEnd)) {
        size_t k = item.begin;
        while (k + 2 < item.end && t_[k + 1].kind == TokenKind::Dot) k += 2;
        if (IsName(k)) tr.write.setColumns.push_back(ToUpper(t_[k].text));
    }
    Joiner out;
    out.Add("UPDATE");
    out.Add(target);
    // Handed to the Sequence that follows; with no catalog or an unknown table it is null and SET
    // values stay unconverted.
    assignTable_ = o_.catalog ? o_.catalog->Table(parts.back()) : nullptr;
    // Sequence starts at SET, which turns the SET list on for it.
    out.Add(Sequence(i, e));
    tr.sql = out.Take();
    return tr;
}

// DELETE [FROM] table followed by WHERE or nothing; a second FROM, the join form, is refused.
Translation Translator::Delete(size_t b, size_t e) {
    size_t i = b + 1;
    if (IsWord(i, "TOP")) NotSupported("DELETE TOP");
    if (IsWord(i, "FROM")) ++i;
    std::vector<std::string> parts;
    std::string target = NameChain(i, e, &parts);
    if (FindWord(i, e, "FROM") < e) NotSupported("DELETE with a second FROM clause");
    Translation tr;
    tr.kind = Translation::Kind::Command;
    tr.changesRows = true;
    tr.write = {WriteTarget::Event::Delete, parts.back(), {}};
    Joiner out;
    out.Add("DELETE FROM");
    out.Add(target);
    out.Add(Sequence(i, e));
    tr.sql = out.Take();
    return tr;
}

// Dispatches on the word after CREATE; CREATE OR ... is a syntax error at the following word.
Translation Translator::Create(size_t b, size_t e) {
    size_t i = b + 1;
    if (IsWord(i, "TABLE")) return CreateTable(i + 1, e);
    if (IsWord(i, "INDEX") || IsWord(i, "UNIQUE") || IsWord(i, "CLUSTERED") ||
        IsWord(i, "NONCLUSTERED")) {
        return CreateIndex(i, e);
    }
    if (IsWord(i, "TRIGGER")) return CreateTrigger(i + 1, e);
    if (IsWord(i, "OR")) SyntaxNear(i + 1 < e ? t_[i + 1].text : "OR");
    NotSupported("CREATE " + (i < e ? t_[i].upper : std::string()) + " statements");
}

Translation Translator::CreateTable(size_t i, size_t e) {
    std::vector<std::string> parts;
    NameChain(i, e, &parts);
    // The table is qualified with the owner's schema when it has one part.
    std::string table = Qualified(parts);
    if (i >= e || t_[i].kind != TokenKind::LParen) SyntaxNear(i < e ? t_[i].text : parts.back());
    size_t close = MatchParen(i, e);
    if (close + 1 != e) NotSupported("CREATE TABLE options after the column list");
    // Text columns carry the library's collation in their declaration, so comparisons on them
    // follow it without a COLLATE in each query.
    const std::string collate = Collation();
    std::vector<std::string> defs;
    int column = 0;
    for (const Range& def : SplitArgs(i + 1, close)) {
        ++column;
        size_t k = def.begin;
        // A definition starting with a keyword, such as CONSTRAINT or PRIMARY, is a table
        // constraint and is refused.
        if (!IsName(k)) NotSupported("table constraints in CREATE TABLE");
        std::string name = Identifier(t_[k++]);
        if (k >= def.end || t_[k].kind != TokenKind::Word) SyntaxNear(name);
        std::string type = t_[k].upper;
        std::string typeText = t_[k].text;
        ++k;
        std::vector<std::string> sizes;
        // Sizes must be single tokens and are upper-cased, so MAX is recognised.
        if (k < def.end && t_[k].kind == TokenKind::LParen) {
            size_t end = MatchParen(k, def.end);
            for (const Range& a : SplitArgs(k + 1, end)) {
                if (a.end - a.begin != 1) SyntaxNear(typeText);
                sizes.push_back(t_[a.begin].upper);
            }
            k = end + 1;
        }
        std::string mapped;
        std::vector<std::string> checks;
        if (type == "INT" || type == "INTEGER") mapped = "INT";
        else if (type == "BIGINT" || type == "SMALLINT" || type == "TINYINT" || type == "BIT") mapped = type;
        else if (type == "VARCHAR" || type == "NVARCHAR" || type == "CHAR" || type == "NCHAR") {
            // Without a length the column holds one character.
            std::string width = sizes.empty() ? "1" : sizes[0];
            // The type name and width are kept in the SQLite declaration, e.g. VARCHAR(20)
            // followed by the collation.
            mapped = type;
            if (width != "MAX") mapped += "(" + width + ")";
            mapped += collate;
            if (width != "MAX") {
                // The width is checked on the length without trailing blanks, so VARCHAR(3) adds
                // CHECK (length(rtrim(c)) <= 3); MAX gets no check.
                checks.push_back("CHECK (length(rtrim(" + name + ")) <= " + width + ")");
            }
        } else if (type == "TEXT" || type == "NTEXT") mapped = "TEXT" + collate;
        else if (type == "DATETIME" || type == "SMALLDATETIME" || type == "DATETIME2") mapped = "DATETIME";
        else if (type == "FLOAT" || type == "REAL") mapped = "FLOAT";
        else if (type == "DECIMAL" || type == "NUMERIC") {
            // DECIMAL(p,s) becomes NUMERIC(p,s), and a bare DECIMAL becomes NUMERIC.
            mapped = "NUMERIC";
            if (!sizes.empty()) {
                mapped += "(" + sizes[0];
                for (size_t s = 1; s < sizes.size(); ++s) mapped += "," + sizes[s];
                mapped += ")";
            }
        } else if (type == "MONEY") mapped = "NUMERIC(19,4)";
        else {
            // An unknown type fails, naming the column's 1-based position.
            Fail(sqlerr::kUnknownDataType, "Column, parameter, or variable #" + std::to_string(column) +
                                               ": Cannot find data type " + typeText + ".");
        }
        std::string text = name + " " + mapped;
        // Column options: NULL is dropped, NOT NULL, PRIMARY KEY and UNIQUE are copied, and
        // DEFAULT takes only a literal or NULL. IDENTITY is refused, and anything else, such as
        // DEFAULT GETDATE(), is a syntax error.
        while (k < def.end) {
            if (IsWord(k, "NULL")) {
                ++k;
            } else if (IsWord(k, "NOT") && IsWord(k + 1, "NULL")) {
                text += " NOT NULL";
                k += 2;
            } else if (IsWord(k, "PRIMARY") && IsWord(k + 1, "KEY")) {
                text += " PRIMARY KEY";
                k += 2;
            } else if (IsWord(k, "UNIQUE")) {
                text += " UNIQUE";
                ++k;
            } else if (IsWord(k, "DEFAULT") && k + 1 < def.end &&
                       (t_[k + 1].kind == TokenKind::String || t_[k + 1].kind == TokenKind::Number ||
                        IsWord(k + 1, "NULL"))) {
                const Token& v = t_[k + 1];
                text += " DEFAULT " + (v.kind == TokenKind::String ? Literal(v.text) : v.upper);
                k += 2;
            } else if (IsWord(k, "IDENTITY")) {
                NotSupported("IDENTITY columns");
            } else {
                SyntaxNear(t_[k].text);
            }
        }
        // CHECK constraints follow the other options.
        for (const auto& check : checks) text += " " + check;
        defs.push_back(text);
    }
    // An empty column list is a syntax error.
    if (defs.empty()) SyntaxNear(")");
    Translation tr;
    tr.kind = Translation::Kind::Command;
    tr.sql = "CREATE TABLE " + table + " (";
    for (size_t d = 0; d < defs.size(); ++d) tr.sql += (d ? ", " : "") + defs[d];
    tr.sql += ")";
    return tr;
}

Translation Translator::CreateIndex(size_t i, size_t e) {
    bool unique = false;
    // CLUSTERED and NONCLUSTERED are accepted and dropped; only UNIQUE is kept.
    while (IsWord(i, "UNIQUE") || IsWord(i, "CLUSTERED") || IsWord(i, "NONCLUSTERED")) {
        unique = unique || IsWord(i, "UNIQUE");
        ++i;
    }
    if (!IsWord(i, "INDEX")) SyntaxNear(i < e ? t_[i].text : "INDEX");
    ++i;
    // The index name must be a single part.
    if (!IsName(i) || (i + 1 < e && t_[i + 1].kind == TokenKind::Dot)) {
        SyntaxNear(i < e ? t_[i].text : "INDEX");
    }
    std::string index = Identifier(t_[i++]);
    if (!IsWord(i, "ON")) SyntaxNear(i < e ? t_[i].text : index);
    ++i;
    std::vector<std::string> parts;
    NameChain(i, e, &parts);
    if (parts.size() > 2) NotSupported("names with more than two parts");
    if (i >= e || t_[i].kind != TokenKind::LParen) SyntaxNear(parts.back());
    size_t close = MatchParen(i, e);
    if (close + 1 != e) NotSupported("CREATE INDEX options");
    std::string columns;
    // Each column is a name with an optional ASC or DESC, and nothing more.
    for (const Range& c : SplitArgs(i + 1, close)) {
        size_t k = c.begin;
        if (!columns.empty()) columns += ", ";
        columns += NameChain(k, c.end);
        if (IsWord(k, "ASC") || IsWord(k, "DESC")) columns += " " + t_[k++].upper;
        if (k != c.end) SyntaxNear(t_[k].text);
    }
    // The index name carries the table's schema, or the owner's for a one-part table name, while
    // the table in ON stays unqualified, as SQLite requires an index to sit in its table's schema.
    std::string schema = parts.size() == 2 ? parts[0] : o_.owner;
    Translation tr;
    tr.kind = Translation::Kind::Command;
    tr.sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
             Identifier(Token{TokenKind::Word, schema, ToUpper(schema)}) + "." + index + " ON " +
             Identifier(Token{TokenKind::Word, parts.back(), ToUpper(parts.back())}) + " (" +
             columns + ")";
    return tr;
}

// CREATE TRIGGER [schema.]name ON [schema.]table FOR|AFTER INSERT[, UPDATE]
// AS body. The body is compiled here, so that what the emulator cannot run
// is refused now and not when the trigger fires.
Translation Translator::CreateTrigger(size_t i, size_t e) {
    std::vector<std::string> name;
    NameChain(i, e, &name);
    // Names of trigger and table may have at most two parts; WITH options, INSTEAD OF and a
    // missing FOR or AFTER are refused.
    if (name.size() > 2) NotSupported("names with more than two parts");
    if (!IsWord(i, "ON")) SyntaxNear(i < e ? t_[i].text : name.back());
    ++i;
    std::vector<std::string> table;
    NameChain(i, e, &table);
    if (table.size() > 2) NotSupported("names with more than two parts");
    if (IsWord(i, "WITH")) NotSupported("trigger options");
    if (IsWord(i, "INSTEAD")) NotSupported("INSTEAD OF triggers");
    if (!IsWord(i, "FOR") && !IsWord(i, "AFTER")) SyntaxNear(i < e ? t_[i].text : table.back());
    ++i;
    Translation tr;
    tr.kind = Translation::Kind::CreateTrigger;
    // Events are a comma-separated list of INSERT and UPDATE; DELETE is refused.
    for (;;) {
        if (IsWord(i, "INSERT")) tr.onInsert = true;
        else if (IsWord(i, "UPDATE")) tr.onUpdate = true;
        else if (IsWord(i, "DELETE")) NotSupported("triggers for DELETE");
        else SyntaxNear(i < e ? t_[i].text : "FOR");
        ++i;
        if (i < e && t_[i].kind == TokenKind::Comma) {
            ++i;
            continue;
        }
        break;
    }
    if (IsWord(i, "NOT")) NotSupported("NOT FOR REPLICATION");
    if (!IsWord(i, "AS")) SyntaxNear(i < e ? t_[i].text : "AS");
    ++i;
    // The trigger's schema defaults to the owner.
    tr.triggerSchema = name.size() == 2 ? name[0] : o_.owner;
    tr.triggerName = name.back();
    tr.triggerTable = table.back();
    // A qualified table must be in the trigger's schema, case ignored.
    if (table.size() == 2 && !EqualsNoCase(table[0], tr.triggerSchema)) {
        Fail(sqlerr::kTriggerSchema, "Cannot create trigger '" + tr.triggerName +
                                         "' because its schema is different from the schema of the target "
                                         "table or view.");
    }
    // The body is compiled with a copy of the options marked as a trigger body for this table,
    // which enables variables, UPDATE() and the inserted and deleted tables; a failure from the
    // compiler is rethrown as Failed.
    DialectOptions body = o_;
    body.triggerBody = true;
    body.triggerTable = tr.triggerTable;
    auto compiled = CompileTriggerBody(t_, i, e, body);
    if (auto failure = std::get_if<SqlFailure>(&compiled)) throw Failed{*failure};
    tr.program = std::get<std::shared_ptr<const TriggerProgram>>(compiled);
    return tr;
}

// Handles DROP TABLE or DROP TRIGGER of one object with an optional IF EXISTS; sql qualifies the
// name with the owner, while dropName keeps it dotted as written.
Translation Translator::Drop(size_t b, size_t e) {
    size_t i = b + 1;
    std::string kind;
    if (IsWord(i, "TABLE")) kind = "table";
    else if (IsWord(i, "TRIGGER")) kind = "trigger";
    else NotSupported("DROP " + (i < e ? t_[i].upper : std::string()) + " statements");
    ++i;
    bool ifExists = IsWord(i, "IF") && IsWord(i + 1, "EXISTS");
    if (ifExists) i += 2;
    std::vector<std::string> parts;
    NameChain(i, e, &parts);
    if (i != e) NotSupported("DROP of more than one object");
    Translation tr;
    tr.kind = Translation::Kind::Command;
    tr.sql = "DROP " + ToUpper(kind) + (ifExists ? " IF EXISTS " : " ") + Qualified(parts);
    tr.dropKind = kind;
    for (size_t p = 0; p < parts.size(); ++p) tr.dropName += (p ? "." : "") + parts[p];
    return tr;
}

// GRANT, REVOKE and DENY are parsed only for the object after ON, recorded as schema.name with the
// owner as the default; no SQL is produced.
Translation Translator::Grant(size_t b, size_t e) {
    size_t on = FindWord(b, e, "ON");
    if (on == e) NotSupported(t_[b].upper + " without an object");
    size_t i = on + 1;
    std::vector<std::string> parts;
    NameChain(i, e, &parts);
    if (parts.size() > 2) NotSupported("names with more than two parts");
    Translation tr;
    tr.kind = Translation::Kind::Grant;
    tr.grantObject = parts.size() == 2 ? parts[0] + "." + parts[1] : o_.owner + "." + parts[0];
    return tr;
}

Translation Translator::If(size_t b, size_t e) {
    // IF <condition> <statement>: the statement starts at the first
    // statement word outside parentheses.
    static const std::unordered_set<std::string> starts = {"DROP",   "DELETE", "INSERT", "UPDATE",
                                                           "CREATE", "GRANT",  "SELECT", "BEGIN"};
    // The statement begins at the first depth-0 statement word after IF, so a SELECT inside a
    // parenthesised EXISTS subquery stays in the condition.
    size_t s = e;
    int depth = 0;
    for (size_t k = b + 1; k < e; ++k) {
        if (t_[k].kind == TokenKind::LParen) ++depth;
        if (t_[k].kind == TokenKind::RParen) --depth;
        if (depth == 0 && t_[k].kind == TokenKind::Word && starts.count(t_[k].upper)) {
            s = k;
            break;
        }
    }
    // No statement word, or one right after IF, leaves an empty side and is a syntax error.
    if (s == e || s == b + 1) SyntaxNear("IF");
    if (IsWord(s, "BEGIN")) NotSupported("IF with a BEGIN ... END block");
    Translation tr;
    tr.kind = Translation::Kind::Conditional;
    tr.condition = "SELECT CASE WHEN " + Sequence(b + 1, s) + " THEN 1 ELSE 0 END";
    // The body is translated recursively, so an IF may govern another IF.
    tr.body = std::make_shared<Translation>(Statement(s, e));
    return tr;
}

// BEGIN TRAN[SACTION] [name], COMMIT [TRAN[SACTION] | WORK] [name],
// ROLLBACK [TRAN[SACTION] | WORK] [name]; the name is not used.
Translation Translator::Transaction(size_t b, size_t e) {
    Translation tr;
    tr.kind = Translation::Kind::Transaction;
    const std::string& w = t_[b].upper;
    size_t i = b + 1;
    bool transactionWord = IsWord(i, "TRAN") || IsWord(i, "TRANSACTION");
    if (w == "BEGIN") {
        if (!transactionWord) NotSupported("BEGIN ... END blocks");
        tr.transaction = Translation::TransactionOp::Begin;
    } else {
        tr.transaction = w == "COMMIT" ? Translation::TransactionOp::Commit
                                       : Translation::TransactionOp::Rollback;
        transactionWord = transactionWord || IsWord(i, "WORK");
    }
    if (transactionWord) ++i;
    // An optional transaction name is skipped; a variable in its place is refused.
    if (i < e && (IsName(i) || t_[i].kind == TokenKind::Variable)) {
        if (t_[i].kind == TokenKind::Variable) NotSupported("variables (" + t_[i].text + ")");
        ++i;
    }
    if (i != e) SyntaxNear(t_[i].text);
    // BEGIN always yields BEGIN TRANSACTION, and COMMIT or ROLLBACK yield COMMIT TRANSACTION or
    // ROLLBACK TRANSACTION whichever word followed them.
    tr.sql = w == "BEGIN" ? "BEGIN TRANSACTION" : w + " TRANSACTION";
    return tr;
}

// SET LANGUAGE name and SET DATEFORMAT order: the name or order as a word,
// a quoted name or a string; the session takes it when the statement runs.
Translation Translator::Set(size_t b, size_t e) {
    // Exactly three tokens are allowed: SET, LANGUAGE or DATEFORMAT, and the value, so SET
    // DATEFORMAT dmy gives setting DATEFORMAT and value dmy.
    const size_t value = b + 2;
    if (value >= e) SyntaxNear(t_[b + 1].text);
    const Token& v = t_[value];
    if (v.kind == TokenKind::Variable) NotSupported("variables (" + v.text + ")");
    if (v.kind != TokenKind::Word && v.kind != TokenKind::QuotedName && v.kind != TokenKind::String) SyntaxNear(v.text);
    if (value + 1 != e) SyntaxNear(t_[value + 1].text);
    Translation tr;
    tr.kind = Translation::Kind::Setting;
    tr.setting = t_[b + 1].upper;
    tr.settingValue = v.text;
    return tr;
}

Translation Translator::Statement(size_t b, size_t e) {
    Translation tr;
    // An empty range gives a default-constructed Translation.
    if (b == e) return tr;
    const Token& first = t_[b];
    if (first.kind != TokenKind::Word) SyntaxNear(first.text);
    const std::string& w = first.upper;
    // A query's SQL and its predicted column names come from the same tokens.
    if (w == "SELECT") {
        tr.kind = Translation::Kind::Query;
        tr.sql = Sequence(b, e);
        tr.columnNames = SelectNames(b, e);
        return tr;
    }
    if (w == "INSERT") return Insert(b, e);
    if (w == "UPDATE") return Update(b, e);
    if (w == "DELETE") return Delete(b, e);
    if (w == "CREATE") return Create(b, e);
    if (w == "DROP") return Drop(b, e);
    if (w == "GRANT" || w == "REVOKE" || w == "DENY") return Grant(b, e);
    if (w == "IF") return If(b, e);
    if (w == "BEGIN" || w == "COMMIT" || w == "ROLLBACK") return Transaction(b, e);
    if (w == "SET" && (IsWord(b + 1, "LANGUAGE") || IsWord(b + 1, "DATEFORMAT"))) return Set(b, e);
    // Known statement words not handled above are reported as unsupported; anything else is a
    // syntax error.
    if (BatchWords().count(w)) NotSupported(w + " statements");
    SyntaxNear(first.text);
}

}  // namespace

TranslateResult TranslateStatement(std::string_view statement, const DialectOptions& options) {
    TokenizeResult tokens = Tokenize(statement);
    // A tokenizer error is returned with its own code and message.
    if (tokens.error) return SqlFailure{tokens.error->code, tokens.error->message};
    auto& t = tokens.tokens;
    while (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    // A trigger's body is a batch of statements of its own.
    const bool trigger = t.size() > 1 && t[0].upper == "CREATE" && t[1].upper == "TRIGGER";
    int depth = 0;
    for (const auto& token : t) {
        // Outside CREATE TRIGGER, any semicolon left after the trailing ones were dropped means a
        // second statement.
        if (token.kind == TokenKind::Semicolon && !trigger) {
            return SqlFailure{sqlerr::kNotSupported,
                              "The emulator does not run more than one statement at a time."};
        }
        if (token.kind == TokenKind::LParen) ++depth;
        // A ')' with no open '(' fails at once; an unclosed '(' fails after the scan.
        if (token.kind == TokenKind::RParen && --depth < 0) {
            return SqlFailure{sqlerr::kSyntax, "Incorrect syntax near ')'."};
        }
    }
    if (depth != 0) return SqlFailure{sqlerr::kSyntax, "Incorrect syntax near '('."};
    try {
        Translator translator(t, options);
        Translation tr = translator.Statement(0, t.size());
        // A trigger keeps the original statement text as its sql.
        if (tr.kind == Translation::Kind::CreateTrigger) tr.sql = std::string(statement);
        return tr;
    } catch (const Failed& failed) {
        return failed.failure;
    }
}

// Translates one statement from a token range of an existing vector, skipping the semicolon and
// balance checks of TranslateStatement.
TranslateResult TranslateTokens(const std::vector<Token>& tokens, size_t begin, size_t end,
                                const DialectOptions& options) {
    try {
        return Translator(tokens, options).Statement(begin, end);
    } catch (const Failed& failed) {
        return failed.failure;
    }
}

std::variant<std::string, SqlFailure> TranslateCondition(const std::vector<Token>& tokens, size_t begin,
                                                         size_t end, const DialectOptions& options) {
    try {
        // An empty condition is a syntax error near IF.
        if (begin == end) SyntaxNear("IF");
        return Translator(tokens, options).Condition(begin, end);
    } catch (const Failed& failed) {
        return failed.failure;
    }
}

std::variant<std::string, SqlFailure> TranslateExpression(const std::vector<Token>& tokens, size_t begin,
                                                          size_t end, const DialectOptions& options) {
    try {
        // An empty expression is a syntax error near '='; the result is SELECT followed by the
        // expression.
        if (begin == end) SyntaxNear("=");
        return Translator(tokens, options).Value(begin, end);
    } catch (const Failed& failed) {
        return failed.failure;
    }
}

namespace {

// Reads a declared column type back into a ColumnType: the upper-cased name before '(' decides the
// kind, and a text type's length is the number after '('. So 'VARCHAR(20) COLLATE NOCASE' gives
// Text of length 20, 'CHAR(5)' also sets fixed, and 'VARCHAR(MAX)' reads length 0. Unknown names
// stay Unknown.
ColumnType TypeOf(std::string_view declared) {
    std::string t = ToUpper(declared);
    const size_t paren = t.find('(');
    std::string base = t.substr(0, paren);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    ColumnType c;
    using Kind = ColumnType::Kind;
    if (base == "INT" || base == "INTEGER" || base == "SMALLINT" || base == "TINYINT" || base == "BIT") {
        c.kind = Kind::Int;
    } else if (base == "BIGINT") {
        c.kind = Kind::BigInt;
    } else if (base == "FLOAT" || base == "REAL" || base == "NUMERIC" || base == "DECIMAL" || base == "MONEY") {
        c.kind = Kind::Float;
    } else if (base == "DATETIME" || base == "SMALLDATETIME" || base == "DATETIME2" || base == "DATE") {
        c.kind = Kind::Date;
    } else if (base == "VARCHAR" || base == "NVARCHAR" || base == "CHAR" || base == "NCHAR" || base == "TEXT" ||
               base == "NTEXT") {
        c.kind = Kind::Text;
        c.fixed = base == "CHAR" || base == "NCHAR";
        if (paren != std::string::npos) c.length = std::atoi(t.c_str() + paren + 1);
    }
    return c;
}

}  // namespace

// Each column is listed under its table in declared order, and also in one map by column name
// alone, which ColumnOf uses. When a name recurs with a different kind, the merged entry becomes
// Unknown; with the same kind but a different length or fixedness, only its length drops to 0, so
// it is still text but no longer fitted.
void SchemaCatalog::Add(std::string_view table, std::string_view column, std::string_view declaredType) {
    const ColumnType type = TypeOf(declaredType);
    const std::string name = ToUpper(column);
    tables_[ToUpper(table)].emplace_back(name, type);
    auto [at, added] = columns_.emplace(name, type);
    if (added) return;
    if (at->second.kind != type.kind) at->second = ColumnType{};
    else if (at->second.length != type.length || at->second.fixed != type.fixed) at->second.length = 0;
}

// Case-insensitive lookup; an unknown name gives the default, Unknown type.
ColumnType SchemaCatalog::Column(std::string_view name) const {
    auto found = columns_.find(ToUpper(name));
    return found == columns_.end() ? ColumnType{} : found->second;
}

// Case-insensitive lookup of a table's columns in declared order, or null for an unknown table.
const std::vector<std::pair<std::string, ColumnType>>* SchemaCatalog::Table(std::string_view name) const {
    auto found = tables_.find(ToUpper(name));
    return found == tables_.end() ? nullptr : &found->second;
}

// @@ names become @DMSIM_ followed by the upper-cased rest, so @@XACT_STATE gives
// @DMSIM_XACT_STATE; other names lose their first character and are upper-cased, so @count gives
// @COUNT.
std::string VariableParameter(std::string_view variable) {
    if (variable.substr(0, 2) == "@@") return "@DMSIM_" + ToUpper(std::string(variable.substr(2)));
    return "@" + ToUpper(std::string(variable.substr(variable.empty() ? 0 : 1)));
}

// Gives a readable line for each translation kind: grants and triggers are summarised, settings
// and conditionals rebuilt, and the rest show their SQL; a conditional includes its body's
// description recursively.
std::string Describe(const Translation& translation) {
    switch (translation.kind) {
        case Translation::Kind::Empty:
            return "";
        case Translation::Kind::Grant:
            return "GRANT (no effect) ON " + translation.grantObject;
        case Translation::Kind::CreateTrigger:
            return "CREATE TRIGGER " + translation.triggerSchema + "." + translation.triggerName + " ON " +
                   translation.triggerTable + (translation.onInsert ? " INSERT" : "") +
                   (translation.onUpdate ? " UPDATE" : "");
        case Translation::Kind::Transaction:
            return translation.sql;
        case Translation::Kind::Setting:
            return "SET " + translation.setting + " " + translation.settingValue;
        case Translation::Kind::Conditional:
            return "IF (" + translation.condition + ") " +
                   (translation.body ? Describe(*translation.body) : std::string());
        default:
            return translation.sql;
    }
}

}  // namespace dmsim
