// The dmsite tool from a fresh build: the binary itself, as a user runs it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "test_support/temp_dir.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Wraps an argument in single quotes for the POSIX shell that std::system starts, so spaces,
// semicolons and newlines reach the tool as one literal argument. A quote cannot appear inside
// single quotes, so each one closes the quoting, adds an escaped quote and reopens it: it's
// becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// Reads a whole file into a string through its stream buffer; used for captured output and for
// site files alike.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DmsiteTool : public ::testing::Test {
protected:
    // Builds one shell command from the tool path in DMSITE_PATH and the quoted arguments. It
    // redirects stdout and stderr into files in the test's temporary folder and reads them back
    // after the process ends. Every call overwrites the same two files, so each Outcome is read
    // from its own run before the next one starts.
    Outcome Run(const std::vector<std::string>& args) {
        std::string command = Quote(DMSITE_PATH);
        for (const auto& a : args) {
            command += ' ';
            command += Quote(a);
        }
        auto out = dir_.path() / "out.txt";
        auto err = dir_.path() / "err.txt";
        command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
        // std::system returns a raw wait status, and WEXITSTATUS takes the exit code from it; the
        // tests compare that code with 0 for success, 1 for a failed command and 2 for a usage
        // error.
        int raw = std::system(command.c_str());
        return {WEXITSTATUS(raw), Slurp(out), Slurp(err)};
    }
    // Folder for the site inside the temporary folder; it does not exist until a create command
    // makes it.
    std::string Site() const { return (dir_.path() / "site").string(); }

    // Each test gets its own temporary folder, so sites and captured output never carry over
    // between tests.
    test_support::TempDir dir_;
};

TEST_F(DmsiteTool, HelpListsTheCommandsAndBadArgumentsFail) {
    Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command :
         {"create DIR", "add-docs DIR LIBRARY N V S", "sql DIR LIBRARY", "queue DIR SOURCE TARGET", "dump DIR",
          "relocate DIR", "copy SRC DST"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    // Each of these command lines is malformed: no command, an unknown command, a missing folder,
    // an unknown option, an option with no value or an unknown value, a missing statement, a count
    // that is not a number, a table name that is not a plain name, and a missing destination.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"bogus"}, {"create"}, {"create", Site(), "--fast"}, {"create", Site(), "--language"},
             {"create", Site(), "--language", "Klingon"}, {"create", Site(), "--dateformat", "dmyy"},
             {"sql", Site(), "DOCS"},
             {"queue", Site(), "DOCS", "ARCHIVE", "12x"}, {"dump", Site(), "DOCS", "PROFILE; DROP"},
             {"relocate"}, {"copy", Site()}}) {
        Outcome bad = Run(args);
        // The failing case is labelled by its first argument; the empty argument list gets an
        // empty label.
        EXPECT_EQ(bad.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(bad.err.find("usage: dmsite"), std::string::npos);
    }
}

