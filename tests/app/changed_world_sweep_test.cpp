// Runs cut short at one statement between a copy's creation and the end of
// its queue row (a Move's source removal included), killed there or the
// statement refused; then the world changes between the runs as users
// change it (the source renamed, its content edited, the archive's copy
// edited, a version's file lost in the source, the mode switched between
// Copy and Move, or nothing), the documents a user changed are queued again
// as the DM's trigger queues them, and clean runs follow until the queue is
// empty. A clean run's site is no measure here (the world changed); what
// stands is:
//   - one copy of each document per target, under the document's number;
//   - holding the source as it stands (its name, its versions' files), or
//     the archive's edit where an edit of the copy after its source keeps
//     it: an edit of a copy the cut left unfinished too, on either of its
//     dates or both, whether the cut came before or after the copy got its
//     source's dates; that copy stands under the number it had then, with
//     what it held of the source's versions;
//   - no version's file lost: what the source or a copy held after the cut
//     is held somewhere in the end, where a copy left unfinished may hold
//     the only file of a version the source lost (it stays, unrecorded, and
//     the document stays queued);
//   - a Move's source gone only with a copy that holds all of it;
//   - a Transfer's source out of a folder only where its copy stands in it;
//   - no document whose rows name files that are gone, in any library;
//   - nothing of another document removed.
// Into ARCHIVE as it is, and into an ARCHIVE whose DM will not make root
// folders, where the copies of documents in a public root folder lack it
// and a Move keeps its source.
//
// The archive's edit stamps the content's date, the profile's, or both, the
// documents taking them in turn.
//
// By default the first statement of each shape that writes is tried once
// per mode, on one of the two targets in turn, the kinds of fault and of
// change taken in turn, and a copy is left unfinished before and after it
// got its source's dates for the archive to edit; DORVANE_SWEEP=all
// tries every statement of them, killed and refused, the changes in turn;
// DORVANE_SWEEP_MODE=WorldMove tries that mode only (with and without root
// folders) and DORVANE_SWEEP_KEEP=DIR keeps the logs of every run there.

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>

#include "app/sweep.h"
#include "dmsim/site_spec.h"

namespace app_test {
namespace {

using namespace sweep;

const Mode kModes[] = {
    {"WorldCopy", {"/P", "/A", "/R"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}},
    {"WorldMove", {"/M", "/P", "/A", "/R"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}},
    {"WorldTransfer", {"/F", "/P", "/A", "/R"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}},
    {"WorldCopyTwo", {"/P", "/A", "/R"}, {"ARCHIVE", "ARCHIVE2"}, "", {6, 7, 12, 13, 18}},
};

// The mode a user switches a mode's runs to: Copy and Move one for the
// other; none for the others.
const Mode* Switched(const Mode& mode) {
    const std::string name = mode.name;
    if (name == "WorldCopy") return &kModes[1];
    if (name == "WorldMove") return &kModes[0];
    return nullptr;
}

enum class Change { Rename, EditContent, EditArchiveCopy, LoseVersionFile, SwitchMode, Nothing };
constexpr Change kChanges[] = {Change::Rename,          Change::EditContent, Change::EditArchiveCopy,
                               Change::LoseVersionFile, Change::SwitchMode,  Change::Nothing};
const char* Name(Change c) {
    switch (c) {
        case Change::Rename: return "renamed";
        case Change::EditContent: return "content edited";
        case Change::EditArchiveCopy: return "archive's copy edited";
        case Change::LoseVersionFile: return "a version's file lost";
        case Change::SwitchMode: return "mode switched";
        case Change::Nothing: return "nothing changed";
    }
    return "";
}

struct Fault {
    int64_t statement;
    bool kill;  // else refused
};

std::string Text(const dmsim::SqlValue& v) { return dmsim::IsNull(v) ? "" : dmsim::AsText(v); }

// The database's clock as the emulator writes dates.
std::string NowText(int secondsLater = 0) {
    const std::time_t t = std::time(nullptr) + secondsLater;
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S.500", &utc);
    return text;
}

// A site of a mode, into ARCHIVE as it is or one that may not make root
// folders, read past the program.
class World {
public:
    World(const Mode& mode, bool noRootFolders) : mode_(mode), site_(Sites::Get().Template(mode), mode) {
        if (noRootFolders) {
            auto spec = dmsim::ReadSiteFile(site_.Site() / dmsim::kSiteFileName);
            for (auto& [name, value] : spec.Find("ARCHIVE")->properties) {
                if (name == "User.ManageRootFolders") value = dm::Variant(false);
            }
            dmsim::WriteSiteFile(site_.Site() / dmsim::kSiteFileName, spec);
        }
    }

