// The session objects the program starts with: factory, login object,
// application, libraries, library and its properties, the chooser; and one
// injected failure per session operation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dmclient/dm_error.h"
#include "dmsim/dm_errors.h"
#include "dmsim/document_maker.h"
#include "dmsim/fault_ops.h"
#include "emulator_fixture.h"

namespace dmsim {
namespace {

// Tests the emulator's session objects: the factory, the login client, the application, the
// library collection, a library's properties, the library chooser and the SQL object. Each test
// starts from the three-library site that SetUp declares, and calls are checked through the
// emulator's call record and its registry values. Fault cases work in a fixed order: clear the
// injector, arm one rule, then make the calls and check that the program sees the injected answer
// or error. The last two tests drive a bare FaultInjector to pin down how rules match calls, count
// them and run a function before a call.
class SessionTest : public fixture::EmulatorTest {
protected:
    // The whole site is declared before Open(), and the factory and application are taken only
    // after it. The libraries come in declaration order (Docs, ARCHIVE, Archive2), and the tests
    // below index them 1 to 3 in that order.
    void SetUp() override {
        site_.Library("Docs").User("JDOE", "Jane Doe").PrimaryGroup("LAWYERS").Parameter("DOCSParms.Mode", "strict");
        // ARCHIVE's right is set to false so it differs from Docs, whose User.DocDelete keeps its
        // default and reads true.
        site_.Library("ARCHIVE").User("ARCHUSER").Right("User.DocDelete", false);
        site_.Library("Archive2");
        site_.Primary("Docs").Current("ARCHIVE").SecurityToken("TOKEN-7").ClientName("The Client");
        // Version and patch level come back as the two machine registry values, in that order.
        site_.ClientVersion("9.6", "3");
        // Open() must come before emulator_ is used.
        Open();
        factory_ = emulator_->Factory();
        // Made by class name; creating it by prog id works as well, as the first test shows.
        app_ = factory_->CreateApplication(dm::kApplicationClass);
    }

