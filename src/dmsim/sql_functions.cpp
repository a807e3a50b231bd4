/*
 * Registers SQLite scalar functions, an aggregate and a collation on a LibraryDb's connection, so
 * that translated statements compute by SQL Server's rules. These cover typed arithmetic with
 * overflow and divide-by-zero errors, CAST and TRY_CAST, fitting text to column widths, LEN,
 * dates, object ids, case folding, collation-aware CHARINDEX, REPLACE and LIKE, and an AVG that
 * keeps whole numbers whole. Each function registered through Register receives the LibraryDb as
 * its user data, and Db recovers it to read date settings, the clock, the owner and case
 * sensitivity. Errors are raised through Fail as 'dmsim:<number>:<text>', and FunctionErrorOf
 * splits such a message back into the server error number and text. RegisterSqlFunctions must run
 * on a connection before any translated SQL that calls the dm_ names, like or NOCASE is prepared
 * there.
 */
#include "dmsim/sql_functions.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "dmsim/collation.h"
#include "dmsim/date_text.h"
#include "dmsim/library_db.h"

namespace dmsim {

namespace {

// Marks a message as raised by these functions so FunctionErrorOf can tell it from SQLite's own
// errors; Fail and FunctionErrorOf must agree on it.
constexpr std::string_view kErrorPrefix = "dmsim:";

// Builds the message from the prefix, the number and the text, e.g. 8134 and 'Divide by zero error
// encountered.' give 'dmsim:8134:Divide by zero error encountered.', and passes its byte length;
// SQLite copies the message, so the local string may die on return.
void Fail(sqlite3_context* ctx, int32_t number, const std::string& text) {
    std::string message = std::string(kErrorPrefix) + std::to_string(number) + ":" + text;
    sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

// The LibraryDb pointer is the user data that Register passes to sqlite3_create_function_v2, so
// only functions registered through Register may call this; dm_avg is registered with null user
// data and never does.
LibraryDb& Db(sqlite3_context* ctx) { return *static_cast<LibraryDb*>(sqlite3_user_data(ctx)); }

// Reads the value as text with its byte length, so bytes after an embedded zero are kept; a NULL
// value yields an empty string, so callers that must tell NULL apart test the type first.
std::string Text(sqlite3_value* v) {
    const auto* t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because s is usually a temporary
// that dies when the function returns.
void ResultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Moves two indexes inward past whitespace at both ends; an all-blank or empty input yields an
// empty string.
std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// A text that is a whole number, as SQL Server converts varchar to int.
std::optional<int64_t> TextToInt(const std::string& text) {
    // Surrounding whitespace is ignored, so ' 42 ' reads as 42.
    std::string s = TrimBlanks(text);
    if (s.empty()) return int64_t{0};  // '' converts to 0 in SQL Server
    // Allows one optional sign; a lone '-' or '+' fails on the next line, and '+-5' fails in the
    // digit loop.
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    // Only digits may follow the sign, so '1.0', '1e3' and '0x10' are refused here rather than
    // being read partly by strtoll.
    for (size_t j = i; j < s.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(s[j]))) return std::nullopt;
    }
    // errno is cleared first because strtoll only sets it on overflow; a digit string beyond 64
    // bits sets ERANGE and is refused, while anything within 64 bits passes and is range-checked
    // against int by the caller.
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return v;
}

// Accepts any form strtod reads, such as '1e3' or '.5', unlike TextToInt; end must reach the
// terminator, so '12abc' fails, and a non-finite result from 'inf', 'nan' or a value too large for
// a double is refused.
std::optional<double> TextToDouble(const std::string& text) {
    std::string s = TrimBlanks(text);
    if (s.empty()) return 0.0;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Quotes the text as the caller received it, untrimmed, inside the server's varchar-to-int
// message.
std::string IntConversionError(const std::string& text) {
    return "Conversion failed when converting the varchar value '" + text +
           "' to data type int.";
}

// Shared by arithmetic, CAST and AVG; which one applies depends on whether the operands or target
// are 32-bit.
constexpr const char* kIntOverflow = "Arithmetic overflow error converting expression to data type int.";
constexpr const char* kBigintOverflow = "Arithmetic overflow error converting expression to data type bigint.";

// True when v fits a 32-bit int; whole numbers travel as 64-bit values and this enforces int
// limits on them.
bool InInt(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The order must match the names table in Arithmetic, which is indexed by the enumerator's value.
enum class Op { Add, Subtract, Multiply, Divide, Modulo };

// a <op> b with SQL Server's meaning: NULL wins, a text meeting a number
// must read as that number, whole numbers stay whole and overflow as an int
// does (as a bigint once either side is beyond an int), and a division by 0
// fails. "+" of two texts concatenates.
void Arithmetic(sqlite3_context* ctx, sqlite3_value** argv, Op op) {
    // NULL is tested before anything else, so NULL + 'abc' is NULL rather than a conversion error.
    int ta = sqlite3_value_type(argv[0]);
    int tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (ta == SQLITE_BLOB || tb == SQLITE_BLOB) {
        Fail(ctx, 402, "The data types varbinary and varchar are incompatible in the add operator.");
        return;
    }
    // Two texts: '+' concatenates, so 'ab' + 'c' gives 'abc'; every other operator fails with
    // error 8117, naming the operator.
    if (ta == SQLITE_TEXT && tb == SQLITE_TEXT) {
        if (op == Op::Add) {
            ResultText(ctx, Text(argv[0]) + Text(argv[1]));
        } else {
            static const char* names[] = {"add", "subtract", "multiply", "divide", "modulo"};
            Fail(ctx, 8117, std::string("Operand data type varchar is invalid for ") + names[static_cast<int>(op)] +
                                " operator.");
        }
        return;
    }
    // A float on either side makes the whole computation floating point and reads a text operand
    // as a float, so 1.5 + '2' gives 3.5, while 1 + '2.5' is read as an int and fails with error
    // 245.
    bool anyReal = ta == SQLITE_FLOAT || tb == SQLITE_FLOAT;
    // Fills d, and i for whole numbers, from one operand; after a failed text conversion it has
    // already set the error and returns false so the caller stops. i stays unset for a float,
    // which is fine because i is only read when no float is present.
    auto number = [&](sqlite3_value* v, int type, double& d, int64_t& i) -> bool {
        if (type == SQLITE_INTEGER) {
            i = sqlite3_value_int64(v);
            d = static_cast<double>(i);
            return true;
        }
        if (type == SQLITE_FLOAT) {
            d = sqlite3_value_double(v);
            return true;
        }
        std::string text = Text(v);
        if (anyReal) {
            auto parsed = TextToDouble(text);
            if (!parsed) {
                Fail(ctx, 8114, "Error converting data type varchar to float.");
                return false;
            }
            d = *parsed;
            return true;
        }
        auto parsed = TextToInt(text);
        if (!parsed) {
            Fail(ctx, 245, IntConversionError(text));
            return false;
        }
        i = *parsed;
        d = static_cast<double>(i);
        return true;
    };
    double da = 0, db = 0;
    int64_t ia = 0, ib = 0;
    // The left operand is converted first and the right is not tried when it fails, so when both
    // are bad texts the error names the left one.
    if (!number(argv[0], ta, da, ia) || !number(argv[1], tb, db, ib)) return;
    if (anyReal) {
        double r = 0;
        switch (op) {
            case Op::Add: r = da + db; break;
            case Op::Subtract: r = da - db; break;
            case Op::Multiply: r = da * db; break;
            case Op::Divide:
                // A zero divisor fails before dividing, so 1.0 / 0 never yields an infinity or
                // NaN.
                if (db == 0) {
                    Fail(ctx, 8134, "Divide by zero error encountered.");
                    return;
                }
                r = da / db;
                break;
            case Op::Modulo:
                if (db == 0) {
                    Fail(ctx, 8134, "Divide by zero error encountered.");
                    return;
                }
                // fmod keeps the sign of the dividend: -7.5 % 2 gives -1.5.
                r = std::fmod(da, db);
                break;
        }
        // A finite overflow such as 1e308 * 10 becomes infinity and is reported as float overflow.
        if (!std::isfinite(r)) {
            Fail(ctx, 8115, "Arithmetic overflow error converting expression to data type float.");
            return;
        }
        sqlite3_result_double(ctx, r);
        return;
    }
    // Whether both operands fit in 32 bits decides the result type: if they do, the result must
    // also fit, and otherwise only 64-bit overflow counts. So 2147483647 + 1 fails with the int
    // message, while 2147483648 + 1 gives 2147483649.
    const bool ints = InInt(ia) && InInt(ib);
    int64_t r = 0;
    bool overflow = false;
    switch (op) {
        // The builtins compute in 64 bits and report whether the true result wrapped.
        case Op::Add: overflow = __builtin_add_overflow(ia, ib, &r); break;
        case Op::Subtract: overflow = __builtin_sub_overflow(ia, ib, &r); break;
        case Op::Multiply: overflow = __builtin_mul_overflow(ia, ib, &r); break;
        case Op::Divide:
        case Op::Modulo:
            if (ib == 0) {
                Fail(ctx, 8134, "Divide by zero error encountered.");
                return;
            }
            // INT64_MIN / -1 is the one quotient that does not fit in 64 bits, so it is flagged
            // before dividing. Otherwise both operators truncate toward zero: -7 / 2 gives -3 and
            // -7 % 2 gives -1.
            overflow = ia == INT64_MIN && ib == -1;
            if (!overflow) r = op == Op::Divide ? ia / ib : ia % ib;
            break;
    }
    if (overflow || (ints && !InInt(r))) {
        Fail(ctx, 8115, ints ? kIntOverflow : kBigintOverflow);
        return;
    }
    sqlite3_result_int64(ctx, r);
}

// SQLite entry points for the five operators; the translator emits dm_add, dm_subtract,
// dm_multiply, dm_divide and dm_modulo calls in place of +, -, *, / and %.
void AddFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { Arithmetic(ctx, argv, Op::Add); }
void SubtractFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { Arithmetic(ctx, argv, Op::Subtract); }
void MultiplyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { Arithmetic(ctx, argv, Op::Multiply); }
void DivideFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { Arithmetic(ctx, argv, Op::Divide); }
void ModuloFunction(sqlite3_context* ctx, int, sqlite3_value** argv) { Arithmetic(ctx, argv, Op::Modulo); }

// dm_cast(value, kind, strict, length): CAST (strict, fails on bad input)
// and TRY_CAST (NULL on bad input) for DATETIME, INT (32 bits), BIGINT,
// FLOAT and VARCHAR; DATETEXT is VARCHAR of a value known to be a date;
// DATETEXTISO is the same in style 126 (yyyy-mm-ddThh:mi:ss.mmm, without
// the milliseconds when they are 0); DATEFROMTEXT is DATETIME of a
// character string, read by the session's
// language and date format (DATETIME reads the emulator's stored dates).
void CastFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // argv holds the value, the target kind as text, the strict flag and the VARCHAR length; the
    // function is registered for exactly four arguments.
    int type = sqlite3_value_type(argv[0]);
    std::string kind = Text(argv[1]);
    bool strict = sqlite3_value_int(argv[2]) != 0;
    // A NULL value gives NULL in both strict and TRY modes, before the kind is even examined.
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A strict cast fails with the given server error, while the TRY form returns NULL, so each
    // conversion path reports bad input through this one helper.
    auto refuse = [&](int32_t number, const std::string& message) {
        if (strict) Fail(ctx, number, message);
        else sqlite3_result_null(ctx);
    };
    // Read once for every kind; for a number this is SQLite's text rendering of it.
    std::string text = Text(argv[0]);
    if (kind == "DATETIME" || kind == "DATEFROMTEXT") {
        std::optional<DateTime> d;
        // DATETIME reads text with DefaultDateSettings, the form the emulator writes its own dates
        // in, while DATEFROMTEXT reads user strings with the session's language and date format
        // taken from the LibraryDb.
        const DateSettings reading = kind == "DATETIME" ? DefaultDateSettings() : Db(ctx).DateReading();
        // Text is parsed by ConvertToDateTime, and a whole number is taken as a day count for
        // DaysToDateTime.
        if (type == SQLITE_TEXT) d = ConvertToDateTime(text, reading);
        else if (type == SQLITE_INTEGER) d = DaysToDateTime(sqlite3_value_int64(argv[0]));
        else if (type == SQLITE_FLOAT) {
            // A real number is split into whole days and a fraction turned into milliseconds: 1.5
            // becomes day 1 plus llround(0.5 * 86400000) = 43200000 ms. Values at or beyond 3e6
            // days, or non-finite ones, leave d empty; the bound also keeps the cast to long long
            // in range.
            const double days = sqlite3_value_double(argv[0]);
            if (std::isfinite(days) && std::fabs(days) < 3e6) {
                const double whole = std::floor(days);
                d = DaysToDateTime(static_cast<long long>(whole));
                if (d) d = AddToDate(*d, "ms", std::llround((days - whole) * 86400000.0));
            }
        }
        // A result is emitted as FormatDateTime text. Failure is 241 for text that did not parse
        // and 8115 for a number out of range.
        if (d) {
            ResultText(ctx, FormatDateTime(*d));
        } else if (type == SQLITE_TEXT) {
            refuse(241, "Conversion failed when converting date and/or time from character string.");
        } else {
            refuse(8115, "Arithmetic overflow error converting expression to data type datetime.");
        }
        return;
    }
    if (kind == "INT" || kind == "BIGINT") {
        const bool narrow = kind == "INT";
        const char* overflow = narrow ? kIntOverflow : kBigintOverflow;
        // A whole number passes unchanged for BIGINT; for INT it must fit 32 bits, so 3000000000
        // fails with the int overflow message or, under TRY_CAST, gives NULL.
        if (type == SQLITE_INTEGER) {
            const int64_t v = sqlite3_value_int64(argv[0]);
            if (narrow && !InInt(v)) {
                refuse(8115, overflow);
                return;
            }
            sqlite3_result_int64(ctx, v);
            return;
        }
        if (type == SQLITE_FLOAT) {
            // The fraction is dropped toward zero first, so 2.9 gives 2 and -2.9 gives -2. The
            // limit is 2^31 or 2^63, and the test is written as a negation so that NaN fails too.
            const double v = std::trunc(sqlite3_value_double(argv[0]));
            const double limit = narrow ? 2147483648.0 : 9223372036854775808.0;
            if (!(v < limit && v >= -limit)) {
                refuse(8115, overflow);
                return;
            }
            sqlite3_result_int64(ctx, static_cast<int64_t>(v));
            return;
        }
        // Text goes through TextToInt, so '12.5' fails here even though the number 12.5 would
        // convert; text that parses but exceeds 32 bits for INT gets the separate error 248
        // quoting it.
        auto v = TextToInt(text);
        if (v && narrow && !InInt(*v)) {
            refuse(248, "The conversion of the varchar value '" + text + "' overflowed an int column.");
            return;
        }
        if (v) {
            sqlite3_result_int64(ctx, *v);
        } else {
            refuse(245, narrow ? IntConversionError(text)
                               : "Error converting data type varchar to bigint.");
        }
        return;
    }
    // Numbers of either type become doubles directly, and text must pass TextToDouble.
    if (kind == "FLOAT") {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
            return;
        }
        auto v = TextToDouble(text);
        if (v) {
            sqlite3_result_double(ctx, *v);
        } else {
            refuse(8114, "Error converting data type varchar to float.");
        }
        return;
    }
    // DATETEXT and DATETEXTISO reformat only a text that ParseDateTime recognises as a stored
    // date; unrecognised text and non-text values fall through unchanged to the VARCHAR path
    // below.
    if (kind == "DATETEXT" && type == SQLITE_TEXT) {
        if (auto d = ParseDateTime(text)) text = FormatDefault(*d);
    }
    if (kind == "DATETEXTISO" && type == SQLITE_TEXT) {
        if (auto d = ParseDateTime(text)) text = FormatIso(*d);
    }
    // VARCHAR(length): SQL Server cuts the text to the length in characters.
    int64_t length = sqlite3_value_int64(argv[3]);
    // A length of 0 or below leaves the text whole; this is what the translator passes for
    // VARCHAR(MAX).
    if (length > 0) text = FirstCharacters(text, static_cast<size_t>(length));
    ResultText(ctx, text);
}

// dm_fit(value, width, fixed): a value written into a text column of the
// width, as the server stores it: blanks beyond the width are cut, any other
// excess fails, and a CHAR column's value is padded with blanks to the width.
void FitFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL and blob values are returned unchanged, whatever the width.
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL || type == SQLITE_BLOB) return sqlite3_result_value(ctx, argv[0]);
    const auto width = static_cast<size_t>(sqlite3_value_int64(argv[1]));
    std::string text = Text(argv[0]);
    // Width is measured in characters with CharacterCount, so a multi-byte character counts once.
    size_t count = CharacterCount(text);
    // Excess is allowed only when every byte past the kept prefix is a blank: 'ab  ' into width 2
    // becomes 'ab', while 'abc' into width 2 fails with 8152. kept.size() is a byte offset, which
    // keeps the test right for multi-byte text.
    if (count > width) {
        std::string kept = FirstCharacters(text, width);
        if (text.find_first_not_of(' ', kept.size()) != std::string::npos) {
            return Fail(ctx, 8152, "String or binary data would be truncated.");
        }
        text = std::move(kept);
        count = width;
    }
    // A fixed-width column is padded with blanks, so 'ab' into CHAR(5) becomes 'ab   '; after a
    // cut count equals width, so no padding is added.
    if (sqlite3_value_int(argv[2]) != 0) text.append(width - count, ' ');
    ResultText(ctx, text);
}

