// Three computers working one queue start together, each taking one
// document (batch size 1) of a folder that the target does not hold yet, so
// that all three look for that folder, and its parents, at the same moment.
// Meanwhile someone files a document of the target into that folder as soon
// as it appears. Afterwards the target holds each folder once, in its
// source's place, every copy is filed in the folders its source is filed
// in, and the document filed during the race is still there: whatever one
// computer made, the others waited for and used.
//
// A few rounds by default (one of each form that waits out a dead claim);
// DORVANE_FOLDER_RACE_ROUNDS=N runs N rounds of each case.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "app/sweep.h"
#include "dmsim/document_maker.h"
#include "dmsim/emulator.h"
#include "dmsim/library_db.h"
#include "dmsim/site_file.h"
#include "dmsim/site_folder.h"
#include "test_support/computers_site.h"
#include "test_support/process.h"
#include "test_support/site_snapshot.h"
#include "test_support/temp_dir.h"

namespace app_test {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::Slurp;

constexpr int kComputers = 3;

int Rounds(int byDefault = 2) {
    const char* rounds = std::getenv("DORVANE_FOLDER_RACE_ROUNDS");
    return rounds && *rounds ? std::max(1, std::atoi(rounds)) : byDefault;
}

// The demo site with the documents queued for ARCHIVE, each computer taking
// one document per run.
class Site : public test_support::ComputersSite {
public:
    explicit Site(const std::vector<int32_t>& queued) {
        Tool({"create", Dir(), "--demo"});
        Tool({"sql", Dir(), "DOCS",
              "INSERT INTO [OWNER].KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, INT_VAL) VALUES "
              "('Dorvane for DodiDida dIRAZ', 'General', 'BatchSize', 2, 1)"});
        std::vector<std::string> queue = {"queue", Dir(), "DOCS", "ARCHIVE"};
        for (int32_t doc : queued) queue.push_back(std::to_string(doc));
        Tool(queue);
    }

    // Starts `dorvane /S=DOCS /T=ARCHIVE /G /X` as computer `who`, with the
    // further environment given.
    pid_t Start(int who, const std::map<std::string, std::string>& env = {}) {
        return ComputersSite::Start(Own(who), "RACE" + std::to_string(who), {"/S=DOCS", "/T=ARCHIVE", "/G", "/X"},
                                    env);
    }

    void Settings(int who, const std::string& ini) { ComputersSite::Settings(Own(who), ini); }

    // A document of the target, to be filed while the computers race.
    int32_t TargetDocument() {
        dmsim::Emulator emulator(Dir());
        dmsim::DocumentSpec spec;
        spec.name = "Filed during the race";
        return dmsim::DocumentMaker(emulator, "ARCHIVE").Create(spec);
    }

    std::string StandardError(int who) const { return ComputersSite::StandardError(Own(who)); }
    std::string Log(int who) const { return ComputersSite::Log(Own(who)); }