    // Shared by each test and by every case of a fault table, so a fault table must clear its
    // rules between cases.
    std::shared_ptr<dm::IDmObjectFactory> factory_;
    dm::ApplicationPtr app_;
};

// Unknown identifiers raise DmError instead of answering null; a null answer comes only from an
// injected AnswerNothing rule.
TEST_F(SessionTest, FactoryKnowsTheProgramsIdentifiers) {
    EXPECT_NE(factory_->CreateApplication(dm::kApplicationProgId), nullptr);
    EXPECT_NE(factory_->CreateClient(), nullptr);
    EXPECT_NE(factory_->CreateSql(dm::kSqlProgId), nullptr);
    EXPECT_THROW(factory_->CreateApplication("Word.Application"), dm::DmError);
    EXPECT_THROW(factory_->CreateSql("PCDClient.Other"), dm::DmError);
}

// Logoff needs no prior Logon. Calls are counted by operation name, and once recording is off a
// call still runs but is not added to the record.
TEST_F(SessionTest, LoginObjectNamesTheClientAndLogsOnAndOff) {
    auto client = factory_->CreateClient();
    EXPECT_EQ(client->Name(), "The Client");
    EXPECT_NO_THROW(client->Logoff()) << "harmless before a logon";
    client->Logon();
    client->Logoff();
    EXPECT_EQ(emulator_->Calls().Of(op::kClientLogon).size(), 1u);
    emulator_->RecordCalls(false);
    client->Logon();
    EXPECT_EQ(emulator_->Calls().Of(op::kClientLogon).size(), 1u) << "not recorded while recording is off";
}

// Libraries is a 1-based collection in site order: 0 and Count+1 both raise. Primary and current
// are separate choices, here Docs and ARCHIVE.
TEST_F(SessionTest, ApplicationGivesTheSitesLibrariesInItsOrder) {
    EXPECT_EQ(app_->SecurityToken(), "TOKEN-7") << "also before any logon";
    auto libraries = app_->Libraries();
    ASSERT_EQ(libraries->Count(), 3);
    EXPECT_EQ(libraries->Item(1)->Name(), "Docs");
    EXPECT_EQ(libraries->Item(2)->Name(), "ARCHIVE");
    EXPECT_EQ(libraries->Item(3)->Name(), "Archive2");
    EXPECT_THROW(libraries->Item(0), dm::DmError);
    EXPECT_THROW(libraries->Item(4), dm::DmError);
    EXPECT_EQ(app_->CurrentLibrary()->Name(), "ARCHIVE");
    EXPECT_EQ(app_->PrimaryLibrary()->Name(), "Docs");
    EXPECT_TRUE(libraries->Item(1)->IsPrimary().IsBooleanTrue());
    EXPECT_TRUE(libraries->Item(2)->IsPrimary().IsBooleanFalse());
    app_->SetParentWindow(4242);
    // The recorded call keeps its arguments, so the window handle is the first one.
    auto calls = emulator_->Calls().Of(op::kApplicationSetParentWindow);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(0).ToLong(), 4242);
}

// Docs takes the default properties plus its one parameter, DOCSParms.Mode. User.DocDelete is
// first, and a lookup by name ignores case.
TEST_F(SessionTest, LibraryObjectsCarryUserRightsAndParameters) {
    auto docs = app_->PrimaryLibrary();
    EXPECT_EQ(docs->UserId(), "JDOE");
    EXPECT_EQ(docs->PrimaryGroup(), "LAWYERS");
    EXPECT_NO_THROW(docs->Connect());
    auto props = docs->Properties();
    // If the defaults hold N entries, Count is N+1; the extra entry is the DOCSParms.Mode
    // parameter declared in SetUp.
    ASSERT_EQ(props->Count(), static_cast<int32_t>(DefaultLibraryProperties().size()) + 1);
    EXPECT_EQ(props->Item(1)->Name(), "User.DocDelete");
    EXPECT_TRUE(props->Item(1)->Value().IsBooleanTrue());
    EXPECT_TRUE(props->Item("user.docdelete")->Value().IsBooleanTrue());
    EXPECT_EQ(props->Item("User.MaxSubVersions")->Value(), dm::Variant(int32_t{26}));
    EXPECT_TRUE(props->Item("DOCSParms.UniqueDocNames")->Value().IsBooleanFalse());
    EXPECT_EQ(props->Item("DOCSParms.Mode")->Value(), dm::Variant("strict"));
    EXPECT_THROW(props->Item("User.Nothing"), dm::DmError);
    // Both an unknown name and the index just past Count raise DmError, never null.
    EXPECT_THROW(props->Item(props->Count() + 1), dm::DmError);

    auto archive = app_->CurrentLibrary();
    EXPECT_EQ(archive->UserId(), "ARCHUSER");
    // The same right read through a different library answers that library's value.
    EXPECT_TRUE(archive->Properties()->Item("User.DocDelete")->Value().IsBooleanFalse());
    // A fresh library: no documents, the document forms, and no document
    // application (FOLDER is none).
    EXPECT_EQ(archive->GetProfile(1), nullptr);
    EXPECT_EQ(archive->Forms()->Count(), 2);
    EXPECT_EQ(archive->DocApplications()->Count(), 0);
}

// Exactly two values, both under one key, in the order version then patch level, taken from
// ClientVersion("9.6", "3").
TEST_F(SessionTest, MachineRegistryHoldsTheClientVersion) {
    auto values = emulator_->MachineRegistryValues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].keyPath, "HKEY_LOCAL_MACHINE\\Software\\DodiDida\\PowerDOCS");
    EXPECT_EQ(values[0].valueName, "CurrentVersion");
    EXPECT_EQ(values[0].value, "9.6");
    EXPECT_EQ(values[1].valueName, "PatchLevel");
    EXPECT_EQ(values[1].value, "3");
}

