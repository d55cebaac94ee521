// Loading and writing the configuration store on real files in a temporary
// install folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/format/plist_file.h"
#include "core/format/slot_keys.h"
#include "core/store/instance_lock.h"
#include "core/store/store.h"
#include "support/binary_plist.h"
#include "support/fifo_guard.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::exists;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::string xmlArray(const std::vector<std::string>& items)
{
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<array>\n";
    for (const auto& item : items)
        xml += "<string>" + item + "</string>\n";
    return xml + "</array>\n</plist>\n";
}

StringList numbered(const std::string& stem, int count)
{
    StringList list;
    for (int i = 1; i <= count; ++i)
        list.push_back(slotKeyFor(i, stem + std::to_string(i) + ".app"));
    return list;
}

// Runs Python's own property-list reader on a file and returns what it saw
// as JSON, so that our files are checked by a reader we did not write.
std::string pythonReads(const std::string& path)
{
    const std::string command = "python3 -c 'import plistlib,json,sys; "
                                "print(json.dumps(plistlib.load(open(sys.argv[1],\"rb\")), sort_keys=True))' '"
                                + path + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// Writes a binary property list with Python's writer.
void writeBinaryPlist(const std::string& path, const std::string& pythonValue)
{
    const std::string command = "python3 -c 'import plistlib,sys; plistlib.dump(" + pythonValue
                                + ", open(sys.argv[1],\"wb\"), fmt=plistlib.FMT_BINARY)' '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

class Store : public ::testing::Test {
protected:
    TempDir dir;
    StoreData store;
    std::string slotFile() const { return slotFilePath(dir.path()); }
    std::string listFile() const { return preferenceListFilePath(dir.path()); }
    std::string nameFile() const { return slotNameFilePath(dir.path()); }
    LoadOutcome load() { return loadStore(store, dir.path()); }
};

TEST_F(Store, FirstStartWithNoFilesThenQuitWritesDefaults)
{
    const LoadOutcome outcome = load();
    EXPECT_FALSE(outcome.keysGaveTwelve);
    EXPECT_TRUE(outcome.notes.empty());
    EXPECT_EQ(store.slotKeys, StringList(12, "Unassigned"));
    EXPECT_EQ(store.slotNames, StringList(12, "Unassigned"));
    EXPECT_TRUE(store.preferenceLists.empty());
    EXPECT_FALSE(store.currentKey.has_value());
    EXPECT_EQ(store.slotFile, dir.path() + "/Tolvane.plist");
    EXPECT_EQ(store.preferenceListFile, dir.path() + "/TolvaneFiles.plist");
    EXPECT_EQ(store.slotNameFile, dir.path() + "/TolvaneBtnNames.plist");

    EXPECT_TRUE(writeStore(store).empty());
    std::string twelve = "[";
    for (int i = 0; i < 12; ++i)
        twelve += std::string(i ? ", " : "") + "\"Unassigned\"";
    twelve += "]\n";
    EXPECT_EQ(pythonReads(slotFile()), twelve);
    EXPECT_EQ(pythonReads(nameFile()), twelve);
    EXPECT_EQ(pythonReads(listFile()), "{}\n");
}

TEST_F(Store, WrittenFilesReadBackEqualByUsAndByAnotherReader)
{
    load();
    store.slotKeys = numbered("/Applications/A & <B> \"q\" 'x' %@ %n ü ", 12);
    store.slotNames = numbered("Name\twith tab\nand newline ", 12);
    store.preferenceLists["03-/Applications/Safari.app"] = {"/Users/u/Library/Preferences/a.plist", "/x/ü/y", "/x/ü/y"};
    store.preferenceLists["Unassigned"] = {};
    ASSERT_TRUE(writeStore(store).empty());

    StoreData again;
    const LoadOutcome outcome = loadStore(again, dir.path());
    EXPECT_TRUE(outcome.keysGaveTwelve);
    EXPECT_TRUE(outcome.notes.empty());
    EXPECT_EQ(again.slotKeys, store.slotKeys);
    EXPECT_EQ(again.slotNames, store.slotNames);
    EXPECT_EQ(again.preferenceLists, store.preferenceLists);

    EXPECT_NE(
        pythonReads(listFile()).find("\"03-/Applications/Safari.app\": [\"/Users/u/Library/Preferences/a.plist\""),
        std::string::npos)
        << pythonReads(listFile());
    EXPECT_NE(pythonReads(slotFile()).find("A & <B> \\\"q\\\""), std::string::npos) << pythonReads(slotFile());
}

TEST_F(Store, ElevenKeysAreDroppedWithTheFileKeptAsideAndTheirListsKept)
{
    const StringList eleven = numbered("/Applications/App", 11);
    writeFile(slotFile(), xmlArray(eleven));
    const std::string original = readFile(slotFile());
    StoreData lists;
    lists.preferenceLists[eleven[0]] = {"/a"};
    lists.preferenceListFile = listFile();
    writeFile(listFile(), toXmlPlist(lists.preferenceLists).value());

    const LoadOutcome outcome = load();
    EXPECT_FALSE(outcome.keysGaveTwelve);
    EXPECT_EQ(store.slotKeys, StringList(12, "Unassigned"));
    EXPECT_EQ(store.preferenceLists.at(eleven[0]), StringList{"/a"});
    ASSERT_EQ(outcome.notes.size(), 1u);
    EXPECT_EQ(readFile(slotFile() + ".unreadable"), original);

    // The quit writes twelve keys; the set-aside copy stays as it was.
    ASSERT_TRUE(writeStore(store).empty());
    EXPECT_EQ(readStringList(slotFile()).value, StringList(12, "Unassigned"));
    EXPECT_EQ(readFile(slotFile() + ".unreadable"), original);
}

TEST_F(Store, ThirteenNamesAreAllDroppedAndKeysAreUnaffected)
{
    writeFile(nameFile(), xmlArray(numbered("Name", 13)));
    writeFile(slotFile(), xmlArray(numbered("/Applications/App", 12)));
    const LoadOutcome outcome = load();
    EXPECT_TRUE(outcome.keysGaveTwelve);
    EXPECT_EQ(store.slotKeys, numbered("/Applications/App", 12));
    EXPECT_EQ(store.slotNames, StringList(12, "Unassigned"));
    EXPECT_TRUE(exists(nameFile() + ".unreadable"));
}

TEST_F(Store, ValidNamesSurviveAMissingSlotFile)
{
    writeFile(nameFile(), xmlArray(numbered("Name", 12)));
    const LoadOutcome outcome = load();
    EXPECT_FALSE(outcome.keysGaveTwelve);
    EXPECT_EQ(store.slotNames, numbered("Name", 12));
}

// Content the load does not take as it stands: the store falls back to the
// defaults and the file is kept aside, never silently written over.
TEST_F(Store, UnusableFilesFallBackAndAreKeptAside)
{
    struct Case {
        const char* what;
        std::string content;
    };
    std::string nested;
    for (int i = 0; i < 50000; ++i)
        nested += "<array>";
    for (int i = 0; i < 50000; ++i)
        nested += "</array>";
    std::string hiddenClosers;
    std::string deepNested;
    for (int i = 0; i < 400000; ++i) {
        hiddenClosers += "</array>";
        deepNested += "<array>";
    }
    deepNested += hiddenClosers;
    const Case cases[] = {
        {"dictionary root",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>"},
        {"garbage", std::string("\x01\x02garbage\xff\xfe not a plist", 24)},
        {"empty file", ""},
        {"50,000 nested arrays", "<?xml version=\"1.0\"?><plist version=\"1.0\">" + nested + "</plist>"},
        {"400,000 nested arrays, binary", test::nestedBinaryArrays(400000)},
        {"400,000 nested arrays behind closing tags in a comment",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><!--" + hiddenClosers + "-->" + deepNested + "</plist>"},
        {"integer entry",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string><integer>3</integer></array></plist>"},
        {"control character", xmlArray({"bell\x07"})},
        {"invalid UTF-8", xmlArray({"caf\xe9"})},
        {"truncated", xmlArray(numbered("/A", 12)).substr(0, 150)},
    };
    // The slot file and the slot name file, both arrays of twelve, alike.
    for (const auto filePath : {slotFilePath, slotNameFilePath}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TempDir fresh;
            const std::string path = filePath(fresh.path());
            writeFile(path, c.content);
            StoreData loaded;
            const LoadOutcome outcome = loadStore(loaded, fresh.path());
            EXPECT_FALSE(outcome.keysGaveTwelve);
            EXPECT_EQ(loaded.slotKeys, StringList(12, "Unassigned"));
            EXPECT_EQ(loaded.slotNames, StringList(12, "Unassigned"));
            EXPECT_EQ(outcome.notes.size(), 1u);
            EXPECT_FALSE(exists(path));
            EXPECT_EQ(readFile(path + ".unreadable"), c.content);
        }
    }
}

// A pipe in place of a file is never opened to wait on: it is kept aside,
// moved without being opened, like any file the store cannot use.
TEST_F(Store, APipeInPlaceOfAFileIsKeptAsideUnopened)
{
    for (const auto filePath : {slotFilePath, slotNameFilePath, preferenceListFilePath}) {
        TempDir fresh;
        const std::string path = filePath(fresh.path());
        SCOPED_TRACE(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        StoreData loaded;
        LoadOutcome outcome;
        EXPECT_TRUE(test::returnsWithoutWaitingOn(path, [&] { outcome = loadStore(loaded, fresh.path()); }));
        EXPECT_EQ(loaded.slotKeys, StringList(12, "Unassigned"));
        ASSERT_EQ(outcome.notes.size(), 1u);
        EXPECT_NE(outcome.notes[0].find("not a regular file"), std::string::npos) << outcome.notes[0];
        EXPECT_FALSE(exists(path));
        EXPECT_TRUE(S_ISFIFO(test::lstatOf(path + ".unreadable").st_mode));
        // The files written next are new regular ones.
        EXPECT_TRUE(writeStore(loaded).empty());
        EXPECT_TRUE(S_ISREG(test::lstatOf(path).st_mode));
    }
}

TEST_F(Store, HugeFileIsNotReadButKeptAside)
{
    {
        std::ofstream out(slotFile(), std::ios::binary);
        out << xmlArray(numbered("/A", 12));
    }
    ASSERT_EQ(::truncate(slotFile().c_str(), static_cast<off_t>(kMaxPlistFileSize) + 1), 0);
    const LoadOutcome outcome = load();
    EXPECT_FALSE(outcome.keysGaveTwelve);
    EXPECT_TRUE(exists(slotFile() + ".unreadable"));
}

TEST_F(Store, BinaryPropertyListsAreRead)
{
    writeBinaryPlist(slotFile(), "[\"%02d-/Applications/App%d.app\" % (i, i) for i in range(1, 13)]");
    writeBinaryPlist(listFile(), "{\"01-/Applications/App1.app\": [\"/a\", \"/b\"]}");
    const LoadOutcome outcome = load();
    EXPECT_TRUE(outcome.keysGaveTwelve);
    EXPECT_TRUE(outcome.notes.empty());
    EXPECT_EQ(store.slotKeys[0], "01-/Applications/App1.app");
    EXPECT_EQ(store.preferenceLists.at("01-/Applications/App1.app"), (StringList{"/a", "/b"}));
}

TEST_F(Store, PreferenceListFileKeepsItsWellFormedEntries)
{
    writeFile(listFile(), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                          "<key>01-/A.app</key><array><string>/a</string></array>"
                          "<key>02-/B.app</key><string>not a list</string>"
                          "<key>03-/C.app</key><array><integer>1</integer></array>"
                          "<key>ab</key><array/>"
                          "</dict></plist>");
    const LoadOutcome outcome = load();
    EXPECT_EQ(store.preferenceLists.size(), 2u);
    EXPECT_EQ(store.preferenceLists.at("01-/A.app"), StringList{"/a"});
    EXPECT_TRUE(store.preferenceLists.at("ab").empty());  // a short key is kept as it stands
    EXPECT_TRUE(exists(listFile() + ".unreadable"));
    ASSERT_EQ(outcome.notes.size(), 1u);
}

TEST_F(Store, WrongRootOfThePreferenceListFileGivesAnEmptyMap)
{
    writeFile(listFile(), xmlArray({"a"}));
    load();
    EXPECT_TRUE(store.preferenceLists.empty());
    EXPECT_TRUE(exists(listFile() + ".unreadable"));
}

TEST_F(Store, SetAsideNeverOverwritesAnEarlierCopy)
{
    writeFile(slotFile(), "first");
    writeFile(slotFile() + ".unreadable", "older");
    const Result<std::string> aside = setAside(slotFile());
    ASSERT_TRUE(aside.has_value()) << aside.error().message;
    EXPECT_EQ(*aside, slotFile() + ".unreadable.2");
    EXPECT_EQ(readFile(slotFile() + ".unreadable"), "older");
    EXPECT_EQ(readFile(slotFile() + ".unreadable.2"), "first");
    EXPECT_FALSE(exists(slotFile()));
}

TEST_F(Store, FailedWriteLeavesTheOldFileWholeAndSaysWhy)
{
    load();
    ASSERT_TRUE(writeStore(store).empty());
    const std::string before = readFile(listFile());
    // A folder where the preference list file should go makes its write fail.
    store.preferenceListFile = dir.path() + "/blocked";
    ASSERT_EQ(::mkdir(store.preferenceListFile.c_str(), 0700), 0);
    store.slotKeys[0] = "01-/X.app";
    const std::vector<Error> failures = writeStore(store);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].message.find("blocked"), std::string::npos);
    EXPECT_EQ(failures[0].code, EISDIR);
    EXPECT_EQ(readFile(listFile()), before);
    EXPECT_EQ(readStringList(slotFile()).value->at(0), "01-/X.app");  // the others are still written
}

TEST_F(Store, RewriteKeepsTheFilePermissionsAndLeavesNoTemporaryFile)
{
    load();
    ASSERT_TRUE(writeStore(store).empty());
    ASSERT_EQ(::chmod(slotFile().c_str(), 0600), 0);
    store.slotKeys[0] = "01-/X.app";
    ASSERT_TRUE(writeStore(store).empty());
    struct stat st {};
    ASSERT_EQ(::stat(slotFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::vector<std::string> expected = {"Tolvane.plist", "TolvaneBtnNames.plist", "TolvaneFiles.plist"};
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
}

TEST_F(Store, FileKeptElsewhereThroughALinkIsRewrittenThereAndTheLinkStays)
{
    load();
    const std::string elsewhere = dir.path() + "/dotfiles";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    writeFile(elsewhere + "/Tolvane.plist", xmlArray(numbered("01-/A.app #", 12)));
    ASSERT_EQ(::symlink("dotfiles/Tolvane.plist", slotFile().c_str()), 0);
    store.slotKeys[0] = "01-/X.app";
    ASSERT_TRUE(writeStore(store).empty());
    struct stat st {};
    ASSERT_EQ(::lstat(slotFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readStringList(elsewhere + "/Tolvane.plist").value, store.slotKeys);
}

TEST(PlistText, WhatAnXmlPropertyListCanCarry)
{
    EXPECT_TRUE(isPlistText("plain"));
    EXPECT_TRUE(isPlistText("tab\there, newline\nhere, ü, 日本, 🎉"));
    EXPECT_TRUE(isPlistText(""));
    EXPECT_FALSE(isPlistText("bell\a"));
    EXPECT_FALSE(isPlistText(std::string("nul\0x", 5)));
    EXPECT_FALSE(isPlistText("cr\r"));
    EXPECT_FALSE(isPlistText("caf\xe9"));
    EXPECT_FALSE(isPlistText("\xc0\xaf"));      // overlong "/"
    EXPECT_FALSE(isPlistText("\xed\xa0\x80"));  // a lone surrogate
    EXPECT_FALSE(isPlistText("\xe2\x82"));      // cut short
    // Text an XML file could not give back is refused, never written.
    for (const Result<std::string>& refused :
         {toXmlPlist(StringList{"ok", "bad\x01"}), toXmlPlist(StringListMap{{"key", {"ok", "cr\r"}}}),
          toXmlPlist(StringListMap{{"bad\x7f key", {"ok"}}})}) {
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().code, EINVAL);
    }
}

std::string hostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// What a killed Tolva leaves behind: a lock file made but empty, cut short
// in its first line, or whole. None of them holds the folder.
TEST(InstanceLockFile, ALockLeftByAKilledProcessIsTakenAtOnce)
{
    const std::pair<const char*, std::string> leftovers[] = {
        {"empty", ""},
        {"cut short", "4"},
        {"whole, of a process that is gone", "999999999\nTolva\n" + hostName() + "\n"},
    };
    for (const auto& [what, content] : leftovers) {
        SCOPED_TRACE(what);
        TempDir dir;
        writeFile(instanceLockPath(dir.path()), content);
        {
            const InstanceLock lock(dir.path());
            EXPECT_EQ(lock.state(), InstanceLock::State::Held);
            EXPECT_EQ(readFile(instanceLockPath(dir.path())).rfind(std::to_string(::getpid()) + "\n", 0), 0u);
        }
        EXPECT_FALSE(exists(instanceLockPath(dir.path())));
    }
}

TEST(InstanceLockFile, AHeldLockIsRefusedUntilItsHolderEnds)
{
    TempDir dir;
    {
        const InstanceLock first(dir.path());
        ASSERT_EQ(first.state(), InstanceLock::State::Held);
        EXPECT_EQ(InstanceLock(dir.path()).state(), InstanceLock::State::HeldByAnother);
        // The refused one leaves the holder's file alone.
        EXPECT_EQ(readFile(instanceLockPath(dir.path())).rfind(std::to_string(::getpid()) + "\n", 0), 0u);
    }
    EXPECT_EQ(InstanceLock(dir.path()).state(), InstanceLock::State::Held);
}

TEST(InstanceLockFile, APipeInPlaceOfTheLockIsRefusedInWords)
{
    TempDir dir;
    const std::string path = instanceLockPath(dir.path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    InstanceLock::State state = InstanceLock::State::Held;
    std::string problem;
    EXPECT_TRUE(test::returnsWithoutWaitingOn(path, [&] {
        const InstanceLock lock(dir.path());
        state = lock.state();
        problem = lock.problem();
    }));
    EXPECT_EQ(state, InstanceLock::State::Unusable);
    EXPECT_EQ(problem, path + " is not a regular file");
    EXPECT_TRUE(S_ISFIFO(test::lstatOf(path).st_mode));
}

}  // namespace
}  // namespace tolva
