// Reading the source document: what the target needs and the DM client does
// not carry over by itself (columns, earlier partial copies, e-mail, date
// and people columns, trustees).

#include <algorithm>

#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "forms/main_window.h"
#include "transfer/transfer.h"

namespace transfer {

// Reads every column of the current profile that is neither read-only nor blank-named into
// v_.ColumnValues, and copies the values later steps need into their own fields. It returns false
// only when the profile reports no columns. Per-column errors are logged and that column is
// skipped. CurrentProfile must be set, since it is dereferenced without a check.
bool DocumentTransfer::ReadSourceColumns() {
    auto& profile = p_.session.CurrentProfile;
    auto columns = profile->Columns();
    v_.ColumnCount = columns ? columns->Count() : 0;
    // Slots are indexed from 1 to match columns->Item(i), so slot 0 stays empty: 12 columns give
    // 13 entries. std::max keeps a negative count from wrapping the size_t.
    v_.ColumnValues.assign(static_cast<size_t>(std::max(v_.ColumnCount, 0)) + 1, ProfileColumnValue{});
    v_.SourceFormName = profile->FormName();
    auto library = profile->Library();
    // The count is logged before the check below, so a failing zero still shows in the log.
    p_.WriteLog("Fetching " + Num(v_.ColumnCount) + " profile column(s) for document #" + Num(profile->DocNumber()) +
                " in library " + (library ? library->Name() : ""));
    p_.Separator();
    if (v_.ColumnCount <= 0) {
        Fail("Error: Unable to determine profile column values");
        return false;
    }
    // With this option DOCNAME gets the target library appended after trimming: "Budget " copied
    // to LIB2 becomes "Budget - LIB2".
    const bool appendName = p_.Options().AppendLibraryName();
    for (int32_t i = 1; i <= v_.ColumnCount; ++i) {
        std::string name;
        dm::Variant value;
        auto columnError = [&] {
            p_.WriteLog("Error: working with column:");
            p_.WriteLog("Name: " + name);
            p_.WriteLog("Value: " + value.ToText());
            p_.Separator();
        };
        dm::ColumnPtr column;
        // If Item or Name throws, the error is logged with whatever name was read so far, possibly
        // empty. Read-only or blank-named columns are skipped silently.
        try {
            column = columns->Item(i);
            name = column->Name();
            if (column->ReadOnly().ToBool() || core::Trim(name).empty()) continue;
        } catch (const dm::DmError&) {
            columnError();
            continue;
        }
        // The value is fetched from the column at most once, on the first read(). It is cached in
        // value so columnError can print it. take always returns true; a DmError is logged and
        // leaves whatever was already assigned.
        auto take = [&] {
            try {
                bool haveValue = false;
                auto read = [&]() -> const dm::Variant& {
                    if (!haveValue) {
                        value = column->Value();
                        haveValue = true;
                    }
                    return value;
                };
                // The FORM test uppercases the name, but the special names below are compared
                // case-sensitively. A FORM-prefixed column is left out of ColumnValues; slot i
                // then stays empty.
                if (core::Upper(name).substr(0, 4) != "FORM") {
                    auto& entry = v_.ColumnValues[static_cast<size_t>(i)];
                    entry.Name = name;
                    entry.Value = read();
                    if (appendName && name == "DOCNAME") {
                        entry.Value = core::Trim(read().ToText()) + " - " + v_.TargetLibrary;
                    }
                    p_.WriteLog("Column " + entry.Name + " Value is " + entry.Value.ToText());
                }
                if (name == "APP_ID") {
                    v_.SourceApplication = read();
                } else if (name == "SECURITY") {
                    v_.SourceSecurityValue = read().ToDouble();
                } else if (name == "STORAGETYPE" || name == "STORAGE") {
                    v_.SourceStorageType = read();
                } else if (name == "MATTER" || name == "MATTER_ID") {
                    v_.SourceMatterId = read().ToText();
                } else if (name == "CLIENT" || name == "CLIENT_ID") {
                    v_.SourceClientId = read().ToText();
                } else if (name == "DOCNAME") {
                    // SourceName keeps the untouched value, while DocumentName carries the library
                    // suffix when the option is on.
                    v_.SourceName = read();
                    v_.DocumentName = appendName ? dm::Variant(core::Trim(read().ToText()) + " - " + v_.TargetLibrary)
                                                 : read();
                }
            } catch (const dm::DmError&) {
                columnError();
            }
            return true;
        };
        // A value the source will not give is one the copy can go without
        // (core/excused.h); its name and whether it has trustees are not.
        if (name == "DOCNAME" || name == "SECURITY") {
            // DOCNAME and SECURITY are always taken directly. Every other column goes through
            // LeaveOutRecurring, where the lambda passed in resets slot i to an empty
            // ProfileColumnValue.
            take();
        } else {
            LeaveOutRecurring(
                core::LeftOut::kProfileValue, take,
                [&] { v_.ColumnValues[static_cast<size_t>(i)] = ProfileColumnValue{}; },
                "the value of its profile column " + name);
        }
    }
    p_.Separator();
    return true;
}

// Counts activity-log rows of the source document whose referenced document lies in the target
// library. It counts rows, not distinct documents. The count is reset first, so a library without
// the UniqueDocNames right leaves zero rather than a previous document's count.
void DocumentTransfer::CountPartialCopies() {
    v_.PartialCopyCount = 0;
    if (!core::Program::HasRight(p_.session.ConnectedLibrary, "DOCSParms.UniqueDocNames")) return;
    const int32_t n = v_.DocNumber;
    p_.WriteLog("Determining whether Document #" + Num(n) + " was partially copied to target library " +
                v_.TargetLibrary);
    p_.Separator();
    // The library name has its apostrophes doubled so it stays one SQL literal: A'B becomes A''B.
    p_.RunSQL("SELECT A.REF_DOCUMENT FROM [OWNER].ACTIVITYLOG A LEFT OUTER JOIN [OWNER].REMOTE_LIBRARIES RL "
              "ON RL.SYSTEM_ID = A.REF_LIBRARY WHERE A.DOCNUMBER = " +
              Num(n) + " AND A.ACTIVITY_TYPE IN (24, 25, 0) AND RL.LIBRARY_NAME = '" +
              core::DoubleApostrophes(v_.TargetLibrary) +
              "' AND A.REF_DOCUMENT IS NOT NULL AND A.REF_DOCUMENT <> 0");
    v_.PartialCopyCount = p_.session.PcdSql->RowCount();
    p_.session.PcdSql->ReleaseResults();
}

// Resets the list to 9 empty slots on every call. Only an application id of exactly "MS OUTLOOK"
// is then queried; when a row comes back, the list is resized to ColumnCount+1 name/value pairs
// from index 1. IsEmailDocument is only ever set here, never cleared.
void DocumentTransfer::ReadEmailColumns() {
    v_.EmailColumns.assign(9, EmailColumn{});
    if (v_.SourceApplication.ToText() != "MS OUTLOOK") return;
    auto& sql = p_.session.PcdSql;
    p_.WriteLog("Reading EMail columns");
    p_.Separator();
    p_.RunSQL("SELECT EMAIL_RECEIVED, EMAIL_SENT, PD_ADDRESSEE, PD_EMAIL_BCC, PD_EMAIL_CC, PD_EMAIL_DATE, "
              "PD_ORGANIZATION, PD_ORIGINATOR FROM [OWNER].PROFILE WHERE DOCNUMBER = " +
              Num(v_.DocNumber));
    if (sql->RowCount() != 0) {
        v_.IsEmailDocument = true;
        const int32_t count = sql->ColumnCount();
        v_.EmailColumns.assign(static_cast<size_t>(count) + 1, EmailColumn{});
        for (int32_t k = 1; k <= count; ++k) {
            v_.EmailColumns[static_cast<size_t>(k)] = {sql->ColumnName(k), sql->ColumnValue(k).ToText()};
        }
    }
    sql->ReleaseResults();
}

void DocumentTransfer::ReadDateColumns() {
    auto& sql = p_.session.PcdSql;
    v_.DateColumnList.clear();
    v_.DateColumns.clear();
    // First query: the names of PROFILE columns with CMSTYPE 1, 2 or 8, sorted, gathered into both
    // a comma list and DateColumns.
    p_.RunSQL("SELECT DISTINCT COLNAME, CMSTYPE FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PROFILE' AND "
              "CMSTYPE IN (1, 2, 8) ORDER BY COLNAME");
    if (sql->RowCount() > 0) {
        do {
            const std::string name = sql->ColumnValue(1).ToText();
            // In a do/while, continue jumps to the condition, so NextRow still advances past a
            // blank name.
            if (name.empty()) continue;
            if (!v_.DateColumnList.empty()) v_.DateColumnList += ", ";
            v_.DateColumnList += name;
            v_.DateColumns.push_back({name, sql->ColumnValue(2).ToText(), ""});
        } while (sql->NextRow());
    }
    sql->ReleaseResults();
    if (v_.DateColumns.empty()) return;

    // The second query selects DateColumnList in the same order the entries were pushed. Result
    // column k+1 therefore belongs to DateColumns[k].
    p_.RunSQL("SELECT " + v_.DateColumnList + " FROM [OWNER].PROFILE WHERE DOCNUMBER = " + Num(v_.DocNumber));
    for (size_t k = 0; k < v_.DateColumns.size(); ++k) {
        const int32_t column = static_cast<int32_t>(k) + 1;
        const std::string value = sql->ColumnValue(column).ToText();
        p_.WriteLog("Date column " + sql->ColumnName(column) + " value is " + value);
        v_.DateColumns[k].Value = value;
    }
    sql->ReleaseResults();
    p_.Separator();
}

// Builds one query with a PEOPLE alias per PROFILE column whose foreign table is PEOPLE. The first
// query finds the links; the second reads their USER_ID values for this document.
void DocumentTransfer::ReadPeopleLinks() {
    auto& sql = p_.session.PcdSql;
    char alias = 'A';
    std::string selectList, fromList, joinList;
    v_.PeopleLinks.clear();
    p_.WriteLog("Fetching all People links from profile");
    p_.Separator();
    p_.RunSQL("SELECT DISTINCT COLNAME, FCOLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PROFILE' AND "
              "FTBNAME = 'PEOPLE'");
    if (sql->RowCount() > 0) {
        do {
            const std::string column = sql->ColumnValue(1).ToText();
            if (column.empty()) continue;
            const std::string foreign = sql->ColumnValue(2).ToText();
            // The alias is incremented before use, so links get B, C, … and A is left for PROFILE.
            // Two links X and Y yield "SELECT B.USER_ID, C.USER_ID FROM [OWNER].PROFILE A,
            // [OWNER].PEOPLE B, [OWNER].PEOPLE C WHERE DOCNUMBER = n AND B.f = A.X AND C.f = A.Y".
            ++alias;
            const std::string a(1, alias);
            selectList += (selectList.empty() ? "" : ", ") + a + ".USER_ID";
            fromList += (fromList.empty() ? "" : ", ") + std::string("[OWNER].PEOPLE ") + a;
            joinList += (joinList.empty() ? "" : " AND ") + a + "." + foreign + " = A." + column;
            v_.PeopleLinks.push_back({column, "", ""});
        } while (sql->NextRow());
    }
    sql->ReleaseResults();
    if (v_.PeopleLinks.empty()) return;

    p_.RunSQL("SELECT " + selectList + " FROM [OWNER].PROFILE A, " + fromList + " WHERE DOCNUMBER = " +
              Num(v_.DocNumber) + " AND " + joinList);
    // Result column k maps to link k-1; the min keeps k within both, and links beyond it keep an
    // empty UserId.
    const int32_t count = std::min<int32_t>(sql->ColumnCount(), static_cast<int32_t>(v_.PeopleLinks.size()));
    for (int32_t k = 1; k <= count; ++k) {
        auto& link = v_.PeopleLinks[static_cast<size_t>(k - 1)];
        link.UserId = sql->ColumnValue(k).ToText();
        p_.WriteLog(link.ColumnName + " is " + link.UserId);
    }
    sql->ReleaseResults();
    p_.Separator();
}

// A trustee from the current result row (USER_ID, GROUP_ID, ACCESSRIGHTS).
void DocumentTransfer::AddTrustee() {
    // Rights is kept as text here; WriteTargetSecurity turns it into a number with LeadingNumber.
    auto& sql = p_.session.PcdSql;
    TrusteeRow row;
    row.Rights = sql->ColumnValue(3).ToText();
    const std::string user = sql->ColumnValue(1).ToText();
    const std::string group = sql->ColumnValue(2).ToText();
    if (!user.empty()) {
        row.TrusteeId = user;
        row.Kind = "0";
        p_.WriteLog("User " + row.TrusteeId + " will be added with rights " + row.Rights);
    }
    // When both ids are present the group, checked second, wins. Kind "0" means user and "1" means
    // group, matching the user test in WriteTargetSecurity.
    if (!group.empty()) {
        row.TrusteeId = group;
        row.Kind = "1";
        p_.WriteLog("Group " + row.TrusteeId + " will be added with rights " + row.Rights);
    }
    v_.TrusteeRows.push_back(row);
}

// Rebuilds TrusteeRows for the source document. If a secured source yields no trustee, the method
// falls back to the trustees of its SECURITY_LINK item. It returns false only when the run is
// cancelled.
bool DocumentTransfer::ReadTrustees() {
    auto& sql = p_.session.PcdSql;
    const std::string n = Num(v_.DocNumber);
    v_.TrusteeRows.clear();
    bool done = false;
    // The copy gets the source's flag and rows as they are: a secured
    // source's rows are read whatever its trustee object says, an open
    // one's when it has any.
    const bool secured = v_.SourceSecurityValue != 0;
    // A null Trustees() object on an open source skips reading altogether. WriteTargetSecurity
    // writes only the everyone row for an open source in any case.
    if (!secured && !p_.session.CurrentProfile->Trustees()) {
        p_.WriteLog("NOT Getting Security for Document #" + n);
        p_.Separator();
    } else {
        p_.ShowStatus("Fetching Trustees for Document #" + n);
        p_.Separator();
        p_.RunSQL("SELECT DISTINCT P.USER_ID, G.GROUP_ID, S.ACCESSRIGHTS FROM [OWNER].SECURITY S "
                  "LEFT OUTER JOIN [OWNER].PEOPLE P ON P.SYSTEM_ID = S.PERSONORGROUP "
                  "LEFT OUTER JOIN [OWNER].GROUPS G ON G.SYSTEM_ID = S.PERSONORGROUP "
                  "LEFT OUTER JOIN [OWNER].PROFILE R  ON R.SYSTEM_ID = S.THING WHERE R.DOCNUMBER = " +
                  n);
        if (sql->RowCount() != 0) {
            do {
                // A security row whose PERSONORGROUP matches neither a person nor a group has both
                // ids blank and is skipped.
                if (!sql->ColumnValue(1).IsBlank() || !sql->ColumnValue(2).IsBlank()) AddTrustee();
            } while (sql->NextRow());
            sql->ReleaseResults();
            p_.Separator();
            p_.WriteLog(Num(static_cast<int64_t>(v_.TrusteeRows.size())) + " Trustee(s) found for Document #" + n);
            p_.Separator();
            // done stays false when rows came back but none named a trustee, so a secured source
            // still tries its link item.
            done = !v_.TrusteeRows.empty();
        } else {
            sql->ReleaseResults();
        }
    }
    if (!done && secured) {
        if (Cancelled()) return false;
        if (p_.facts.HasSecurityLink) {
            p_.RunSQL("SELECT SYSTEM_ID, SECURITY_LINK FROM [OWNER].PROFILE WHERE DOCNUMBER = " + n);
            const int32_t systemId = sql->ColumnValue(1).ToLong();
            const int32_t linkItem = sql->ColumnValue(2).ToLong();
            sql->ReleaseResults();
            // A link of 0, or one equal to the profile's own SYSTEM_ID, points back at this
            // profile, which was already queried above.
            if (linkItem != 0 && linkItem != systemId) {
                p_.ShowStatus("Fetching Trustees for Security Link item #" + Num(linkItem));
                p_.Separator();
                p_.RunSQL("SELECT DISTINCT P.USER_ID, G.GROUP_ID, S.ACCESSRIGHTS FROM [OWNER].SECURITY S "
                          "LEFT OUTER JOIN [OWNER].PEOPLE P ON P.SYSTEM_ID = S.PERSONORGROUP "
                          "LEFT OUTER JOIN [OWNER].GROUPS G ON G.SYSTEM_ID = S.PERSONORGROUP WHERE S.THING = " +
                          Num(linkItem));
                if (sql->RowCount() != 0) {
                    do {
                        if (!sql->ColumnValue(1).IsBlank() || !sql->ColumnValue(2).IsBlank()) AddTrustee();
                    } while (sql->NextRow());
                }
                sql->ReleaseResults();
                p_.Separator();
                p_.WriteLog(Num(static_cast<int64_t>(v_.TrusteeRows.size())) +
                            " Trustee(s) found for Security Link item #" + Num(linkItem));
                p_.Separator();
            }
        }
    }
    return true;
}

}  // namespace transfer
