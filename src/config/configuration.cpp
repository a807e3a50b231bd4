/*
 * Saves the main window's options to the registry and, when the library is known to have a
 * KEST_SETTINGS table, to that table too, and restores them from the same places. Both passes
 * connect the primary library for their work and reconnect the previously connected library at the
 * end. RestoreConfiguration fills unread_ with what the controls held for keys the library would
 * not give. SaveConfiguration checks unread_ through KeepStored and leaves those keys as they are
 * stored, so this protection applies only after a restore has run. The option lists come from
 * BodyOptions and RestoreSequence.
 */
#include "config/configuration.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "config/options.h"
#include "core/dm_calls.h"
#include "core/excused.h"
#include "core/program.h"
#include "core/text.h"
#include "forms/main_window.h"

namespace config {

namespace {

// KEST_SETTINGS rows are read and written under the product name as their master key.
const char* const kMasterKey = core::kProductName;

// Hours after which a queue row locked by another computer is taken for the
// lock of a computer that died; only the per-user settings hold it.
const char* const kStaleLockHoursKey = "StaleLockHours";
// Four hours, kept in minutes.
constexpr int32_t kDefaultStaleLockMinutes = 4 * 60;

}  // namespace

// Parses a number of hours and answers minutes. Empty text gives the default without a warning.
// Text that is not wholly a number, is 0 or below, is NaN, or exceeds 8784 hours (24 × 366) logs a
// warning and gives the default of 240.
int32_t Configuration::StaleLockMinutes(const std::string& stored) {
    const std::string text = core::TrimSpace(stored);
    if (text.empty()) return kDefaultStaleLockMinutes;
    double hours = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, hours);
    // A year at most: beyond that a lock is never released in practice.
    if (error != std::errc() || stop != end || !(hours > 0) || hours > 24.0 * 366) {
        p_.WriteLogAndStandardError(std::string("Warning: The setting ") + kStaleLockHoursKey + " '" + text +
                                    "' is no number of hours above 0 and at most 8784 - " +
                                    std::to_string(kDefaultStaleLockMinutes / 60) + " hours are used");
        return kDefaultStaleLockMinutes;
    }
    // Rounded to whole minutes and never below 1: "1.5" gives 90, and "0.001" gives 0.06, which
    // rounds to 0 and so becomes 1.
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(hours * 60)));
}

std::string Configuration::PrimaryLibraryName() {
    // Without it the options live in the registry alone: a refusal is logged.
    std::string name;
    core::GoOn(p_, "PrimaryLibraryName", [&] {
        // The name stays empty when no DM application is open, when it has no primary library, or
        // when the call is refused inside GoOn.
        auto primary = p_.session.DmApplication ? p_.session.DmApplication->PrimaryLibrary() : nullptr;
        if (primary) name = primary->Name();
    });
    return name;
}

bool Configuration::KeepStored(const std::string& key, const std::string& written) const {
    // True only for a key the last restore could not read whose value has not changed since; the
    // stored value then stays. A control that was changed is written over it.
    auto it = unread_.find(key);
    return it != unread_.end() && it->second == written;
}

