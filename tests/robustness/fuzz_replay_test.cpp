// Every input kept in fuzz/corpus (seeds and the crashes found) replayed
// through the fuzz targets' bodies, so that a fixed fault stays fixed.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/backup/record/contents.h"
#include "core/format/plist_file.h"
#include "core/store/store.h"
#include "fuzz_check.h"

namespace tolva {
namespace {

using Body = void (*)(const std::uint8_t*, std::size_t);

std::vector<std::filesystem::path> corpus(const std::string& target)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TOLVA_FUZZ_CORPUS) + "/" + target))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void replay(const std::filesystem::path& file, Body body)
{
    const std::string input = bytesOf(file);
    try {
        body(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    } catch (const std::exception& failure) {
        ADD_FAILURE() << file.filename() << ": " << failure.what();
    }
}

// The three written files as Python's plistlib reads them, as JSON; empty
// when it rejects any of them.
QJsonArray readByPlistlib(const std::string& folder)
{
    const std::string command = "python3 -c 'import json, plistlib, sys\n"
                                "print(json.dumps([plistlib.load(open(p, \"rb\")) for p in sys.argv[1:]]))' '"
                                + slotFilePath(folder) + "' '" + preferenceListFilePath(folder) + "' '"
                                + slotNameFilePath(folder) + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (::pclose(pipe) != 0)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
}

QJsonArray asJson(const StringList& list)
{
    QJsonArray array;
    for (const std::string& text : list)
        array.append(QString::fromStdString(text));
    return array;
}

TEST(FuzzCorpusReplay, StoreFilesAreWrittenWholeAndReadBackByAnotherReader)
{
    const auto files = corpus("store");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        replay(file, fuzz::storeRoundTrip);
        // What the store wrote for this input, as our reader and plistlib see it.
        const std::string folder = fuzz::storeFolder();
        StoreData written;
        loadStore(written, folder);
        QJsonObject lists;
        for (const auto& [key, list] : written.preferenceLists)
            lists.insert(QString::fromStdString(key), asJson(list));
        const QJsonArray expected{asJson(written.slotKeys), lists, asJson(written.slotNames)};
        EXPECT_EQ(readByPlistlib(folder), expected) << file.filename();
    }
}

TEST(FuzzCorpusReplay, DesktopEntriesNamesContentsRecordsAndImportsActedOn)
{
    const std::pair<const char*, Body> targets[] = {{"desktop_entry", fuzz::desktopEntry},
                                                    {"names", fuzz::namesAndPaths},
                                                    {"contents", fuzz::contentsRecord},
                                                    {"records", fuzz::recordsActedOn},
                                                    {"import", fuzz::importedArchive}};
    for (const auto& [target, body] : targets) {
        const auto files = corpus(target);
        EXPECT_FALSE(files.empty()) << target;
        for (const auto& file : files)
            replay(file, body);
    }
}

// Saves on disk hold records of every form written so far: the whole
// record of each form kept in the corpus still reads, in its own form.
TEST(FuzzCorpusReplay, WholeContentsRecordsOfEveryFormRead)
{
    const std::pair<const char*, int> records[] = {{"record", 1}, {"record_attributes", 2}};
    for (const auto& [name, format] : records) {
        std::ifstream in(std::filesystem::path(TOLVA_FUZZ_CORPUS) / "contents" / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Result<Contents> read = parseContents(bytes);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->format, format) << name;
        EXPECT_FALSE(read->entries.empty()) << name;
    }
}

}  // namespace
}  // namespace tolva
