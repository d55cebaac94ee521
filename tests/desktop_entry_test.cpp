// The desktop entry reader: what it takes from the main group, escapes, lists.
#include <gtest/gtest.h>

#include "core/desktop/application_names.h"
#include "core/desktop/desktop_entry.h"
#include "core/format/slot_keys.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

// The text checks several rules at once: a comment before the group is skipped, a CRLF after the
// group header is accepted, spaces around "=" and after a value are trimmed, the first Icon wins
// over a later one, keys of a Desktop Action group are ignored, and a second [Desktop Entry] group
// does not replace the first one's Name.
TEST(DesktopEntryReader, TakesTheMainGroupOnly)
{
    const auto entry = parseDesktopEntry("# leading comment\n"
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
    // The list is split from the stored text under values: "\;" gives a literal ";" inside an
    // item, the comma stays inside "a,b", and the trailing ";" adds no empty fourth item.
    EXPECT_EQ(splitDesktopList(entry->values.at("Keywords")),
              (std::vector<std::string>{"text", "plain;quoted", "a,b"}));
    EXPECT_FALSE(entry->value("Missing").has_value());
}

TEST(DesktopEntryReader, RefusesWhatIsNotADesktopEntry)
{
    // The four texts are empty, a key with no group, only a group other than the main one, and
    // binary bytes; none of them yields an entry.
    const char* texts[] = {"", "Icon=x\n", "[Other Group]\nIcon=x\n", "\x89PNG\r\n\x1a\n binary"};
    for (const char* text : texts)
        EXPECT_FALSE(parseDesktopEntry(text).has_value()) << text;
    // A path that cannot be read gives no value rather than an error.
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

// Example: "sr_RS.UTF-8@latin" drops the encoding, keeps the modifier, and yields four keys from
// country-and-modifier down to the language alone; C, POSIX and the empty name give no keys at
// all.
TEST(ApplicationNames, LocaleKeysGoFromTheMostExactToTheLanguageAlone)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"sr_RS.UTF-8@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"}},
        {"it_IT.UTF-8", {"it_IT", "it"}},
        {"de", {"de"}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        {"", {}},
    };
    for (const auto& [name, keys] : cases)
        EXPECT_EQ(desktopLocaleKeys(name), keys) << name;
}

// The Name a user reads on their desktop, in their language; a slot's
// stored default word gives way to it, a typed name never does.
TEST(ApplicationNames, SlotShowsTheApplicationsNameInTheUsersLanguage)
{
    test::TempDir dir;
    const std::string entry = dir / "org.example.Editor.desktop";
    test::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Text Editor\nName[it]=Editor di testo\n"
                           "Name[de_AT]=Texteditor\n");
    const std::string key = slotKeyFor(3, entry);
    // LC_ALL and LC_MESSAGES are emptied so that LANG alone picks the language in the blocks
    // below.
    test::ScopedVariable noAll("LC_ALL", "");
    test::ScopedVariable noMessages("LC_MESSAGES", "");
    {
        test::ScopedVariable lang("LANG", "it_IT.UTF-8");
        // it_IT finds no Name[it_IT], so the next key, "it", picks the Italian name; Name[de_AT]
        // is never reached.
        EXPECT_EQ(shownSlotName(kUnassigned, key), "Editor di testo");
        EXPECT_EQ(shownSlotName("My editor", key), "My editor");
    }
    {
        test::ScopedVariable lang("LANG", "fr_FR.UTF-8");
        // No key for fr matches, so the plain Name is shown.
        EXPECT_EQ(shownSlotName(kUnassigned, key), "Text Editor");
    }
    // Not a desktop entry, or one without a name: the file's name.
    EXPECT_EQ(shownSlotName(kUnassigned, slotKeyFor(4, "/usr/bin/vim")), "vim");
    test::writeFile(dir / "nameless.desktop", "[Desktop Entry]\nType=Application\n");
    // The entry has no Name, so the file's name is shown without its ".desktop" ending.
    EXPECT_EQ(shownSlotName(kUnassigned, slotKeyFor(5, dir / "nameless.desktop")), "nameless");
    // An unassigned slot keeps its word for the caller to translate.
    EXPECT_EQ(shownSlotName(kUnassigned, kUnassigned), "");
    // A typed name is kept even when the slot has no application.
    EXPECT_EQ(shownSlotName("Kept name", kUnassigned), "Kept name");
}

}  // namespace
}  // namespace tolva
