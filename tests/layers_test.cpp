// The core is the layer under the window: no file in app/core (nor in
// app/cli, which runs without a display) may include a header of Qt's GUI or
// widget modules, nor anything of app/gui.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The headers a core file includes that Qt Core does not provide, and its
// includes of the window's code.
std::vector<std::string> outsideTheCore(const fs::path& file, const fs::path& qtCoreHeaders)
{
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<std::string> found;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, include))
            continue;
        const std::string header = match[1];
        const bool qtHeader = header.rfind("Qt", 0) == 0 || (header.size() > 1 && header[0] == 'Q' && std::isupper(header[1]));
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
