/*
 * Builds fixture documents and folders through the emulator's own library and profile objects,
 * then writes a few columns and rows straight into the library database where the DM objects offer
 * no way to set them. Create saves a new profile and fills version 1's placeholder file with the
 * content. Further versions go through staged files and AddVersion, then the document is filed in
 * folders and its trustees are set. Create, AddVersion, CreateFolder and File each hold a Quiet
 * guard, which suspends the session's fault injection and call log until it goes out of scope.
 * Failures throw SiteError.
 */
#include "dmsim/document_maker.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "dmsim/doc_storage.h"
#include "dmsim/emulator.h"
#include "dmsim/folder_list.h"
#include "dmsim/form_catalog.h"
#include "dmsim/library_db.h"
#include "dmsim/library_object.h"
#include "dmsim/link_store.h"
#include "dmsim/lookup_values.h"
#include "dmsim/session.h"

namespace dmsim {

namespace {

namespace fs = std::filesystem;

// kFlags goes with every DM call here; an open for edit adds kOpenNew for a new profile or
// kOpenVersions to add versions, e.g. 16 + 3 = 19.
constexpr int32_t kFlags = 3;
constexpr int32_t kOpenNew = 16;
constexpr int32_t kOpenVersions = 32;

// The DM's description is appended only when there is an error object and its ErrorNumber is not
// 0; otherwise the message is just what was attempted.
[[noreturn]] void Refused(const std::string& what, dm::IDmErrorInfo* info) {
    std::string reason = info && info->ErrorNumber() != 0 ? ": " + info->ErrorDescription() : std::string();
    throw SiteError(what + reason);
}

// Columns are numbered from 1 and matched without regard to letter case. A name the form lacks
// throws rather than being skipped, so a misspelt entry in spec.columns fails Create.
void SetColumn(dm::IDmProfile& profile, const std::string& name, const dm::Variant& value) {
    auto columns = profile.Columns();
    for (int32_t i = 1; i <= columns->Count(); ++i) {
        auto column = columns->Item(i);
        if (!EqualsNoCase(column->Name(), name)) continue;
        column->SetValue(value);
        return;
    }
    throw SiteError("the form " + profile.FormName() + " has no column " + name);
}

// Maps a DOCNUMBER to the SYSTEM_ID that SECURITY and link rows refer to; callers also use it only
// as a check that the document exists.
int64_t SystemIdOf(LibraryDb& db, int32_t docNumber) {
    auto v = db.QueryValue("SELECT SYSTEM_ID FROM " + db.Table("PROFILE") + " WHERE DOCNUMBER = ?", {int64_t{docNumber}});
    if (IsNull(v)) throw SiteError("no document #" + std::to_string(docNumber) + " in " + db.Name());
    return AsInt(v);
}

}  // namespace

// Fixtures neither record calls nor meet armed faults.
class DocumentMaker::Quiet {
public:
    // The earlier suspended states are saved before suspending. A Quiet nested inside another, as
    // File inside Create, then restores "suspended" on exit and not "active".
    explicit Quiet(Session& session)
        : session_(session), faults_(session.Faults().Suspended()), calls_(session.Calls().Suspended()) {
        session_.Faults().Suspend(true);
        session_.Calls().Suspend(true);
    }
    ~Quiet() {
        session_.Faults().Suspend(faults_);
        session_.Calls().Suspend(calls_);
    }

private:
    Session& session_;
    bool faults_;
    bool calls_;
};

VersionSpec Version(std::string content, std::string extension) {
    VersionSpec v;
    v.content = std::move(content);
    v.extension = std::move(extension);
    return v;
}

// The label of the version this one hangs under; Add hands it to AddVersion as text.
VersionSpec Subversion(int32_t of, std::string content, std::string extension) {
    VersionSpec v = Version(std::move(content), std::move(extension));
    v.kind = VersionSpec::Kind::Subversion;
    v.of = of;
    return v;
}

VersionSpec Attachment(std::string label, std::string content, std::string extension) {
    VersionSpec v = Version(std::move(content), std::move(extension));
    v.kind = VersionSpec::Kind::Attachment;
    v.label = std::move(label);
    return v;
}

TrusteeSpec User(std::string userId, int32_t rights) { return {std::move(userId), rights, false}; }

TrusteeSpec Group(std::string groupId, int32_t rights) { return {std::move(groupId), rights, true}; }

DocumentMaker::DocumentMaker(Emulator& emulator, const std::string& library)
    : DocumentMaker(emulator.GetSession(), library) {}

// library_ binds to the spec the session holds. The lambda throws before libraryObject_ is built,
// so an unknown library name leaves no object behind.
DocumentMaker::DocumentMaker(std::shared_ptr<Session> session, const std::string& library)
    : session_(std::move(session)),
      library_([&]() -> const LibrarySpec& {
          const LibrarySpec* spec = session_->FindLibrary(library);
          if (!spec) throw SiteError("no library named '" + library + "' in the site");
          return *spec;
      }()),
      libraryObject_(std::make_shared<LibraryObject>(session_, library_)) {}

const std::string& DocumentMaker::Library() const { return library_.name; }

dm::ProfilePtr DocumentMaker::Open(int32_t docNumber) {
    auto profile = libraryObject_->GetProfile(docNumber);
    if (!profile) throw SiteError("no document #" + std::to_string(docNumber) + " in " + library_.name);
    return profile;
}

// The tag is drawn once per maker and the counter rises per file, giving names such as
// incoming/staged<tag>-3.PDF; an empty extension gives no dot.
std::string DocumentMaker::StageFile(const std::string& content, const std::string& extension) {
    // A name of this maker's own: several processes may stage at once.
    if (stageTag_.empty()) stageTag_ = std::to_string(std::random_device{}()) + "-";
    fs::path dir = session_->SiteDir() / "incoming";
    fs::create_directories(dir);
    fs::path file = dir / ("staged" + stageTag_ + std::to_string(++staged_) + (extension.empty() ? "" : "." + extension));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // The stream is checked after writing, so a failed open or a short write both throw.
    if (!out) throw SiteError("cannot write " + file.string());
    return file.string();
}

int32_t DocumentMaker::Create(const DocumentSpec& spec) {
    Quiet quiet(*session_);
    std::string formName = spec.form;
    // An empty form name takes the first form listed for the application, or kDefaultFormName when
    // it has none.
    if (formName.empty()) {
        auto forms = ApplicationForms(library_, spec.application);
        formName = forms.empty() ? kDefaultFormName : forms.front()->name;
    }
    auto profile = libraryObject_->NewProfile(formName);
    if (!profile) throw SiteError("the library " + library_.name + " has no form " + formName);
    profile->OpenForEdit(kOpenNew + kFlags);
    // Standard columns are set only when non-empty, so the form's own defaults stay for the rest.
    const std::pair<const char*, const std::string*> standard[] = {
        {"DOCNAME", &spec.name},          {"APP_ID", &spec.application}, {"AUTHOR_ID", &spec.author},
        {"TYPIST_ID", &spec.typist},      {"TYPE_ID", &spec.documentType}, {"CLIENT_ID", &spec.client},
        {"MATTER_ID", &spec.matter},      {"STORAGETYPE", &spec.storageType},
    };
    for (const auto& [name, value] : standard) {
        if (!value->empty()) SetColumn(*profile, name, *value);
    }
    // Extra columns are set after the standard ones, so an extra column of the same name wins.
    for (const auto& [name, value] : spec.columns) SetColumn(*profile, name, value);
    // Save returns a Variant; anything but boolean true counts as refused.
    if (!profile->Save(kFlags).IsBooleanTrue()) Refused("cannot save the document " + spec.name, profile.get());
    const int32_t number = profile->DocNumber();
    LibraryDb& db = session_->Db(library_.name);

    auto version = spec.versions.begin();
    // Only a first entry of kind Version fills the placeholder. If the list starts with a
    // subversion or attachment, every entry goes through Add and version 1 keeps no content.
    if (version != spec.versions.end() && version->kind == VersionSpec::Kind::Version) {
        // Version 1 is the placeholder the save made; it takes the content.
        auto first = profile->Versions()->Item(1);
        std::ofstream out(NativePath(first->FilePath()), std::ios::binary | std::ios::trunc);
        out << version->content;
        if (!out) throw SiteError("cannot write " + first->FilePath());
        // The author falls back from the version's own, to the document's, to the library's user;
        // if FindPerson finds none, AUTHOR is written as NULL.
        auto author = FindPerson(db, version->author.empty() ? (spec.author.empty() ? library_.userId : spec.author)
                                                             : version->author);
        // The content was written around the DM, so FILE_SIZE is patched here to match its byte
        // count.
        db.Exec("UPDATE " + db.Table("COMPONENTS") + " SET FILE_SIZE = ? WHERE VERSION_ID = ?",
                {static_cast<int64_t>(version->content.size()), int64_t{first->VersionId()}});
        db.Exec("UPDATE " + db.Table("VERSIONS") + " SET AUTHOR = ?, COMMENTS = ? WHERE VERSION_ID = ?",
                {author ? SqlValue(*author) : SqlValue(), version->comment, int64_t{first->VersionId()}});
        ++version;
    }
    // The profile is reopened for versions only when entries remain after the placeholder.
    if (version != spec.versions.end()) profile->OpenForEdit(kOpenVersions + kFlags);
    for (; version != spec.versions.end(); ++version) Add(*profile, number, *version, spec.author);
    profile->Close();
    // Filing runs after Close; File opens the document afresh by number.
    for (int32_t folder : spec.folders) File(number, folder);
    if (!spec.trustees.empty()) SetTrustees(number, spec.trustees);
    return number;
}

// Subversions pass their label number and attachments their label as the fifth argument; plain
// versions pass nothing. An empty version author takes documentAuthor, which may itself be empty.
void DocumentMaker::Add(dm::IDmProfile& profile, int32_t number, const VersionSpec& version,
                        const std::string& documentAuthor) {
    std::string file = StageFile(version.content, version.extension);
    std::optional<std::string> fifth;
    if (version.kind == VersionSpec::Kind::Subversion) fifth = std::to_string(version.of);
    if (version.kind == VersionSpec::Kind::Attachment) fifth = version.label;
    std::string author = version.author.empty() ? documentAuthor : version.author;
    auto added = profile.AddVersion(kFlags, file, author, author, fifth, version.comment);
    // The staged file is removed whether or not AddVersion succeeded, and with an error_code, so a
    // failed removal cannot throw over the refusal.
    std::error_code ec;
    fs::remove(file, ec);
    if (!added) Refused("cannot add a version to #" + std::to_string(number), &profile);
    added->Release(kFlags);
}

void DocumentMaker::AddVersion(int32_t docNumber, const VersionSpec& version) {
    Quiet quiet(*session_);
    auto profile = Open(docNumber);
    profile->OpenForEdit(kOpenVersions + kFlags);
    // No document author is passed here, so a version without its own author goes to AddVersion
    // with an empty one.
    Add(*profile, docNumber, version, "");
    profile->Close();
}

// The folder is saved twice: first as a profile so DOCNAME is stored, then as a folder after
// IsPublic is set. A parent of 0 leaves it unfiled.
int32_t DocumentMaker::CreateFolder(const std::string& name, int32_t parent, bool isPublic) {
    Quiet quiet(*session_);
    auto folder = libraryObject_->NewFolder();
    folder->SetTitle(name);
    folder->SetName(name);
    auto profile = folder->AsProfile();
    SetColumn(*profile, "DOCNAME", name);
    if (!profile->Save(kFlags).IsBooleanTrue()) Refused("cannot save the folder " + name, profile.get());
    folder->SetIsPublic(isPublic);
    if (!folder->Save(kFlags).IsBooleanTrue()) Refused("cannot save the folder " + name, folder.get());
    const int32_t number = folder->DocNumber();
    if (parent != 0) File(number, parent);
    return number;
}

void DocumentMaker::File(int32_t item, int32_t folder) {
    Quiet quiet(*session_);
    auto parent = libraryObject_->GetFolder(folder);
    if (!parent) throw SiteError("no folder #" + std::to_string(folder) + " in " + library_.name);
    auto profile = Open(item);
    // The item may itself be a folder; AsFolder decides between AddFolder and AddDocument.
    dm::Variant added = profile->AsFolder() ? parent->AddFolder(profile->AsFolder()->AsFolderObject())
                                            : parent->AddDocument(profile->AsProfileObject());
    if (!added.IsBooleanTrue()) {
        Refused("cannot file #" + std::to_string(item) + " in folder #" + std::to_string(folder), parent.get());
    }
    // The parent's Save result is not checked, unlike the add before it.
    parent->Save(kFlags);
}

// Everything runs in one transaction. The item's SECURITY rows are deleted first, then
// DEFAULT_RIGHTS is set to 1 when trustees are given and 0 otherwise.
void DocumentMaker::SetTrustees(int32_t item, const std::vector<TrusteeSpec>& trustees) {
    LibraryDb& db = session_->Db(library_.name);
    db.InTransaction([&] {
        const int64_t thing = SystemIdOf(db, item);
        db.Exec("DELETE FROM " + db.Table("SECURITY") + " WHERE THING = ?", {thing});
        db.Exec("UPDATE " + db.Table("PROFILE") + " SET DEFAULT_RIGHTS = ? WHERE SYSTEM_ID = ?",
                {int64_t{!trustees.empty()}, thing});
        for (const auto& t : trustees) {
            // Groups are looked up by GROUP_ID and users by USER_ID; an unknown id throws from
            // inside the transaction.
            auto id = db.QueryValue(t.group ? "SELECT SYSTEM_ID FROM " + db.Table("GROUPS") + " WHERE GROUP_ID = ?"
                                            : "SELECT SYSTEM_ID FROM " + db.Table("PEOPLE") + " WHERE USER_ID = ?",
                                    {t.id});
            if (IsNull(id)) throw SiteError("no " + std::string(t.group ? "group " : "user ") + t.id + " in " + db.Name());
            db.Exec("INSERT INTO " + db.Table("SECURITY") + " (PERSONORGROUP, ACCESSRIGHTS, THING) VALUES (?, ?, ?)",
                    {id, int64_t{t.rights}, thing});
        }
        // An empty list still leaves exactly one row, with PERSONORGROUP 0 and rights 255; two
        // trustees leave two rows.
        if (trustees.empty()) {
            db.Exec("INSERT INTO " + db.Table("SECURITY") + " (PERSONORGROUP, ACCESSRIGHTS, THING) VALUES (0, 255, ?)",
                    {thing});
        }
    });
}

void DocumentMaker::Relate(int32_t item, int32_t other, const std::string& otherLibrary) {
    LibraryDb& db = session_->Db(library_.name);
    // Without another library the remote id is 0; a named library that RemoteLibraryId does not
    // know throws.
    auto remote = otherLibrary.empty() ? std::optional<int64_t>(0) : RemoteLibraryId(db, otherLibrary);
    if (!remote) throw SiteError("the library " + otherLibrary + " is not known in " + db.Name());
    // Only the item's existence is checked; the other number is inserted as given.
    SystemIdOf(db, item);
    db.Exec("INSERT INTO " + db.Table("RELATED") + " (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (?, ?, ?)",
            {int64_t{item}, int64_t{other}, *remote});
    // The row alone is not enough: the item's profile is also marked RELATED = 'Y'.
    db.Exec("UPDATE " + db.Table("PROFILE") + " SET RELATED = 'Y' WHERE DOCNUMBER = ?", {int64_t{item}});
}

void DocumentMaker::Link(int32_t item, const std::string& otherLibrary, int32_t other) {
    // The other library is looked up through the session and its spec's own name is used. Each
    // SYSTEM_ID is read from its own library's database.
    const LibrarySpec* target = session_->FindLibrary(otherLibrary);
    if (!target) throw SiteError("no library named '" + otherLibrary + "' in the site");
    LibraryDb& db = session_->Db(library_.name);
    AddLink(db, SystemIdOf(db, item), target->name, SystemIdOf(session_->Db(target->name), other));
}

}  // namespace dmsim
