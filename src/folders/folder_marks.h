#pragma once
// The marks of folder creations in a library's activity log
// (core/activity_marks.h): "Folder from #12 by PC1", DOCNUMBER the new
// folder once the DM has numbered it, PAGES the parent it is made under,
// KEYSTROKES the ticket of its claim (kTicketPending until drawn),
// REF_DOCUMENT the folder's key negated: one number for one name under one
// parent, so that a claim is told by the folder it makes before that folder
// has a number, and the marks are read through the index on REF_DOCUMENT.
// BILLED_ON is the claim's last sign of life on the library's clock: when it
// was written, got its ticket or changed hands, and each time the computer
// holding it looks while it waits or takes a step that cannot be undone.
//
// Marks of earlier versions carry the source folder negated instead (the
// source folder's number is the one in the text), and claim a folder of any
// name under their parent; those of the oldest versions carry no ticket (0)
// and claim nothing. (Theirs of a folder made from no source folder carry 0
// and are not read; the transfer always names the source folder.)

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace core {
class Program;
}

namespace folders {

inline constexpr const char* kMarkPrefix = "Folder from #";
inline constexpr const char* kMarkOwnerSeparator = " by ";
inline constexpr int32_t kTicketPending = -1;

struct FolderMark {
    int32_t SystemId = 0;
    int32_t DocNumber = 0;
    // REF_DOCUMENT negated.
    int64_t Key = 0;
    int32_t Parent = 0;
    int32_t Ticket = 0;
    std::string Text;
    std::string Time;
    // Older than the stale-lock age, or without a time.
    bool Stale = false;
    // No sign of life within the waiting limit, on the library's clock.
    bool Quiet = false;

    // The run the mark names, "" for none.
    std::string Writer() const;
    // The text without the run's name.
    std::string UnsignedText() const;
    // The source folder the text names.
    int64_t SourceFolder() const;
    bool Claims() const { return Ticket != 0; }
    // A claim that carries its folder's key; one of an earlier version names
    // no folder (should a key come out equal to its source folder, the claim
    // is taken for one of those: it holds up more, never less).
    bool NamesFolder() const { return Claims() && Key != SourceFolder(); }
};

// The key of the folder of a name under a parent, from 1 to 2^31 - 2: the
// name compared as the folder searches compare it (the blanks around it and
// line breaks aside, in any letter case).
int32_t FolderKey(int32_t parent, const std::string& name);

// The run's name as marks carry it: a mark's description holds 60
// characters.
std::string MarkOwner(core::Program& p);

// How long a computer waits for another's creation of a folder before it
// takes that computer for dead: far longer than any save of the DM, and
// short against the stale-lock age, so that the waiting computer's own
// queue locks stay young meanwhile.
std::chrono::seconds WaitingLimit(core::Program& p);

// The library's current time, as a statement writes it.
std::string LibraryNow(core::Program& p);

// 1 when the mark (of the alias, "A." or "") has shown no sign of life
// within the waiting limit, 0 otherwise. A statement that takes a claim
// over for dead requires it, so that a claim shown alive since it was read
// stays its computer's.
std::string QuietClaim(core::Program& p, const std::string& alias);

// The folder marks of the connected library that also meet `condition`
// (text beginning " AND ", on the row A), oldest first. Only the program's
// marks carry a REF_DOCUMENT below 0, so that the read goes through the
// index on it and never through the log's other rows, however many it
// holds. A read the library refused raises the DM's error: the marks would
// pass for none, and a half-made folder for no folder at all.
std::vector<FolderMark> ReadFolderMarks(core::Program& p, const std::string& condition, const std::string& dependent);

// A condition that the profile P carries the folder's name, as the DM was
// given it or as the program writes it, or no name yet.
std::string NamedAs(const std::string& name);

}  // namespace folders
