// The layers of the program, lowest first. The core is the layer under the
// window: no file in app/core (nor in app/cli, which runs without a display)
// may include a header of Qt's GUI or widget modules, nor anything of
// app/gui. Inside the core each folder is a room that includes only rooms
// below it: base, platform, fs, format, then the engine's rooms, then what
// serves the window and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The core's rooms, lowest first; a room may include its own headers and
// those of any room with a lower rank. Rooms of one rank stand beside each
// other and include nothing of each other.
struct Room {
    const char* folder;
    int rank;
};
constexpr Room kRooms[] = {
    {"core/base", 0},        {"core/platform", 1},        {"core/fs", 2},
    {"core/format", 3},      {"core/backup/places", 4},   {"core/backup/record", 5},
    {"core/backup/copy", 6}, {"core/backup/journal", 7},  {"core/backup/history", 8},
    {"core/backup", 9},      {"core/backup/compare", 10}, {"core/app", 11},
    {"core/store", 12},      {"core/desktop", 12},        {"core/transfer", 13},
};

// The room a path below app/ lies in (the longest folder that holds it), or none.
const Room* roomOf(const std::string& path)
{
    const Room* found = nullptr;
    for (const Room& room : kRooms) {
        const std::string folder = std::string(room.folder) + "/";
        if (path.rfind(folder, 0) == 0 && (!found || folder.size() > std::string(found->folder).size() + 1))
            found = &room;
    }
    return found;
}

// Every header the file includes, by its name between <> or "".
std::vector<std::string> includesOf(const fs::path& file)
{
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<std::string> headers;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (std::regex_search(line, match, include))
            headers.push_back(match[1]);
    }
    return headers;
}

// The core headers the file at path (below app/) includes from a room it
// may not use: a higher one, or one beside it.
std::vector<std::string> climbingIncludes(const fs::path& file, const std::string& path)
{
    const Room* own = roomOf(path);
    std::vector<std::string> found;
    if (!own)
        return found;
    for (const std::string& header : includesOf(file)) {
        if (header.rfind("core/", 0) != 0)
            continue;
        const Room* room = roomOf(header);
        if (!room)
            found.push_back(header + " (in no room)");
        else if (room != own && room->rank >= own->rank)
            found.push_back(header);
    }
    return found;
}

// The headers a core file includes that Qt Core does not provide, and its
// includes of the window's code.
std::vector<std::string> outsideTheCore(const fs::path& file, const fs::path& qtCoreHeaders)
{
    std::vector<std::string> found;
    for (const std::string& header : includesOf(file)) {
        const bool qtHeader = header.rfind("Qt", 0) == 0
                              || (header.size() > 1 && header[0] == 'Q' && std::isupper(header[1]));
        if (header.rfind("gui/", 0) == 0 || header.rfind("ui_", 0) == 0)
            found.push_back(header);
        else if (qtHeader && header.rfind("QtCore/", 0) != 0 && !fs::exists(qtCoreHeaders / header))
            found.push_back(header);
    }
    return found;
}

}  // namespace

// The command line too: it runs where there is no display.
TEST(Layers, CoreAndCommandLineIncludeNothingOfTheWindow)
{
    const fs::path qtCoreHeaders = fs::path(TOLVA_QTCORE_HEADERS);
    ASSERT_TRUE(fs::exists(qtCoreHeaders / "QString")) << qtCoreHeaders;
    for (const char* layer : {"app/core", "app/cli"}) {
        const fs::path folder = fs::path(TOLVA_SOURCE_DIR) / layer;
        std::size_t read = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || (entry.path().extension() != ".cpp" && entry.path().extension() != ".h"))
                continue;
            ++read;
            for (const std::string& header : outsideTheCore(entry.path(), qtCoreHeaders))
                ADD_FAILURE() << layer << "/" << entry.path().lexically_relative(folder) << " includes " << header;
        }
        EXPECT_GT(read, 0u) << layer;
    }
}

// The checker itself catches both kinds of include.
TEST(Layers, CheckerFindsWidgetGuiAndWindowIncludes)
{
    const fs::path file = fs::temp_directory_path() / "tolva-layers-probe.cpp";
    std::ofstream(file) << "#include <QString>\n#include <QWidget>\n#include <QtGui/QIcon>\n"
                           "#include \"gui/main_window.h\"\n#include <vector>\n";
    const fs::path qtCoreHeaders = fs::path(TOLVA_QTCORE_HEADERS);
    EXPECT_EQ(outsideTheCore(file, qtCoreHeaders),
              (std::vector<std::string>{"QWidget", "QtGui/QIcon", "gui/main_window.h"}));
    fs::remove(file);
}

// Every core file lies in a room and includes only rooms below its own.
TEST(Layers, CoreRoomsIncludeOnlyLowerRooms)
{
    const fs::path app = fs::path(TOLVA_SOURCE_DIR) / "app";
    std::size_t read = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(app / "core")) {
        const fs::path& file = entry.path();
        if (!entry.is_regular_file() || (file.extension() != ".cpp" && file.extension() != ".h"))
            continue;
        ++read;
        const std::string path = file.lexically_relative(app).generic_string();
        if (!roomOf(path))
            ADD_FAILURE() << path << " lies in no room";
        for (const std::string& header : climbingIncludes(file, path))
            ADD_FAILURE() << path << " includes " << header;
    }
    EXPECT_GT(read, 0u);
}

// The checker catches an include that climbs, one from a room beside, and
// one of a folder that is no room; it lets a room use its own and lower ones.
TEST(Layers, CheckerFindsIncludesThatClimb)
{
    const fs::path file = fs::temp_directory_path() / "tolva-rooms-probe.cpp";
    std::ofstream(file) << "#include \"core/base/error.h\"\n#include \"core/fs/fd.h\"\n"
                           "#include \"core/backup/journal/journal.h\"\n#include \"core/backup/engine.h\"\n"
                           "#include \"core/store/store.h\"\n#include \"core/nowhere.h\"\n#include <vector>\n";
    EXPECT_EQ(climbingIncludes(file, "core/fs/planted.cpp"),
              (std::vector<std::string>{"core/backup/journal/journal.h", "core/backup/engine.h", "core/store/store.h",
                                        "core/nowhere.h (in no room)"}));
    EXPECT_EQ(climbingIncludes(file, "core/desktop/planted.cpp"),
              (std::vector<std::string>{"core/store/store.h", "core/nowhere.h (in no room)"}));
    EXPECT_EQ(climbingIncludes(file, "core/backup/record/planted.cpp"),
              (std::vector<std::string>{"core/backup/journal/journal.h", "core/backup/engine.h", "core/store/store.h",
                                        "core/nowhere.h (in no room)"}));
    fs::remove(file);
}