// LEN: characters without the trailing blanks.
void LenFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Only space characters are stripped from the end; tabs and leading blanks still count, so '
    // a' gives 2.
    std::string text = Text(argv[0]);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    int64_t count = 0;
    // Counts UTF-8 characters by skipping continuation bytes of the form 10xxxxxx, so a two-byte
    // 'é' followed by a blank gives 1.
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    sqlite3_result_int64(ctx, count);
}

// Both date functions read the LibraryDb's clock through Now, formatted as UTC or local time,
// which is why they are registered as not deterministic.
void UtcDateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    ResultText(ctx, FormatUtc(Db(ctx).Now()));
}

void LocalDateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    ResultText(ctx, FormatLocal(Db(ctx).Now()));
}

// Only ProductVersion, in any letter case, is answered, from the spec's serverVersion; an empty
// version or any other property name gives NULL.
void ServerPropertyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string name = Text(argv[0]);
    const std::string& version = Db(ctx).Spec().serverVersion;
    if (EqualsNoCase(name, "ProductVersion") && !version.empty()) {
        ResultText(ctx, version);
    } else {
        sqlite3_result_null(ctx);
    }
}

// object_id('OWNER.NAME') for tables, object_id('NAME') for tables and
// triggers of this library's schema.
void ObjectIdFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    LibraryDb& db = Db(ctx);
    // Surrounding whitespace is trimmed, and brackets are removed wherever they stand, not only at
    // the ends of each part.
    std::string name = TrimBlanks(Text(argv[0]));
    // Brackets around the parts are allowed: [DOCSADM].[PROFILE].
    std::string cleaned;
    for (char c : name) {
        if (c != '[' && c != ']') cleaned += c;
    }
    std::string object = cleaned;
    // With a dot, the part before it must be this library's owner, case ignored, and no second dot
    // may follow; otherwise NULL results, so 'OTHER.PROFILE' gives NULL unless OTHER is the owner.
    if (auto dot = cleaned.find('.'); dot != std::string::npos) {
        std::string owner = cleaned.substr(0, dot);
        object = cleaned.substr(dot + 1);
        if (!EqualsNoCase(owner, db.Owner()) || object.find('.') != std::string::npos) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    // Tables, triggers and views in the owner's schema are matched without regard to case, and the
    // id is ObjectHash of the name as it is stored.
    auto found = db.QueryValue("SELECT name FROM " + QuoteName(db.Owner()) +
                                   ".sqlite_master WHERE type IN ('table', 'trigger', 'view') "
                                   "AND name = ? COLLATE NOCASE",
                               {object});
    if (IsNull(found)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, ObjectHash(AsText(found)));
}

