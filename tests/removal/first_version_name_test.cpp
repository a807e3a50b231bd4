/*
 * Parameterized tests check removal::FirstVersionFileName, which maps a file name to its version-1
 * name or to nothing, and removal::NamesBeforeFirstVersion, which lists the names that map to a
 * given version-1 name. The second suite cross-checks them: each listed name must map back to the
 * input through FirstVersionFileName.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "removal/first_version_name.h"

namespace {

struct NameCase {
    const char* name;
    // nullopt where no version-1 name exists, as for "AB.DOC", ".DOC" and "".
    std::optional<std::string> expected;
};

// Lets gtest print only the input name for a failing case.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class FirstVersionNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FirstVersionNameTest, GivesTheVersionOneName) {
    EXPECT_EQ(removal::FirstVersionFileName(GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FirstVersionNameTest,
    ::testing::Values(NameCase{"A4F02!.DOC", "A4F01!.DOC"}, NameCase{"A4F07!.DOC", "A4F01!.DOC"},
                      NameCase{"A4F01!.DOC", "A4F01!.DOC"}, NameCase{"ABCDEF.02", "ABCDEF.01"},
                      NameCase{"REPORT.02", "REPORT.01"}, NameCase{"AB12!.DOC.X", "AB01!.DOC.X"},
                      NameCase{"K2X.DOC", "01X.DOC"}, NameCase{" A4F02! . DOC ", "A4F01!.DOC"},
                      NameCase{"NODOT02!", "NODOT01!"}, NameCase{"AB.DOC", std::nullopt},
                      NameCase{".DOC", std::nullopt}, NameCase{"", std::nullopt}));

// The names a version-1 name may have had before the fix-up gave it: those
// the rule turns into it, never the name itself nor a name of another
// version.
struct BeforeCase {
    const char* name;
    std::vector<std::string> among;
    // Exact size of the list: "A4F01!.DOC" expects 99 names, while "A4F02!.DOC" and "AB.DOC"
    // expect none.
    size_t count;
};

void PrintTo(const BeforeCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class NamesBeforeFirstVersionTest : public ::testing::TestWithParam<BeforeCase> {};

TEST_P(NamesBeforeFirstVersionTest, AreTheNamesTheRuleTurnsIntoIt) {
    const auto names = removal::NamesBeforeFirstVersion(GetParam().name);
    EXPECT_EQ(names.size(), GetParam().count);
    for (const auto& name : GetParam().among) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    // A version-1 name maps to itself ("A4F01!.DOC" stays "A4F01!.DOC"), yet it must not appear in
    // its own list.
    EXPECT_EQ(std::find(names.begin(), names.end(), GetParam().name), names.end());
    for (const auto& name : names) EXPECT_EQ(removal::FirstVersionFileName(name), GetParam().name) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NamesBeforeFirstVersionTest,
    ::testing::Values(BeforeCase{"A4F01!.DOC", {"A4F02!.DOC", "A4F07!.DOC", "A4F10!.DOC"}, 99},
                      BeforeCase{"REPORT.01", {"REPORT.02"}, 1}, BeforeCase{"A4F02!.DOC", {}, 0},
                      BeforeCase{"AB.DOC", {}, 0}));

}  // namespace