TEST_F(DmsiteTool, CreatesASiteAndRunsStatementsOnIt) {
    ASSERT_EQ(Run({"create", Site()}).status, 0);
    // A second create on the same folder exits 1 instead of overwriting the site.
    EXPECT_EQ(Run({"create", Site()}).status, 1) << "an existing site is kept";

    // Library names match regardless of case, so archive opens ARCHIVE. Query output is a
    // tab-separated header line followed by one line per row.
    Outcome libraries = Run({"sql", Site(), "archive",
                             "SELECT LIBRARY_NAME, OWNER FROM [OWNER].REMOTE_LIBRARIES ORDER BY LIBRARY_NAME"});
    EXPECT_EQ(libraries.status, 0) << libraries.err;
    EXPECT_EQ(libraries.out, "LIBRARY_NAME\tOWNER\nARCHIVE\tDOCSADM\nARCHIVE2\tDOCSADM\nDOCS\tDOCSADM\n");

    // A statement that fails makes the run exit 1 and reports the error on stderr.
    Outcome failed = Run({"sql", Site(), "DOCS", "SELECT * FROM [OWNER].NOPE"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("SQL Error #208"), std::string::npos) << failed.err;

    // The SELECT form inserts the one row it produces, with APPLICATION looked up from APPS, and
    // the tool reports the count of affected rows.
    Outcome insert = Run({"sql", Site(), "DOCS",
                          "INSERT INTO [OWNER].PROFILE (SYSTEM_ID, DOCNUMBER, STATUS, APPLICATION) "
                          "SELECT 9001, 1, 0, SYSTEM_ID FROM [OWNER].APPS WHERE APPLICATION = 'FOLDER'"});
    EXPECT_EQ(insert.out, "1 row(s) affected\n");
    // Adds documents 2 and 3, both under application 77; this run's output is not checked.
    Run({"sql", Site(), "DOCS", "INSERT INTO [OWNER].PROFILE (SYSTEM_ID, DOCNUMBER, STATUS, APPLICATION) "
                                "VALUES (9002, 2, 0, 77), (9003, 3, 0, 77)"});
    // Three profile rows exist, but only 2 are expected to be queued. The target given in mixed
    // case is reported as ARCHIVE.
    Outcome queued = Run({"queue", Site(), "DOCS", "Archive"});
    EXPECT_EQ(queued.status, 0) << queued.err;
    EXPECT_EQ(queued.out, "2 document(s) queued in DOCS for ARCHIVE\n");
    // The extra argument 3 names one document. The dump below expects document 3 to target
    // ARCHIVE2 afterwards, while document 2 still targets ARCHIVE.
    Outcome named = Run({"queue", Site(), "DOCS", "ARCHIVE2", "3"});
    EXPECT_EQ(named.out, "1 document(s) queued in DOCS for ARCHIVE2\n");

    Outcome dump = Run({"dump", Site(), "DOCS", "NEEDS_ARCHIVING"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out.substr(0, dump.out.find('\n')),
              "TABLE_NAME\tLOCKED_BY\tSID\tRETRY_COUNT\tSTATUS\tDOCSTATUS\tTARGET_LIBRARY\tLOCK_TIME\tLAST_UPDATE");
    // Empty fields between tabs are columns with no value: LOCKED_BY, DOCSTATUS, LOCK_TIME and
    // LAST_UPDATE. SID holds the document number.
    EXPECT_NE(dump.out.find("PROFILE\t\t2\t0\t0\t\tARCHIVE\t\t\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("PROFILE\t\t3\t0\t0\t\tARCHIVE2\t\t\n"), std::string::npos) << dump.out;
    // A target library the site does not have makes the queue command exit 1.
    EXPECT_EQ(Run({"queue", Site(), "DOCS", "NOWHERE"}).status, 1);
}

// The lines of a text run as one batch in one session, so a setting holds
// for the statements after it; a statement may run over several lines.
TEST_F(DmsiteTool, RunsABatchInOneSessionOnASiteOfItsLanguage) {
    // The --language value is written into site.ini and decides how sessions read date strings.
    // Under British the first field of a slashed date is the day, so the cast gives the 11th day
    // of the 12th month.
    ASSERT_EQ(Run({"create", Site(), "--language", "British"}).status, 0);
    EXPECT_NE(Slurp(dir_.path() / "site" / "site.ini").find("language = British\n"), std::string::npos);
    const std::string cast = "SELECT TRY_CAST('11/12/2026' AS DATETIME) AS D";
    EXPECT_EQ(Run({"sql", Site(), "DOCS", cast}).out, "D\n2026-12-11 00:00:00\n");

    // In one run, SET DATEFORMAT mdy makes the same string read as month 11, day 12. SET LANGUAGE
    // Deutsch then lets the German month abbreviation parse, while the English one gives NULL,
    // printed as an empty E column. A trailing semicolon is accepted.
    Outcome batch = Run({"sql", Site(), "DOCS",
                         "SET DATEFORMAT mdy\n" + cast + "\nSET LANGUAGE Deutsch;\n"
                         "SELECT TRY_CAST('25-Dez-2026' AS DATETIME) AS D, TRY_CAST('25-Dec-2026' AS DATETIME) AS E"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.out, "D\n2026-11-12 00:00:00\nD\tE\n2026-12-25 00:00:00\t\n");

    // The INSERT spans three lines and the UPDATE two, and both date literals are read day first
    // under British. The DELETE comes after the failing SELECT and never runs, so the run exits 1,
    // keeps all earlier output and leaves both rows in place.
    Outcome statements = Run({"sql", Site(), "DOCS",
                              "INSERT INTO [OWNER].ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, START_DATE)\n"
                              "  SELECT 9001, 1, '13/12/2026' UNION ALL\n  SELECT 9002, 1, '14/12/2026'\n"
                              "UPDATE [OWNER].ACTIVITYLOG\n  SET START_DATE = '15/12/2026' WHERE SYSTEM_ID = 9002\n"
                              "SELECT START_DATE FROM [OWNER].ACTIVITYLOG WHERE DOCNUMBER = 1 ORDER BY SYSTEM_ID\n"
                              "SELECT * FROM [OWNER].NOPE\n"
                              "DELETE FROM [OWNER].ACTIVITYLOG"});
    EXPECT_EQ(statements.status, 1);
    EXPECT_EQ(statements.out, "2 row(s) affected\n1 row(s) affected\nSTART_DATE\n2026-12-13 00:00:00\n"
                              "2026-12-15 00:00:00\n");
    EXPECT_NE(statements.err.find("SQL Error #208"), std::string::npos) << statements.err;
    EXPECT_EQ(Run({"sql", Site(), "DOCS", "SELECT COUNT(*) AS N FROM [OWNER].ACTIVITYLOG"}).out, "N\n2\n")
        << "the batch stops at the statement that fails";

    // A trigger's body is the rest of the batch.
    Outcome trigger = Run({"sql", Site(), "DOCS",
                           "DELETE FROM [OWNER].ACTIVITYLOG\n"
                           "CREATE TRIGGER [OWNER].MARK ON [OWNER].PROFILE FOR INSERT AS\nBEGIN\n"
                           "  INSERT INTO [OWNER].ACTIVITYLOG (SYSTEM_ID, DOCNUMBER) SELECT 9003, DOCNUMBER FROM INSERTED\n"
                           "  DELETE FROM [OWNER].ACTIVITYLOG WHERE SYSTEM_ID = 9001\nEND"});
    // Only the DELETE and the CREATE TRIGGER run now. The INSERT and DELETE between BEGIN and END
    // are stored as the trigger's body, not executed.
    EXPECT_EQ(trigger.status, 0) << trigger.err;
    EXPECT_EQ(trigger.out, "2 row(s) affected\n0 row(s) affected\n");
    // The triggers command lists each trigger with the table it is on, in the same tab-separated
    // form as query output.
    EXPECT_EQ(Run({"triggers", Site(), "DOCS"}).out, "TRIGGER\tTABLE\nMARK\tPROFILE\n");
}

TEST_F(DmsiteTool, DemoSiteHasLookupRowsInEveryLibraryAndDocumentsInDocs) {
    ASSERT_EQ(Run({"create", Site(), "--demo"}).status, 0);
    // Runs a COUNT query and returns its value. The header line is dropped, and atol reads digits
    // up to the first tab or newline, so only the first column counts.
    auto count = [&](const char* library, const std::string& sql) {
        Outcome o = Run({"sql", Site(), library, sql});
        EXPECT_EQ(o.status, 0) << sql << o.err;
        std::string out = o.out.substr(o.out.find('\n') + 1);
        return std::atol(out.c_str());
    };
    // Lookup tables are filled in all three libraries, while documents are put only in DOCS, so
    // ARCHIVE's PROFILE is empty.
    for (const char* library : {"DOCS", "ARCHIVE", "ARCHIVE2"}) {
        EXPECT_EQ(count(library, "SELECT COUNT(*) FROM [OWNER].PEOPLE WHERE USER_ID IN ('JSMITH', 'MJONES')"), 2)
            << library;
        EXPECT_EQ(count(library, "SELECT COUNT(*) FROM [OWNER].APPS"), 5) << library;
    }
    EXPECT_EQ(count("ARCHIVE", "SELECT COUNT(*) FROM [OWNER].PROFILE"), 0);

    // Documents are PROFILE rows whose application is not FOLDER; folders are PROFILE rows too and
    // are left out of these counts.
    const std::string documents = "FROM [OWNER].PROFILE P JOIN [OWNER].APPS A ON A.SYSTEM_ID = P.APPLICATION "
                                  "WHERE A.APPLICATION <> 'FOLDER'";
    EXPECT_EQ(count("DOCS", "SELECT COUNT(*) " + documents), 36);
    EXPECT_EQ(count("DOCS", "SELECT COUNT(DISTINCT A.APPLICATION) " + documents), 4);
    EXPECT_EQ(count("DOCS", "SELECT COUNT(DISTINCT P.AUTHOR) " + documents), 4);
    EXPECT_GE(count("DOCS", "SELECT COUNT(DISTINCT P.MATTER) " + documents), 2);
    EXPECT_EQ(count("DOCS", "SELECT COUNT(*) FROM [OWNER].FOLDER"), 4);
    EXPECT_EQ(count("DOCS", "SELECT COUNT(*) FROM [OWNER].ROOT_OBJECT"), 1);
    // Two folder-type entries among the folder items mean some folders sit inside other folders.
    EXPECT_EQ(count("DOCS", "SELECT COUNT(*) FROM [OWNER].FOLDER_ITEM WHERE NODE_TYPE = 'F'"), 2) << "nested";
    EXPECT_GT(count("DOCS", "SELECT COUNT(*) FROM [OWNER].FOLDER_ITEM WHERE NODE_TYPE = 'D'"), 20);
    EXPECT_GT(count("DOCS", "SELECT COUNT(*) FROM [OWNER].VERSIONS"), 60);
    // Some versions carry a sub-version other than '!', and exactly one carries the label A.
    EXPECT_GT(count("DOCS", "SELECT COUNT(*) FROM [OWNER].VERSIONS WHERE SUBVERSION <> '!'"), 0);
    EXPECT_EQ(count("DOCS", "SELECT COUNT(*) FROM [OWNER].VERSIONS WHERE VERSION_LABEL = 'A'"), 1);
    EXPECT_EQ(count("DOCS", "SELECT COUNT(*) FROM [OWNER].COMPONENTS WHERE FILE_SIZE = 0"), 0);
    // Security rows must grant rights to at least one person and, in the next check, to at least
    // one group.
    EXPECT_GT(count("DOCS", "SELECT COUNT(*) FROM [OWNER].SECURITY S JOIN [OWNER].PEOPLE P ON "
                            "P.SYSTEM_ID = S.PERSONORGROUP"),
              0);
    EXPECT_GT(count("DOCS", "SELECT COUNT(*) FROM [OWNER].SECURITY S JOIN [OWNER].GROUPS G ON "
                            "G.SYSTEM_ID = S.PERSONORGROUP"),
              0);
    EXPECT_EQ(count("DOCS", "SELECT COUNT(*) FROM [OWNER].RELATED"), 24);
    EXPECT_GT(count("DOCS", "SELECT COUNT(*) FROM [OWNER].ACTIVITYLOG"), 72);

    // Every component file is on the document server, with its bytes.
    Outcome files = Run({"sql", Site(), "DOCS",
                         "SELECT P.DOCSERVER_LOC + P.PATH + C.PATH, C.FILE_SIZE FROM [OWNER].COMPONENTS C "
                         "JOIN [OWNER].PROFILE P ON P.DOCNUMBER = C.DOCNUMBER"});
    // The first getline skips the header. Each later line holds a full file path, built from the
    // server location, the profile path and the component path, then a tab and the recorded size.
    std::istringstream lines(files.out);
    std::string line;
    std::getline(lines, line);
    int checked = 0;
    while (std::getline(lines, line)) {
        std::string path = line.substr(0, line.find('\t'));
        long size = std::atol(line.c_str() + line.find('\t') + 1);
        // ASSERT ends the test at the first missing file, so one missing folder does not produce
        // one failure per file.
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        EXPECT_EQ(static_cast<long>(std::filesystem::file_size(path)), size) << path;
        ++checked;
    }
    EXPECT_GT(checked, 60);
    // All 36 documents counted above are queued, and folders are not, since the total matches that
    // count.
    EXPECT_EQ(Run({"queue", Site(), "DOCS", "ARCHIVE"}).out, "36 document(s) queued in DOCS for ARCHIVE\n");
}

TEST_F(DmsiteTool, AddDocsMakesDocumentsWithVersionsOfTheGivenSize) {
    ASSERT_EQ(Run({"create", Site()}).status, 0);
    // add-docs takes a library, a document count, versions per document and a file size in bytes.
    // 3 documents of 2 versions give 6 components of 100 bytes each, numbered from 50001 on a
    // fresh site.
    Outcome added = Run({"add-docs", Site(), "archive", "3", "2", "100"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "3 document(s) with 2 version(s) of 100 byte(s) added to ARCHIVE (#50001 to #50003)\n");
    Outcome sizes = Run({"sql", Site(), "ARCHIVE",
                         "SELECT COUNT(*), MIN(FILE_SIZE), MAX(FILE_SIZE) FROM [OWNER].COMPONENTS"});
    EXPECT_EQ(sizes.out.substr(sizes.out.find('\n') + 1), "6\t100\t100\n");
    // Every library knows the documents' application, so they can be copied
    // anywhere.
    for (const char* library : {"DOCS", "ARCHIVE", "ARCHIVE2"}) {
        // The count is taken in every library, including DOCS and ARCHIVE2, which this add-docs
        // did not write documents into.
        Outcome apps = Run({"sql", Site(), library, "SELECT COUNT(*) FROM [OWNER].APPS WHERE APPLICATION = 'MS WORD'"});
        EXPECT_EQ(apps.out.substr(apps.out.find('\n') + 1), "1\n") << library;
    }
    // Filed by turns in new root folders.
    Outcome filed = Run({"add-docs", Site(), "DOCS", "5", "1", "10", "--folders", "2"});
    ASSERT_EQ(filed.status, 0) << filed.err;
    EXPECT_NE(filed.out.find("5 document(s) with 1 version(s) of 10 byte(s) added to DOCS (#"), std::string::npos);
    EXPECT_NE(filed.out.find(") in 2 folder(s)\n"), std::string::npos) << filed.out;
    // Document entries (node type D) are counted per parent folder, whose name comes from the
    // folder's own PROFILE row.
    Outcome folders = Run({"sql", Site(), "DOCS",
                           "SELECT P.DOCNAME, COUNT(*) FROM [OWNER].FOLDER_ITEM FI JOIN [OWNER].PROFILE P ON "
                           "P.DOCNUMBER = FI.PARENT WHERE FI.NODE_TYPE = 'D' GROUP BY P.DOCNAME ORDER BY 1"});
    EXPECT_EQ(folders.out.substr(folders.out.find('\n') + 1),
              "Benchmark folder 1\t3\nBenchmark folder 2\t2\n");
    // Each malformed add-docs exits 2: a zero count, a version count that is not a number, a
    // missing size, --folders with no value or with zero, and an unknown option.
    for (const auto& args : std::vector<std::vector<std::string>>{{"add-docs", Site(), "DOCS", "0", "1", "10"},
                                                                 {"add-docs", Site(), "DOCS", "1", "x", "10"},
                                                                 {"add-docs", Site(), "DOCS", "1", "1"},
                                                                 {"add-docs", Site(), "DOCS", "1", "1", "1", "--folders"},
                                                                 {"add-docs", Site(), "DOCS", "1", "1", "1", "--folders", "0"},
                                                                 {"add-docs", Site(), "DOCS", "1", "1", "1", "--files", "2"}}) {
        EXPECT_EQ(Run(args).status, 2);
    }
    // An unknown library is a failure at run time, status 1, not a usage error.
    EXPECT_EQ(Run({"add-docs", Site(), "NOWHERE", "1", "1", "1"}).status, 1);
}

// Every entry below a folder, files and folders, by relative path.
std::set<std::string> EntriesBelow(const std::filesystem::path& dir) {
    // Folders are included as well as files, and a sorted set lets two snapshots be compared with
    // ==.
    std::set<std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        entries.insert(e.path().lexically_relative(dir).string());
    }
    return entries;
}

// Only create makes a library's database: every other command fails on a
// library whose file is gone, naming it, and leaves the site as it was.
// add-docs gives every library the documents' application, so it fails on
// any library that is gone, before it writes anywhere.
TEST_F(DmsiteTool, CommandsOnALibraryWhoseDatabaseIsGoneFailAndMakeNothing) {
    ASSERT_EQ(Run({"create", Site()}).status, 0);
    const auto file = std::filesystem::path(Site()) / "ARCHIVE2.db";
    // The database is moved aside rather than deleted, so the library's file is simply absent from
    // the site folder.
    std::filesystem::rename(file, dir_.path() / "away.db");
    // The snapshot is taken after the move. Each failed command must leave the tree equal to it,
    // so opening a missing library must not create a new, empty database file.
    const auto before = EntriesBelow(Site());
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"sql", Site(), "ARCHIVE2", "SELECT COUNT(*) FROM [OWNER].PROFILE"},
             {"dump", Site(), "ARCHIVE2", "PROFILE"},
             {"queue", Site(), "ARCHIVE2", "DOCS"},
             {"triggers", Site(), "ARCHIVE2"},
             {"add-docs", Site(), "DOCS", "1", "1", "10"}}) {
        Outcome o = Run(args);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_EQ(o.out, "") << args[0];
        // The message gives the full path where the missing file was expected, and stdout stays
        // empty.
        EXPECT_NE(o.err.find("the database of library ARCHIVE2 does not exist: " + file.string() + "\n"),
                  std::string::npos)
            << args[0] << ": " << o.err;
        EXPECT_EQ(EntriesBelow(Site()), before) << args[0];
    }
    // Checked on DOCS, the library add-docs targeted: no MS WORD row was written there either.
    EXPECT_EQ(Run({"sql", Site(), "DOCS", "SELECT COUNT(*) AS N FROM [OWNER].APPS WHERE APPLICATION = 'MS WORD'"}).out,
              "N\n0\n");
}

// Every file below a folder with its bytes, by relative path.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& dir) {
    // Only regular files are kept, keyed by relative path with their bytes, so two trees compare
    // equal only if their names and contents match.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) files[e.path().lexically_relative(dir).string()] = Slurp(e.path());
    }
    return files;
}