// Dialog host that answers the library chooser from a preset index and keeps the names it was
// shown. The other dialogs return without doing anything.
class ScriptedChooser : public dm::IDmDialogHost {
public:
    // -1 cancels. Any other value is a 0-based index into the names shown, so 2 picks "Archive2",
    // the third of three.
    int answer = -1;
    std::vector<std::string> shown;
    int ChooseLibrary(const std::vector<std::string>& names) override {
        shown = names;
        return answer;
    }
    // Reports no search made and leaves the picks untouched.
    bool SearchDocuments(const std::string&, const std::vector<dm::DmSearchPick>&,
                         std::vector<dm::DmSearchPick>&) override {
        return false;
    }
    void DisplayProfile(const std::string&, int32_t) override {}
};

// SelectLibrary answers null with no dialog host and on cancel, and otherwise answers the library
// at the chosen place in site order.
TEST_F(SessionTest, ChooserAnswersThePickedLibraryOrNothing) {
    EXPECT_EQ(app_->SelectLibrary(), nullptr) << "no host: nothing";
    ScriptedChooser chooser;
    emulator_->SetDialogHost(&chooser);
    chooser.answer = 2;
    auto picked = app_->SelectLibrary();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->Name(), "Archive2");
    EXPECT_EQ(chooser.shown, (std::vector<std::string>{"Docs", "ARCHIVE", "Archive2"}));
    chooser.answer = -1;
    EXPECT_EQ(app_->SelectLibrary(), nullptr) << "cancel";
    // The rule names "archive2" in lower case yet matches the library Archive2, so library filters
    // ignore case.
    emulator_->Faults().On(op::kLibraryName).ForLibrary("archive2").Answer("");
    chooser.answer = 2;
    EXPECT_EQ(app_->SelectLibrary()->Name(), "") << "a library whose name is empty";
}

// A library whose database file is gone answers as a server whose database
// is gone: each call that needs it raises the client's error naming the
// library, and no empty library takes its place, also where the client
// walks every library on its own (a folder's parents). Back in place, the
// file connects again.
TEST_F(SessionTest, ALibraryWhoseDatabaseIsGoneIsNotMadeAgain) {
    namespace fs = std::filesystem;
    // The folder lives in Docs. Reading its parents later walks every library, including the one
    // whose file is missing.
    const int32_t box = DocumentMaker(*emulator_, "Docs").CreateFolder("Box");
    // The site stores the file name relative to the site folder, dir_.
    const fs::path file = dir_.path() / emulator_->Site().Find("Archive2")->file;
    const fs::path away = dir_.path() / "away.db";
    // The file is renamed, not deleted, so the same file can be put back at the end.
    fs::rename(file, away);

    auto archive2 = app_->Libraries()->Item(3);
    ASSERT_EQ(archive2->Name(), "Archive2") << "the site still names it";
    auto sql = factory_->CreateSql(dm::kSqlProgId);
    // For each entry: a name for the trace, the error source it must report, and the call to make.
    struct Call {
        const char* what;
        const char* source;
        std::function<void()> run;
    };
    const Call calls[] = {
        {"Library.Connect", kObjectsSource, [&] { archive2->Connect(); }},
        {"Sql.SetLibrary", kSqlSource, [&] { sql->SetLibrary("Archive2"); }},
        {"Library.GetProfile", kObjectsSource, [&] { archive2->GetProfile(1); }},
        {"Library.DocApplications", kObjectsSource, [&] { archive2->DocApplications(); }},
    };
    // Each call must throw; reaching ADD_FAILURE means it returned normally.
    for (const auto& call : calls) {
        SCOPED_TRACE(call.what);
        try {
            call.run();
            ADD_FAILURE() << "no error raised";
        } catch (const dm::DmError& e) {
            EXPECT_EQ(e.Number(), kErrLibraryUnavailable);
            EXPECT_EQ(e.Source(), call.source);
            // Only a substring is checked, so the text may say more as long as it names the
            // library.
            EXPECT_THAT(e.Description(), ::testing::HasSubstr("the database of library Archive2 does not exist"));
        }
    }
    // A SetLibrary that fails leaves the SQL object with no library bound, and the empty string
    // stands for that.
    EXPECT_EQ(emulator_->SqlBoundLibrary(), "") << "the SQL object stays unbound";
    // Walking every library for the folder's parents skips the missing database instead of
    // raising, and answers an empty collection, not null.
    auto parents = app_->PrimaryLibrary()->GetProfile(box)->ParentFolders();
    ASSERT_NE(parents, nullptr);
    EXPECT_EQ(parents->Count(), 0);
    // None of the failed calls above created a new empty database in its place.
    EXPECT_FALSE(fs::exists(file));

    // The objects made while the file was missing connect and bind again once it is back.
    fs::rename(away, file);
    EXPECT_NO_THROW(archive2->Connect());
    EXPECT_NO_THROW(sql->SetLibrary("Archive2"));
}