    SweepSite& Site() { return site_; }
    dmsim::LibraryDb& Db(const std::string& library) { return libraries_.Db(library); }
    std::vector<std::vector<dmsim::SqlValue>> Rows(const std::string& library, const std::string& sql) {
        return Db(library).Query(sql).rows;
    }
    int64_t Number(const std::string& library, const std::string& sql) {
        return dmsim::AsInt(Db(library).QueryValue(sql));
    }
    bool Exists(const std::string& library, int32_t doc) {
        return Number(library, "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + std::to_string(doc)) > 0;
    }

    // The documents of a target whose own latest arrival entry names the
    // source document.
    std::vector<int32_t> Copies(const std::string& target, int32_t doc) {
        std::vector<int32_t> copies;
        for (const auto& r : Rows(target,
                                  "SELECT A.DOCNUMBER FROM DOCSADM.ACTIVITYLOG A JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = "
                                  "A.DOCNUMBER JOIN DOCSADM.REMOTE_LIBRARIES RL ON RL.SYSTEM_ID = A.REF_LIBRARY WHERE "
                                  "RL.LIBRARY_NAME = 'DOCS' AND A.REF_DOCUMENT = " +
                                      std::to_string(doc) +
                                      " AND A.SYSTEM_ID = (SELECT MAX(B.SYSTEM_ID) FROM DOCSADM.ACTIVITYLOG B WHERE "
                                      "B.DOCNUMBER = A.DOCNUMBER AND (B.ACTIVITY_TYPE = 24 OR (B.ACTIVITY_TYPE = 0 "
                                      "AND UPPER(B.ACTIVITY_DESC) LIKE 'COPIED FROM%')))")) {
            copies.push_back(static_cast<int32_t>(dmsim::AsInt(r[0])));
        }
        return copies;
    }

    // The documents of a target a cut run left unfinished for the source
    // document: marked, not recorded.
    std::vector<int32_t> Unfinished(const std::string& target, int32_t doc) {
        std::vector<int32_t> left;
        const auto recorded = Copies(target, doc);
        for (const auto& r : Rows(target, "SELECT DISTINCT A.DOCNUMBER FROM DOCSADM.ACTIVITYLOG A JOIN DOCSADM.PROFILE P "
                                          "ON P.DOCNUMBER = A.DOCNUMBER WHERE A.ACTIVITY_TYPE = 0 AND A.REF_DOCUMENT = " +
                                              std::to_string(-doc) + " AND A.ACTIVITY_DESC = 'Arriving from #" +
                                              std::to_string(doc) + " of DOCS'")) {
            const auto copy = static_cast<int32_t>(dmsim::AsInt(r[0]));
            if (std::find(recorded.begin(), recorded.end(), copy) == recorded.end()) left.push_back(copy);
        }
        return left;
    }

    // The bytes of every file a document's rows name that stands.
    std::set<std::string> Contents(const std::string& library, int32_t doc) {
        std::set<std::string> held;
        for (const auto& [label, bytes] : Versions(library, doc)) {
            if (bytes != "<missing>") held.insert(bytes);
        }
        return held;
    }

    // What the source and the copies a target holds of it, finished or not,
    // hold of a document's files.
    std::set<std::string> HeldAnywhere(const std::vector<std::string>& targets, int32_t doc) {
        std::set<std::string> held = Contents("DOCS", doc);
        for (const auto& target : targets) {
            for (const auto& list : {Copies(target, doc), Unfinished(target, doc)}) {
                for (int32_t copy : list) {
                    const auto c = Contents(target, copy);
                    held.insert(c.begin(), c.end());
                }
            }
        }
        return held;
    }

    std::string DocName(const std::string& library, int32_t doc) {
        const auto rows =
            Rows(library, "SELECT DOCNAME FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + std::to_string(doc));
        return rows.empty() ? "" : Text(rows[0][0]);
    }

    // label -> the file's bytes ("<missing>" for none).
    std::map<std::string, std::string> Versions(const std::string& library, int32_t doc) {
        std::map<std::string, std::string> versions;
        for (const auto& r : Rows(library, "SELECT V.VERSION_LABEL, P.DOCSERVER_LOC || P.PATH || C.PATH FROM "
                                           "DOCSADM.VERSIONS V LEFT JOIN DOCSADM.COMPONENTS C ON C.VERSION_ID = "
                                           "V.VERSION_ID LEFT JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = V.DOCNUMBER "
                                           "WHERE V.DOCNUMBER = " +
                                               std::to_string(doc))) {
            const fs::path path = Text(r[1]);
            versions[Text(r[0])] = fs::is_regular_file(path) ? Slurp(path) : "<missing>";
        }
        return versions;
    }

    // The names from a root folder down to each folder a document is filed
    // in, one for each way up.
    std::set<std::string> FolderPaths(const std::string& library, int32_t doc) {
        std::set<std::string> paths;
        std::function<void(int32_t, const std::string&, int)> up = [&](int32_t item, const std::string& below,
                                                                       int depth) {
            const auto parents =
                Rows(library, "SELECT I.PARENT, P.DOCNAME FROM DOCSADM.FOLDER_ITEM I JOIN DOCSADM.PROFILE P ON "
                              "P.DOCNUMBER = I.PARENT WHERE I.DOCNUMBER = " +
                                  std::to_string(item) + " AND COALESCE(I.LIBRARY, 0) = 0");
            if (parents.empty() || depth > 16) {
                if (!below.empty()) paths.insert(below);
                return;
            }
            for (const auto& p : parents) {
                up(static_cast<int32_t>(dmsim::AsInt(p[0])), Text(p[1]) + (below.empty() ? "" : "\\" + below),
                   depth + 1);
            }
        };
        up(doc, "", 0);
        return paths;
    }

    // Every document of a library whose rows name a file that is gone, but
    // the files a user lost on purpose.
    std::vector<std::string> RowsWithoutFiles(const std::string& library, const std::set<std::string>& lost = {}) {
        std::vector<std::string> missing;
        for (const auto& r : Rows(library, "SELECT P.DOCNUMBER, P.DOCSERVER_LOC || P.PATH || C.PATH FROM "
                                           "DOCSADM.COMPONENTS C JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = C.DOCNUMBER")) {
            if (!fs::is_regular_file(fs::path(Text(r[1]))) && !lost.count(Text(r[1]))) {
                missing.push_back(library + " #" + Text(r[0]));
            }
        }
        return missing;
    }

    std::set<int32_t> Documents(const std::string& library) {
        std::set<int32_t> docs;
        for (const auto& r : Rows(library, "SELECT DOCNUMBER FROM DOCSADM.PROFILE")) {
            docs.insert(static_cast<int32_t>(dmsim::AsInt(r[0])));
        }
        return docs;
    }

    int64_t Queued() { return Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING"); }

private:
    const Mode& mode_;
    SweepSite site_;
    test_support::SiteLibraries libraries_{site_.Site()};
};

// What a document is to be in a target once the clean runs are done.
struct Expected {
    bool sourceStands = false;
    bool transferred = false;  // a Transfer's source: never archived again
    std::string name;
    std::map<std::string, std::string> versions;
    std::set<std::string> folders;
    // The archive's copy as a user edited it, kept: its name.
    std::map<std::string, std::string> archiveName;
    // An unfinished copy a user edited: its number, which it keeps.
    std::map<std::string, int32_t> editedUnfinished;
    // The files of its versions the source and its copies hold once the
    // world changed.
    std::set<std::string> held;
};

// The statements a clean run of the site makes, and the stretches the
// sweep cuts runs short in: from each copy's mark to the end of its queue
// row (the mark's drop after it included).
struct Clean {
    std::vector<std::string> statements;
    std::vector<int64_t> stretch;  // 1-based statement numbers
    std::map<std::pair<std::string, int32_t>, int32_t> numbers;  // (target, document) -> copy
    // (target, document) -> what the copy's name adds to its source's (the
    // library's name, as the options ask).
    std::map<std::pair<std::string, int32_t>, std::string> suffixes;
};

const Clean& CleanOf(const Mode& mode, bool noRootFolders) {
    static std::map<std::pair<std::string, bool>, std::unique_ptr<Clean>> cleans;
    auto& clean = cleans[{mode.name, noRootFolders}];
    if (clean) return *clean;
    clean = std::make_unique<Clean>();
    World world(mode, noRootFolders);
    std::map<int32_t, std::string> sourceNames;
    for (int32_t doc : mode.queued) sourceNames[doc] = world.DocName("DOCS", doc);
    const std::string log = world.Site().Scratch("statements");
    const RunResult run = world.Site().Run({{"DMSIM_SQL_LOG", log}});
    EXPECT_EQ(run.process.exitCode, noRootFolders ? run.process.exitCode : 0) << run.standardError;
    std::ifstream in(log);
    // "k<TAB>library<TAB>statement"
    for (std::string line; std::getline(in, line);) {
        const size_t library = line.find('\t') + 1;
        clean->statements.push_back(line.substr(line.find('\t', library) + 1));
    }
    bool inside = false;
    for (size_t i = 0; i < clean->statements.size(); ++i) {
        const std::string& s = clean->statements[i];
        if (s.rfind("INSERT INTO DOCSADM.ACTIVITYLOG", 0) == 0 && s.find("'Arriving from #") != std::string::npos) {
            inside = true;
        }
        if (inside) clean->stretch.push_back(static_cast<int64_t>(i) + 1);
        if (inside && s.rfind("DELETE FROM DOCSADM.NEEDS_ARCHIVING", 0) == 0) {
            inside = false;
            if (i + 1 < clean->statements.size() &&
                clean->statements[i + 1].rfind("DELETE FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID", 0) == 0) {
                clean->stretch.push_back(static_cast<int64_t>(i) + 2);
            }
        }
    }
    for (const auto& target : mode.targets) {
        for (int32_t doc : mode.queued) {
            const auto copies = world.Copies(target, doc);
            if (copies.size() != 1) continue;
            clean->numbers[{target, doc}] = copies[0];
            const std::string& source = sourceNames[doc];
            const std::string copy = world.DocName(target, copies[0]);
            clean->suffixes[{target, doc}] = copy.rfind(source, 0) == 0 ? copy.substr(source.size()) : "";
        }
    }
    return *clean;
}

struct Trial {
    Fault fault;
    Change change;
};

// The trials of a mode: every statement of the stretches with both faults
// in the long form, otherwise the first of each shape that writes; the
// changes in turn.
std::vector<Trial> Trials(const Mode& mode, bool noRootFolders) {
    const Clean& clean = CleanOf(mode, noRootFolders);
    std::vector<Trial> trials;
    if (Env("DORVANE_SWEEP") == "all") {
        for (int64_t k : clean.stretch) {
            for (bool kill : {true, false}) trials.push_back({{k, kill}, kChanges[trials.size() % std::size(kChanges)]});
        }
        return trials;
    }
    // A cut at a read leaves what a cut at the write before it leaves, and
    // the sweeps without changes refuse every read: the short form takes
    // the first statement of each shape that writes, the two targets
    // taking them in turn.
    std::set<std::string> seen;
    size_t n = 0;
    for (int64_t k : clean.stretch) {
        const std::string& statement = clean.statements[static_cast<size_t>(k - 1)];
        if (statement.rfind("SELECT", 0) == 0 || !seen.insert(Shape(statement)).second) continue;
        if (n % 2 == (noRootFolders ? 1u : 0u)) {
            trials.push_back({{k, n / 2 % 2 == 0}, kChanges[n / 2 % std::size(kChanges)]});
        }
        ++n;
    }
    // And the copy left unfinished, killed at its arrival entry (its dates
    // its source's) or at the write of its dates (still the DM's): the
    // archive edits it, or the source loses a version's file.
    if (noRootFolders) return trials;
    auto killedAt = [&](const std::function<bool(const std::string&)>& at) {
        for (int64_t k : clean.stretch) {
            if (!at(clean.statements[static_cast<size_t>(k - 1)])) continue;
            trials.push_back({{k, true}, Change::EditArchiveCopy});
            trials.push_back({{k, true}, Change::LoseVersionFile});
            return;
        }
    };
    killedAt([](const std::string& statement) {
        return statement.rfind("INSERT INTO DOCSADM.ACTIVITYLOG", 0) == 0 &&
               (statement.find("'Copied from #") != std::string::npos ||
                statement.find("'Moved from ") != std::string::npos ||
                statement.find("'Transferred from ") != std::string::npos);
    });
    killedAt([](const std::string& statement) {
        return statement.rfind("UPDATE DOCSADM.PROFILE SET", 0) == 0 &&
               statement.find(", LAST_PRF_EDIT_DATE = ") != std::string::npos;
    });
    return trials;
}

// One trial: the run cut short, the world changed, clean runs until the
// queue is empty; its breaches.
std::vector<std::string> RunTrial(const Mode& mode, bool noRootFolders, const Trial& trial) {
    const Clean& clean = CleanOf(mode, noRootFolders);
    const int64_t k = trial.fault.statement;
    const std::string context = std::string(mode.name) + (noRootFolders ? " without root folders" : "") + ", " +
                                (trial.fault.kill ? "killed at" : "refused") + " statement " + std::to_string(k) +
                                " (" + clean.statements[static_cast<size_t>(k - 1)].substr(0, 200) + "), " +
                                Name(trial.change) + ": ";
    std::vector<std::string> breaches;
    World world(mode, noRootFolders);
    std::map<std::string, std::set<int32_t>> before;
    for (const char* library : {"DOCS", "ARCHIVE", "ARCHIVE2"}) before[library] = world.Documents(library);
    std::map<int32_t, Expected> initial;
    for (int32_t doc : mode.queued) {
        initial[doc].name = world.DocName("DOCS", doc);
        initial[doc].versions = world.Versions("DOCS", doc);
        initial[doc].folders = world.FolderPaths("DOCS", doc);
    }

    const RunResult first = world.Site().Run(
        trial.fault.kill ? std::map<std::string, std::string>{{"DMSIM_CRASH_ON", "Sql.Execute||" + std::to_string(k)}}
                         : std::map<std::string, std::string>{{"DMSIM_REFUSE", std::to_string(k)}});
    const std::string tag = std::string(trial.fault.kill ? "kill" : "refuse") + std::to_string(k) + "-" +
                            std::to_string(static_cast<int>(trial.change));
    Keep(mode, tag, 1, first.log);
    if (trial.fault.kill && first.process.exitCode != 137) {
        breaches.push_back(context + "the run was not killed there: it ended " + std::to_string(first.process.exitCode));
        return breaches;
    }
    for (const char* library : {"DOCS", "ARCHIVE", "ARCHIVE2"}) {
        for (const auto& doc : world.RowsWithoutFiles(library)) {
            breaches.push_back(context + "after the cut, " + doc + " names a file that is gone");
        }
    }

    // The world changes.
    const fs::path site = world.Site().Site();
    std::vector<int32_t> changed;
    std::map<int32_t, Expected> expected;
    std::set<std::string> lost;
    for (int32_t doc : mode.queued) {
        const std::string n = std::to_string(doc);
        if (!world.Exists("DOCS", doc)) continue;
        if (trial.change == Change::Rename) {
            Sql(site, "DOCS", "UPDATE DOCSADM.PROFILE SET DOCNAME = DOCNAME || ' (renamed)', LAST_PRF_EDIT_DATE = '" +
                                  NowText() + "' WHERE DOCNUMBER = " + n + ";");
            changed.push_back(doc);
        } else if (trial.change == Change::EditContent) {
            const auto files = world.Rows("DOCS", "SELECT P.DOCSERVER_LOC || P.PATH || C.PATH FROM DOCSADM.COMPONENTS "
                                                  "C JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = C.DOCNUMBER WHERE "
                                                  "C.DOCNUMBER = " + n + " ORDER BY C.VERSION_ID DESC");
            if (!files.empty()) std::ofstream(Text(files[0][0]), std::ios::app) << " - edited";
            Sql(site, "DOCS", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = '" + NowText() + "' WHERE DOCNUMBER = " +
                                  n + ";");
            changed.push_back(doc);
        } else if (trial.change == Change::LoseVersionFile) {
            // The file of its last version goes, as a disk loses it: nothing
            // is saved, nothing queued.
            const auto files = world.Rows("DOCS", "SELECT P.DOCSERVER_LOC || P.PATH || C.PATH FROM DOCSADM.COMPONENTS "
                                                  "C JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = C.DOCNUMBER WHERE "
                                                  "C.DOCNUMBER = " + n + " ORDER BY C.VERSION_ID DESC");
            if (!files.empty() && fs::remove(Text(files[0][0]))) lost.insert(Text(files[0][0]));
        }
    }
    for (int32_t doc : mode.queued) {
        // A source the cut run removed is judged as it stood before.
        Expected e = initial[doc];
        e.held = world.HeldAnywhere(mode.targets, doc);
        e.sourceStands = world.Exists("DOCS", doc);
        if (e.sourceStands) {
            e.transferred = world.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE STATUS = 4 AND "
                                                 "DOCNUMBER = " + std::to_string(doc)) > 0;
            e.name = world.DocName("DOCS", doc);
            e.versions = world.Versions("DOCS", doc);
            e.folders = world.FolderPaths("DOCS", doc);
        }
        if (trial.change == Change::EditArchiveCopy) {
            // The content's date, the profile's, or both, stamped.
            const size_t kind = static_cast<size_t>(
                std::find(mode.queued.begin(), mode.queued.end(), doc) - mode.queued.begin()) % 3;
            const std::string edited = "'" + NowText(120) + "'";
            const std::string dates = kind == 0   ? "LAST_EDIT_DATE = " + edited
                                      : kind == 1 ? "LAST_PRF_EDIT_DATE = " + edited
                                                  : "LAST_EDIT_DATE = " + edited + ", LAST_PRF_EDIT_DATE = " + edited;
            for (const auto& target : mode.targets) {
                auto copies = world.Copies(target, doc);
                if (copies.empty()) {
                    // Left unfinished: edited, whatever the run wrote to it.
                    copies = world.Unfinished(target, doc);
                    if (copies.size() != 1) continue;
                    e.editedUnfinished[target] = copies[0];
                }
                if (copies.size() != 1) continue;
                const std::string name = world.DocName(target, copies[0]) + " (annotated)";
                Sql(site, target, "UPDATE DOCSADM.PROFILE SET DOCNAME = '" + name + "', " + dates +
                                      " WHERE DOCNUMBER = " + std::to_string(copies[0]) + ";");
                e.archiveName[target] = name;
            }
        }
        expected[doc] = e;
    }
    // Queued again as the DM's trigger queues a document a user saved.
    for (const auto& target : mode.targets) {
        std::vector<std::string> queue = {"queue", site.string(), "DOCS", target};
        for (int32_t doc : changed) {
            const bool rowThere = world.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING WHERE SID = " +
                                                           std::to_string(doc) + " AND TARGET_LIBRARY = '" + target +
                                                           "'") > 0;
            if (!rowThere && !expected[doc].transferred) queue.push_back(std::to_string(doc));
        }
        if (queue.size() > 4) RunDmsite(queue);
    }

    // Clean runs until the queue is empty.
    const Mode& runMode = trial.change == Change::SwitchMode && Switched(mode) ? *Switched(mode) : mode;
    RunResult last;
    for (int run = 2; run <= 5; ++run) {
        last = world.Site().RunAs(runMode);
        Keep(mode, tag, run, last.log);
        if (last.process.exitCode == 0 && world.Queued() == 0) break;
    }
    // A document whose unfinished copy holds the only file of a version
    // stays queued, and says so.
    int64_t keptQueued = 0;
    if (trial.change == Change::LoseVersionFile) {
        for (int32_t doc : mode.queued) {
            for (const auto& target : runMode.targets) {
                if (!world.Unfinished(target, doc).empty()) {
                    keptQueued += world.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING WHERE SID = " +
                                                           std::to_string(doc) + " AND TARGET_LIBRARY = '" + target +
                                                           "'");
                }
            }
        }
        if (keptQueued > 0 && last.log.find("that the source no longer holds with a file - it stays") ==
                                  std::string::npos) {
            breaches.push_back(context + "a document stays queued beside its unfinished copy, and no line says why");
        }
    }
    if ((last.process.exitCode != 0 && keptQueued == 0) || world.Queued() != keptQueued) {
        breaches.push_back(context + "the clean runs did not empty the queue: the last ended " +
                           std::to_string(last.process.exitCode) + ", " + std::to_string(world.Queued()) +
                           " row(s) left: " + last.standardError.substr(0, 400));
    }