TEST_F(DmsiteTool, ACopiedSiteIsRefusedUntilRelocated) {
    // A site of this version records its folder; an older one is told by
    // its DOCSERVERS rows.
    for (bool recorded : {true, false}) {
        // SCOPED_TRACE labels every failure with the pass of the loop it came from.
        SCOPED_TRACE(recorded ? "recorded folder" : "no recorded folder");
        const std::string original = (dir_.path() / (recorded ? "new" : "old")).string();
        const std::string copy = original + "-copy";
        ASSERT_EQ(Run({"create", original}).status, 0);
        if (!recorded) {
            std::string text = Slurp(original + "/site.ini");
            const size_t at = text.find("folder = ");
            ASSERT_NE(at, std::string::npos);
            // Erases the whole folder line, newline included, so the site keeps only its
            // DOCSERVERS rows to say where it belongs.
            text.erase(at, text.find('\n', at) + 1 - at);
            std::ofstream(original + "/site.ini", std::ios::trunc) << text;
        }
        // A plain file copy, so the databases in the copy still hold locations under the original
        // folder.
        std::filesystem::copy(original, copy, std::filesystem::copy_options::recursive);

        const std::string locations = "SELECT LOCATION FROM [OWNER].DOCSERVERS";
        // Reading, queueing and adding are all refused on the copy with exit 1. The message names
        // both folders and the relocate command to run.
        for (const auto& args : std::vector<std::vector<std::string>>{{"sql", copy, "DOCS", locations},
                                                                     {"queue", copy, "DOCS", "ARCHIVE"},
                                                                     {"add-docs", copy, "DOCS", "1", "1", "10"}}) {
            Outcome refused = Run(args);
            EXPECT_EQ(refused.status, 1) << args[0];
            EXPECT_NE(refused.err.find("point into " + original + ", not into its own folder " + copy),
                      std::string::npos)
                << refused.err;
            EXPECT_NE(refused.err.find("run: dmsite relocate " + copy + "\n"), std::string::npos) << refused.err;
        }

        // relocate rewrites the stored locations in each library and reports, per column, the old
        // prefix, the new prefix and the rows changed.
        Outcome relocated = Run({"relocate", copy});
        ASSERT_EQ(relocated.status, 0) << relocated.err;
        EXPECT_NE(relocated.out.find("ARCHIVE DOCSERVERS.LOCATION: " + original + "/docserver/ARCHIVE/ -> " + copy +
                                     "/docserver/ARCHIVE/ (1 row(s))\n"),
                  std::string::npos)
            << relocated.out;
        EXPECT_NE(relocated.out.find("Site relocated to " + copy + "\n"), std::string::npos);
        EXPECT_EQ(Run({"sql", copy, "DOCS", locations}).out, "LOCATION\n" + copy + "/docserver/DOCS/\n");
        // The original's rows are unchanged, so the copy's databases are separate files.
        EXPECT_EQ(Run({"sql", original, "DOCS", locations}).out, "LOCATION\n" + original + "/docserver/DOCS/\n");
        // A second relocate finds nothing to change and says so.
        EXPECT_NE(Run({"relocate", copy}).out.find("already"), std::string::npos);
    }
}