void Configuration::SaveConfiguration() {
    auto& w = p_.MainWindow;
    auto& reg = p_.platform.registry;
    const std::string app = core::kProductName;
    // A failed registry write does not stop the remaining saves.
    auto save = [&](const char* section, const std::string& key, const std::string& value) {
        try {
            reg.SaveSetting(app, section, key, value);
        } catch (const std::runtime_error&) {
            // A registry write that fails is skipped.
        }
    };

    const std::string remembered = p_.ConnectedLibraryName();
    const std::string primary = PrimaryLibraryName();
    // Table writes go to the primary library; the library connected before is reconnected at the
    // end.
    if (!primary.empty()) p_.ConnectLibrary(primary);

    p_.ShowStatus("Saving configuration to the Registry");
    p_.Separator();
    for (auto& option : BodyOptions()) {
        if (option.kind == Kind::PauseDays) {
            for (auto& node : w.TVPause.Nodes()) {
                const std::string mark = MarkText(node.checked);
                // Each pause node is its own key, named by its text under the pause-timer section.
                if (!KeepStored(std::string(kSectionPauseTimer) + "\\" + node.text, mark)) {
                    save(kSectionPauseTimer, node.text, mark);
                }
            }
        } else {
            const std::string written = WrittenText(option, w);
            // The unread lookup uses readKey, the name the restore read under, while the write
            // uses option.key.
            if (!KeepStored(std::string(kSectionGeneral) + "\\" + option.readKey, written)) {
                save(kSectionGeneral, option.key, written);
            }
        }
    }

    if (p_.facts.SettingsTableExists) {
        p_.ShowStatus("Saving configuration to KEST_SETTINGS");
        p_.Separator();
        int refused = 0;
        auto store = [&](const char* section, const std::string& key, int keyType, const std::string& value) {
            // keyType is 1 for Time options and 2 for the rest, matching how the restore reads
            // them. Refusals are counted rather than stopping the save.
            if (KeepStored(std::string(section) + "\\" + key, value)) return;
            if (!p_.SetKestSetting(kMasterKey, section, key, keyType, value)) ++refused;
        };
        for (auto& option : BodyOptions()) {
            // Options not marked inTable live only in the registry.
            if (!option.inTable) continue;
            if (option.kind == Kind::PauseDays) {
                for (auto& node : w.TVPause.Nodes()) store(kSectionPauseTimer, node.text, 2, MarkText(node.checked));
                continue;
            }
            store(kSectionGeneral, option.readKey, option.kind == Kind::Time ? 1 : 2, WrittenText(option, w));
        }
        if (refused > 0) {
            p_.WriteLog("Warning: Library " + p_.ConnectedLibraryName() + " refused to save " + std::to_string(refused) +
                        " option(s) to KEST_SETTINGS; the next run repairs it: " +
                        std::string(core::ExcuseReason(core::Excused::kSettingsSave)));
            p_.Separator();
        }
    }

    save(kSectionGeneral, "SourceLibrary", w.SourceLibraryCombo.Text());
    // Targets cleared by a name that is no target stay as stored.
    if (!p_.run.TargetsNamedNone || p_.Options().HasTarget()) {
        for (auto& item : w.LibBox.Items()) save(kSectionGeneral, "Library " + item.text, MarkText(item.checked));
    }
    save(kSectionGeneral, "Screen.Top", std::to_string(w.Top()));
    save(kSectionGeneral, "Screen.Left", std::to_string(w.Left()));
    // The lock is taken from the run state, which /K and /KX may have set, not from a control.
    save(kSectionGeneral, "Locked", MarkText(p_.run.OptionsLockFlag));
    save(kSectionGeneral, "ShowTimer", MarkText(w.MNShowTimer.Checked()));
    save(kSectionGeneral, "TimeStampLogFile", MarkText(w.MNTimeStampLogFile.Checked()));
    save(kSectionGeneral, "LogMethod", std::to_string(w.CheckLogMethod.Value()));
    save(kSectionGeneral, "Process_Order", std::to_string(w.CheckProcessOrder.Value()));

    if (!remembered.empty()) p_.ConnectLibrary(remembered);
    p_.ShowStatus("Finished Saving configuration settings");
    p_.Separator();
}

