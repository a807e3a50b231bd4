/*
 * Converts dates between the text the SQL object hands back and the forms statements take, and
 * compares dates by counting days and milliseconds. Minute counts, day serials and statement text
 * all start from the same parsed date parts.
 */
#include "transfer/date_values.h"

#include <cmath>
#include <cstdio>
#include <tuple>

#include "core/date_text.h"
#include "core/sql_text.h"
#include "core/text.h"

namespace transfer {

namespace {

// Seconds are dropped, so 10:00:59 gives h*60+m = 600 and 10:01:00 gives 601, one boundary apart.
int64_t Minutes(const core::DateParts& d) {
    return static_cast<int64_t>(core::DayCount(d.year, d.month, d.day)) * 1440 + d.hour * 60 + d.minute;
}

}  // namespace

std::string StatementDate(const dm::Variant& value) {
    const std::string text = core::TrimSpace(value.ToText());
    if (text.empty()) return "";
    auto d = core::ReadDateText(text);
    // Text that does not parse as a date is returned trimmed.
    if (!d) return text;
    char out[32];
    std::snprintf(out, sizeof out, "%02d-%s-%04d %02d:%02d:%02d", d->day, core::kMonthAbbreviations[d->month - 1],
                  d->year, d->hour, d->minute, d->second);
    return out;
}

std::string SqlDate(bool oracle, const std::string& text) {
    // The server reads an empty text as 1 January 1900.
    if (core::TrimSpace(text).empty()) return "NULL";
    if (oracle) return "TO_DATE('" + core::DoubleApostrophes(text) + "', 'RRRR-MON-DD HH24:MI:SS')";
    return "TRY_CAST('" + core::DoubleApostrophes(core::ServerDateText(text)) + "' AS DATETIME)";
}

// A side that does not parse falls back to default-built DateParts.
int64_t MinuteBoundaries(const dm::Variant& from, const dm::Variant& to) {
    const core::DateParts zero;
    auto a = core::ReadDateText(from.ToText());
    auto b = core::ReadDateText(to.ToText());
    return Minutes(b ? *b : zero) - Minutes(a ? *a : zero);
}

// Only SQL Server, the remaining case, is converted to text.
std::string ExactDateColumn(int32_t databaseEngine, const std::string& column) {
    constexpr int32_t kSybase = 6;
    if (databaseEngine == kSybase || core::IsOracle(databaseEngine)) return column;
    // Style 126: yyyy-mm-ddThh:mi:ss.mmm.
    return "CONVERT(VARCHAR(23), " + column + ", 126)";
}

double DaySerial(const std::string& text) {
    const auto d = core::ReadDateText(core::TrimSpace(text));
    if (!d) return -1;
    // Example: 06:00:00.000 gives 21,600,000 ms, a fraction of 0.25 day.
    const int64_t ms = ((static_cast<int64_t>(d->hour) * 60 + d->minute) * 60 + d->second) * 1000 + d->millisecond;
    return static_cast<double>(core::DayCount(d->year, d->month, d->day)) + static_cast<double>(ms) / 86400000.0;
}

// Both sides are rounded to whole milliseconds, so tiny floating-point differences do not count.
bool SameInstant(double a, double b) { return std::llround(a * 86400000.0) == std::llround(b * 86400000.0); }

// The 1e-6 lets a serial stored a hair below a second boundary still floor into that second.
int64_t WholeSecond(double serial) { return static_cast<int64_t>(std::floor(serial * 86400.0 + 1e-6)); }

std::string DaySerialText(double serial) {
    char text[48];
    std::snprintf(text, sizeof text, "%.10f", serial);
    return text;
}


}  // namespace transfer
