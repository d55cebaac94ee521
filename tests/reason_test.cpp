// Reasons are codes with arguments: their English words are the log's and
// --json's, each code has words of its own, and the README lists every code.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/base/reason.h"
#include "core/base/report.h"

using namespace tolva;

namespace {

std::string readme()
{
    std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Reason, EnglishJoinsItsPartsAsTheLogKeepsThem)
{
    struct Case {
        Reason reason;
        std::string english;
    };
    const Case cases[] = {
        {Reason(), ""},
        {Reason(std::string()), ""},
        {Reason("Permission denied"), "Permission denied"},
        {Reason(ReasonCode::IsRoot).then(ReasonCode::LeftAsItIs), "is the root folder; left as it is"},
        {Reason(ReasonCode::LinkHeld, {"/etc/x"}), "the backup holds a link to /etc/x, not /etc/x's content"},
        {Reason(ReasonCode::BackupFolderUnwritable, {"/d/SavedPrefs", "No space left on device"}),
         "the backup folder /d/SavedPrefs cannot be written: No space left on device"},
        {Reason("/a: Permission denied").then(ReasonCode::PresentVersionNotKept).then(ReasonCode::LeftAsItIs),
         "/a: Permission denied; its present version could not be kept for undo; left as it is"},
        // An argument is put in once, never read again for "%2".
        {Reason(ReasonCode::BackupFolderUnwritable, {"/x%2", "why"}), "the backup folder /x%2 cannot be written: why"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reason.english(), c.english);
    EXPECT_TRUE(Reason().empty());
    EXPECT_EQ(Reason(ReasonCode::IsRoot).then(ReasonCode::LeftAsItIs).parts().size(), 2u);
}

TEST(Reason, ReportKeepsTheCodesAndTheirEnglish)
{
    Report report;
    const Reason why = Reason(ReasonCode::MountedInside, {"/m"}).then(ReasonCode::LeftAsItIs);
    report.add("/m", Outcome::Refused, why).notKeptForUndo = true;
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items[0].why, why);
    EXPECT_EQ(report.items[0].reason,
              "another file system is mounted at /m; a restore would take it away with the folder; left as it is");
    EXPECT_TRUE(report.items[0].notKeptForUndo);
}

// A code without words, two codes under one name, or a code the README does
// not list would each break what scripts read.
TEST(Reason, EveryCodeHasWordsAndANameOfItsOwnListedInTheReadme)
{
    const std::string text = readme();
    ASSERT_FALSE(text.empty());
    std::set<std::string> names;
    for (int i = 0; i <= static_cast<int>(kLastReasonCode); ++i) {
        const ReasonCode code = static_cast<ReasonCode>(i);
        const std::string name = reasonCodeName(code);
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_NE(std::string(reasonTemplate(code)), "") << name;
        EXPECT_NE(text.find("| `" + name + "` |"), std::string::npos) << name << " is not in the README";
    }
    for (const Outcome outcome :
         {Outcome::Copied, Outcome::Restored, Outcome::Removed, Outcome::Missing, Outcome::NoBackupCopy,
          Outcome::Refused, Outcome::Failed, Outcome::NotApplied, Outcome::SkippedSpecial})
        EXPECT_NE(text.find(std::string("`") + outcomeCode(outcome) + "`"), std::string::npos) << outcomeCode(outcome);
}