    // The names of the folders document doc is filed in, sorted.
    std::multiset<std::string> FolderNames(const std::string& library, int64_t doc) {
        std::multiset<std::string> names;
        for (auto& r : Db(library)
                           .Query("SELECT P.DOCNAME FROM DOCSADM.FOLDER_ITEM FI JOIN DOCSADM.PROFILE P ON "
                                  "P.DOCNUMBER = FI.PARENT WHERE FI.DOCNUMBER = " + std::to_string(doc))
                           .rows) {
            names.insert(dmsim::AsText(r[0]));
        }
        return names;
    }

private:
    static std::string Own(int who) { return "computer" + std::to_string(who); }
};

// Watches the target while the computers race, on a thread of its own:
// every folder that stands at some moment, and a document of the target
// filed into the folder of a name as soon as there is one.
class RaceWatch {
public:
    RaceWatch(const std::string& site, int32_t doc, std::string folder)
        : thread_([this, site, doc, folder = std::move(folder)] { Watch(site, doc, folder); }) {}
    ~RaceWatch() { Stop(); }

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    bool Filed() const { return filed_; }
    // The numbers each folder name stood under.
    const std::map<std::string, std::set<int64_t>>& Seen() const { return seen_; }

private:
    void Watch(const std::string& site, int32_t doc, const std::string& folder) {
        dmsim::Emulator emulator(site);
        dmsim::DocumentMaker maker(emulator, "ARCHIVE");
        auto& db = emulator.Library("ARCHIVE");
        // Once more after the stop, for what the last moments made.
        for (bool last = false; !last;) {
            last = stop_;
            for (auto& r : db.Query("SELECT P.DOCNAME, F.DOCNUMBER FROM DOCSADM.FOLDER F JOIN DOCSADM.PROFILE P ON "
                                    "P.DOCNUMBER = F.DOCNUMBER")
                               .rows) {
                const std::string name = dmsim::IsNull(r[0]) ? "" : dmsim::AsText(r[0]);
                seen_[name].insert(dmsim::AsInt(r[1]));
                if (!filed_ && name == folder) {
                    maker.File(doc, static_cast<int32_t>(dmsim::AsInt(r[1])));
                    filed_ = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<bool> stop_{false};
    bool filed_ = false;
    std::map<std::string, std::set<int64_t>> seen_;
    std::thread thread_;
};

// Every breach of "each folder once, each copy filed as its source, the
// document filed during the race still there" in what a round left.
std::vector<std::string> Breaches(Site& site, const std::vector<int32_t>& queued, int32_t filed,
                                  const std::string& folder, const RaceWatch& watch) {
    std::vector<std::string> breaches;
    for (const auto& [name, numbers] : watch.Seen()) {
        if (numbers.size() > 1) {
            breaches.push_back("folder " + name + " was made " + std::to_string(numbers.size()) + " times");
        }
    }
    for (auto& r : site.Db("ARCHIVE")
                       .Query("SELECT P.DOCNAME, COUNT(*) FROM DOCSADM.PROFILE P JOIN DOCSADM.FOLDER F ON "
                              "F.DOCNUMBER = P.DOCNUMBER GROUP BY P.DOCNAME HAVING COUNT(*) > 1")
                       .rows) {
        breaches.push_back("folder " + dmsim::AsText(r[0]) + " stands " + std::to_string(dmsim::AsInt(r[1])) +
                           " times");
    }
    // Filed twice under one parent shows as the parent's name twice.
    for (auto& r : site.Db("ARCHIVE")
                       .Query("SELECT P.DOCNAME FROM DOCSADM.FOLDER_ITEM FI JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = "
                              "FI.DOCNUMBER WHERE FI.NODE_TYPE = 'F' GROUP BY FI.PARENT, FI.DOCNUMBER, P.DOCNAME "
                              "HAVING COUNT(*) > 1")
                       .rows) {
        breaches.push_back("folder " + dmsim::AsText(r[0]) + " is filed twice in its parent");
    }
    for (int32_t doc : queued) {
        const std::string n = std::to_string(doc);
        const int64_t copy = site.Value(
            "ARCHIVE", "SELECT MAX(DOCNUMBER) FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT = " + n +
                           " AND (ACTIVITY_TYPE = 24 OR (ACTIVITY_TYPE = 0 AND ACTIVITY_DESC LIKE 'Copied from%'))");
        if (copy == 0) {
            breaches.push_back("document #" + n + " has no copy");
        } else if (site.FolderNames("ARCHIVE", copy) != site.FolderNames("DOCS", doc)) {
            breaches.push_back("the copy of document #" + n + " is not filed as its source");
        }
    }
    if (site.FolderNames("ARCHIVE", filed) != std::multiset<std::string>{folder}) {
        breaches.push_back("the document filed during the race is not in folder " + folder);
    }
    // Two computers that both complete one folder write its trustees twice.
    for (auto& r : site.Db("ARCHIVE")
                       .Query("SELECT P.DOCNAME FROM DOCSADM.SECURITY S JOIN DOCSADM.PROFILE P ON P.SYSTEM_ID = "
                              "S.THING JOIN DOCSADM.FOLDER F ON F.DOCNUMBER = P.DOCNUMBER GROUP BY S.THING, "
                              "S.PERSONORGROUP, P.DOCNAME HAVING COUNT(*) > 1")
                       .rows) {
        breaches.push_back("a trustee of folder " + dmsim::AsText(r[0]) + " is written twice");
    }
    const int64_t marks = site.Value("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT < 0");
    if (marks != 0) breaches.push_back(std::to_string(marks) + " mark(s) left");
    return breaches;
}

struct Case {
    const char* name;
    std::vector<int32_t> queued;
    const char* folder;  // the folder of the queued documents
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FolderRaceTest : public ::testing::TestWithParam<Case> {};

TEST_P(FolderRaceTest, EachFolderOnceEveryCopyFiled) {
    const Case& c = GetParam();
    const int rounds = Rounds();
    int spoiled = 0;
    int waits = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Site site(c.queued);
        const int32_t filed = site.TargetDocument();
        pid_t pids[kComputers];
        for (int who = 0; who < kComputers; ++who) {
            pids[who] = site.Start(who);
            ASSERT_GT(pids[who], 0);
        }
        // Started once the computers are: a fork beside a running thread
        // may copy a lock that thread holds.
        RaceWatch watch(site.Dir(), filed, c.folder);
        for (int who = 0; who < kComputers; ++who) {
            const ProcessResult result = test_support::WaitProcess(pids[who]);
            EXPECT_EQ(result.exitCode, 0) << "computer " << who << " (signal " << result.signal << ")\n"
                                          << site.Log(who);
            EXPECT_EQ(site.StandardError(who), "") << "computer " << who;
            const std::string log = site.Log(who);
            for (size_t at = 0; (at = log.find(" - waiting for it", at)) != std::string::npos; ++at) ++waits;
        }
        watch.Stop();
        EXPECT_TRUE(watch.Filed()) << "no folder " << c.folder;
        const auto breaches = Breaches(site, c.queued, filed, c.folder, watch);
        if (!breaches.empty()) ++spoiled;
        for (const auto& breach : breaches) ADD_FAILURE() << breach;
    }
    std::cout << c.name << ": " << spoiled << " of " << rounds << " round(s) spoiled; " << waits
              << " wait(s) for a folder another computer was making\n";
}

// Documents 16, 28 and 40 are filed in the private root folder "Jane's
// Drafts"; 5, 17 and 29 in "Acme v. Globex", three folders deep under the
// public root folder "Clients".
const Case kRaces[] = {
    {"RootFolder", {16, 28, 40}, "Jane's Drafts"},
    {"Subfolders", {5, 17, 29}, "Acme v. Globex"},
};

INSTANTIATE_TEST_SUITE_P(Races, FolderRaceTest, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

// Computer 0 dies after it claimed the first folder its document needs (a
// root folder) and before its claim's ticket. Computers 1 and 2, each taking
// another document of that folder, start together: at once, or only once
// the dead claim is past the waiting limit; on the CPUs the system gives
// them, or both on one; or at once, with the first of them that waits for the dead
// claim's ticket stopped for longer than the limit, then continued.
// Whoever waits for whom, every folder is made once, with its trustees
// once, every copy is filed as its source is, and the document filed during
// the race stays there; computer 0's next run then archives its own
// document.
//
// Each computer's stale-lock age is one minute, so that the waiting limit
// is 15 seconds. Each form prints its figures: rounds, take-overs of the
// dead claim by two computers, take-overs of a live claim, rounds in which
// a folder was made twice.

enum class Together { AtOnce, AfterTheLimit, OnOneCpu, OneStopped };

struct DeadClaimCase {
    const Case* race;
    Together together;
    const char* name;
};

void PrintTo(const DeadClaimCase& c, std::ostream* os) { *os << c.race->name << c.name; }

constexpr auto kWaitingLimit = std::chrono::seconds(15);

// Pins the process to the first CPU the test may use.
void OnFirstCpu(pid_t pid) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(sched_setaffinity(pid, sizeof(one), &one), 0);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
}

class DeadClaimRaceTest : public ::testing::TestWithParam<DeadClaimCase> {};

TEST_P(DeadClaimRaceTest, EachFolderOnceWhoeverWaitsForWhom) {
    const DeadClaimCase& c = GetParam();
    const Case& race = *c.race;
    // Each round waits out the limit: one by default.
    const int rounds = Rounds(1);
    int doubleTakeOvers = 0;
    int liveTakeOvers = 0;
    int madeTwice = 0;
    double longest = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Site site(race.queued);
        for (int who = 0; who < kComputers; ++who) {
            site.Settings(who, "[Dorvane for DodiDida dIRAZ\\\\General]\nStaleLockHours=0.02\n");
        }
        const int32_t filed = site.TargetDocument();

        const ProcessResult killed = test_support::WaitProcess(
            site.Start(0, {{"DMSIM_CRASH_ON", "Sql.Execute|UPDATE DOCSADM.ACTIVITYLOG SET KEYSTROKES|1"}}));
        ASSERT_EQ(killed.exitCode, 137) << site.Log(0);
        ASSERT_EQ(site.Value("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE KEYSTROKES = -1 AND "
                                        "ACTIVITY_DESC LIKE 'Folder from #% by RACE0'"),
                  1);
        if (c.together == Together::AfterTheLimit) std::this_thread::sleep_for(kWaitingLimit + std::chrono::seconds(1));

        const auto start = std::chrono::steady_clock::now();
        pid_t pids[kComputers] = {0, 0, 0};
        for (int who = 1; who < kComputers; ++who) {
            pids[who] = site.Start(who);
            ASSERT_GT(pids[who], 0);
            if (c.together == Together::OnOneCpu) OnFirstCpu(pids[who]);
        }
        RaceWatch watch(site.Dir(), filed, race.folder);
        if (c.together == Together::OneStopped) {
            // The first computer seen to wait for the dead claim's ticket.
            const std::string waiting = "by computer RACE0, whose claim has no ticket yet - waiting for it";
            int stopped = 0;
            while (stopped == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
                for (int who = 1; who < kComputers && stopped == 0; ++who) {
                    if (site.Log(who).find(waiting) != std::string::npos) stopped = who;
                }
                if (stopped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_NE(stopped, 0) << "no computer waited for the dead claim";
            ::kill(pids[stopped], SIGSTOP);
            std::this_thread::sleep_for(kWaitingLimit + std::chrono::seconds(5));
            ::kill(pids[stopped], SIGCONT);
        }
        for (int who = 1; who < kComputers; ++who) {
            const ProcessResult result = test_support::WaitProcess(pids[who]);
            EXPECT_EQ(result.exitCode, 0) << "computer " << who << " (signal " << result.signal << ")\n"
                                          << site.Log(who);
            EXPECT_EQ(site.StandardError(who), "") << "computer " << who;
        }
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Started once no thread runs beside the fork.
        watch.Stop();
        const ProcessResult again = test_support::WaitProcess(site.Start(0));
        EXPECT_EQ(again.exitCode, 0) << site.Log(0);
        EXPECT_EQ(site.StandardError(0), "");

        std::string logs;
        for (int who = 1; who < kComputers; ++who) logs += site.Log(who);
        const size_t deadTakenOver = Occurrences(logs, "The claim of computer RACE0 on the folder") +
                                     Occurrences(logs, "Computer RACE0 has not finished the folder");
        EXPECT_EQ(deadTakenOver, 1u) << logs;
        if (deadTakenOver > 1) ++doubleTakeOvers;
        const size_t liveTakenOver = Occurrences(logs, "The claim of computer RACE1 on") +
                                     Occurrences(logs, "The claim of computer RACE2 on") +
                                     Occurrences(logs, "Computer RACE1 has not finished") +
                                     Occurrences(logs, "Computer RACE2 has not finished");
        liveTakeOvers += static_cast<int>(liveTakenOver);
        // Only a computer that stood still past the limit is taken for dead.
        if (c.together != Together::OneStopped) {
            EXPECT_EQ(liveTakenOver, 0u) << logs;
        }
        const auto breaches = Breaches(site, race.queued, filed, race.folder, watch);
        for (const auto& breach : breaches) {
            ADD_FAILURE() << breach;
            if (breach.find(" was made ") != std::string::npos) ++madeTwice;
        }
    }
    std::cout << race.name << c.name << ": " << rounds << " round(s), " << doubleTakeOvers
              << " with the dead claim taken over twice, " << liveTakeOvers << " take-over(s) of a live claim, "
              << madeTwice << " folder(s) made twice; the longest race took " << longest << " s\n";
}

std::vector<DeadClaimCase> DeadClaimCases() {
    std::vector<DeadClaimCase> cases;
    for (const Case& race : kRaces) {
        cases.push_back({&race, Together::AtOnce, "AtOnce"});
        cases.push_back({&race, Together::AfterTheLimit, "AfterTheLimit"});
        cases.push_back({&race, Together::OnOneCpu, "OnOneCpu"});
        cases.push_back({&race, Together::OneStopped, "OneStopped"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(KilledBeforeTheTicket, DeadClaimRaceTest, ::testing::ValuesIn(DeadClaimCases()),
                         [](const auto& info) { return std::string(info.param.race->name) + info.param.name; });

// A computer killed while it makes a new root folder, then another
// computer's run for another document filed in that folder, then the killed
// computer's next run. Whatever statement the kill comes at, from the
// folder's search on, the other computer finishes the folder before it
// files into it: after its run the folder stands once, complete as a clean
// creation leaves it (its path, its root entry, its trustees, its history);
// the killed computer's next run changes nothing of it and files its own
// copy, and the site is the one the two computers' clean runs leave, one
// after the other.
//
// Each computer's stale-lock age is one minute, so that a wait for a dead
// computer's creation lasts 15 seconds. By default the public root folder
// is tried, with the kill at every statement from the folder's search until
// its creation has ended and at the first statement of each shape after
// it; DORVANE_ROOT_FOLDER_SWEEP=all tries the private one too, with the kill
// at every statement from the folder's search on.

struct RootCase {
    const char* name;
    int32_t first;   // computer A's document, whose copy makes the folder
    int32_t second;  // computer B's document, in the same folder
    const char* folder;
    bool byDefault;  // tried also in the short form
};

// The demo's private root folder "Jane's Drafts" holds 16 and 28; 7 and 8
// are in "Acme Corporation" under the public root folder "Clients".
const RootCase kRootCases[] = {
    {"PrivateRoot", 16, 28, "Jane's Drafts", false},
    {"PublicRoot", 7, 8, "Clients", true},
};

struct RunOutcome {
    ProcessResult process;
    std::string log;
    std::string standardError;
};

// A copy of a site and the program run on it as computer PCA or PCB, each
// with its own settings and temporary folder.
class TwoComputers {
public:
    explicit TwoComputers(const fs::path& from) {
        dmsim::CopySite(from, Site());
        for (const char* who : {"PCA", "PCB"}) {
            fs::create_directories(Own(who) / "home");
            fs::create_directories(Own(who) / "temp");
            std::ofstream(Own(who) / "home" / "registry.ini")
                << "[Dorvane for DodiDida dIRAZ\\\\General]\nStaleLockHours=0.02\n";
        }
    }

    RunOutcome Run(const std::string& who, const std::map<std::string, std::string>& extra = {}) {
        ProcessOptions options = test_support::UnattendedOptions(Site().string(), Own(who), who);
        for (const auto& [k, v] : extra) options.env[k] = v;
        for (auto& e : fs::directory_iterator(Own(who) / "temp")) {
            if (e.path().extension() == ".LOG") fs::remove(e.path());
        }
        RunOutcome outcome;
        // DORVANE_SWEEP_PROGRAM: a copy of the program to try, as for the
        // sweeps.
        const std::string program = sweep::Env("DORVANE_SWEEP_PROGRAM");
        outcome.process = test_support::RunProcess(
            {program.empty() ? DORVANE_PATH : program, "/S=DOCS", "/T=ARCHIVE", "/G", "/X"}, options);
        for (auto& e : fs::directory_iterator(Own(who) / "temp")) {
            if (e.path().extension() == ".LOG") outcome.log += Slurp(e.path());
        }
        outcome.standardError = Slurp(Own(who) / "stderr.txt");
        return outcome;
    }

    void Queue(int32_t doc) {
        test_support::RunDmsite({"queue", Site().string(), "DOCS", "ARCHIVE", std::to_string(doc)});
    }

    // Computer A's settings and temporary folder with the libraries.
    test_support::SiteSnapshot Snapshot(const std::map<std::string, test_support::SnapshotTaker::Names>& before) {
        test_support::SnapshotTaker taker(Site(), "2025-01-01");
        return taker.Take(before, (Own("PCA") / "home").string(), (Own("PCA") / "temp").string());
    }

    dmsim::LibraryDb& Db(const std::string& library) { return libraries_.Db(library); }

    fs::path Site() const { return dir_.path() / "site"; }
    std::string Scratch(const std::string& name) const { return (dir_.path() / name).string(); }

private:
    fs::path Own(const std::string& who) const { return dir_.path() / who; }

    test_support::TempDir dir_;
    test_support::SiteLibraries libraries_{Site()};
};

std::string Literal(const std::string& text) {
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

// The target's folders of the name and how each stands, but for its
// number: its path, whether a root entry carries its name, its trustees,
// the rows of its history, the items filed in it and where it is filed.
std::vector<std::string> RootFolder(TwoComputers& site, const std::string& name) {
    auto& db = site.Db("ARCHIVE");
    std::vector<std::string> out;
    const std::string quoted = Literal(name);
    for (auto& f : db.Query("SELECT F.DOCNUMBER, COALESCE(F.PATH, '') FROM DOCSADM.FOLDER F JOIN DOCSADM.PROFILE P ON "
                            "P.DOCNUMBER = F.DOCNUMBER WHERE P.DOCNAME = " + quoted)
                       .rows) {
        const std::string n = std::to_string(dmsim::AsInt(f[0]));
        out.push_back("folder, path '" + dmsim::AsText(f[1]) + "'");
        auto values = [&](const std::string& what, const std::string& sql) {
            for (auto& r : db.Query(sql).rows) {
                std::string row = what;
                for (auto& v : r) {
                    row += ' ';
                    row += dmsim::IsNull(v) ? std::string("NULL") : dmsim::AsText(v);
                }
                out.push_back(row);
            }
        };
        values("root entry", "SELECT DISPLAYNAME FROM DOCSADM.ROOT_OBJECT WHERE DOCNUMBER = " + n);
        values("trustee", "SELECT COALESCE(P.USER_ID, G.GROUP_ID, CAST(S.PERSONORGROUP AS TEXT)), S.ACCESSRIGHTS FROM "
                          "DOCSADM.SECURITY S JOIN DOCSADM.PROFILE R ON R.SYSTEM_ID = S.THING LEFT JOIN DOCSADM.PEOPLE "
                          "P ON P.SYSTEM_ID = S.PERSONORGROUP LEFT JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = "
                          "S.PERSONORGROUP WHERE R.DOCNUMBER = " + n + " ORDER BY 1");
        values("rights", "SELECT DEFAULT_RIGHTS FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + n);
        values("history", "SELECT ACTIVITY_TYPE, ACTIVITY_DESC FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n +
                              " ORDER BY 1, 2");
        values("holds", "SELECT P.DOCNAME FROM DOCSADM.FOLDER_ITEM FI JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = "
                        "FI.DOCNUMBER WHERE FI.PARENT = " + n + " ORDER BY 1");
        values("filed in", "SELECT PARENT FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + n);
    }
    return out;
}

// The claims on root folders left in the target.
int64_t RootFolderMarks(TwoComputers& site) {
    return dmsim::AsInt(site.Db("ARCHIVE").QueryValue(
        "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_DESC LIKE 'Folder from #%' AND PAGES = 0"));
}

// What a case's trials start from and compare with, made once per case:
// the demo site with A's document queued, A's clean run (its statements),
// and what A's and then B's clean runs leave.
struct RootReference {
    fs::path site;
    std::map<std::string, test_support::SnapshotTaker::Names> before;
    std::vector<std::string> statements;  // [k - 1]: the k-th of A's clean run
    std::vector<std::string> afterBoth;   // the folder after A's run and B's
    std::string firstCopy;                // the name of A's copy
    test_support::SiteSnapshot result;
};

class RootReferences {
public:
    static const RootReference& Of(const RootCase& c) {
        static RootReferences all;
        auto& r = all.made_[c.name];
        if (!r) r = all.Make(c);
        return *r;
    }

private:
    std::unique_ptr<RootReference> Make(const RootCase& c) {
        auto r = std::make_unique<RootReference>();
        r->site = dir_.path() / c.name;
        const std::string site = r->site.string();
        test_support::RunDmsite({"create", site, "--demo"});
        test_support::RunDmsite({"sql", site, "DOCS",
                                 "INSERT INTO [OWNER].KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, "
                                 "INT_VAL) VALUES ('Dorvane for DodiDida dIRAZ', 'General', 'BatchSize', 2, 1)"});
        test_support::RunDmsite({"queue", site, "DOCS", "ARCHIVE", std::to_string(c.first)});
        r->before = test_support::SnapshotTaker(r->site, "2025-01-01").ReadNames();

        TwoComputers clean(r->site);
        const std::string statements = clean.Scratch("statements");
        const RunOutcome first = clean.Run("PCA", {{"DMSIM_SQL_LOG", statements}});
        EXPECT_EQ(first.process.exitCode, 0) << first.standardError;
        std::ifstream in(statements);
        for (std::string line; std::getline(in, line);) r->statements.push_back(line.substr(line.find('\t') + 1));
        r->firstCopy = dmsim::AsText(clean.Db("ARCHIVE").QueryValue(
            "SELECT P.DOCNAME FROM DOCSADM.PROFILE P JOIN DOCSADM.ACTIVITYLOG A ON A.DOCNUMBER = P.DOCNUMBER WHERE "
            "A.ACTIVITY_TYPE = 0 AND A.ACTIVITY_DESC LIKE 'Copied from%' AND A.REF_DOCUMENT = " +
            std::to_string(c.first)));
        clean.Queue(c.second);
        const RunOutcome second = clean.Run("PCB");
        EXPECT_EQ(second.process.exitCode, 0) << second.standardError;
        r->afterBoth = RootFolder(clean, c.folder);
        r->result = clean.Snapshot(r->before);
        return r;
    }

    test_support::TempDir dir_;
    std::map<std::string, std::unique_ptr<RootReference>> made_;
};

// The statements of A's clean run a sweep kills at: from the folder's
// search on; by default those until its creation has ended (its mark gone)
// and the first of each shape after them.
bool FullRootSweep() { return sweep::Env("DORVANE_ROOT_FOLDER_SWEEP") == "all"; }

std::vector<int64_t> RootKills(const RootCase& c) {
    const auto& statements = RootReferences::Of(c).statements;
    const std::string search = "P.DOCNAME = " + Literal(c.folder);
    size_t from = 0;
    while (from < statements.size() && statements[from].find(search) == std::string::npos) ++from;
    size_t ended = from;
    const std::regex markGone(
        "DELETE FROM DOCSADM\\.ACTIVITYLOG WHERE SYSTEM_ID = [0-9]+ AND ACTIVITY_DESC = 'Folder from #");
    while (ended < statements.size() && !std::regex_search(statements[ended], markGone)) ++ended;
    EXPECT_LT(ended, statements.size()) << "no creation of the folder in A's clean run";
    const bool all = FullRootSweep();
    std::vector<int64_t> ks;
    std::set<std::string> seen;
    for (size_t i = from; i < statements.size(); ++i) {
        const bool firstOfShape = seen.insert(sweep::Shape(statements[i])).second;
        if (all || i <= ended + 1 || firstOfShape) ks.push_back(static_cast<int64_t>(i) + 1);
    }
    return ks;
}

// One trial: A killed at statement k, B's run, A's next run. Its breaches.
std::vector<std::string> RootTrial(const RootCase& c, int64_t k) {
    const RootReference& reference = RootReferences::Of(c);
    const std::string context = std::string(c.name) + ", A killed at statement " + std::to_string(k) + " (" +
                                reference.statements[static_cast<size_t>(k - 1)].substr(0, 200) + "): ";
    std::vector<std::string> breaches;
    TwoComputers site(reference.site);
    const RunOutcome killed = site.Run("PCA", {{"DMSIM_CRASH_ON", "Sql.Execute||" + std::to_string(k)}});
    if (killed.process.exitCode != 137) {
        breaches.push_back(context + "A was not killed there: it ended " + std::to_string(killed.process.exitCode));
        return breaches;
    }
    site.Queue(c.second);
    const RunOutcome other = site.Run("PCB");
    if (other.process.exitCode != 0 || !other.standardError.empty()) {
        breaches.push_back(context + "B's run ended " + std::to_string(other.process.exitCode) + ": " +
                           other.standardError.substr(0, 400));
    }
    // B found the folder finished, or finished it; its copy is filed in it.
    const std::vector<std::string> afterB = RootFolder(site, c.folder);
    const std::vector<std::string>& expected = reference.afterBoth;
    // A's copy may be filed in it yet or not.
    auto withoutA = [&](std::vector<std::string> rows) {
        rows.erase(std::remove(rows.begin(), rows.end(), "holds " + reference.firstCopy), rows.end());
        return rows;
    };
    if (withoutA(afterB) != withoutA(expected)) {
        breaches.push_back(context + "after B's run the folder stands otherwise than a clean creation leaves it:" +
                           sweep::Join(afterB) + "\n  rather than" + sweep::Join(expected));
    }
    if (RootFolderMarks(site) != 0) breaches.push_back(context + "a claim on the folder is left after B's run");

    const RunOutcome again = site.Run("PCA");
    if (again.process.exitCode != 0 || !again.standardError.empty()) {
        breaches.push_back(context + "A's next run ended " + std::to_string(again.process.exitCode) + ": " +
                           again.standardError.substr(0, 400));
    }
    const std::vector<std::string> afterA = RootFolder(site, c.folder);
    if (afterA != expected) {
        breaches.push_back(context + "after A's next run the folder stands otherwise:" + sweep::Join(afterA));
    }
    const test_support::SiteSnapshot result = site.Snapshot(reference.before);
    if (!(result == reference.result)) {
        breaches.push_back(context + "the site differs from the one the clean runs leave:" +
                           sweep::Join(result.Differences(reference.result)));
    }
    return breaches;
}

constexpr int kRootShards = 6;

struct RootShard {
    const RootCase* c;
    int index;
};
void PrintTo(const RootShard& s, std::ostream* os) { *os << s.c->name << s.index; }

std::vector<RootShard> RootShards() {
    std::vector<RootShard> shards;
    for (const RootCase& c : kRootCases) {
        for (int i = 0; i < kRootShards; ++i) shards.push_back({&c, i});
    }
    return shards;
}

class HalfMadeRootFolder : public ::testing::TestWithParam<RootShard> {};

TEST_P(HalfMadeRootFolder, AnotherComputerFinishesItBeforeItFilesIntoIt) {
    const RootShard& shard = GetParam();
    if (!shard.c->byDefault && !FullRootSweep()) GTEST_SKIP();
    const RootReference& reference = RootReferences::Of(*shard.c);
    ASSERT_FALSE(reference.statements.empty());
    // A's run alone leaves the folder as both runs do, but for B's copy.
    ASSERT_FALSE(reference.afterBoth.empty());
    ASSERT_EQ(reference.afterBoth.front(), "folder, path 'Dorvane for DodiDida dIRAZ'");
    const std::vector<int64_t> kills = RootKills(*shard.c);
    ASSERT_FALSE(kills.empty());
    int tried = 0, failures = 0;
    for (size_t i = static_cast<size_t>(shard.index); i < kills.size(); i += kRootShards) {
        for (const auto& breach : RootTrial(*shard.c, kills[i])) {
            ADD_FAILURE() << breach;
            ++failures;
        }
        ++tried;
    }
    std::cout << shard.c->name << " shard " << shard.index << ": " << tried << " kills of " << kills.size() << ", "
              << failures << " breach(es)\n";
}

INSTANTIATE_TEST_SUITE_P(Kills, HalfMadeRootFolder, ::testing::ValuesIn(RootShards()), [](const auto& info) {
    return std::string(info.param.c->name) + std::to_string(info.param.index);
});

}  // namespace
}  // namespace app_test