// Exposes ObjectHash to SQL, so an existing object's name hashed here gives the same id that
// dm_object_id returns for it.
void ObjectHashFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int(ctx, ObjectHash(Text(argv[0])));
}

void DateAddFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // argv holds the part, the number and the date; a NULL number or date gives NULL, while the
    // part is always read as text.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string part = Text(argv[0]);
    // The date is read with ConvertToDateTime's default reading; the translator wraps a text
    // argument in a DATEFROMTEXT cast first so that the session's formats apply.
    auto date = ConvertToDateTime(Text(argv[2]));
    if (!date) {
        Fail(ctx, 241, "Conversion failed when converting date and/or time from character string.");
        return;
    }
    auto result = AddToDate(*date, part, sqlite3_value_int64(argv[1]));
    // When adding fails, a second try with 0 tells the cases apart: if adding 0 works, the part is
    // valid and the amount overflowed the datetime range (517); otherwise the part is not
    // recognised (155).
    if (!result) {
        if (AddToDate(*date, part, 0)) {
            Fail(ctx, 517, "Adding a value to a 'datetime' column caused an overflow.");
        } else {
            Fail(ctx, 155, "'" + part + "' is not a recognized dateadd option.");
        }
        return;
    }
    ResultText(ctx, FormatDateTime(*result));
}