    // What stands.
    for (int32_t doc : mode.queued) {
        const Expected& e = expected[doc];
        const std::string d = "document #" + std::to_string(doc);
        const bool standsNow = world.Exists("DOCS", doc);
        if (!e.sourceStands && standsNow) breaches.push_back(context + d + " came back");
        if (trial.change == Change::LoseVersionFile) {
            // No file of a version is lost beyond what the user lost: the
            // source or a copy holds it, finished or left unfinished.
            std::set<std::string> now = world.HeldAnywhere(runMode.targets, doc);
            for (const auto& bytes : e.held) {
                if (!now.count(bytes)) {
                    breaches.push_back(context + d + ": a version's file (\"" + bytes.substr(0, 40) +
                                       "\") stands nowhere any more");
                }
            }
        }
        for (const auto& target : runMode.targets) {
            const auto copies = world.Copies(target, doc);
            if (copies.empty() && trial.change == Change::LoseVersionFile && !world.Unfinished(target, doc).empty()) {
                continue;
            }
            if (copies.size() != 1) {
                breaches.push_back(context + d + " has " + std::to_string(copies.size()) + " copies in " + target);
                continue;
            }
            const int32_t copy = copies[0];
            const auto number = clean.numbers.find({target, doc});
            const auto unfinished = e.editedUnfinished.find(target);
            const bool keptItsNumber = unfinished != e.editedUnfinished.end() && unfinished->second == copy;
            if (number != clean.numbers.end() && number->second != copy && !keptItsNumber) {
                breaches.push_back(context + d + " stands in " + target + " as #" + std::to_string(copy) +
                                   ", not as #" + std::to_string(number->second));
            }
            // A Transfer's source keeps each filing its copy lacks, of those
            // the cut left it.
            if (standsNow && world.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE STATUS = 4 AND "
                                                  "DOCNUMBER = " + std::to_string(doc)) > 0) {
                const auto kept = world.FolderPaths("DOCS", doc);
                const auto filed = world.FolderPaths(target, copy);
                for (const auto& path : e.folders) {
                    if (!kept.count(path) && !filed.count(path)) {
                        breaches.push_back(context + d + " was taken out of \"" + path +
                                           "\" although its copy is not in it");
                    }
                }
            }
            if (e.transferred) continue;
            const auto archived = e.archiveName.find(target);
            const auto suffix = clean.suffixes.find({target, doc});
            const std::string name = archived != e.archiveName.end()
                                         ? archived->second
                                         : e.name + (suffix != clean.suffixes.end() ? suffix->second : "");
            if (world.DocName(target, copy) != name) {
                breaches.push_back(context + d + "'s copy in " + target + " is named \"" +
                                   world.DocName(target, copy) + "\", not \"" + name + "\"");
            }
            if (keptItsNumber) {
                // As it stood: files of the source's versions (an empty
                // one, the DM's placeholder a cut left; under the labels a
                // cut first-version fix-up left).
                std::set<std::string> source;
                for (const auto& [label, bytes] : e.versions) source.insert(bytes);
                for (const auto& [label, bytes] : world.Versions(target, copy)) {
                    if (!bytes.empty() && !source.count(bytes)) {
                        breaches.push_back(context + d + "'s edited copy in " + target + " holds version " + label +
                                           " unlike any of the source's");
                    }
                }
            } else if (trial.change != Change::LoseVersionFile && world.Versions(target, copy) != e.versions) {
                breaches.push_back(context + d + "'s copy in " + target + " does not hold the source's versions");
            }
            if (!standsNow) {
                // Removed: only with a copy that holds all of it.
                for (const auto& path : e.folders) {
                    if (!world.FolderPaths(target, copy).count(path)) {
                        breaches.push_back(context + d + " was removed although its copy is not in \"" + path + "\"");
                    }
                }
            }
        }
    }
    for (const char* library : {"DOCS", "ARCHIVE", "ARCHIVE2"}) {
        for (const auto& doc : world.RowsWithoutFiles(library, lost)) {
            breaches.push_back(context + "in the end, " + doc + " names a file that is gone");
        }
        const auto now = world.Documents(library);
        for (int32_t doc : before[library]) {
            const bool queuedSource = std::string(library) == "DOCS" &&
                                      std::find(mode.queued.begin(), mode.queued.end(), doc) != mode.queued.end();
            if (!now.count(doc) && !queuedSource) {
                breaches.push_back(context + "document #" + std::to_string(doc) + " of " + library + " was removed");
            }
        }
    }
    return breaches;
}

struct WorldShard {
    const Mode* mode;
    bool noRootFolders;
    int index;
};
void PrintTo(const WorldShard& s, std::ostream* os) {
    *os << s.mode->name << (s.noRootFolders ? "NoRootFolders" : "") << s.index;
}

constexpr int kWorldShards = 4;

class ChangedWorldSweep : public ::testing::TestWithParam<WorldShard> {};

TEST_P(ChangedWorldSweep, WhatStandsAfterTheCleanRunsIsWhatTheWorldNowHolds) {
    const WorldShard& shard = GetParam();
    const std::string only = Env("DORVANE_SWEEP_MODE");
    if (!only.empty() && only != shard.mode->name) GTEST_SKIP();
    const auto trials = Trials(*shard.mode, shard.noRootFolders);
    ASSERT_FALSE(trials.empty());
    int tried = 0, failures = 0;
    for (size_t i = static_cast<size_t>(shard.index); i < trials.size(); i += kWorldShards) {
        for (const auto& breach : RunTrial(*shard.mode, shard.noRootFolders, trials[i])) {
            ADD_FAILURE() << breach;
            ++failures;
        }
        ++tried;
    }
    std::cout << shard.mode->name << (shard.noRootFolders ? " without root folders" : "") << " shard " << shard.index
              << ": " << tried << " trials of " << trials.size() << ", " << failures << " breach(es)\n";
}

std::vector<WorldShard> WorldShards() {
    std::vector<WorldShard> shards;
    for (const Mode& m : kModes) {
        for (bool noRoot : {false, true}) {
            for (int i = 0; i < kWorldShards; ++i) shards.push_back({&m, noRoot, i});
        }
    }
    return shards;
}

INSTANTIATE_TEST_SUITE_P(Modes, ChangedWorldSweep, ::testing::ValuesIn(WorldShards()), [](const auto& info) {
    return std::string(info.param.mode->name) + (info.param.noRootFolders ? "NoRootFolders" : "") +
           std::to_string(info.param.index);
});

}  // namespace
}  // namespace app_test
