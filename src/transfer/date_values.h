#pragma once
// Date values as the transfer reads them from one library and writes them
// into another: the SQL object hands dates back as text, the statements take
// them as "DD-MMM-YYYY HH:MM:SS" on Oracle and elsewhere in the form every
// language of the server reads alike.

#include <cstdint>
#include <optional>
#include <string>

#include "dmclient/variant.h"

namespace transfer {

// The value as "DD-MMM-YYYY HH:MM:SS"; "" for an empty or null value; a text
// that is no date stays as it is.
std::string StatementDate(const dm::Variant& value);

// Minute boundaries from one date to another as a calendar counts them
// (10:00:59 to 10:01:00 is 1). A value that is no date counts as the zero
// date, 30 December 1899.
// A date text as the dialect takes it back: TO_DATE on Oracle, TRY_CAST
// elsewhere (of the form every language of the server reads alike); its
// apostrophes doubled. NULL for an empty text.
std::string SqlDate(bool oracle, const std::string& text);

int64_t MinuteBoundaries(const dm::Variant& from, const dm::Variant& to);

// The select-list item that reads a date column of the connected library to
// the precision its server keeps: the SQL object hands a date back in whole
// seconds, so on SQL Server, which keeps milliseconds, the column is read as
// text; Oracle and Sybase are read as they are.
std::string ExactDateColumn(int32_t databaseEngine, const std::string& column);

// A date text as a day serial (days since 30 December 1899, the time of day
// as the fraction), the form a FLOAT column keeps it in to the millisecond;
// -1 for a text that is no date, an empty one included.
double DaySerial(const std::string& text);
// Whether two day serials name the same millisecond.
bool SameInstant(double a, double b);
// The whole second a day serial falls in: the DM stamps dates, and its
// rows' START_DATE, in whole seconds.
int64_t WholeSecond(double serial);
// A day serial as the statement writes it, exact to the millisecond.
std::string DaySerialText(double serial);

}  // namespace transfer