// Read on every call, so CHARINDEX, REPLACE and LIKE follow the library's case setting.
bool CaseInsensitive(sqlite3_context* ctx) { return !Db(ctx).CaseSensitive(); }

// Only text is folded by UpperText; numbers and blobs are returned as they are.
void UpperFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    ResultText(ctx, UpperText(Text(argv[0])));
}

// Mirrors UpperFunction: only text is folded, by LowerText.
void LowerFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    ResultText(ctx, LowerText(Text(argv[0])));
}

// CHARINDEX(needle, haystack [, start]) in the library's collation.
void CharIndexFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A NULL in any argument, including a NULL start, gives NULL; without a start the search
    // begins at 1, and FindText does the matching.
    for (int k = 0; k < argc; ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    }
    const long long start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    sqlite3_result_int64(ctx, FindText(Text(argv[0]), Text(argv[1]), start, CaseInsensitive(ctx)));
}

// REPLACE(text, from, to) in the library's collation.
void ReplaceFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A NULL in any of the three arguments gives NULL; otherwise ReplaceText does the work in the
    // library's case mode.
    for (int k = 0; k < 3; ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    }
    ResultText(ctx, ReplaceText(Text(argv[0]), Text(argv[1]), Text(argv[2]), CaseInsensitive(ctx)));
}

