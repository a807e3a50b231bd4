#include "folders/folder_marks.h"

#include <algorithm>
#include <cstring>

#include "core/dm_calls.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"

namespace folders {

namespace {

constexpr size_t kMarkOwnerLength = 32;

}  // namespace

std::string FolderMark::Writer() const {
    const size_t at = Text.find(kMarkOwnerSeparator);
    return at == std::string::npos ? std::string() : Text.substr(at + std::strlen(kMarkOwnerSeparator));
}

std::string FolderMark::UnsignedText() const { return Text.substr(0, Text.find(kMarkOwnerSeparator)); }

int64_t FolderMark::SourceFolder() const {
    return static_cast<int64_t>(dm::LeadingNumber(UnsignedText().substr(std::min(Text.size(), std::strlen(kMarkPrefix)))));
}

int32_t FolderKey(int32_t parent, const std::string& name) {
    // As the searches see it: through StripQuotes (line breaks become
    // blanks, the blanks around it go), then upper-cased, the accented
    // letters of Latin-1 too, as the server compares them. The letters are
    // folded here, not by the locale, so that every computer draws the same
    // key.
    std::string compared = name;
    for (char& c : compared) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    compared = core::Trim(compared);
    for (size_t i = 0; i < compared.size(); ++i) {
        const auto c = static_cast<unsigned char>(compared[i]);
        if (c >= 'a' && c <= 'z') {
            compared[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < compared.size()) {
            // U+00E0 to U+00FE but U+00F7: 0xC3 0xA0.. to 0xC3 0x80..
            const auto next = static_cast<unsigned char>(compared[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) compared[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    // FNV-1a over the parent and the name.
    uint64_t hash = 14695981039346656037ull;
    for (char c : std::to_string(parent) + "/" + compared) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return static_cast<int32_t>(1 + hash % 2147483646ull);
}

std::string MarkOwner(core::Program& p) { return core::Trim(p.run.LockOwnerName).substr(0, kMarkOwnerLength); }

std::chrono::seconds WaitingLimit(core::Program& p) {
    const auto quarter = std::chrono::seconds(std::max<int32_t>(1, p.run.StaleLockMinutes) * 60 / 4);
    return std::min<std::chrono::seconds>(std::chrono::minutes(2), quarter);
}

std::string LibraryNow(core::Program& p) { return core::IsOracle(p.facts.DatabaseEngine) ? "SYSDATE" : "GETUTCDATE()"; }

std::string QuietClaim(core::Program& p, const std::string& alias) {
    const std::string seconds = std::to_string(WaitingLimit(p).count());
    const std::string since = core::IsOracle(p.facts.DatabaseEngine) ? "SYSDATE - " + seconds + "/86400"
                                                                      : "DATEADD(second, -" + seconds + ", GETUTCDATE())";
    // A mark of an earlier version carries no BILLED_ON: its time is its
    // last sign of life; one without any time is quiet.
    return "CASE WHEN COALESCE(" + alias + "BILLED_ON, " + alias + "START_DATE) >= " + since + " THEN 0 ELSE 1 END";
}

std::vector<FolderMark> ReadFolderMarks(core::Program& p, const std::string& condition, const std::string& dependent) {
    auto& sql = core::Require(p.session.PcdSql);
    const bool oracle = core::IsOracle(p.facts.DatabaseEngine);
    const std::string minutes = std::to_string(std::max<int32_t>(1, p.run.StaleLockMinutes));
    const std::string staleBefore =
        oracle ? "SYSDATE - " + minutes + "/1440" : "DATEADD(minute, -" + minutes + ", GETUTCDATE())";
    // A mark without a time counts as stale.
    p.RunRead("SELECT A.SYSTEM_ID, A.DOCNUMBER, A.REF_DOCUMENT, A.ACTIVITY_DESC, " +
                  std::string(oracle ? "TO_CHAR(A.START_DATE, 'YYYY-MM-DD HH24:MI:SS')" : "A.START_DATE") +
                  ", CASE WHEN A.START_DATE >= " + staleBefore + " THEN 0 ELSE 1 END, " + QuietClaim(p, "A.") +
                  ", A.PAGES, A.KEYSTROKES" +
                  " FROM [OWNER].ACTIVITYLOG A WHERE A.REF_DOCUMENT < 0 AND A.ACTIVITY_TYPE = 0 AND "
                  "A.ACTIVITY_DESC LIKE '" + kMarkPrefix + "%'" + condition,
              dependent);
    std::vector<FolderMark> marks;
    if (sql->RowCount() > 0) {
        do {
            FolderMark m;
            m.SystemId = sql->ColumnValue(1).ToLong();
            m.DocNumber = sql->ColumnValue(2).ToLong();
            m.Key = -static_cast<int64_t>(dm::LeadingNumber(sql->ColumnValue(3).ToText()));
            m.Text = sql->ColumnValue(4).ToText();
            m.Time = core::Trim(sql->ColumnValue(5).ToText());
            m.Stale = dm::LeadingNumber(sql->ColumnValue(6).ToText()) != 0;
            m.Quiet = dm::LeadingNumber(sql->ColumnValue(7).ToText()) != 0;
            m.Parent = static_cast<int32_t>(dm::LeadingNumber(sql->ColumnValue(8).ToText()));
            m.Ticket = static_cast<int32_t>(dm::LeadingNumber(sql->ColumnValue(9).ToText()));
            marks.push_back(std::move(m));
        } while (sql->NextRow());
    }
    sql->ReleaseResults();
    // Sorted here: with an ORDER BY, a read of a range of REF_DOCUMENT would
    // go through the index on SYSTEM_ID instead, past every row of the log.
    std::sort(marks.begin(), marks.end(),
              [](const FolderMark& a, const FolderMark& b) { return a.SystemId < b.SystemId; });
    return marks;
}

std::string NamedAs(const std::string& name) {
    std::string names = core::SqlLiteral(core::Upper(name));
    const std::string trimmed = core::Upper(core::Trim(name));
    if (trimmed != core::Upper(name)) names += ", '" + core::DoubleApostrophes(trimmed) + "'";
    return "(UPPER(P.DOCNAME) IN (" + names + ") OR P.DOCNAME IS NULL OR P.DOCNAME = '')";
}

}  // namespace folders
