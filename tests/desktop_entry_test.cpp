// The desktop entry reader: what it takes from the main group, escapes, lists.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "core/desktop/desktop_entry.h"

namespace tolva {
namespace {

TEST(DesktopEntryReader, TakesTheMainGroupOnly)
{
    const auto entry = parseDesktopEntry(
        "# leading comment\n"
        "[Desktop Entry]\r\n"
        "Name=Text Editor\n"
        "Name[de]=Texteditor\n"
        "Icon = org.example.Editor \n"
        "Keywords=text;plain\\;quoted;a,b;\n"
        "Comment=Line\\none\\ttab\\sspace\\\\slash \\q\n"
        "Exec=editor %F\n"
        "Icon=second-definition-ignored\n"
        "[Desktop Action new-window]\n"
        "Icon=action-icon\n"
        "[Desktop Entry]\n"
        "Name=a repeated main group is not the main group\n");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->value("Name"), "Text Editor");
    EXPECT_EQ(entry->value("Name[de]"), "Texteditor");
    EXPECT_EQ(entry->value("Icon"), "org.example.Editor");
    EXPECT_EQ(entry->value("Comment"), "Line\none\ttab space\\slash \\q");
    EXPECT_EQ(splitDesktopList(entry->values.at("Keywords")),
              (std::vector<std::string>{"text", "plain;quoted", "a,b"}));
    EXPECT_FALSE(entry->value("Missing").has_value());
}

TEST(DesktopEntryReader, RefusesWhatIsNotADesktopEntry)
{
    const char* texts[] = {"", "Icon=x\n", "[Other Group]\nIcon=x\n", "\x89PNG\r\n\x1a\n binary"};
    for (const char* text : texts)
        EXPECT_FALSE(parseDesktopEntry(text).has_value()) << text;
    EXPECT_FALSE(readDesktopEntry("/nonexistent/entry.desktop").has_value());
}

TEST(DesktopEntryReader, ReadsAFile)
{
    test::TempDir dir;
    test::writeFile(dir / "a.desktop", "[Desktop Entry]\nIcon=/usr/share/pixmaps/a.png\n");
    const auto entry = readDesktopEntry(dir / "a.desktop");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->value("Icon"), "/usr/share/pixmaps/a.png");
}

}  // namespace
}  // namespace tolva
