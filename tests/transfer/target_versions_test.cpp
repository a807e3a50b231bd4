// Versions, subversions and attachments added to the new document, and the
// source's version values written over the DM's.

#include "transfer_fixture.h"

namespace transfer_test {
namespace {

using dmsim::Attachment;
using dmsim::Subversion;
using dmsim::Version;
using std::to_string;

class TargetVersionsTest : public TransferTest {
protected:
    int32_t Make(std::vector<dmsim::VersionSpec> versions, const std::string& name = "Versions") {
        dmsim::DocumentSpec spec;
        spec.name = name;
        spec.author = "JSMITH";
        spec.versions = std::move(versions);
        return docs_->Create(spec);
    }

    // Each version row as "label VERSION SUBVERSION", in version order.
    std::vector<std::string> Numbers(const std::string& library, int32_t docNumber) {
        auto rows = Db(library).Query("SELECT VERSION_LABEL, VERSION, SUBVERSION FROM DOCSADM.VERSIONS WHERE "
                                      "DOCNUMBER = " + to_string(docNumber) +
                                      " ORDER BY VERSION, SUBVERSION, VERSION_LABEL");
        std::vector<std::string> out;
        for (auto& r : rows.rows) {
            out.push_back(dmsim::AsText(r[0]) + " " + dmsim::AsText(r[1]) + " " + dmsim::AsText(r[2]));
        }
        return out;
    }