// x LIKE pattern [ESCAPE e], which SQLite hands over as like(pattern, x, e).
void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Registering under the name like replaces SQLite's own LIKE operator on this connection, so
    // every LIKE in translated SQL lands here, for both the two- and three-argument forms.
    for (int k = 0; k < argc; ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    }
    int escape = -1;
    if (argc > 2) {
        const std::string e = Text(argv[2]);
        // The escape must be exactly one character: '' or '!!' fails with error 506.
        if (CharacterCount(e) != 1) {
            Fail(ctx, 506, "The invalid escape character \"" + e + "\" was specified in a LIKE predicate.");
            return;
        }
        // The escape is handed to LikeMatch as one byte value, with -1 meaning none, so a
        // character beyond ASCII fails with 50000 instead.
        escape = static_cast<unsigned char>(e[0]);
        if (escape >= 0x80) {
            Fail(ctx, 50000, "The emulator does not run an escape character beyond ASCII.");
            return;
        }
    }
    sqlite3_result_int(ctx, LikeMatch(Text(argv[0]), Text(argv[1]), CaseInsensitive(ctx), escape) ? 1 : 0);
}

// AVG as the server computes it: whole numbers give a whole number.
struct Average {
    // Sum of all values as doubles, used when any value is real.
    double realSum = 0;
    // Exact sum of whole values, used when all values are whole.
    int64_t intSum = 0;
    // Number of non-NULL values seen.
    int64_t count = 0;
    // Set once a float or a text value is seen; the average is then real.
    bool real = false;
    // Set once intSum wraps, and stays set.
    bool overflow = false;
};

void AverageStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // SQLite allocates and zeroes the struct on the first call and returns the same block
    // afterwards, so the default member initialisers never run; the zero bytes match them.
    auto* a = static_cast<Average*>(sqlite3_aggregate_context(ctx, sizeof(Average)));
    if (!a) return sqlite3_result_error_nomem(ctx);
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return;
    if (type == SQLITE_INTEGER) {
        const int64_t v = sqlite3_value_int64(argv[0]);
        // The overflow flag is sticky, and realSum grows as well, so a later real value can still
        // produce a floating average.
        a->overflow = a->overflow || __builtin_add_overflow(a->intSum, v, &a->intSum);
        a->realSum += static_cast<double>(v);
    } else if (type == SQLITE_FLOAT) {
        a->real = true;
        a->realSum += sqlite3_value_double(argv[0]);
    } else {
        // A text value is read as a float and makes the average real; text that is not a number
        // fails with 8117.
        auto v = TextToDouble(Text(argv[0]));
        if (!v) return Fail(ctx, 8117, "Operand data type varchar is invalid for avg operator.");
        a->real = true;
        a->realSum += *v;
    }
    ++a->count;
}

void AverageFinal(sqlite3_context* ctx) {
    auto* a = static_cast<Average*>(sqlite3_aggregate_context(ctx, 0));
    // With no rows, or only NULLs, the result is NULL; a size of 0 makes sqlite3_aggregate_context
    // return null when the step never allocated.
    if (!a || a->count == 0) return sqlite3_result_null(ctx);
    if (a->real) return sqlite3_result_double(ctx, a->realSum / static_cast<double>(a->count));
    // A wrapped whole-number sum fails with the int overflow message.
    if (a->overflow) return Fail(ctx, 8115, kIntOverflow);
    // Integer division truncates, so the average of 1 and 2 is 3 / 2 = 1.
    sqlite3_result_int64(ctx, a->intSum / a->count);
}

