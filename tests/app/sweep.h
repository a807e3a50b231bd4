#pragma once
// What the sweeps share: a small site, the program run on it as one
// computer, the clean run of each mode (its statements, its DM calls and the
// site it leaves), and a trial: a faulty run followed by a clean one, as a
// scheduler would start it again, after which the site must be the one a
// clean run alone leaves.
//
// The site: documents with several versions and files, in nested folders
// and in a private folder with its own trustees, related to each other and
// to documents that stay, with trustees of their own, one checked out by a
// user, the files copied (not metadata only), the source's dates all before
// the run.
//
// Where the order documents are recorded in decides a relation's form (a
// copy relates to the copies made before it and to the sources of those
// made after it), the sites are compared by what does not depend on it:
// which documents are related (site_snapshot.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "dmsim/library_db.h"
#include "dmsim/site_file.h"
#include "dmsim/site_folder.h"
#include "test_support/computers_site.h"
#include "test_support/process.h"
#include "test_support/site_snapshot.h"
#include "test_support/temp_dir.h"

namespace app_test::sweep {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::RunDmsite;
using test_support::RunProcess;
using test_support::SiteSnapshot;
using test_support::Slurp;
using test_support::SnapshotTaker;

// Related to 18 and through it to 30, which stays (6, 18); checked out by
// a user, with trustees of its own (7); three folders deep with an
// attachment (12); an e-mail (13); available, with a user's check-out row
// the DM left on it (9).
constexpr int32_t kCheckedOut = 7;
constexpr int32_t kAvailableWithCheckOut = 9;

struct Mode {
    const char* name;
    std::vector<std::string> switches;  // besides /S=DOCS, the targets, /G and /X
    std::vector<std::string> targets;
    const char* setting;  // an option stored for the mode, "" for none
    std::vector<int32_t> queued;
    // Every statement is tried, in the short form of a sweep too.
    bool everyStatement = false;
    // How the mode's site differs: "undated", its queued sources have no
    // content edit date; "unique", ARCHIVE refuses a second document of a
    // name and holds a copy of each queued source, edited since, so that
    // the run parks each copy's name while it builds the new one.
    const char* prepare = "";
};

inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The statement with its numbers and texts taken out.
inline std::string Shape(const std::string& statement) {
    static const std::regex text("'([^']|'')*'");
    static const std::regex number("\\b[0-9]+\\b");
    return std::regex_replace(std::regex_replace(statement, text, "?"), number, "N");
}

inline void Sql(const fs::path& site, const std::string& library, const std::string& script) {
    const auto spec = dmsim::ReadSiteFile(site / dmsim::kSiteFileName);
    dmsim::LibraryDb db(*spec.Find(library), site, nullptr);
    db.Connection().ExecScript(script);
}

struct RunResult {
    ProcessResult process;
    std::string log;
    std::string standardError;
};

// One site and the program run on it, as one computer.
class SweepSite {
public:
    SweepSite(const fs::path& from, const Mode& mode) : mode_(mode) {
        dmsim::CopySite(from, Site());
        fs::create_directories(dir_.path() / "home");
        fs::create_directories(Temp());
    }

    RunResult Run(const std::map<std::string, std::string>& extra = {}) { return RunAs(mode_, extra); }

    // A run in another mode's switches, on this site.
    RunResult RunAs(const Mode& mode, const std::map<std::string, std::string>& extra = {}) {
        ProcessOptions options = test_support::UnattendedOptions(Site().string(), dir_.path(), "SWEEPTEST");
        for (const auto& [k, v] : extra) options.env[k] = v;
        // DORVANE_SWEEP_PROGRAM: a copy of the program to try, so that a
        // long sweep goes on while the build changes.
        const std::string program = Env("DORVANE_SWEEP_PROGRAM").empty() ? DORVANE_PATH : Env("DORVANE_SWEEP_PROGRAM");
        std::vector<std::string> argv = {program, "/S=DOCS"};
        for (const auto& target : mode.targets) argv.push_back("/T=" + target);
        argv.insert(argv.end(), mode.switches.begin(), mode.switches.end());
        argv.push_back("/G");
        argv.push_back("/X");
        // Each run's log on its own.
        for (auto& e : fs::directory_iterator(Temp())) {
            if (e.path().extension() == ".LOG") fs::remove(e.path());
        }
        RunResult result;
        result.process = RunProcess(argv, options);
        for (auto& e : fs::directory_iterator(Temp())) {
            if (e.path().extension() == ".LOG") result.log += Slurp(e.path());
        }
        result.standardError = Slurp(dir_.path() / "stderr.txt");
        return result;
    }