// One injected failure per session operation, and what the program sees.
struct FaultCase {
    // Label passed to SCOPED_TRACE, so a failure shows which case it came from.
    const char* what;
    // Arms exactly one rule on a freshly cleared injector.
    std::function<void(FaultInjector&)> arm;
    // Makes the calls through the shared factory and application and checks what comes back.
    std::function<void(dm::IDmObjectFactory&, dm::IDmApplication&)> check;
};

// Every injected raise in these tables uses source "DM" and description "injected", so only the
// error number varies between cases.
void ExpectRaise(const std::function<void()>& call, int32_t number) {
    try {
        call();
        ADD_FAILURE() << "no error raised";
    } catch (const dm::DmError& e) {
        EXPECT_EQ(e.Number(), number);
        EXPECT_EQ(e.Source(), "DM");
        EXPECT_EQ(e.Description(), "injected");
    }
}

// The u suffix keeps the literal unsigned. The cast wraps it to the negative value -2147221499
// (0x80040005 minus 2^32), which is modular in C++20 and implementation-defined before that.
constexpr int32_t kClientFailure = static_cast<int32_t>(0x80040005u);

TEST_F(SessionTest, EachSessionOperationFailsOnDemand) {
    const FaultCase cases[] = {
        {"login object not created",
         [](FaultInjector& f) { f.On(op::kCreateClient).AnswerNothing(); },
         [](auto& factory, auto&) { EXPECT_EQ(factory.CreateClient(), nullptr); }},
        {"Name raises",
         [](FaultInjector& f) { f.On(op::kClientName).Raise(kClientFailure, "DM", "injected"); },
         [](auto& factory, auto&) { ExpectRaise([&] { factory.CreateClient()->Name(); }, kClientFailure); }},
        {"Logon raises",
         [](FaultInjector& f) { f.On(op::kClientLogon).Raise(5, "DM", "injected"); },
         [](auto& factory, auto&) { ExpectRaise([&] { factory.CreateClient()->Logon(); }, 5); }},
        {"Logoff raises",
         [](FaultInjector& f) { f.On(op::kClientLogoff).Raise(6, "DM", "injected"); },
         [](auto& factory, auto&) { ExpectRaise([&] { factory.CreateClient()->Logoff(); }, 6); }},
        {"class creation gives nothing, the identifier still works",
         [](FaultInjector& f) { f.On(op::kCreateApplication).ForName("DmApplicationObject").AnswerNothing(); },
         [](auto& factory, auto&) {
             // The rule is filtered to the class name, so only this creation answers null.
             EXPECT_EQ(factory.CreateApplication(dm::kApplicationClass), nullptr);
             // Creating by prog id goes through the same operation but a different name, so it
             // still succeeds.
             EXPECT_NE(factory.CreateApplication(dm::kApplicationProgId), nullptr);
         }},
        {"class creation raises",
         [](FaultInjector& f) { f.On(op::kCreateApplication).ForName("DmApplicationObject").Raise(7, "DM", "injected"); },
         [](auto& factory, auto&) { ExpectRaise([&] { factory.CreateApplication(dm::kApplicationClass); }, 7); }},
        {"SQL object not created",
         [](FaultInjector& f) { f.On(op::kCreateSql).AnswerNothing(); },
         [](auto& factory, auto&) { EXPECT_EQ(factory.CreateSql(dm::kSqlProgId), nullptr); }},
        {"Libraries nothing",
         [](FaultInjector& f) { f.On(op::kApplicationLibraries).AnswerNothing(); },
         [](auto&, auto& app) { EXPECT_EQ(app.Libraries(), nullptr); }},
        {"Libraries.Count 0",
         [](FaultInjector& f) { f.On(op::kLibrariesCount).Answer(int32_t{0}); },
         [](auto&, auto& app) { EXPECT_EQ(app.Libraries()->Count(), 0); }},
        {"Libraries.Item raises for one library",
         [](FaultInjector& f) { f.On(op::kLibrariesItem).ForLibrary("archive").Raise(8, "DM", "injected"); },
         [](auto&, auto& app) {
             // The rule is filtered to ARCHIVE, item 2, so item 1 still answers normally.
             auto libraries = app.Libraries();
             EXPECT_EQ(libraries->Item(1)->Name(), "Docs");
             ExpectRaise([&] { libraries->Item(2); }, 8);
         }},
        {"CurrentLibrary nothing",
         [](FaultInjector& f) { f.On(op::kApplicationCurrentLibrary).AnswerNothing(); },
         [](auto&, auto& app) { EXPECT_EQ(app.CurrentLibrary(), nullptr); }},
        {"PrimaryLibrary raises",
         [](FaultInjector& f) { f.On(op::kApplicationPrimaryLibrary).Raise(9, "DM", "injected"); },
         [](auto&, auto& app) { ExpectRaise([&] { app.PrimaryLibrary(); }, 9); }},
        {"security token empty",
         [](FaultInjector& f) { f.On(op::kApplicationSecurityToken).Answer(""); },
         [](auto&, auto& app) { EXPECT_EQ(app.SecurityToken(), ""); }},
        {"ParentWindow raises",
         [](FaultInjector& f) { f.On(op::kApplicationSetParentWindow).Raise(10, "DM", "injected"); },
         [](auto&, auto& app) { ExpectRaise([&] { app.SetParentWindow(1); }, 10); }},
        {"UserId empty in one library",
         [](FaultInjector& f) { f.On(op::kLibraryUserId).ForLibrary("ARCHIVE").Answer(""); },
         [](auto&, auto& app) {
             // The filter picks ARCHIVE, the current library; the primary library keeps its real
             // user id.
             EXPECT_EQ(app.CurrentLibrary()->UserId(), "");
             EXPECT_EQ(app.PrimaryLibrary()->UserId(), "JDOE");
         }},
        {"Connect raises in one library",
         [](FaultInjector& f) { f.On(op::kLibraryConnect).ForLibrary("ARCHIVE").Raise(11, "DM", "injected"); },
         [](auto&, auto& app) {
             ExpectRaise([&] { app.CurrentLibrary()->Connect(); }, 11);
             // The same operation in another library is not affected.
             EXPECT_NO_THROW(app.PrimaryLibrary()->Connect());
         }},
        {"Properties.Count 0",
         [](FaultInjector& f) { f.On(op::kPropertiesCount).ForLibrary("ARCHIVE").Answer(int32_t{0}); },
         [](auto&, auto& app) { EXPECT_EQ(app.CurrentLibrary()->Properties()->Count(), 0); }},
        {"a right False",
         [](FaultInjector& f) { f.On(op::kPropertyValue).ForName("User.CreateFolder").Answer(false); },
         [](auto&, auto& app) {
             // The injected value replaces the stored one for this property name only.
             EXPECT_TRUE(app.PrimaryLibrary()->Properties()->Item("User.CreateFolder")->Value().IsBooleanFalse());
         }},
        {"a right that is not a Boolean",
         [](FaultInjector& f) { f.On(op::kPropertyValue).ForName("User.CreateFolder").Answer(int32_t{1}); },
         [](auto&, auto& app) {
             auto value = app.PrimaryLibrary()->Properties()->Item("User.CreateFolder")->Value();
             // A value of another kind is passed on unchanged, an Integer rather than a Boolean.
             EXPECT_EQ(value.kind(), dm::Variant::Kind::Integer);
         }},
        {"a right whose item fails",
         [](FaultInjector& f) { f.On(op::kPropertiesItem).ForName("User.CreateFolder").Raise(12, "DM", "injected"); },
         [](auto&, auto& app) {
             ExpectRaise([&] { app.PrimaryLibrary()->Properties()->Item("User.CreateFolder"); }, 12);
         }},
    };
    // Clear comes before arm because factory_ and app_ carry over between cases, and a rule left
    // armed would change the cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emulator_->Faults().Clear();
        c.arm(emulator_->Faults());
        c.check(*factory_, *app_);
    }
}