// The library's text comparison (see collation.h) under SQLite's name
// NOCASE, which the text columns of a case-insensitive library carry.
int NoCaseCollation(void*, int na, const void* a, int nb, const void* b) {
    // Compares the two byte ranges by their given lengths, without relying on terminators, through
    // CompareText.
    return CompareText(std::string_view(static_cast<const char*>(a), static_cast<size_t>(na)),
                       std::string_view(static_cast<const char*>(b), static_cast<size_t>(nb)), true);
}

// Every function gets SQLITE_INNOCUOUS, and SQLITE_DETERMINISTIC only when asked for; the clock,
// server-property and object-id functions pass false so SQLite does not treat their results as
// constant. The LibraryDb goes in as user data for Db to recover, and a failed registration throws
// through the connection.
void Register(LibraryDb& db, const char* name, int args, bool deterministic,
              void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (deterministic ? SQLITE_DETERMINISTIC : 0);
    int rc = sqlite3_create_function_v2(db.Connection().Handle(), name, args, flags, &db, fn,
                                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) db.Connection().Throw(rc);
}

}  // namespace

// Hashes the upper-cased bytes with a multiply-and-xor loop over 32 bits, so names differing only
// in case share an id. The top bit is cleared to keep the id positive and 0 is moved to 1, so
// every id lies in 1..2147483647.
int32_t ObjectHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
        h *= 16777619u;
    }
    int32_t id = static_cast<int32_t>(h & 0x7FFFFFFF);
    return id == 0 ? 1 : id;
}