    SiteSnapshot Snapshot(const std::map<std::string, SnapshotTaker::Names>& before, const std::string& recent) {
        SnapshotTaker taker(Site(), recent);
        return taker.Take(before, (dir_.path() / "home").string(), Temp());
    }

    fs::path Site() const { return dir_.path() / "site"; }
    std::string Scratch(const std::string& name) const { return (dir_.path() / name).string(); }

private:
    std::string Temp() const { return (dir_.path() / "temp").string(); }

    const Mode& mode_;
    test_support::TempDir dir_;
};

// What a clean run of a mode does: its statements, its DM calls and the
// site it leaves.
struct CleanRun {
    std::vector<std::string> statements;  // [k - 1]: the k-th statement
    std::vector<std::string> deletions;   // [k - 1]: the path of the k-th file deleted
    int64_t calls = 0;
    SiteSnapshot result;
};

// The site every trial starts from, one per mode, made once per process.
class Sites {
public:
    static Sites& Get() {
        static Sites sites;
        return sites;
    }

    const fs::path& Template(const Mode& mode) { return Ready(mode).site; }
    const std::map<std::string, SnapshotTaker::Names>& Before() { return before_; }
    const std::string& Recent() const { return recent_; }

    const CleanRun& Clean(const Mode& mode) {
        auto& prepared = Ready(mode);
        if (prepared.clean) return *prepared.clean;
        auto clean = std::make_unique<CleanRun>();
        SweepSite site(prepared.site, mode);
        const std::string calls = site.Scratch("calls"), statements = site.Scratch("statements"),
                          deletions = site.Scratch("deletions");
        const RunResult run =
            site.Run({{"DMSIM_CALLS_FILE", calls}, {"DMSIM_SQL_LOG", statements}, {"DMSIM_FILE_LOG", deletions}});
        EXPECT_EQ(run.process.exitCode, 0) << mode.name << ": " << run.standardError;
        EXPECT_EQ(run.log.find("\nError"), std::string::npos) << mode.name << ": a clean run logged an error";
        std::ifstream(calls) >> clean->calls;
        std::ifstream in(statements);
        for (std::string line; std::getline(in, line);) {
            const size_t tab = line.find('\t');
            clean->statements.push_back(line.substr(tab + 1));
        }
        std::ifstream deleted(deletions);
        for (std::string line; std::getline(deleted, line);) clean->deletions.push_back(line);
        clean->result = site.Snapshot(before_, recent_);
        prepared.clean = std::move(clean);
        return *prepared.clean;
    }

private:
    struct ModeSite {
        fs::path site;
        std::unique_ptr<CleanRun> clean;
    };

