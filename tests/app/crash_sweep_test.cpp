// Runs killed at one SQL statement, or at one file deletion, each, as a
// power cut or a kill would end them, each followed by a clean run, as a scheduler would start it again.
// Whatever statement the kill comes at, the clean run ends 0 and leaves the
// site a clean run alone leaves: every document once, with its versions,
// files, folders and their order, filings, trustees, history and
// relations, the source's status and check-outs as they were (a user's
// check-out included), the settings and the queue.
//
// Each mode checks the files out of the source (/E), files the copies into
// their folders and copies the activity log; one queued document is checked
// out by a user, and two queued documents are related. One more mode copies
// only an available document that holds a user's check-out row.
//
// By default the kill comes at the first statement of each shape (the
// statement with its numbers and texts taken out) over the modes, and at
// every statement of the mode with the available document; at file
// deletions see DeletionKills. DORVANE_SWEEP=all kills at every statement
// and every file deletion of each mode;
// DORVANE_SWEEP_K=a-b at the statements a to b only,
// DORVANE_SWEEP_MODE=CrashMove tries that mode only, and
// DORVANE_SWEEP_KEEP=DIR keeps the logs of every run there.

#include "app/sweep.h"

namespace app_test {
namespace {

using namespace sweep;

const Mode kModes[] = {
    {"CrashCopy", {"/E", "/P", "/A"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}},
    {"CrashMove", {"/M", "/E", "/P", "/A", "/R"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}},
    {"CrashTransfer", {"/F", "/E", "/P", "/A"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}},
    // A second target, which finds the first one's copies recorded, and a
    // source marked read-only once copied.
    {"CrashCopyTwo", {"/E", "/P", "/A"}, {"ARCHIVE", "ARCHIVE2"}, "", {6, 7, 12, 13, 18}},
    {"CrashCopyMarked", {"/E", "/P", "/A"}, {"ARCHIVE"}, "SourceMakeReadOnly", {6, 7, 12, 13, 18}},
    // An available source with a user's check-out row: whatever a kill
    // interrupts, it is left available.
    {"CrashCopyAvailable", {"/E", "/P", "/A"}, {"ARCHIVE"}, "", {kAvailableWithCheckOut}, true},
    // Sources without a content edit date; and an archive of unique names
    // whose earlier copies make way, their names parked meanwhile.
    {"CrashCopyUndated", {"/E", "/P", "/A"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}, false, "undated"},
    {"CrashCopyUnique", {"/E", "/P", "/A"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}, false, "unique"},
};

std::vector<int64_t> Kills(const Mode& mode) {
    const auto count = static_cast<int64_t>(Sites::Get().Clean(mode).statements.size());
    if (!Env("DORVANE_SWEEP_K").empty()) return RangeFromEnv(count);
    if (Env("DORVANE_SWEEP") == "all" || mode.everyStatement) {
        std::vector<int64_t> ks;
        for (int64_t k = 1; k <= count; ++k) ks.push_back(k);
        return ks;
    }
    return FirstOfEachShape(kModes, mode);
}

// The file deletions of a mode a sweep kills at: by default those that
// follow another deletion of the same folder, where a kill leaves part of a
// removal's files (and the first of each folder); DORVANE_SWEEP=all every
// one.
std::vector<int64_t> DeletionKills(const Mode& mode) {
    const auto& deletions = Sites::Get().Clean(mode).deletions;
    std::vector<int64_t> ks;
    std::set<std::string> seen;
    for (size_t i = 0; i < deletions.size(); ++i) {
        const std::string folder = fs::path(deletions[i]).parent_path().string();
        const bool second = i > 0 && fs::path(deletions[i - 1]).parent_path().string() == folder;
        if (Env("DORVANE_SWEEP") == "all" || mode.everyStatement || seen.insert(folder).second ||
            (second && seen.insert(folder + "|2").second)) {
            ks.push_back(static_cast<int64_t>(i) + 1);
        }
    }
    return ks;
}

// One trial: the run killed at the call `kill` names, then a clean one.
// Empty when all held.
std::vector<std::string> Trial(const Mode& mode, const std::string& kill, const std::string& fault,
                               const std::string& where) {
    auto& sites = Sites::Get();
    std::vector<std::string> breaches;
    SweepSite site(sites.Template(mode), mode);
    const RunResult first = site.Run({{"DMSIM_CRASH_ON", kill}});
    Keep(mode, fault, 1, first.log);
    const std::string context = std::string(mode.name) + ", killed at " + where + ": ";
    if (first.process.exitCode != 137) {
        breaches.push_back(context + "the run was not killed there: it ended " +
                           std::to_string(first.process.exitCode) + ", signal " + std::to_string(first.process.signal));
        return breaches;
    }
    CheckCleanRunAfter(site, mode, fault, context, breaches);
    return breaches;
}

class CrashSweep : public ::testing::TestWithParam<Shard> {};

TEST_P(CrashSweep, AKillAtAnyStatementIsRepairedByTheNextRun) {
    const Shard& shard = GetParam();
    if (OtherMode(shard)) GTEST_SKIP();
    const Mode& mode = *shard.mode;
    const CleanRun& clean = Sites::Get().Clean(mode);

    RunShard(
        shard, Kills(mode),
        [&](int64_t k) {
            return Trial(mode, "Sql.Execute||" + std::to_string(k), "crash" + std::to_string(k),
                         "statement " + std::to_string(k) + " (" +
                             clean.statements[static_cast<size_t>(k - 1)].substr(0, 300) + ")");
        },
        "kills");
}

// Files go after the rows that name them are committed, one by one: a kill
// between two of them is repaired by the next run as well.
TEST_P(CrashSweep, AKillAtAnyFileDeletionIsRepairedByTheNextRun) {
    const Shard& shard = GetParam();
    if (OtherMode(shard)) GTEST_SKIP();
    const Mode& mode = *shard.mode;
    const CleanRun& clean = Sites::Get().Clean(mode);

    RunShard(
        shard, DeletionKills(mode),
        [&](int64_t k) {
            return Trial(mode, "File.Delete||" + std::to_string(k), "file" + std::to_string(k),
                         "file deletion " + std::to_string(k) + " (" +
                             clean.deletions[static_cast<size_t>(k - 1)] + ")");
        },
        "kills at file deletions");
}

// Between a complete copy and the end of its queue row: whatever stops the
// run there, the next one ends the row and builds nothing again.
struct RowEnd {
    const char* what;
    const char* variable;
    const char* value;
};
void PrintTo(const RowEnd& e, std::ostream* os) { *os << e.what; }

const RowEnd kRowEnds[] = {
    {"RefusedDelete", "DMSIM_REFUSE", "1|DELETE FROM DOCSADM.NEEDS_ARCHIVING WHERE TARGET_LIBRARY"},
    {"KilledAtTheDelete", "DMSIM_CRASH_ON", "Sql.Execute|DELETE FROM DOCSADM.NEEDS_ARCHIVING WHERE TARGET_LIBRARY|1"},
    {"KilledAfterTheDelete", "DMSIM_CRASH_ON", "Sql.Execute|DELETE FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID|1"},
};

class QueueRowEnd : public ::testing::TestWithParam<RowEnd> {};

TEST_P(QueueRowEnd, TheNextRunEndsTheRowAndBuildsNothingAgain) {
    const RowEnd& e = GetParam();
    const Mode& mode = kModes[0];
    auto& sites = Sites::Get();
    SweepSite site(sites.Template(mode), mode);
    const RunResult first = site.Run({{e.variable, e.value}});
    EXPECT_NE(first.process.exitCode, 0) << first.standardError;
    const RunResult second = site.Run();
    EXPECT_EQ(second.process.exitCode, 0) << second.standardError;
    EXPECT_EQ(second.log.find("Replacing document"), std::string::npos) << second.log;
    const SiteSnapshot after = site.Snapshot(sites.Before(), sites.Recent());
    EXPECT_TRUE(after == sites.Clean(mode).result) << Join(after.Differences(sites.Clean(mode).result));
}

// A run killed at the drop of its records of removed files leaves them to
// the next run's start, which finishes what they name. Each statement of
// that start refused, or raising a DM error, in turn: a run that met one
// fails or leaves the site as a clean run does, and the clean run after it
// always leaves the site a clean run alone leaves, every file a document
// uses in place. The statements of the start are those before its first
// batch of the queue: the first of each shape, DORVANE_SWEEP=all every one.
class RecordDropKill : public ::testing::TestWithParam<Shard> {};

struct KilledAtTheDrop {
    std::unique_ptr<SweepSite> site;  // nothing when the mode drops no record
    std::vector<std::string> start;   // the next run's statements before its first batch
};

const KilledAtTheDrop& KilledSite(const Mode& mode) {
    static std::map<std::string, KilledAtTheDrop> killed;
    auto& k = killed[mode.name];
    if (k.site || !k.start.empty()) return k;
    auto site = std::make_unique<SweepSite>(Sites::Get().Template(mode), mode);
    const RunResult run = site->Run({{"DMSIM_CRASH_ON", "Sql.Execute|DELETE FROM DOCSADM.COMPONENTS WHERE DOCNUMBER IN|1"}});
    if (run.process.exitCode != 137) return k;
    SweepSite probe(site->Site(), mode);
    const std::string statements = probe.Scratch("statements");
    probe.Run({{"DMSIM_SQL_LOG", statements}});
    std::ifstream in(statements);
    for (std::string line; std::getline(in, line);) {
        if (line.find("SET STATUS = -1") != std::string::npos) break;
        k.start.push_back(line.substr(line.find('\t') + 1));
    }
    k.site = std::move(site);
    return k;
}

TEST_P(RecordDropKill, TheNextStartKeepsEveryFileWhateverItsStatementsMeet) {
    const Shard& shard = GetParam();
    if (OtherMode(shard)) GTEST_SKIP();
    const Mode& mode = *shard.mode;
    const KilledAtTheDrop& killed = KilledSite(mode);
    if (!killed.site) GTEST_SKIP() << mode.name << " leaves no record to drop at the end of its turn";
    ASSERT_GT(killed.start.size(), 0u);
    // The first statement of each shape; DORVANE_SWEEP=all every one.
    std::vector<size_t> statements;
    std::set<std::string> shapes;
    for (size_t i = 0; i < killed.start.size(); ++i) {
        if (Env("DORVANE_SWEEP") == "all" || shapes.insert(Shape(killed.start[i])).second) statements.push_back(i);
    }
    int tried = 0, failures = 0;
    for (size_t i = static_cast<size_t>(shard.index); i < 2 * statements.size(); i += kShards) {
        const bool raise = i % 2 == 1;
        const size_t statement = statements[i / 2];
        const std::string k = std::to_string(statement + 1);
        const std::string what = (raise ? "a DM error raised at statement " : "statement refused: ") + k + " (" +
                                 killed.start[statement].substr(0, 200) + ")";
        const std::string fault = (raise ? "dropraise" : "droprefuse") + k;
        SweepSite site(killed.site->Site(), mode);
        const RunResult first =
            site.Run({{raise ? "DMSIM_RAISE_ON" : "DMSIM_REFUSE", raise ? "Sql.Execute||" + k : k}});
        Keep(mode, fault, 1, first.log);
        const std::string context = std::string(mode.name) + ", killed at the record drop, then " + what + ": ";
        std::vector<std::string> breaches;
        if (first.process.signal != 0 || first.process.timedOut) {
            breaches.push_back(context + "the run ended by signal " + std::to_string(first.process.signal));
        } else if (first.process.exitCode == 0 && LoggedAnError(first.log)) {
            breaches.push_back(context + "the run logged an error and ended 0");
        } else {
            CheckCleanRunAfter(site, mode, fault, context, breaches);
        }
        for (const auto& breach : breaches) {
            ADD_FAILURE() << breach;
            ++failures;
        }
        ++tried;
    }
    std::cout << mode.name << " shard " << shard.index << ": " << tried << " faults at " << statements.size() << " of "
              << killed.start.size() << " statements of the start, " << failures << " breach(es)\n";
}

// A Move removes its sources: their records go at the end of its turn.
// (A copy's placeholder record goes in its fix-up, before the copied file
// takes its file's name.)
const Mode kDropModes[] = {kModes[1]};

INSTANTIATE_TEST_SUITE_P(Modes, RecordDropKill, ::testing::ValuesIn(AllShards(kDropModes)), [](const auto& info) {
    return std::string(info.param.mode->name) + std::to_string(info.param.index);
});

INSTANTIATE_TEST_SUITE_P(Points, QueueRowEnd, ::testing::ValuesIn(kRowEnds),
                         [](const auto& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(Modes, CrashSweep, ::testing::ValuesIn(AllShards(kModes)), [](const auto& info) {
    return std::string(info.param.mode->name) + std::to_string(info.param.index);
});

}  // namespace
}  // namespace app_test