void Configuration::RestoreConfiguration() {
    auto& w = p_.MainWindow;
    auto& reg = p_.platform.registry;
    const std::string app = core::kProductName;
    auto regRead = [&](const char* section, const std::string& key, const std::string& def) {
        try {
            return reg.GetSetting(app, section, key, def);
        } catch (const std::runtime_error&) {
            return def;
        }
    };

    const std::string remembered = p_.ConnectedLibraryName();
    const std::string primary = PrimaryLibraryName();
    // A primary library that cannot be connected tells nothing of its
    // settings table, and another library's answer is no answer for it.
    const bool primaryConnected = primary.empty() || p_.ConnectLibrary(primary);

    // Keys left from an earlier restore must not protect anything in this one.
    unread_.clear();
    // listed is empty when the primary could not be connected or the table probe gave no answer.
    // Example: an unconnected primary gives an empty listed and a true fromTable, so every inTable
    // option and every pause node goes to unreadKeys and keeps its control's value.
    const std::optional<bool> listed = primaryConnected ? p_.TableListed("KEST_SETTINGS") : std::nullopt;
    // Unlisted for want of an answer, the options are in the table or not:
    // none of them is read.
    const bool fromTable = listed.value_or(true);
    if (!primaryConnected) {
        p_.ShowStatus("Retrieving basic configuration settings from library " + primary);
    } else if (fromTable) {
        // The probe and the reads must agree: a table that appeared after the
        // library was first connected is read, not replaced by defaults.
        p_.facts.SettingsTableExists = true;
        // Records in the library cache that the connected library has the table, when the cache is
        // built and lists that library.
        int row = p_.LibraryArray.Built() ? p_.LibraryArray.FindRow(p_.ConnectedLibraryName()) : -1;
        if (row >= 0) p_.LibraryArray.Cell(row, core::LibraryCache::kSettingsTable) = "-1";
        p_.ShowStatus("Retrieving basic configuration settings from KEST_SETTINGS in library " +
                      p_.ConnectedLibraryName());
    } else {
        p_.ShowStatus("Retrieving configuration settings from Registry");
    }
    p_.Separator();

    // A stored value the library refused to give: the option keeps what
    // its control holds, and the key is noted.
    std::vector<std::string> unreadKeys;
    auto tableRead = [&](const char* section, const std::string& key, int keyType,
                         const char* def) -> std::optional<std::string> {
        // With no listing, every table read counts as refused.
        auto value = listed ? p_.ReadKestSetting(kMasterKey, section, key, keyType, def) : std::nullopt;
        if (value) return value->ToText();
        unreadKeys.push_back(std::string(section) + "\\" + key);
        return std::nullopt;
    };
    auto read = [&](const BodyOption& option) -> std::optional<std::string> {
        // Registry reads never come back empty: a failed read gives the default.
        if (!fromTable || !option.inTable) return regRead(kSectionGeneral, option.readKey, option.registryDefault);
        return tableRead(kSectionGeneral, option.readKey, option.kind == Kind::Time ? 1 : 2, option.tableDefault);
    };

    bool chosen = false;
    for (const BodyOption* option : RestoreSequence()) {
        switch (option->kind) {
            case Kind::PauseDays: {
                // A node whose table value was refused keeps its current check.
                const int count = w.TVPause.Count();
                for (int i = 0; i < count; ++i) {
                    const std::string text = w.TVPause.Node(i).text;
                    std::optional<std::string> stored =
                        fromTable ? tableRead(kSectionPauseTimer, text, 2, option->tableDefault)
                                  : regRead(kSectionPauseTimer, text, option->registryDefault);
                    if (stored) w.TVPause.SetChecked(i, MarkOf(*stored));
                }
                break;
            }
            case Kind::Choice:
                // The first choice stored as chosen wins; the rest are not read.
                if (!chosen) {
                    const auto stored = read(*option);
                    // A stored value whose leading number is -1 counts as chosen. If no choice
                    // qualifies, nothing is selected here and the group keeps its selection. Once
                    // one is chosen, the later choices are not read and so never join the unread
                    // keys.
                    if (stored && dm::LeadingNumber(*stored) == -1) {
                        option->choice(w)->Select();
                        chosen = true;
                    }
                }
                break;
            default:
                if (const auto stored = read(*option)) ApplyStored(*option, w, *stored);
                break;
        }
    }

    // The default is the library connected at this point, which is the primary when one was
    // connected.
    w.SourceLibraryCombo.SetText(regRead(kSectionGeneral, "SourceLibrary", p_.ConnectedLibraryName()));
    int items = w.LibBox.Count();
    for (int i = 0; i < items; ++i) {
        // A library with no stored value falls back to "-1".
        w.LibBox.SetChecked(i, MarkOf(regRead(kSectionGeneral, "Library " + w.LibBox.Item(i).text, "-1")));
    }
    w.MNTimeStampLogFile.SetChecked(MarkOf(regRead(kSectionGeneral, "TimeStampLogFile", "0")));
    long order = CheckValueOf(regRead(kSectionGeneral, "Process_Order", "0"));
    // Stored values outside 0 to 2 are ignored and the control keeps its value; "5" changes
    // nothing.
    if (order >= 0 && order <= 2) w.CheckProcessOrder.SetValue(static_cast<int>(order));
    long logMethod = CheckValueOf(regRead(kSectionGeneral, "LogMethod", "1"));
    if (logMethod >= 0 && logMethod <= 2) w.CheckLogMethod.SetValue(static_cast<int>(logMethod));

    // Only the registry holds this value; when it is absent, 240 minutes are used.
    p_.run.StaleLockMinutes = StaleLockMinutes(regRead(kSectionGeneral, kStaleLockHoursKey, ""));

    // What the controls of the unread options hold now is what the save
    // leaves alone. The choice is one: each of its keys keeps its value.
    std::string unreadList;
    for (const auto& key : unreadKeys) {
        for (auto& option : BodyOptions()) {
            const std::string general = std::string(kSectionGeneral) + "\\" + option.readKey;
            if (option.kind == Kind::PauseDays) continue;
            // Any unread key under the Option prefix protects every Choice option, since one
            // stored choice decides the whole group.
            const bool choice = option.kind == Kind::Choice &&
                                key.rfind(std::string(kSectionGeneral) + "\\Option", 0) == 0;
            // Options that are not choices are matched only on their exact section and readKey.
            if (general == key || choice) unread_[general] = WrittenText(option, w);
        }
        for (auto& node : w.TVPause.Nodes()) {
            if (std::string(kSectionPauseTimer) + "\\" + node.text == key) unread_[key] = MarkText(node.checked);
        }
        // The list shows the part of each key after the first backslash, separated by commas: keys
        // ending in A and B give "A, B".
        unreadList += (unreadList.empty() ? "" : ", ") + key.substr(key.find('\\') + 1);
    }
    p_.run.OptionsUnread = unreadList;
    if (!unreadList.empty()) {
        p_.WriteLogAndStandardError("Error: Library " + (primaryConnected ? p_.ConnectedLibraryName() : primary) +
                                    (primaryConnected ? " refused to give" : " could not be connected to give") +
                                    " the stored option(s) " + unreadList +
                                    " - no run starts until they are read, and they keep their stored values");
        p_.Separator();
    }

    if (!remembered.empty()) p_.ConnectLibrary(remembered);
    // Set even when options stayed unread; OptionsUnread carries those.
    p_.run.ConfigurationRestored = true;
    p_.ShowStatus("Finished Retrieving configuration settings");
    p_.Separator();
}

}  // namespace config