// The same for the SQL object, whose faults the program meets through
// RunSQL and the key draws.
TEST_F(SessionTest, EachSqlOperationFailsOnDemand) {
    // Bound to Docs first, so a failed rebind can be seen to leave Docs bound.
    auto sql = factory_->CreateSql(dm::kSqlProgId);
    sql->SetLibrary("Docs");
    FaultInjector& f = emulator_->Faults();

    f.On(op::kSqlSetLibrary).ForLibrary("ARCHIVE").Raise(20, "DM", "injected");
    ExpectRaise([&] { sql->SetLibrary("ARCHIVE"); }, 20);
    EXPECT_EQ(emulator_->SqlBoundLibrary(), "Docs");
    f.On(op::kSqlSetSecurityToken).Raise(21, "DM", "injected");
    ExpectRaise([&] { sql->SetSecurityToken("T"); }, 21);
    // The vendor rule is filtered by the bound library, Docs.
    f.On(op::kSqlDatabaseVendor).ForLibrary("Docs").Answer(int32_t{0});
    EXPECT_EQ(sql->DatabaseVendor(), 0);

    // The statement filter matches "kest_settings" inside the upper-case statement, so it ignores
    // case. FailStatement makes Execute return the code and set ErrorCode and ErrorText instead of
    // raising.
    f.On(op::kSqlExecute).ForStatement("kest_settings").FailStatement(208, "[x][y]Invalid object name 'T'.");
    EXPECT_EQ(sql->Execute("SELECT COUNT(*) FROM DOCSADM.KEST_SETTINGS"), 208);
    EXPECT_EQ(sql->ErrorCode(), 208);
    EXPECT_EQ(sql->ErrorText(), "[x][y]Invalid object name 'T'.");
    // The statement filter spares statements that don't contain its text.
    EXPECT_EQ(sql->Execute("SELECT COUNT(*) FROM DOCSADM.PROFILE"), 0) << "other statements run";

    const int32_t unreachable = dm::kServerInterfaceUnreachable;
    // OnCall(2) counts only matching calls. The first PEOPLE query returns 0, the second returns
    // the status, and the third returns 0 again.
    f.On(op::kSqlExecute).ForStatement("PEOPLE").OnCall(2).FailStatus(unreachable, unreachable, "no server");
    EXPECT_EQ(sql->Execute("SELECT COUNT(*) FROM DOCSADM.PEOPLE"), 0);
    EXPECT_EQ(sql->Execute("SELECT COUNT(*) FROM DOCSADM.PEOPLE"), unreachable);
    EXPECT_EQ(sql->ErrorCode(), unreachable);
    EXPECT_EQ(sql->Execute("SELECT COUNT(*) FROM DOCSADM.PEOPLE"), 0) << "only the second call";

    // Filtered by key name, so VERSIONS still draws a real positive key.
    f.On(op::kSqlGetNextKey).ForName("SYSTEMKEY").Answer(int32_t{0});
    EXPECT_EQ(sql->GetNextKey("SYSTEMKEY"), 0);
    EXPECT_GT(sql->GetNextKey("VERSIONS"), 0);

    // The GROUPS result is the one current for the column reads that follow.
    ASSERT_EQ(sql->Execute("SELECT COUNT(*) FROM DOCSADM.GROUPS"), 0);
    // Times(1) fires once; the next read answers the real count, 3.
    f.On(op::kSqlColumnValue).Times(1).Raise(22, "DM", "injected");
    ExpectRaise([&] { sql->ColumnValue(1); }, 22);
    EXPECT_EQ(sql->ColumnValue(1).ToLong(), 3) << "once only";
    // Reads of a result match the statement that gave it.
    f.On(op::kSqlColumnValue).ForStatement("FROM DOCSADM.PEOPLE").Answer(std::string("0"));
    EXPECT_EQ(sql->ColumnValue(1).ToLong(), 3);
    ASSERT_EQ(sql->Execute("SELECT COUNT(*) FROM DOCSADM.PEOPLE"), 0);
    EXPECT_EQ(sql->ColumnValue(1).ToText(), "0");
    f.On(op::kSqlColumnInfo).Raise(23, "DM", "injected");
    ExpectRaise([&] { sql->ColumnInfo(1); }, 23);
    f.On(op::kSqlReleaseResults).Raise(24, "DM", "injected");
    ExpectRaise([&] { sql->ReleaseResults(); }, 24);
    // With no filter, every Execute raises, unlike the status-returning faults above.
    f.On(op::kSqlExecute).Raise(25, "DM", "injected");
    ExpectRaise([&] { sql->Execute("SELECT 1"); }, 25);
}

