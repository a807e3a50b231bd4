// Filing a document or a subfolder into a folder through the DM client.

#include <cstdint>
#include <string>

#include "core/program.h"
#include "core/text.h"
#include "folders/folder_support.h"
#include "folders/folders.h"

namespace folders {

// Files item into folder and returns true on success. The item's profile is opened first to see
// whether folder, in folderLibrary, is already one of its parents. If it is, only a sort of the
// folder is attempted. Otherwise the folder is opened and the item is added, as a subfolder when
// itemType is "F" and as a document for any other type. The folder is then saved with the run's
// save flags and sorted. A failed sort is logged but leaves the result true.
bool Folders::AddFolderItem(int32_t item, int32_t folder, const std::string& itemType,
                            const std::string& folderLibrary, const std::string& itemLibrary) {
    auto& p = p_;
    auto& s = p.session;
    bool result = true;

    // When CheckFusion refuses this call name, false returns before any logging or cleanup here.
    if (!p.CheckFusion("AddFolderItem")) return false;
    if (!s.ConnectedLibrary) {
        p.WriteLog("Error: Library object not set - cannot continue");
        p.Separator();
        return false;
    }
    // A zero item or folder is checked only after the library check, and returns false without
    // logging or releasing anything.
    if (item == 0 || folder == 0) return false;

    const std::string itemText = std::to_string(item);
    const std::string folderText = std::to_string(folder);
    try {
        const std::string connectedName = s.ConnectedLibrary->Name();
        // Saving into a library other than the connected one needs User.SaveToRemoteLibrary; this
        // name comparison is case-sensitive, unlike the parent check below.
        if (connectedName != folderLibrary &&
            !core::Program::HasRight(s.ConnectedLibrary, "User.SaveToRemoteLibrary")) {
            p.WriteLog("Error: " + s.ConnectedLibrary->UserId() +
                       " does not have rights to save folders to the (remote) Library " + folderLibrary +
                       " from library " + connectedName);
            p.Separator();
            result = false;
        }

        if (result) {
            // ReleaseScratch runs before CurrentProfile is set here, and again at the end on every
            // path through the try block.
            ReleaseScratch(s);

            // When itemLibrary names no known library, CurrentProfile is left as it was, and the
            // null check below decides.
            if (auto lib = p.FindLibrary(itemLibrary)) {
                p.WriteLog("Opening profile object for item #" + itemText + " in library " + lib->Name());
                s.CurrentProfile = lib->GetProfile(item);
                p.Separator();
            }
            if (!s.CurrentProfile) {
                p.WriteLog("Error: Unable to open child Profile object #" + itemText +
                           " for AddFolderItem in library " + folderLibrary);
                result = false;
            }
        }

        bool alreadyFiled = false;
        if (result) {
            auto& profile = s.CurrentProfile;
            const std::string profileNumber = std::to_string(profile->DocNumber());
            p.WriteLog("Profile object #" + profileNumber + " opened in library " +
                       core::Require(profile->Library())->Name());
            p.Separator();

            auto parents = core::Require(profile->ParentFolders());
            const int32_t count = parents->Count();
            if (count != 0) {
                p.WriteLog("Checking " + std::to_string(count) +
                           " parent folder(s) to determine whether item #" + profileNumber +
                           " already exists in folder #" + folderText);
                p.Separator();
                // DM collections are indexed from 1. The loop stops at the first parent whose
                // number equals folder and whose library name matches folderLibrary ignoring case,
                // so "Main" matches "MAIN".
                for (int32_t i = 1; i <= count && !alreadyFiled; ++i) {
                    auto parent = core::Require(parents->Item(i));
                    if (parent->DocNumber() != folder) continue;
                    const std::string parentLibrary = core::Require(parent->Library())->Name();
                    if (core::Upper(parentLibrary) != core::Upper(folderLibrary)) continue;
                    p.WriteLog("Folder item " + profileNumber + " already exists in folder #" +
                               std::to_string(parent->DocNumber()) + " in folder library " + parentLibrary + " (" +
                               parent->Name() + ")");
                    alreadyFiled = true;
                }
            }
            // Filed by an earlier run whose sort was cut short: the order
            // of the folder is mended now (an ordered folder costs a read).
            if (alreadyFiled && !SortFolders(folder, folderLibrary)) {
                p.WriteLog("Error: Unable to sort the parent folder " + folderLibrary);
                p.Separator();
            }

            if (!alreadyFiled) {
                p.Separator();
                p.WriteLog("Closing profile object #" + profileNumber + " in library " +
                           core::Require(profile->Library())->Name());
                // The item's profile is closed and dropped, and CurrentFolder cleared, before the
                // parent folder is opened into CurrentFolder.
                profile->Close();
                profile.reset();
                p.Separator();
                s.CurrentFolder.reset();

                if (auto lib = p.FindLibrary(folderLibrary)) {
                    p.WriteLog("Opening parent folder object #" + folderText + " in library " + lib->Name());
                    s.CurrentFolder = lib->GetFolder(folder);
                    p.Separator();
                }
                // Also reached when folderLibrary names no known library, since CurrentFolder was
                // cleared above.
                if (!s.CurrentFolder) {
                    p.WriteLog("Error: Unable to open parent folder object #" + folderText +
                               " for AddFolderItem in library " + folderLibrary);
                    result = false;
                }
            }
        }

        if (result && !alreadyFiled) {
            auto& target = s.CurrentFolder;
            const std::string targetNumber = std::to_string(target->DocNumber());
            const std::string targetLibrary = core::Require(target->Library())->Name();
            p.WriteLog("Parent folder object #" + targetNumber + " opened for AddFolderItem in library " +
                       targetLibrary);
            p.Separator();

            // Logs the folder's own error when its number is nonzero, then the failure line with
            // the item number, and marks the call failed.
            auto addFailure = [&](const std::string& text, int32_t number) {
                if (int32_t error = target->ErrorNumber(); error != 0) {
                    p.WriteLog("Error: (" + std::to_string(error) + ") - " + target->ErrorDescription());
                }
                p.WriteLog(text + std::to_string(number) + " to folder #" + std::to_string(target->DocNumber()) +
                           " (" + target->Name() + ")");
                result = false;
            };

            // The item is opened again from itemLibrary as a new object, separate from the profile
            // closed above.
            auto lib = core::Require(p.FindLibrary(itemLibrary));
            // Only an exact "F" files a subfolder; any other value, including an empty one, files
            // a document.
            if (itemType == "F") {
                p.WriteLog("Setting FolderItem object for folder #" + itemText + " in library " + lib->Name());
                dm::FolderObjectPtr folderItem;
                if (auto f = lib->GetFolder(item)) folderItem = f->AsFolderObject();
                p.Separator();
                if (!folderItem) {
                    p.WriteLog("Error: FolderItem object not open!");
                    p.Separator();
                    result = false;
                } else {
                    const std::string itemNumber = std::to_string(folderItem->DocNumber());
                    const std::string itemLib = core::Require(folderItem->Library())->Name();
                    p.WriteLog("Adding subfolder #" + itemNumber + " in library " + itemLib + " to folder #" +
                               targetNumber + " in library " + targetLibrary);
                    const bool added = target->AddFolder(folderItem).IsBooleanTrue();
                    p.Separator();
                    if (added) {
                        p.WriteLog("Subfolder #" + itemNumber + " in library " + itemLib + " added to folder " +
                                   targetNumber + " in library " + targetLibrary);
                        p.Separator();
                    } else {
                        addFailure("Error: Unable to add folder #", folderItem->DocNumber());
                    }
                }
            } else {
                p.WriteLog("Setting ProfileItem object for document #" + itemText + " in library " + lib->Name());
                dm::ProfileObjectPtr profileItem;
                if (auto d = lib->GetProfile(item)) profileItem = d->AsProfileObject();
                p.Separator();
                if (!profileItem) {
                    p.WriteLog("Error: ProfileItem object not open!");
                    p.Separator();
                    result = false;
                } else {
                    const std::string itemNumber = std::to_string(profileItem->DocNumber());
                    const std::string itemLib = core::Require(profileItem->Library())->Name();
                    p.WriteLog("Adding document #" + itemNumber + " in library " + itemLib + " to folder #" +
                               targetNumber + " in library " + targetLibrary);
                    const bool added = target->AddDocument(profileItem).IsBooleanTrue();
                    p.Separator();
                    if (added) {
                        p.WriteLog("Document #" + itemNumber + " in library " + itemLib + " added to folder " +
                                   targetNumber + " in library " + targetLibrary);
                        p.Separator();
                    } else {
                        addFailure("Error: Unable to add document #", profileItem->DocNumber());
                    }
                }
            }

            // The folder is saved only after a successful add; the run's flags are narrowed to 16
            // bits for Save.
            if (result) {
                p.WriteLog("Saving profile object for folder #" + targetNumber + " " + Quoted(target->Name()) +
                           " in library " + targetLibrary);
                const bool saved = target->Save(static_cast<int16_t>(p.run.DmSaveFlags)).IsBooleanTrue();
                p.Separator();
                // A failed save with error number 0 is logged as a warning, but it still fails the
                // call.
                if (!saved) {
                    if (int32_t error = target->ErrorNumber(); error != 0) {
                        p.WriteLog("Error: (" + std::to_string(error) + ") - " + target->ErrorDescription());
                    } else {
                        p.WriteLog("Warning: Attempt to save folder object did not return valid response");
                    }
                    p.Separator();
                    result = false;
                } else {
                    p.WriteLog("Folder object saved to #" + targetNumber + " in library " + targetLibrary);
                    p.Separator();
                    // The folder object is released before sorting; SortFolders receives only the
                    // folder number and its library.
                    target.reset();
                    if (!SortFolders(folder, folderLibrary)) {
                        p.WriteLog("Error: Unable to sort the parent folder " + folderLibrary);
                        p.Separator();
                    }
                    p.WriteLog("Folder Item #" + itemText + " successfully added to folder #" + folderText + ".");
                }
            }
        }
    } catch (const std::exception&) {
        // Any std::exception thrown in the block ends up here: it is reported through
        // CurrentError, the result becomes false, and the common cleanup below still runs.
        const CaughtError error = CurrentError();
        p.Separator();
        p.WriteLog("AddFolderItem:");
        p.ReportError(error.number, error.source, error.description);
        p.WriteLog("Error: Adding Folder Item to folder");
        result = false;
    }

    // Reached on every path past the entry checks, whether the call succeeded, failed or threw.
    ReleaseScratch(s);
    p.Separator();
    return result;
}

}  // namespace folders
