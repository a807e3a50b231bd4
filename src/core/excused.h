#pragma once
// What a run lets pass.
//
// Excused: the statements of a run whose refusal passes. Each is one whose
// refusal leaves the site as the next run would have left it anyway, and is
// told in a warning with its reason. Every other statement of a transfer
// and of a run's start is checked (core/checked_work.h). A new entry needs
// its reason, and the proof that a run after the refusal ends with the same
// site.
//
// LeftOut: the steps of a document's transfer that a failure recurring on
// every attempt leaves out. A first failure there fails the document as any
// other does: most pass, and the next run builds the whole copy. One that
// comes back on every attempt would hold the document back for ever (the
// retry limit is off by default), so from the document's third attempt, or
// from the last one the retry limit allows when that comes sooner, what
// failed is left out, and only that: one folder (with what hangs under it),
// one relation, one history entry, one profile value; the whole step where
// what failed gathers it all (the reads of the source's history or related
// items). The copy stands without it, an Error line names the document, what
// it lacks and the failure once the copy stands, the run ends with status 1,
// and a Move keeps its source, so that nothing the copy lacks is lost.
// Versions whose files are lost or empty end the same way. Every other step
// stays checked on every attempt: the profile and its name, versions and
// files; the trustees and security of the copy (without them it would be open
// to every user); the lookup entries it enables and disables again (a
// disabled user would stay enabled); the count of earlier copies (passing for
// none, it would remove documents of the target by name); the records of the
// copy in both libraries (the next run finds the copy by them); the source's
// state and its read-only mark; units of statements, the queue, a run's
// start. A new entry needs its reason: why the copy can stand without what
// the step writes.

#include <string_view>

namespace core {

enum class Excused {
    // The end-of-run save of the options: every run saves them all again
    // at its end.
    kSettingsSave,
    // The drop of a complete copy's mark once its queue row has ended: every
    // run drops the marks of copies whose queue row is gone.
    kCopyMarkDrop,
    // The take of a record of a removed file, before its file goes, and
    // the drop of records whose files are gone: a file whose record was not
    // taken stays with its record, and every run's start removes the files
    // records still name and drops the records of files that are gone.
    kRecordTake,
};

// What the excused work is, for the warning that tells of its failures.
constexpr std::string_view ExcuseWhat(Excused excused) {
    switch (excused) {
        case Excused::kSettingsSave: return "The save of the options at the end of the run";
        case Excused::kCopyMarkDrop: return "The drop of the marks of finished copies";
        case Excused::kRecordTake: return "The removal of the recorded files of removed documents";
    }
    return "";
}

// The reason, for the log line that tells of the refusal.
constexpr std::string_view ExcuseReason(Excused excused) {
    switch (excused) {
        case Excused::kSettingsSave: return "every run saves its options again at its end";
        case Excused::kCopyMarkDrop:
            return "the next run repairs it, as every run drops the marks of copies whose queue row has ended";
        case Excused::kRecordTake:
            return "the next run repairs it, as every run's start removes the files the records of removed files "
                   "still name";
    }
    return "";
}

enum class LeftOut {
    // A value of the source's profile that cannot be read, or that the
    // target's form rejects: the DM saves the profile without it, as it
    // saves one whose column was never filled. Never the name, nor the
    // value that tells whether the document has trustees.
    kProfileValue,
    // The e-mail columns, read and written by SQL beside the profile: the
    // copy is a whole document without them.
    kEmailColumns,
    // The dates the source's profile holds: the copy keeps those the DM
    // gave it.
    kDateColumns,
    // The people columns (author, typist) written by user id: the copy
    // keeps the users the DM gave it.
    kPeopleColumns,
    // The document's history: the source's activity log, its rows in the
    // copy, the note of versions left out, the clean-up of the DM's own
    // rows. History says what happened to a document; the document is whole
    // without it, and a row the target cannot take is lost from the copy
    // only.
    kHistory,
    // The folders: those of the source, the copy's filing into them (found
    // or made), a Transfer's removal of the source from them. A document
    // outside a folder is still found by search and can be filed by hand.
    kFolders,
    // The related items: those of the source and the copy's relations. A
    // relation links two documents that each stand without it.
    kRelations,
    // The read-only mark of the copy: it guards the copy against edits; the
    // copy is whole without it. (The source's mark tells that a Transfer's
    // source is gone: it stays checked.)
    kReadOnlyMark,
};

// What the copy goes without, for the line that tells of it.
constexpr std::string_view LeftOutWhat(LeftOut step) {
    switch (step) {
        case LeftOut::kProfileValue: return "a value of its profile";
        case LeftOut::kEmailColumns: return "its e-mail columns";
        case LeftOut::kDateColumns: return "its dates";
        case LeftOut::kPeopleColumns: return "its author and typist";
        case LeftOut::kHistory: return "its history";
        case LeftOut::kFolders: return "its folders";
        case LeftOut::kRelations: return "its related items";
        case LeftOut::kReadOnlyMark: return "its read-only mark";
    }
    return "";
}

}  // namespace core