// Only calls whose operation and document both match count toward OnCall(2). Calls for document
// eight or for "Other" don't advance the count, so the second document-seven call fires and the
// third doesn't.
TEST(FaultInjector, RulesMatchTheirCallsAndCount) {
    FaultInjector f;
    f.On("Op").ForDocument(7).OnCall(2).AnswerNothing();
    FaultContext seven;
    seven.docNumber = 7;
    FaultContext eight;
    eight.docNumber = 8;
    EXPECT_FALSE(f.Check("Op", eight));
    EXPECT_FALSE(f.Check("Op", seven));
    EXPECT_FALSE(f.Check("Other", seven));
    EXPECT_TRUE(f.Check("Op", seven)) << "the second matching call";
    EXPECT_FALSE(f.Check("Op", seven));
    // Fired counts firings, not checks: one here.
    EXPECT_EQ(f.Fired("Op"), 1);

    // Times(2) fires on the first two matching calls, then stops.
    f.On("Op").ForDocument(8).Times(2).Answer(int32_t{5});
    EXPECT_EQ(f.Check("Op", eight)->Number(), 5);
    EXPECT_EQ(f.Check("Op", eight)->Number(), 5);
    EXPECT_FALSE(f.Check("Op", eight));
    // Clear drops every rule.
    f.Clear();
    EXPECT_FALSE(f.Check("Op", seven));
}

