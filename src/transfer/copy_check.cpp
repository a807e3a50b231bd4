// What stands, read at the moment a run is about to give something up: the
// versions a document holds with their files, the folders it is filed in,
// and whether a Move's copy holds all of its source.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "core/dm_calls.h"
#include "core/file_paths.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "forms/main_window.h"
#include "removal/local_library.h"
#include "transfer/transfer.h"

namespace transfer {

namespace {

bool EndsWithSeparator(const std::string& s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }

// The size of a file, -1 when there is none.
int64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto native = core::NativePath(path);
    if (!std::filesystem::is_regular_file(native, ec)) return -1;
    const auto size = std::filesystem::file_size(native, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

bool SameContent(const std::string& a, const std::string& b) {
    std::ifstream x(core::NativePath(a), std::ios::binary), y(core::NativePath(b), std::ios::binary);
    if (!x || !y) return false;
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

std::string Names(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Folder paths kept per folder: enough for any real filing, bounded for a
// folder reached along very many ways.
constexpr size_t kMostPaths = 64;
constexpr int kDeepest = 64;

}  // namespace

std::vector<DocumentTransfer::VersionPath> DocumentTransfer::VersionPaths(int32_t docNumber) {
    auto& sql = p_.session.PcdSql;
    Read("SELECT V.VERSION_LABEL, P.DOCSERVER_LOC, P.PATH, C.PATH FROM [OWNER].VERSIONS V LEFT OUTER JOIN "
         "[OWNER].COMPONENTS C ON C.DOCNUMBER = V.DOCNUMBER AND C.VERSION_ID = V.VERSION_ID LEFT OUTER JOIN "
         "[OWNER].PROFILE P ON P.DOCNUMBER = V.DOCNUMBER WHERE V.DOCNUMBER = " +
         Num(docNumber));
    std::vector<VersionPath> rows;
    for (bool more = sql->RowCount() > 0; more; more = sql->NextRow()) {
        const std::string name = core::Trim(sql->ColumnValue(4).ToText());
        std::string folder = core::Trim(sql->ColumnValue(2).ToText()) + core::Trim(sql->ColumnValue(3).ToText());
        if (!EndsWithSeparator(folder)) folder += "\\";
        rows.push_back({core::Upper(core::Trim(sql->ColumnValue(1).ToText())), name.empty() ? "" : folder + name});
    }
    sql->ReleaseResults();
    return rows;
}

std::map<std::string, int64_t> DocumentTransfer::VersionFiles(int32_t docNumber) {
    // A version with several components holds its file only when each is
    // there.
    std::map<std::string, int64_t> versions;
    for (const auto& [label, path] : VersionPaths(docNumber)) {
        const int64_t size = path.empty() ? -1 : FileSize(path);
        const auto [at, added] = versions.emplace(label, size);
        if (!added && (size < 0 || at->second < 0)) at->second = -1;
    }
    return versions;
}

std::vector<std::string> DocumentTransfer::VersionsOnlyIn(const std::vector<VersionPath>& copy,
                                                         const std::vector<VersionPath>& source) {
    std::set<std::string> withFile;
    std::vector<std::pair<std::string, int64_t>> sourceFiles;
    for (const auto& [label, path] : source) {
        const int64_t size = path.empty() ? -1 : FileSize(path);
        if (size <= 0) continue;
        withFile.insert(label);
        sourceFiles.push_back({path, size});
    }
    std::vector<std::string> only;
    for (const auto& [label, path] : copy) {
        const int64_t size = path.empty() ? -1 : FileSize(path);
        if (size <= 0 || withFile.count(label)) continue;
        // Under another label the same content is no loss: the copy may
        // stand between the DM's labels and its own.
        bool elsewhere = false;
        for (const auto& [other, otherSize] : sourceFiles) {
            elsewhere = elsewhere || (otherSize == size && SameContent(path, other));
        }
        if (!elsewhere && std::find(only.begin(), only.end(), label) == only.end()) only.push_back(label);
    }
    return only;
}

DocumentTransfer::FolderParents DocumentTransfer::ReadFolderParents(const std::set<int32_t>& items) {
    auto& sql = p_.session.PcdSql;
    const std::string library = p_.ConnectedLibraryName();
    FolderParents parents;
    std::set<int32_t> asked, next = items;
    for (int level = 0; !next.empty() && level < kDeepest; ++level) {
        std::string list;
        for (int32_t item : next) list += (list.empty() ? "" : ", ") + Num(item);
        asked.insert(next.begin(), next.end());
        next.clear();
        Read("SELECT I.DOCNUMBER, I.PARENT, P.DOCNAME FROM [OWNER].FOLDER_ITEM I, [OWNER].PROFILE P WHERE "
             "P.DOCNUMBER = I.PARENT AND I.DOCNUMBER IN (" +
             list + ") AND " + removal::LocalLibraryCondition("I.LIBRARY", library) + " AND " +
             removal::LocalLibraryCondition("I.PARENT_LIBRARY", library));
        for (bool more = sql->RowCount() > 0; more; more = sql->NextRow()) {
            const int32_t item = sql->ColumnValue(1).ToLong();
            const int32_t folder = sql->ColumnValue(2).ToLong();
            parents[item].push_back({folder, core::Upper(core::Trim(sql->ColumnValue(3).ToText()))});
            if (!asked.count(folder)) next.insert(folder);
        }
        sql->ReleaseResults();
    }
    return parents;
}

namespace {

// The names from a root folder down to a folder, for each way up, by the
// parents read.
class NamePaths {
public:
    explicit NamePaths(const std::map<int32_t, std::vector<std::pair<int32_t, std::string>>>& parents)
        : parents_(parents) {}

    std::set<std::string> Of(int32_t folder, const std::string& name) {
        if (auto found = known_.find(folder); found != known_.end()) return found->second;
        std::set<std::string> result;
        const auto up = parents_.find(folder);
        if (up == parents_.end() || !walking_.insert(folder).second) {
            result.insert(name);
        } else {
            for (const auto& [parent, parentName] : up->second) {
                for (const auto& path : Of(parent, parentName)) {
                    if (result.size() < kMostPaths) result.insert(path + "\\" + name);
                }
            }
            walking_.erase(folder);
        }
        known_[folder] = result;
        return result;
    }

private:
    const std::map<int32_t, std::vector<std::pair<int32_t, std::string>>>& parents_;
    std::map<int32_t, std::set<std::string>> known_;
    std::set<int32_t> walking_;
};

}  // namespace

std::vector<DocumentTransfer::FolderFiling> DocumentTransfer::FolderPaths(int32_t docNumber) {
    const auto parents = ReadFolderParents({docNumber});
    NamePaths paths(parents);
    std::vector<FolderFiling> filed;
    if (const auto own = parents.find(docNumber); own != parents.end()) {
        for (const auto& [folder, name] : own->second) filed.push_back({folder, paths.Of(folder, name)});
    }
    return filed;
}

std::set<std::string> DocumentTransfer::FolderPathsOf(int32_t folder, const std::string& name) {
    const auto parents = ReadFolderParents({folder});
    return NamePaths(parents).Of(folder, core::Upper(core::Trim(name)));
}

bool DocumentTransfer::ReadParentFilings(int32_t docNumber, const dm::FoldersPtr& parents,
                                         std::vector<ParentFiling>& filings) {
    filings.clear();
    const int32_t count = parents ? parents->Count() : 0;
    if (count == 0) return true;
    const std::string own = p_.ConnectedLibraryName();
    // The folders of its own library, in one walk of its rows.
    std::map<int32_t, std::set<std::string>> local;
    for (const auto& filing : FolderPaths(docNumber)) {
        local[filing.folder].insert(filing.paths.begin(), filing.paths.end());
    }
    for (int32_t k = 1; k <= count; ++k) {
        ParentFiling filing;
        // A folder of another library is walked there.
        bool away = false;
        filing.read = core::GoOn(p_, [&] {
            filing.folder = core::Require(parents->Item(k));
            filing.number = filing.folder->DocNumber();
            filing.name = filing.folder->Name();
            auto library = filing.folder->Library();
            filing.library = library ? library->Name() : "";
            if (filing.library.empty() || core::Upper(filing.library) == core::Upper(own)) {
                filing.paths = local[filing.number];
                return;
            }
            away = true;
            if (Connect(filing.library)) filing.paths = FolderPathsOf(filing.number, filing.name);
        });
        if (away && !Connect(own)) return false;
        filings.push_back(std::move(filing));
    }
    return true;
}

bool DocumentTransfer::CopyHoldsSource(std::vector<std::string>& lacks) {
    auto& sql = p_.session.PcdSql;
    const auto options = p_.Options();
    const std::string& s = v_.SourceLibrary;
    const std::string& t = v_.TargetLibrary;
    const int32_t n = v_.DocNumber;
    const int32_t m = v_.TargetDocNumber;

    // The source as it stands.
    if (!Connect(s)) return false;
    const auto sourceVersions = VersionFiles(n);
    // Its folders as its profile lists them: a filing in a folder of another
    // library is one the copy must hold as well.
    std::vector<ParentFiling> sourceFolders;
    if (options.FileIntoFolders()) {
        auto profile = p_.session.ConnectedLibrary->GetProfile(n);
        if (!profile) {
            p_.WriteLog("Error: Unable to open the profile of document #" + Num(n) + " in library " + s +
                        " to read its folders");
            p_.Separator();
            return false;
        }
        bool read = false;
        core::GoOn(p_, [&] { read = ReadParentFilings(n, profile->ParentFolders(), sourceFolders); });
        core::PassOver([&] { profile->Close(); });
        if (!read) return false;
        for (const auto& filing : sourceFolders) {
            if (!filing.read) return false;
        }
    }
    struct Relation {
        int32_t other;
        std::string library;
    };
    std::vector<Relation> relations;
    std::vector<std::pair<Relation, int32_t>> rows;
    bool remoteNamed = false;
    for (const auto& relation : ReadSourceRelations()) {
        rows.push_back({{relation.other, s}, relation.remote});
        remoteNamed = remoteNamed || relation.remote > 0;
    }
    std::map<int32_t, std::string> sourceLibraries;
    if (remoteNamed) {
        Read("SELECT SYSTEM_ID, LIBRARY_NAME FROM [OWNER].REMOTE_LIBRARIES");
        for (bool more = sql->RowCount() > 0; more; more = sql->NextRow()) {
            sourceLibraries[sql->ColumnValue(1).ToLong()] = core::Trim(sql->ColumnValue(2).ToText());
        }
        sql->ReleaseResults();
    }
    for (auto& [relation, remote] : rows) {
        if (remote > 0) {
            const auto named = sourceLibraries.find(remote);
            // A library the source cannot name is none the target knows.
            if (named == sourceLibraries.end() || named->second.empty()) continue;
            relation.library = named->second;
        }
        relations.push_back(relation);
    }

    // The copy as it stands.
    if (!Connect(t)) return false;
    const auto copyVersions = VersionFiles(m);
    // The files a check-out copied are what the DM gave out: their size may
    // differ from the stored file's.
    const bool sameSize = !options.CheckOutVersions();
    std::vector<std::string> versions;
    for (const auto& [label, size] : sourceVersions) {
        const auto held = copyVersions.find(label);
        const bool holds = size >= 0 && held != copyVersions.end() && held->second >= 0 &&
                           (sameSize ? held->second == size : (held->second > 0) == (size > 0));
        if (!holds) versions.push_back(label + (size < 0 ? " (its file is missing in library " + s + ")" : ""));
    }
    if (!versions.empty()) lacks.push_back("its version(s) " + Names(versions));

    if (!sourceFolders.empty()) {
        std::set<std::string> filed;
        for (const auto& filing : FolderPaths(m)) filed.insert(filing.paths.begin(), filing.paths.end());
        std::vector<std::string> missing;
        for (const auto& filing : sourceFolders) {
            const auto& paths = filing.paths;
            bool found = false;
            for (const auto& path : paths) found = found || filed.count(path) > 0;
            // A folder whose way up could not be read is lacking by its name.
            if (!found) {
                missing.push_back("\"" + (paths.empty() ? core::Upper(core::Trim(filing.name)) : *paths.begin()) +
                                  "\"");
            }
        }
        if (!missing.empty()) lacks.push_back("its folder(s) " + Names(missing));
    }

    if (!relations.empty()) {
        // The libraries the target knows by name, its own included.
        std::map<std::string, int32_t> known;
        Read("SELECT SYSTEM_ID, LIBRARY_NAME FROM [OWNER].REMOTE_LIBRARIES");
        for (bool more = sql->RowCount() > 0; more; more = sql->NextRow()) {
            known[core::Upper(core::Trim(sql->ColumnValue(2).ToText()))] = sql->ColumnValue(1).ToLong();
        }
        sql->ReleaseResults();
        // The copy's relations: to a document of another library, or to one
        // of its own, which may be the copy of the document related.
        std::set<std::pair<int32_t, int32_t>> related;  // (ITEM2, library id; 0 this library)
        std::vector<int32_t> local;
        Read("SELECT ITEM2, REMOTE_LIBRARY FROM [OWNER].RELATED WHERE ITEM1 = " + Num(m));
        for (bool more = sql->RowCount() > 0; more; more = sql->NextRow()) {
            const int32_t item = sql->ColumnValue(1).ToLong();
            const int32_t remote = std::max<int32_t>(0, sql->ColumnValue(2).ToLong());
            related.insert({item, remote});
            if (remote == 0) local.push_back(item);
        }
        sql->ReleaseResults();
        if (!local.empty()) {
            std::string list;
            for (int32_t item : local) list += (list.empty() ? "" : ", ") + Num(item);
            Read("SELECT REF_DOCUMENT, REF_LIBRARY FROM [OWNER].ACTIVITYLOG WHERE ACTIVITY_TYPE IN (0, 24) AND "
                 "DOCNUMBER IN (" + list + ")");
            for (bool more = sql->RowCount() > 0; more; more = sql->NextRow()) {
                related.insert({sql->ColumnValue(1).ToLong(), std::max<int32_t>(0, sql->ColumnValue(2).ToLong())});
            }
            sql->ReleaseResults();
        }
        std::vector<std::string> missing;
        for (const auto& relation : relations) {
            const auto library = known.find(core::Upper(relation.library));
            // A library the target cannot name: the copy goes without the
            // relation, as it does without an unknown trustee.
            if (library == known.end()) continue;
            if (!related.count({relation.other, library->second})) {
                missing.push_back("#" + Num(relation.other) + " of library " + relation.library);
            }
        }
        if (!missing.empty()) lacks.push_back("its relation(s) to document(s) " + Names(missing));
    }
    return true;
}

}  // namespace transfer
