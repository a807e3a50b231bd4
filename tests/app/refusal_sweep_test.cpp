// Runs in which the library refuses one SQL statement, or the DM client
// raises an error at one call, each followed by a clean run, as a scheduler
// would start it again. A refusal either fails the run (an Error line, a
// status other than 0) or leaves the site as a clean run leaves it; a run
// that wrote an Error line never ends 0; and the clean run after it always
// ends with the site a clean run alone makes:
// every document once, with its versions, files, folders and filings,
// trustees, history and relations, the source's status and check-outs, the
// settings and the queue as a clean run leaves them.
//
// The site: documents with several versions and files, in nested folders
// and in a private folder with its own trustees, related to each other and
// to documents that stay, with trustees of their own, one checked out, the
// files copied (not metadata only), the source's dates all before the run.
//
// By default each statement shape (the statement with its numbers and texts
// taken out) is refused once over the three modes, and a DM error is raised
// at a spread of calls; DORVANE_SWEEP=all refuses every statement of each
// mode and raises at every tenth call; DORVANE_SWEEP_K=a-b refuses only the
// statements a to b, DORVANE_SWEEP_RAISE=k raises only at call k,
// DORVANE_SWEEP_MODE=Move tries that mode only, and DORVANE_SWEEP_KEEP=DIR
// keeps the logs of every run there.

#include "app/sweep.h"

namespace app_test {
namespace {

using namespace sweep;

const Mode kModes[] = {
    {"Move", {"/M", "/P", "/A", "/R"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}},
    {"Copy", {"/P", "/A"}, {"ARCHIVE", "ARCHIVE2"}, "", {6, 7, 12, 13, 18}},
    {"Transfer", {"/F", "/P", "/A", "/E"}, {"ARCHIVE"}, "", {6, 7, 12, 13, 18}},
    // A source marked read-only once copied: with one target only, as a
    // marked source is no longer available to the next.
    {"CopyMarked", {"/P", "/A"}, {"ARCHIVE"}, "SourceMakeReadOnly", {6, 7, 12, 13, 18}},
};

bool LongForm() { return Env("DORVANE_SWEEP") == "all"; }

// A refusal the program excuses (its next run repairs what it leaves) says so.
bool Excused(const std::string& log) { return log.find("the next run repairs") != std::string::npos; }

// One trial: the faulty run, then a clean one. Empty when all held.
std::vector<std::string> Trial(const Mode& mode, const std::string& fault, const std::string& what) {
    auto& sites = Sites::Get();
    const CleanRun& clean = sites.Clean(mode);
    std::vector<std::string> breaches;
    SweepSite site(sites.Template(mode), mode);
    const std::string name = fault.substr(0, fault.find('='));
    const RunResult first = site.Run({{name, fault.substr(name.size() + 1)}});
    Keep(mode, fault, 1, first.log);
    const std::string context = std::string(mode.name) + ", " + what + ": ";
    if (first.process.signal != 0 || first.process.timedOut) {
        breaches.push_back(context + "the run ended by signal " + std::to_string(first.process.signal));
        return breaches;
    }
    // An Error line tells of a failure: the status says so too.
    if (first.process.exitCode == 0 && LoggedAnError(first.log)) {
        breaches.push_back(context + "the run wrote an Error line and ended with status 0");
    }
    if (first.process.exitCode == 0 && !LoggedAnError(first.log) && !Excused(first.log)) {
        const SiteSnapshot after = site.Snapshot(sites.Before(), sites.Recent());
        if (!(after == clean.result)) {
            breaches.push_back(context + "ended 0 without an Error line, and left the site unlike a clean run:" +
                               Join(after.Differences(clean.result)));
        }
    }
    CheckCleanRunAfter(site, mode, fault, context, breaches);
    return breaches;
}

// The statements a mode refuses: every one in the long form; otherwise the
// first of each shape that no mode before it refused.
std::vector<int64_t> Refusals(const Mode& mode) {
    const CleanRun& clean = Sites::Get().Clean(mode);
    const auto count = static_cast<int64_t>(clean.statements.size());
    if (!Env("DORVANE_SWEEP_RAISE").empty()) return {};
    if (!Env("DORVANE_SWEEP_K").empty()) return RangeFromEnv(count);
    if (LongForm()) {
        std::vector<int64_t> ks;
        for (int64_t k = 1; k <= count; ++k) ks.push_back(k);
        return ks;
    }
    return FirstOfEachShape(kModes, mode);
}

// The DM calls at which an error is raised: spread over the run.
std::vector<int64_t> Raises(const Mode& mode) {
    const CleanRun& clean = Sites::Get().Clean(mode);
    if (const std::string only = Env("DORVANE_SWEEP_RAISE"); !only.empty()) return {std::atoll(only.c_str())};
    if (!Env("DORVANE_SWEEP_K").empty()) return {};
    const int64_t step = LongForm() ? 10 : std::max<int64_t>(1, clean.calls / 16);
    std::vector<int64_t> at;
    for (int64_t k = 1 + step / 2; k <= clean.calls; k += step) at.push_back(k);
    return at;
}

class RefusalSweep : public ::testing::TestWithParam<Shard> {};

TEST_P(RefusalSweep, ARefusalFailsTheRunOrChangesNothingAndTheNextRunRepairsIt) {
    const Shard& shard = GetParam();
    if (OtherMode(shard)) GTEST_SKIP();
    const Mode& mode = *shard.mode;
    const CleanRun& clean = Sites::Get().Clean(mode);

    RunShard(
        shard, Refusals(mode),
        [&](int64_t k) {
            const std::string statement = clean.statements[static_cast<size_t>(k - 1)];
            return Trial(mode, "DMSIM_REFUSE=" + std::to_string(k),
                         "statement " + std::to_string(k) + " refused (" + statement.substr(0, 300) + ")");
        },
        "refusals");
    RunShard(
        shard, Raises(mode),
        [&](int64_t k) {
            return Trial(mode, "DMSIM_RAISE_AT=" + std::to_string(k),
                         "DM call " + std::to_string(k) + " of " + std::to_string(clean.calls) + " raised an error");
        },
        "raises");
}

INSTANTIATE_TEST_SUITE_P(Modes, RefusalSweep, ::testing::ValuesIn(AllShards(kModes)), [](const auto& info) {
    return std::string(info.param.mode->name) + std::to_string(info.param.index);
});

}  // namespace
}  // namespace app_test