// The inverse of Fail: 'dmsim:8134:Divide by zero error encountered.' gives (8134, 'Divide by zero
// error encountered.'). A message without the prefix, or without a colon after it, gives nullopt.
// Only the first colon splits, so colons in the text are kept, and strtol reads a non-numeric
// number part as 0.
std::optional<std::pair<int32_t, std::string>> FunctionErrorOf(std::string_view message) {
    if (message.substr(0, kErrorPrefix.size()) != kErrorPrefix) return std::nullopt;
    std::string_view rest = message.substr(kErrorPrefix.size());
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    int32_t number = static_cast<int32_t>(std::strtol(std::string(rest.substr(0, colon)).c_str(),
                                                      nullptr, 10));
    return std::make_pair(number, std::string(rest.substr(colon + 1)));
}

void RegisterSqlFunctions(LibraryDb& db) {
    Register(db, "dm_add", 2, true, AddFunction);
    Register(db, "dm_cast", 4, true, CastFunction);
    Register(db, "dm_len", 1, true, LenFunction);
    Register(db, "dm_fit", 3, true, FitFunction);
    Register(db, "dm_getutcdate", 0, false, UtcDateFunction);
    Register(db, "dm_getdate", 0, false, LocalDateFunction);
    Register(db, "dm_serverproperty", 1, false, ServerPropertyFunction);
    Register(db, "dm_object_id", 1, false, ObjectIdFunction);
    Register(db, "dm_object_hash", 1, true, ObjectHashFunction);
    Register(db, "dm_dateadd", 3, true, DateAddFunction);
    Register(db, "dm_subtract", 2, true, SubtractFunction);
    Register(db, "dm_multiply", 2, true, MultiplyFunction);
    Register(db, "dm_divide", 2, true, DivideFunction);
    Register(db, "dm_modulo", 2, true, ModuloFunction);
    Register(db, "dm_upper", 1, true, UpperFunction);
    Register(db, "dm_lower", 1, true, LowerFunction);
    // dm_charindex and like are registered for two argument counts each; SQLite picks the one
    // matching each call.
    Register(db, "dm_charindex", 2, true, CharIndexFunction);
    Register(db, "dm_charindex", 3, true, CharIndexFunction);
    Register(db, "dm_replace", 3, true, ReplaceFunction);
    Register(db, "like", 2, true, LikeFunction);
    Register(db, "like", 3, true, LikeFunction);
    sqlite3* handle = db.Connection().Handle();
    // dm_avg is registered directly because Register only takes scalar functions; it gets no user
    // data and is not marked innocuous.
    int rc = sqlite3_create_function_v2(handle, "dm_avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                        AverageStep, AverageFinal, nullptr);
    // The collation is created only if the aggregate registered. Overriding NOCASE makes every
    // COLLATE NOCASE the translator emits, including those in column declarations, compare through
    // CompareText.
    if (rc == SQLITE_OK) rc = sqlite3_create_collation_v2(handle, "NOCASE", SQLITE_UTF8, nullptr, NoCaseCollation, nullptr);
    if (rc != SQLITE_OK) db.Connection().Throw(rc);
}

}  // namespace dmsim