// A function run before a call leaves the call to go on as it would, or as
// another rule has it, and may arm the rules of the calls after it.
TEST(FaultInjector, AFunctionRunsBeforeItsCallsAndTheCallGoesOn) {
    FaultInjector f;
    FaultContext seven;
    seven.docNumber = 7;
    int runs = 0;
    // A rule with only a Before function runs it and answers nothing, so Check is false and the
    // call goes on.
    f.On("Op").Times(2).Before([&] { ++runs; });
    EXPECT_FALSE(f.Check("Op", seven));
    EXPECT_EQ(runs, 1);

    // When both rules match, the Before function still runs and the answering rule decides the
    // result.
    f.On("Op").ForDocument(7).Times(1).Answer(int32_t{5});
    const auto armed = f.Check("Op", seven);
    ASSERT_TRUE(armed);
    EXPECT_EQ(armed->Number(), 5);
    EXPECT_EQ(runs, 2);

    f.Clear();
    // The Before function arms a new rule that doesn't fire on the same call. It fires on the next
    // one, where Hit throws the raised error instead of returning it. Its single use is then
    // spent.
    f.On("Op").Times(1).Before([&] { f.On("Op").Times(1).Raise(22, "DM", "next"); });
    EXPECT_FALSE(f.Check("Op", seven));
    EXPECT_THROW(f.Hit("Op", seven), dm::DmError);
    EXPECT_FALSE(f.Check("Op", seven));
}

}  // namespace
}  // namespace dmsim