    Sites() {
        // Dates the site holds are older than this; a run's are not.
        recent_ = "2025-01-01";
        const fs::path base = dir_.path() / "base";
        RunDmsite({"create", base.string(), "--demo"});
        const std::string n = std::to_string(kCheckedOut);
        Sql(base, "DOCS",
            // Dates long before any run, one of their own for each row.
            "UPDATE DOCSADM.PROFILE SET CREATION_DATE = datetime('2020-01-01 09:00:00', '+' || DOCNUMBER || ' days'), "
            "LAST_EDIT_DATE = datetime('2020-03-01 09:00:00', '+' || DOCNUMBER || ' days'), "
            "LAST_PRF_EDIT_DATE = datetime('2020-03-01 10:00:00', '+' || DOCNUMBER || ' days');"
            "UPDATE DOCSADM.VERSIONS SET LASTEDITDATE = datetime('2020-02-01 09:00:00', '+' || VERSION_ID || ' hours'), "
            "LASTEDITTIME = datetime('2020-02-01 09:00:00', '+' || VERSION_ID || ' hours');"
            "UPDATE DOCSADM.ACTIVITYLOG SET START_DATE = datetime('2020-04-01 09:00:00', '+' || SYSTEM_ID || ' hours'), "
            "START_TIME = datetime('2020-04-01 09:00:00', '+' || SYSTEM_ID || ' hours') WHERE START_DATE >= '2025';"
            // A user holds one of the documents checked out.
            "UPDATE DOCSADM.PROFILE SET STATUS = 3 WHERE DOCNUMBER = " + n + ";"
            "INSERT INTO DOCSADM.CHECKOUT (DOCNUMBER, VERSION_ID, TYPIST, LOCATION, CHECKOUT_DATE, DUE_DATE, COMMENTS) "
            "SELECT " + n + ", MIN(VERSION_ID), (SELECT SYSTEM_ID FROM DOCSADM.PEOPLE WHERE USER_ID = 'JSMITH'), "
            "'C:\\Users\\jsmith\\contract.doc', '2020-06-01 10:00:00', '2020-06-08 10:00:00', 'Being signed' "
            "FROM DOCSADM.VERSIONS WHERE DOCNUMBER = " + n + ";"
            "INSERT INTO DOCSADM.CHECKOUT (DOCNUMBER, VERSION_ID, TYPIST, LOCATION, CHECKOUT_DATE, DUE_DATE, COMMENTS) "
            "SELECT " + std::to_string(kAvailableWithCheckOut) + ", MIN(VERSION_ID), (SELECT SYSTEM_ID FROM "
            "DOCSADM.PEOPLE WHERE USER_ID = 'MJONES'), 'C:\\Users\\mjones\\budget.xls', '2020-06-02 10:00:00', "
            "'2020-06-09 10:00:00', 'Forgotten' FROM DOCSADM.VERSIONS WHERE DOCNUMBER = " +
            std::to_string(kAvailableWithCheckOut) + ";"
            // The files are copied, and a failed document is tried again
            // without limit.
            "INSERT INTO DOCSADM.KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, INT_VAL) VALUES "
            "('Dorvane for DodiDida dIRAZ', 'General', 'TargetMetaData', 2, 0);");
        SnapshotTaker taker(base, recent_);
        before_ = taker.ReadNames();
        base_ = base;
    }

    ModeSite& Ready(const Mode& mode) {
        auto& p = modes_[mode.name];
        if (!p.site.empty()) return p;
        p.site = dir_.path() / mode.name;
        dmsim::CopySite(base_, p.site);
        for (const auto& target : mode.targets) {
            std::vector<std::string> queue = {"queue", p.site.string(), "DOCS", target};
            for (int32_t doc : mode.queued) queue.push_back(std::to_string(doc));
            RunDmsite(queue);
        }
        if (*mode.setting) {
            Sql(p.site, "DOCS",
                std::string("INSERT INTO DOCSADM.KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, INT_VAL) "
                            "VALUES ('Dorvane for DodiDida dIRAZ', 'General', '") +
                    mode.setting + "', 2, 1);");
        }
        std::string queued;
        for (int32_t doc : mode.queued) queued += (queued.empty() ? "" : ", ") + std::to_string(doc);
        const std::string prepare = mode.prepare;
        if (prepare == "undated") {
            Sql(p.site, "DOCS", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = NULL WHERE DOCNUMBER IN (" + queued + ");");
        } else if (prepare == "unique") {
            auto spec = dmsim::ReadSiteFile(p.site / dmsim::kSiteFileName);
            for (auto& [name, value] : spec.Find("ARCHIVE")->properties) {
                if (name == "DOCSParms.UniqueDocNames") value = dm::Variant(true);
            }
            dmsim::WriteSiteFile(p.site / dmsim::kSiteFileName, spec);
            // The earlier copies, made by a run of the mode; then the
            // sources edited, still long ago, and queued again.
            SweepSite earlier(p.site, mode);
            EXPECT_EQ(earlier.Run().process.exitCode, 0) << mode.name << ": the earlier copies";
            const fs::path made = dir_.path() / (std::string(mode.name) + "Copied");
            dmsim::CopySite(earlier.Site(), made);
            p.site = made;
            Sql(p.site, "DOCS",
                "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = datetime('2021-06-01 09:00:00', '+' || DOCNUMBER || "
                "' days') WHERE DOCNUMBER IN (" + queued + ");");
            for (const auto& target : mode.targets) {
                std::vector<std::string> queue = {"queue", p.site.string(), "DOCS", target};
                for (int32_t doc : mode.queued) queue.push_back(std::to_string(doc));
                RunDmsite(queue);
            }
        }
        return p;
    }

    test_support::TempDir dir_;
    fs::path base_;
    std::string recent_;
    std::map<std::string, SnapshotTaker::Names> before_;
    std::map<std::string, ModeSite> modes_;
};

inline bool LoggedAnError(const std::string& log) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Error ", 0) == 0 || line.rfind("Error:", 0) == 0) return true;
    }
    return false;
}

inline std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += "\n  " + l;
    return text;
}

