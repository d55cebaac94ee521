// tolva export as a person or a script runs it: the file made, its JSON,
// encryption from a passphrase file, and each refusal with its status.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "core/transfer/sealed_stream.h"
#include "support/command_output.h"
#include "support/tolva_process.h"

namespace tolva {
namespace {

using test::has;
using test::parsed;
const std::string kSafari = "03-/Applications/Safari.app";

struct ExportFixture : test::TolvaFixture {
    std::string file = live + "/safari.conf";
    std::string archive = dir / "export.tar.zst";

    ExportFixture()
    {
        test::writeFile(file, "v1");
        seed({{3, kSafari}}, {{kSafari, {file}}}, {{3, "Browser"}});
    }
};

// A save is made before exporting so that the archive carries one save for slot 3, which the
// JSON's saves count of 1 then confirms.
TEST(CommandLineExport, WritesTheSlotsAnArchiveGnuTarOpens)
{
    ExportFixture f;
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    test::TolvaRun run = f.run({"export", f.archive, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject document = parsed(run.out);
    EXPECT_TRUE(document.value(QStringLiteral("ok")).toBool());
    const QJsonArray exported = document.value(QStringLiteral("slots")).toArray();
    // No slot is named, and in this fixture only slot 3 has an application, so exactly one entry
    // is expected.
    ASSERT_EQ(exported.size(), 1) << "every slot with an application, when none is named";
    EXPECT_EQ(exported.at(0).toObject().value(QStringLiteral("slot")).toInt(), 3);
    EXPECT_EQ(exported.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Browser"));
    EXPECT_EQ(exported.at(0).toObject().value(QStringLiteral("saves")).toInt(), 1);
    // The archive is listed with the system tar through zstd, so the test checks that a standard
    // tool can read the file. The listing goes to a file that is read back.
    const std::string list = "tar --zstd -tf '" + f.archive + "' > '" + f.dir / "list.txt" + "'";
    ASSERT_EQ(std::system(list.c_str()), 0);
    const std::string members = test::readFile(f.dir / "list.txt");
    EXPECT_TRUE(has(members, "tolva-export.json\n")) << members;
    // The live file sits under the test folder, not under the home folder, and the test expects it
    // stored as root/ followed by its full absolute path.
    EXPECT_TRUE(has(members, "/root" + f.file + "\n")) << "an item outside the home keeps its path\n" << members;

    // A person reads one line.
    run = f.run({"export", f.dir / "again.tar.zst", "browser"});
    // Here the slot is named by its name, "browser", rather than its number. Without --json a
    // person gets one summary line on standard output.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "Exported 1 slot, with ")) << run.out;
    EXPECT_TRUE(has(run.out, " to " + f.dir / "again.tar.zst" + ".\n")) << run.out;
}

TEST(CommandLineExport, EncryptsWithThePassphraseItsFileHolds)
{
    ExportFixture f;
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    const std::string secret = f.dir / "passphrase.txt";
    // The trailing line end is not part of the passphrase, as the passphrase file tests show.
    test::writeFile(secret, "correct horse battery staple\n");
    const std::string sealed = f.dir / "export.tar.zst.enc";
    const test::TolvaRun run = f.run({"export", sealed, "3", "--passphrase-file", secret});
    ASSERT_EQ(run.status, 0) << run.err;
    // Neither standard output nor standard error may carry any part of the passphrase.
    EXPECT_FALSE(has(run.out + run.err, "correct horse")) << "the passphrase is never shown";
    // Only the first 64 bytes are handed to looksSealed, which is enough to check the start of the
    // file.
    EXPECT_TRUE(looksSealed(test::readFile(sealed).substr(0, 64)));
}

TEST(CommandLineExport, RefusalsSayWhyAndWriteNothing)
{
    ExportFixture f;
    // A file already at the target path; its content must survive the refusal unchanged.
    test::writeFile(f.dir / "taken.tar.zst", "the user's file");
    // A file holding only a line end reads as an empty passphrase once that line end is dropped.
    test::writeFile(f.dir / "empty-passphrase", "\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    // The cases expect status 2 for argument mistakes and status 1 for requests that are well
    // formed but cannot go ahead. --encrypt with no terminal to ask on points the user to
    // --passphrase-file.
    const std::vector<Case> cases = {
        {"no file", {"export"}, 2, "export needs a file."},
        {"a slot without an application", {"export", f.archive, "7"}, 2, "Slot 7 has no application"},
        {"an unknown slot", {"export", f.archive, "nosuch"}, 2, "nosuch"},
        {"a file there already", {"export", f.dir / "taken.tar.zst"}, 1, "is there already"},
        {"no terminal to ask on", {"export", f.archive, "--encrypt"}, 2, "--passphrase-file"},
        {"an empty passphrase", {"export", f.archive, "--passphrase-file", f.dir / "empty-passphrase"}, 1, "empty"},
        {"an option of another command", {"export", f.archive, "--from", "2026"}, 2, "does not take --from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TolvaRun run = f.run(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(has(run.err, c.error)) << run.err;
        // After every case the archive path must still be absent, so a refusal leaves no partial
        // file.
        EXPECT_NE(::access(f.archive.c_str(), F_OK), 0);
    }
    EXPECT_EQ(test::readFile(f.dir / "taken.tar.zst"), "the user's file");
}

// Into another data folder: the preview first, then the saves, the slot
// given its application, list and name; the live file untouched.
TEST(CommandLineImport, ShowsWhereSlotsLandThenImportsTheirSaves)
{
    ExportFixture f;
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    const std::string secret = f.dir / "passphrase.txt";
    test::writeFile(secret, "correct horse\n");
    ASSERT_EQ(f.run({"export", f.archive + ".enc", "--passphrase-file", secret}).status, 0);
    ASSERT_EQ(f.run({"export", f.archive}).status, 0);
    // The live file is changed after both exports, so the later restore can show that it brings
    // back the saved "v1".
    test::writeFile(f.file, "changed since");
    const std::string other = f.dir / "other-data";

    // The dry run with --json previews where each slot would land and reports imported as false.
    test::TolvaRun run = f.run({"--data-dir", other, "import", f.archive, "--dry-run", "--json"}, false);
    ASSERT_EQ(run.status, 0) << run.err;
    QJsonObject document = parsed(run.out);
    EXPECT_FALSE(document.value(QStringLiteral("imported")).toBool());
    const QJsonObject landing = document.value(QStringLiteral("slots")).toArray().at(0).toObject();
    // The other data folder starts with no assigned slots, so slot 1 is the first free one.
    EXPECT_EQ(landing.value(QStringLiteral("slot")).toInt(), 1) << "the first free slot";
    EXPECT_TRUE(landing.value(QStringLiteral("assigns")).toBool());
    EXPECT_TRUE(landing.value(QStringLiteral("items"))
                    .toArray()
                    .at(0)
                    .toObject()
                    .value(QStringLiteral("outsideHome"))
                    .toBool());
    // After the dry run, the other folder's slot list must not mention Safari.
    EXPECT_EQ(f.run({"--data-dir", other, "list", "--json"}, false).out.find("Safari"), std::string::npos)
        << "a dry run writes nothing";

    run = f.run({"--data-dir", other, "import", f.archive + ".enc"}, false);
    // Without a passphrase file and with no terminal, an encrypted archive cannot be opened, so
    // this is a usage error.
    EXPECT_EQ(run.status, 2) << "no terminal to ask the passphrase on";
    EXPECT_TRUE(has(run.err, "--passphrase-file")) << run.err;
    run = f.run({"--data-dir", other, "import", f.archive + ".enc", "--passphrase-file", secret, "--yes"}, false);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "1 save imported.")) << run.out;
    run = f.run({"--data-dir", other, "list"}, false);
    // The columns are slot 1, the name Browser, the application Safari and 1 save.
    EXPECT_TRUE(has(run.out, "   1  Browser     Safari           1  ")) << run.out;
    EXPECT_EQ(test::readFile(f.file), "changed since") << "an import never touches a live item";
    // Restoring from the other folder writes the save back to the live path the export recorded.
    ASSERT_EQ(f.run({"--data-dir", other, "restore", "1", "--yes"}, false).status, 0);
    EXPECT_EQ(test::readFile(f.file), "v1");

    test::writeFile(f.dir / "not-an-export", "hello");
    // A file that is not an export fails with status 1 and imports nothing.
    run = f.run({"--data-dir", other, "import", f.dir / "not-an-export", "--yes"}, false);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(run.err, "Nothing was imported")) << run.err;
}

}  // namespace
}  // namespace tolva
