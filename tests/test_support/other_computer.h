#pragma once
// Another computer on a test's site, as another process would be: a DM
// client, settings, a log folder (emptied) and a computer name of its own,
// its program started with verbose logging, on the clock it is given.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/assembly.h"
#include "dmsim/emulator.h"
#include "platform/clock.h"
#include "platform/headless_host.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace test_support {

struct Computer {
    Computer(const std::filesystem::path& dir, const std::string& name, platform::IClock& clock)
        : home(dir / name),
          emulator(dir / "site"),
          factory(emulator.Factory()),
          registry(home / "registry.ini"),
          system("", home.string(), home.string(), name) {
        std::filesystem::remove_all(home / "log");
        std::filesystem::create_directories(home / "log");
        emulator.SetClock([&clock] { return clock.Now(); });
        for (auto& v : emulator.MachineRegistryValues()) registry.SetMachineValue(v.keyPath, v.valueName, v.value);
        system.SetLockFolder((dir / "site" / "locks").string());
        system.SetFileWatch([this](platform::FileChange change, const std::string& path) {
            return change == platform::FileChange::kLink ? emulator.FileLinking(path) : emulator.FileDeleting(path);
        });
        app = std::make_unique<app::Assembly>(registry, system, clock, host, *factory);
        app->program.log.LogFilePath = (home / "log" / "Dorvane.LOG").string();
        app->mainWindow.CheckLogMethod.SetValue(1);
        started = app->program.StartFusion();
        app->program.run.LockOwnerName = name;
    }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (auto& e : std::filesystem::directory_iterator(home / "log")) {
            std::ifstream in(e.path(), std::ios::binary);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        return lines;
    }

    // The lines of its log that hold the text.
    size_t Lines(const std::string& part) const {
        size_t n = 0;
        for (const auto& line : LogLines()) n += line.find(part) != std::string::npos;
        return n;
    }

    // Its warnings and errors, and the lines but statements that name the
    // text: what a failure shows.
    std::string Story(const std::string& about) const {
        std::string text;
        for (const auto& line : LogLines()) {
            const bool statement = line.rfind("SELECT ", 0) == 0 || line.rfind("UPDATE ", 0) == 0;
            if ((line.find(about) != std::string::npos && !statement) || line.rfind("Warning", 0) == 0 ||
                line.rfind("Error", 0) == 0) {
                text += line + "\n";
            }
        }
        return text;
    }

    std::filesystem::path home;
    dmsim::Emulator emulator;
    std::shared_ptr<dm::IDmObjectFactory> factory;
    platform::FileRegistry registry;
    platform::TestSystem system;
    platform::HeadlessHost host;
    std::unique_ptr<app::Assembly> app;
    bool started = false;
};

}  // namespace test_support