TEST_F(DmsiteTool, CopyingASiteRelocatesItsOwnLocationsAndNamesOthers) {
    const std::string source = Site();
    const std::string target = (dir_.path() / "copy").string();
    // A docserver folder of another site that is never created. The trailing slash matches the
    // form of stored locations.
    const std::string elsewhere = (dir_.path() / "other" / "docserver" / "DOCS").string() + "/";
    ASSERT_EQ(Run({"create", source, "--demo"}).status, 0);
    // A metadata-only archive: its documents name the files of DOCS, and of
    // a library in another site.
    Outcome archived = Run({"sql", source, "ARCHIVE",
                            "INSERT INTO [OWNER].PROFILE (SYSTEM_ID, DOCNUMBER, STATUS, DOCSERVER_LOC, PATH) VALUES "
                            "(90001, 1, 0, '" + source + "/docserver/DOCS/', 'DOCSADM/'), "
                            "(90002, 2, 0, '" + elsewhere + "', 'DOCSADM/')"});
    ASSERT_EQ(archived.status, 0) << archived.err;

    // copy copies the site and relocates it in one step. A location under the source folder is
    // rewritten to the target, while one outside it is reported and kept.
    Outcome copied = Run({"copy", source, target});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_NE(copied.out.find("ARCHIVE PROFILE.DOCSERVER_LOC: " + source + "/docserver/DOCS/ -> " + target +
                              "/docserver/DOCS/ (1 row(s))\n"),
              std::string::npos)
        << copied.out;
    EXPECT_NE(copied.out.find("ARCHIVE PROFILE.DOCSERVER_LOC: " + elsewhere +
                              " left as it is, in another folder (1 row(s))\n"),
              std::string::npos)
        << copied.out;

    const std::string archive = "SELECT DOCNUMBER, DOCSERVER_LOC FROM [OWNER].PROFILE ORDER BY DOCNUMBER";
    Outcome copyRows = Run({"sql", target, "ARCHIVE", archive});
    EXPECT_EQ(copyRows.status, 0) << copyRows.err;
    // In the copy, row 1 now points into the target and row 2 still points elsewhere; the next
    // check shows the source's rows unchanged.
    EXPECT_EQ(copyRows.out, "DOCNUMBER\tDOCSERVER_LOC\n1\t" + target + "/docserver/DOCS/\n2\t" + elsewhere + "\n");
    EXPECT_EQ(Run({"sql", source, "ARCHIVE", archive}).out,
              "DOCNUMBER\tDOCSERVER_LOC\n1\t" + source + "/docserver/DOCS/\n2\t" + elsewhere + "\n");
    // No DOCS profile row in the copy may point outside the target folder.
    Outcome foreign = Run({"sql", target, "DOCS",
                           "SELECT COUNT(*) AS N FROM [OWNER].PROFILE WHERE DOCSERVER_LOC NOT LIKE '" + target +
                               "/%'"});
    EXPECT_EQ(foreign.out, "N\n0\n") << foreign.err;
    // The copied docserver tree matches the source, file for file and byte for byte.
    EXPECT_EQ(FilesBelow(target + "/docserver"), FilesBelow(source + "/docserver"));
    EXPECT_EQ(Run({"sql", target, "DOCS", "SELECT COUNT(*) FROM [OWNER].VERSIONS"}).out,
              Run({"sql", source, "DOCS", "SELECT COUNT(*) FROM [OWNER].VERSIONS"}).out);

    // copy refuses a target that already exists and holds files.
    Outcome again = Run({"copy", source, target});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("not an empty folder"), std::string::npos) << again.err;
    // Copying a site into a folder inside itself fails and leaves no folder behind.
    EXPECT_EQ(Run({"copy", source, source + "/inside"}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(source + "/inside"));
}

}  // namespace