// DORVANE_SWEEP_KEEP=DIR keeps each run's log there, to look into a breach.
inline void Keep(const Mode& mode, const std::string& fault, int run, const std::string& log) {
    const std::string keep = Env("DORVANE_SWEEP_KEEP");
    if (keep.empty()) return;
    std::ofstream(fs::path(keep) / (std::string(mode.name) + "-" + fault + "-" + std::to_string(run) + ".log")) << log;
}

// The clean run after a faulty one: it ends 0 and leaves the site a clean
// run alone leaves. Its breaches, each starting with `context`.
inline void CheckCleanRunAfter(SweepSite& site, const Mode& mode, const std::string& fault, const std::string& context,
                               std::vector<std::string>& breaches) {
    auto& sites = Sites::Get();
    const RunResult second = site.Run();
    Keep(mode, fault, 2, second.log);
    if (second.process.exitCode != 0) {
        breaches.push_back(context + "the clean run after it ended " + std::to_string(second.process.exitCode) + ": " +
                           second.standardError.substr(0, 600));
    }
    const SiteSnapshot repaired = site.Snapshot(sites.Before(), sites.Recent());
    if (!(repaired == sites.Clean(mode).result)) {
        breaches.push_back(context + "after the clean run the site differs from a clean run's:" +
                           Join(repaired.Differences(sites.Clean(mode).result)));
    }
}

// The statements of a mode a short sweep tries: the first of each shape
// that no mode before it in `modes` tried.
template <typename Modes>
std::vector<int64_t> FirstOfEachShape(const Modes& modes, const Mode& mode) {
    auto& sites = Sites::Get();
    std::vector<int64_t> ks;
    std::set<std::string> seen;
    for (const Mode& other : modes) {
        const bool own = std::string(other.name) == mode.name;
        const CleanRun& run = sites.Clean(other);
        for (size_t i = 0; i < run.statements.size(); ++i) {
            if (seen.insert(Shape(run.statements[i])).second && own) ks.push_back(static_cast<int64_t>(i) + 1);
        }
        if (own) break;
    }
    return ks;
}

// DORVANE_SWEEP_K=a-b: the statements a to b of `count`; empty when unset.
inline std::vector<int64_t> RangeFromEnv(int64_t count) {
    std::vector<int64_t> ks;
    const std::string range = Env("DORVANE_SWEEP_K");
    if (range.empty()) return ks;
    const int64_t from = std::max<int64_t>(1, std::atoll(range.c_str()));
    const size_t dash = range.find('-');
    const int64_t to =
        std::min(count, dash == std::string::npos ? from : static_cast<int64_t>(std::atoll(range.c_str() + dash + 1)));
    for (int64_t k = from; k <= to; ++k) ks.push_back(k);
    return ks;
}

constexpr int kShards = 6;

struct Shard {
    const Mode* mode;
    int index;
};
inline void PrintTo(const Shard& s, std::ostream* os) { *os << s.mode->name << s.index; }

// DORVANE_SWEEP_MODE=name: the sweep tries that mode only.
inline bool OtherMode(const Shard& shard) {
    const std::string only = Env("DORVANE_SWEEP_MODE");
    return !only.empty() && only != shard.mode->name;
}

// Runs a shard's part of a sweep: every kShards-th fault from the shard's
// index, each a trial that answers its breaches; reports them as failures
// and tells the count.
template <typename Trial>
void RunShard(const Shard& shard, const std::vector<int64_t>& faults, Trial&& trial, const char* what) {
    const CleanRun& clean = Sites::Get().Clean(*shard.mode);
    ASSERT_GT(clean.statements.size(), 0u);
    int tried = 0, failures = 0;
    for (size_t i = static_cast<size_t>(shard.index); i < faults.size(); i += kShards) {
        for (const auto& breach : trial(faults[i])) {
            ADD_FAILURE() << breach;
            ++failures;
        }
        ++tried;
    }
    std::cout << shard.mode->name << " shard " << shard.index << ": " << tried << " " << what << " of "
              << clean.statements.size() << " statements and " << clean.calls << " DM calls, " << failures
              << " breach(es)\n";
}

template <typename Modes>
std::vector<Shard> AllShards(const Modes& modes) {
    std::vector<Shard> shards;
    for (const Mode& m : modes) {
        for (int i = 0; i < kShards; ++i) shards.push_back({&m, i});
    }
    return shards;
}

}  // namespace app_test::sweep
