#pragma once
// An emulated DM site in a temporary folder, made with the dmsite tool, and
// the program run on it unattended as several computers or schedulers, each
// with settings and temporary folders of its own. Used by tests that start
// the programs together. The including target defines DORVANE_PATH and
// DMSITE_PATH.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dmsim/library_db.h"
#include "dmsim/site_file.h"
#include "test_support/process.h"
#include "test_support/temp_dir.h"

namespace test_support {

// Runs the dmsite tool; the test fails when it does not end with status 0.
inline void RunDmsite(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {DMSITE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    ASSERT_EQ(RunProcess(argv, options).exitCode, 0) << args.front();
}

// The libraries of a site folder as the tests read them, past the program:
// each opened on first use.
class SiteLibraries {
public:
    explicit SiteLibraries(std::filesystem::path site) : site_(std::move(site)) {}

    dmsim::LibraryDb& Db(const std::string& library) {
        auto& db = dbs_[library];
        if (!db) {
            const auto spec = dmsim::ReadSiteFile(site_ / dmsim::kSiteFileName);
            db = std::make_unique<dmsim::LibraryDb>(*spec.Find(library), site_, nullptr);
        }
        return *db;
    }

private:
    std::filesystem::path site_;
    std::map<std::string, std::unique_ptr<dmsim::LibraryDb>> dbs_;
};

// A demo site (dmsite create --demo), made once per process, for tests to
// copy.
inline const std::filesystem::path& DemoSite() {
    static TempDir dir;
    static const std::filesystem::path site = [] {
        const std::filesystem::path path = dir.path() / "site";
        RunDmsite({"create", path.string(), "--demo"});
        return path;
    }();
    return site;
}

class ComputersSite {
public:
    std::string Dir() const { return (dir_.path() / "site").string(); }

    // Runs the dmsite tool on the site; its arguments name the site folder.
    void Tool(const std::vector<std::string>& args) { RunDmsite(args); }

    // Starts `dorvane <switches>` without a display under the computer name,
    // with the settings and temporary folders of `own` and the further
    // environment given.
    pid_t Start(const std::string& own, const std::string& computerName, const std::vector<std::string>& switches,
                const std::map<std::string, std::string>& env = {}) {
        ProcessOptions options = UnattendedOptions(Dir(), Own(own), computerName);
        for (const auto& [name, value] : env) options.env[name] = value;
        std::vector<std::string> argv = {DORVANE_PATH};
        argv.insert(argv.end(), switches.begin(), switches.end());
        return StartProcess(argv, options);
    }

    std::string StandardError(const std::string& own) const { return Slurp(Own(own) / "stderr.txt"); }

    // The settings `own` starts with, as registry.ini text.
    void Settings(const std::string& own, const std::string& ini) {
        std::filesystem::create_directories(Own(own) / "home");
        std::ofstream(Own(own) / "home" / "registry.ini") << ini;
    }

    // Every log file the program wrote for `own`.
    std::string Log(const std::string& own) const {
        std::string text;
        for (auto& e : std::filesystem::directory_iterator(Own(own) / "temp")) {
            if (e.path().extension() == ".LOG") text += Slurp(e.path());
        }
        return text;
    }

    dmsim::LibraryDb& Db(const std::string& library) { return libraries_.Db(library); }

    int64_t Value(const std::string& library, const std::string& sql) {
        return dmsim::AsInt(Db(library).QueryValue(sql));
    }

private:
    std::filesystem::path Own(const std::string& own) const { return dir_.path() / own; }

    TempDir dir_;
    SiteLibraries libraries_{dir_.path() / "site"};
};

}  // namespace test_support