    // The copy in ARCHIVE archived on into ARCHIVE2, as a run whose source
    // is ARCHIVE hands it over.
    int32_t ArchiveOn(int32_t copy) {
        clock_.Advance(std::chrono::minutes(1));
        if (!program_->ConnectLibrary("ARCHIVE")) return 0;
        const int32_t onward = transfer_->TransferDocument("ARCHIVE", "ARCHIVE2", copy);
        if (onward != 0) transfer_->QueueRowEnded();
        return onward;
    }
};

TEST_F(TargetVersionsTest, TheVersionKindTable) {
    StartProgram();
    struct Case {
        const char* name;
        std::vector<dmsim::VersionSpec> versions;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"version, subversion, version, attachment",
         {Version("v1"), Subversion(1, "v1A"), Version("v2"), Attachment("A", "att")},
         {"1", "1A", "2", "A"}},
        // A subversion of the second version finds it under its own label.
        {"subversion of version 2", {Version("v1"), Version("v2"), Subversion(2, "v2A")}, {"1", "2", "2A"}},
        {"three versions", {Version("v1"), Version("v2"), Version("v3")}, {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t source = Make(c.versions, c.name);
        ClearLog();
        const int32_t copy = Transfer(source);
        ASSERT_GT(copy, 0) << LogText();
        EXPECT_EQ(Labels("DOCS", source), c.labels);
        EXPECT_EQ(Labels("ARCHIVE", copy), c.labels);
        EXPECT_EQ(FileContents("ARCHIVE", copy), FileContents("DOCS", source));
        EXPECT_EQ(CountLines("Special processing for first item of document #" + to_string(copy)), 1u);
    }
}

// A copy holds its source's VERSION and SUBVERSION under each label, with
// its files copied as without: the DM numbers the first copied version
// after the placeholder it made, and the copy must not keep that number.
TEST_F(TargetVersionsTest, ACopyKeepsItsSourcesVersionNumbers) {
    StartProgram();
    struct Case {
        const char* name;
        std::vector<dmsim::VersionSpec> versions;
        const char* drop;  // the label of a version the source lost, "" for none
    };
    const Case cases[] = {
        {"versions 1, 1A, 2 and 3", {Version("v1"), Subversion(1, "v1A"), Version("v2"), Version("v3")}, ""},
        {"a subversion of version 2 and an attachment",
         {Version("v1"), Version("v2"), Subversion(2, "v2A"), Attachment("A", "att")},
         ""},
        {"version 2 gone", {Version("v1"), Version("v2"), Version("v3"), Subversion(3, "v3A")}, "2"},
    };
    for (const bool metadataOnly : {false, true}) {
        Window().CheckMetaData.SetValue(metadataOnly ? 1 : 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (metadataOnly ? ", metadata only" : ", with its files"));
            const int32_t source = Make(c.versions, std::string(c.name) + (metadataOnly ? " (rows)" : ""));
            if (*c.drop) {
                const std::string version = " WHERE DOCNUMBER = " + to_string(source) + " AND VERSION_LABEL = '" +
                                            c.drop + "'";
                Sql("DOCS", "DELETE FROM DOCSADM.COMPONENTS WHERE VERSION_ID IN (SELECT VERSION_ID FROM "
                            "DOCSADM.VERSIONS" + version + ")");
                Sql("DOCS", "DELETE FROM DOCSADM.VERSIONS" + version);
            }
            ClearLog();
            const int32_t copy = Transfer(source);
            ASSERT_GT(copy, 0) << LogText();
            EXPECT_EQ(Numbers("ARCHIVE", copy), Numbers("DOCS", source));
            if (!metadataOnly) {
                EXPECT_EQ(FileContents("ARCHIVE", copy), FileContents("DOCS", source));
            }
        }
    }
}

// A copy is archived on into a third library with each subversion under
// its own version: a copy made now, and one whose numbers stand one above
// its labels, as copies were made before (the label says which version a
// subversion belongs to).
TEST_F(TargetVersionsTest, ACopyWithSubversionsIsArchivedOn) {
    StartProgram();
    for (const int raised : {0, 1}) {
        SCOPED_TRACE(raised ? "numbers one above the labels" : "a copy made now");
        const int32_t source =
            Make({Version("v1"), Subversion(1, "v1A"), Version("v2"), Version("v3"), Subversion(3, "v3A")},
                 "Onward " + to_string(raised));
        const int32_t copy = Transfer(source);
        ASSERT_GT(copy, 0) << LogText();
        if (raised) {
            Sql("ARCHIVE", "UPDATE DOCSADM.VERSIONS SET VERSION = VERSION + 1 WHERE DOCNUMBER = " + to_string(copy));
        }
        ClearLog();

        const int32_t onward = ArchiveOn(copy);

        ASSERT_GT(onward, 0) << LogText();
        EXPECT_FALSE(LogHas("Unable to process subversion")) << LogText();
        EXPECT_EQ(Numbers("ARCHIVE2", onward), Numbers("ARCHIVE", copy));
        EXPECT_EQ(FileContents("ARCHIVE2", onward), FileContents("DOCS", source));
    }
}

TEST_F(TargetVersionsTest, AttachmentsAloneLeaveThePlaceholderAndNeedNoFixUp) {
    StartProgram();
    const int32_t source = Make({Version("v1"), Attachment("A", "att")});
    Sql("DOCS", "UPDATE DOCSADM.VERSIONS SET STATUS = 4 WHERE VERSION_LABEL = '1' AND DOCNUMBER = " + to_string(source));
    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    EXPECT_EQ(Labels("ARCHIVE", copy), (std::vector<std::string>{"1", "A"}));
    EXPECT_EQ(FileContents("ARCHIVE", copy).back(), "att");
    EXPECT_FALSE(LogHas("Special processing for first item"));
    EXPECT_TRUE(LogHas("Skipping version 1 - Status is Unavailable"));
    EXPECT_EQ(FileContents("ARCHIVE", copy).front(), "");
}

TEST_F(TargetVersionsTest, SourceVersionValuesAreWrittenOverTheDms) {
    StartProgram();
    const int32_t source = Make({Version("v1"), Version("v2")});
    Sql("DOCS", "UPDATE DOCSADM.VERSIONS SET FORCE_VERSION_RO = 1, PREV_STATUS = 2, LASTEDITDATE = "
                "'2019-04-01 08:09:10', PUBLISH_DATE = '2019-05-01 00:00:00', COMMENTS = 'Tom''s note' "
                "WHERE DOCNUMBER = " + to_string(source));
    Sql("DOCS", "UPDATE DOCSADM.COMPONENTS SET ENCRYPTION_KEY_ID = 'KEY-7' WHERE DOCNUMBER = " + to_string(source));
    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    auto rows = Db("ARCHIVE").Query(
        "SELECT V.FORCE_VERSION_RO, V.PREV_STATUS, V.LASTEDITDATE, V.PUBLISH_DATE, V.READONLY_DATE, "
        "C.ENCRYPTION_KEY_ID, V.COMMENTS FROM DOCSADM.VERSIONS V JOIN DOCSADM.COMPONENTS C ON C.VERSION_ID = "
        "V.VERSION_ID WHERE V.DOCNUMBER = " + to_string(copy));
    ASSERT_EQ(rows.rows.size(), 2u);
    for (auto& r : rows.rows) {
        EXPECT_EQ(dmsim::AsText(r[0]), "1");
        EXPECT_EQ(dmsim::AsText(r[1]), "2");
        EXPECT_EQ(dmsim::AsText(r[2]), "2019-04-01 08:09:10");
        EXPECT_EQ(dmsim::AsText(r[3]), "2019-05-01 00:00:00");
        EXPECT_TRUE(dmsim::IsNull(r[4]));
        EXPECT_EQ(dmsim::AsText(r[5]), "KEY-7");
        EXPECT_EQ(dmsim::AsText(r[6]), "Tom's note");
    }
}

TEST_F(TargetVersionsTest, ASubversionLabelTheDmGotWrongIsCorrected) {
    site_.Library("ARCHIVE").Right("User.MaxSubVersions", dm::Variant(int32_t{25}));
    StartProgram();
    const int32_t source = Make({Version("v1"), Subversion(1, "v1A")});
    Faults().On(dmsim::op::kSubversionLabel).ForLibrary("ARCHIVE").Answer(dm::Variant("3B"));
    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    EXPECT_TRUE(LogHas("Error: Version label '3B' does not match expected value '1' for subversion #"));
    EXPECT_TRUE(LogHas("Warning: the maximum subversions that DMADMIN is allowed to create in library ARCHIVE is 25"));
    EXPECT_EQ(Labels("ARCHIVE", copy), (std::vector<std::string>{"1", "1A"}));
}

// The placeholder makes way for the first version actually created, not
// for one that failed: no empty version stands in the copy.
TEST_F(TargetVersionsTest, AFailedFirstVersionLeavesNoEmptyPlaceholderBehind) {
    StartProgram();
    const int32_t source = Make({Version("v1"), Version("v2"), Version("v3")});
    Faults().On(dmsim::op::kProfileAddVersion).ForLibrary("ARCHIVE").OnCall(1).Refuse(-2147217900, "Version refused");
    EXPECT_EQ(Transfer(source), 0);
    const int32_t copy = CopyOf(source);
    ASSERT_GT(copy, 0) << LogText();
    EXPECT_TRUE(LogHas("Error -2147217900: Unable to process version 1 for document #"));
    EXPECT_TRUE(LogHas("Unable to continue processing this version"));
    EXPECT_EQ(CountLines("Special processing for first item of document #"), 1u);
    EXPECT_EQ(FileContents("ARCHIVE", copy), (std::vector<std::string>{"v2", "v3"}));
    EXPECT_EQ(Labels("ARCHIVE", copy), (std::vector<std::string>{"2", "3"}));
}

// A version the DM client refuses with a run-time error, rather than with
// an answer, fails the document: the DM's own number and text stand in the
// log, which the profile's error fields do not carry, the half-built copy
// goes, and the next try makes the whole copy.
TEST_F(TargetVersionsTest, AVersionRefusedWithAnErrorIsLoggedWithTheDmsReport) {
    StartProgram();
    const int32_t source = Make({Version("v1"), Version("v2")});
    Faults().On(dmsim::op::kProfileAddVersion).ForLibrary("ARCHIVE").OnCall(2).Raise(-2147217901, "DOCSObjects",
                                                                                      "Disk full");
    EXPECT_EQ(Transfer(source), 0);
    EXPECT_TRUE(LogHasReport("AddTargetVersions", -2147217901, "DOCSObjects", "Disk full")) << LogText();
    EXPECT_TRUE(LogHas("Unable to process version 2 for document #"));
    EXPECT_EQ(Documents("ARCHIVE"), 0);
    Faults().Clear();
    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    EXPECT_EQ(FileContents("ARCHIVE", copy), (std::vector<std::string>{"v1", "v2"}));
}

}  // namespace
}  // namespace transfer_test
