// Settings suggestions: the table of well-known applications, the name
// rules, bundles, what is never suggested, and the size of a suggestion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/desktop/settings_suggestions.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// Folds each byte with std::tolower; the cast to unsigned char keeps bytes above 127 from reaching
// tolower as negative values. The rules match names in any case, so the tests compare paths in
// this folded form.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A home with its own XDG folders, none of them under it, so that a
// suggestion shows by its path which rule made it.
struct TestHome {
    // Declared before env on purpose: members are built in declaration order, and env's paths are
    // made from dir.
    TempDir dir;
    // The fields are home, configuration, data, state and cache, in that order. All four XDG
    // folders lie under dir/xdg, away from home, so a path made from a default such as ~/.config
    // cannot pass for one made from the set folder.
    SettingsEnvironment env{dir / "home", dir / "xdg/config", dir / "xdg/data", dir / "xdg/state", dir / "xdg/cache"};

    TestHome()
    {
        // Every folder exists before any test runs. Desktop entries go in dir/apps, outside home
        // and the XDG folders, so an entry file never shows up as a settings place.
        for (const std::string& folder : {env.home, env.configHome, env.dataHome, env.stateHome, env.cacheHome})
            fs::create_directories(folder);
        fs::create_directories(dir / "apps");
    }

    // "C/x" in the configuration folder, "D/" data, "S/" state, "K/" cache, "~/" home.
    std::string at(const std::string& where) const
    {
        // where[1] is taken to be the slash, so where needs at least two characters. For example,
        // "C/notes/" gives configHome + "/notes/". Any letter not listed, "~" included, falls
        // through to home.
        const std::string rest = where.substr(2);
        switch (where[0]) {
        case 'C': return env.configHome + "/" + rest;
        case 'D': return env.dataHome + "/" + rest;
        case 'S': return env.stateHome + "/" + rest;
        case 'K': return env.cacheHome + "/" + rest;
        default: return env.home + "/" + rest;
        }
    }

    // A trailing "/" makes a folder with a file in it, else a file.
    void create(const std::string& path) const
    {
        // A folder gets a settings.ini inside it, so it is never an empty directory. The path must
        // not be empty, since back() is read first.
        if (path.back() == '/') {
            fs::create_directories(path);
            writeFile(path + "settings.ini", "[General]\n");
        } else {
            // Parents are made first, so a file can be placed at any depth, such as
            // Library/Preferences/x.plist.
            fs::create_directories(fs::path(path).parent_path());
            writeFile(path, "setting=1\n");
        }
    }

    // Writes dir/apps/<id>.desktop as the entry header and Type line followed by keys unchanged,
    // so each key line in keys must end in "\n". The returned path is what suggest takes.
    std::string desktopEntry(const std::string& id, const std::string& keys) const
    {
        const std::string path = dir / ("apps/" + id + ".desktop");
        writeFile(path, "[Desktop Entry]\nType=Application\n" + keys);
        return path;
    }

    // application is the path of a desktop entry or of a bundle folder; the lookup uses this
    // home's env, never the real environment.
    std::vector<SettingsSuggestion> suggest(const std::string& application) const
    {
        return suggestSettingsLocations(application, env);
    }
};

// The prefix is matched with a slash after it, so "/x/cache2" is not under "/x/cache", while
// "/x/cache" itself counts.
bool underFolder(const std::string& path, const std::string& folder)
{
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

// home is "/h" and every XDG value is empty, so each location expands with the defaults under /h.
// Every expansion has to start with "/h/" and must not end in a cache name.
TEST(KnownSettingsLocations, EveryEntryHasNamesLocationsAndADocumentationSource)
{
    const std::vector<KnownApplication>& table = knownApplications();
    EXPECT_GE(table.size(), 40u);
    const SettingsEnvironment env = SettingsEnvironment{"/h", "", "", "", ""};
    std::set<std::string> names;
    for (const KnownApplication& app : table) {
        SCOPED_TRACE(app.names.front());
        // The documentation source has to be an http or https address.
        EXPECT_TRUE(app.source.rfind("https://", 0) == 0 || app.source.rfind("http://", 0) == 0) << app.source;
        ASSERT_FALSE(app.locations.empty());
        for (const std::string& location : app.locations) {
            const std::string path = expandLocation(location, env);
            EXPECT_TRUE(path.rfind("/h/", 0) == 0) << location;
            EXPECT_FALSE(isCacheName(fs::path(path).filename().string())) << location;
        }
        // A name is recorded in lower case, so two entries that differ only in case fail here with
        // the name reported.
        for (const std::string& name : app.names)
            EXPECT_TRUE(names.insert(lowered(name)).second) << "matched by two entries: " << name;
    }
}

TEST(KnownSettingsLocations, ParserRefusesIncompleteTables)
{
    // Each case leaves out one required part of a table. The parser has to return an empty
    // optional for each, not a partial table.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{"},
        {"no applications", R"({"applications": []})"},
        {"no source", R"({"applications": [{"names": ["a"], "locations": ["~/.a"]}]})"},
        {"no locations", R"({"applications": [{"names": ["a"], "locations": [], "source": "https://a"}]})"},
        {"no names", R"({"applications": [{"locations": ["~/.a"], "source": "https://a"}]})"},
    };
    for (const auto& [what, text] : cases)
        EXPECT_FALSE(parseKnownApplications(text).has_value()) << what;
    // The good table keeps its locations in their written order, and the trailing slash that marks
    // a folder is kept.
    const auto good = parseKnownApplications(
        R"({"applications": [{"names": ["a", "b"], "locations": ["~/.a", "$XDG_CONFIG_HOME/a/"], "source": "https://a"}]})");
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->front().locations, (std::vector<std::string>{"~/.a", "$XDG_CONFIG_HOME/a/"}));
}

TEST(KnownSettingsLocations, TokensExpandWithTheXdgDefaults)
{
    // Empty and relative XDG values fall back to the defaults under home. Here "relative/ignored"
    // for data still gives /h/.local/share/a. The trailing slash is dropped from the expanded
    // path.
    const SettingsEnvironment unset{"/h", "", "relative/ignored", "", ""};
    EXPECT_EQ(expandLocation("~/.a", unset), "/h/.a");
    EXPECT_EQ(expandLocation("$XDG_CONFIG_HOME/a/", unset), "/h/.config/a");
    EXPECT_EQ(expandLocation("$XDG_DATA_HOME/a", unset), "/h/.local/share/a");
    EXPECT_EQ(expandLocation("$XDG_STATE_HOME/a", unset), "/h/.local/state/a");
    EXPECT_EQ(expandLocation("$XDG_CONFIG_HOME/a", SettingsEnvironment{"/h", "/x", "", "", ""}), "/x/a");
    // Both the cache token and a path outside home expand to "", which is how a location is
    // refused.
    EXPECT_EQ(expandLocation("$XDG_CACHE_HOME/a", unset), "");  // never a cache
    EXPECT_EQ(expandLocation("/etc/a", unset), "");
}

// Every table entry's documented places made in one home, with a cache of
// each application beside them: each application's suggestions hold all of
// its places, and nothing that neither its table entry nor a rule reaches.
TEST(SettingsSuggestions, EveryTableEntryIsSuggestedInAHomeBuiltFromTheTable)
{
    TestHome home;
    for (const KnownApplication& app : knownApplications()) {
        for (const std::string& location : app.locations) {
            const std::string path = expandLocation(location, home.env);
            // expandLocation drops a folder's trailing slash, so it is added back to make create
            // build a folder, not a file.
            home.create(location.back() == '/' ? path + "/" : path);
        }
        // A cache folder named after each application sits beside its places and must never appear
        // among the suggestions.
        home.create(home.env.cacheHome + "/" + app.names.front() + "/");
    }
    for (const KnownApplication& app : knownApplications()) {
        const std::string name = app.names.front();
        SCOPED_TRACE(name);
        // The entry's id, Name and Exec all carry the first name, so the rules can reach only
        // places made from that one name.
        const std::vector<SettingsSuggestion> suggestions =
            home.suggest(home.desktopEntry(name, "Name=" + name + "\nExec=" + name + " %U\n"));

        // Every entry that shares the name in any case contributes its locations. The rule places
        // follow: folders named after the application in configuration, data, state and ~/snap,
        // plus ~/.name and ~/.namerc.
        std::set<std::string> reachable;  // lower case: the rules match any case
        for (const KnownApplication& other : knownApplications()) {
            for (const std::string& otherName : other.names) {
                if (lowered(otherName) != lowered(name))
                    continue;
                for (const std::string& location : other.locations)
                    reachable.insert(lowered(expandLocation(location, home.env)));
            }
        }
        for (const std::string& folder :
             {home.env.configHome, home.env.dataHome, home.env.stateHome, home.env.home + "/snap"})
            reachable.insert(lowered(folder + "/" + name));
        reachable.insert(lowered(home.env.home + "/." + name));
        reachable.insert(lowered(home.env.home + "/." + name + "rc"));

        // Each of the application's own locations must be present, must exist, must be a folder
        // exactly when its location ends in "/", and must name the table and the entry's source.
        for (const std::string& location : app.locations) {
            const std::string path = expandLocation(location, home.env);
            const auto found = std::find_if(suggestions.begin(), suggestions.end(),
                                            [&](const SettingsSuggestion& s) { return s.path == path; });
            ASSERT_NE(found, suggestions.end()) << location;
            EXPECT_TRUE(found->exists) << location;
            EXPECT_EQ(found->isFolder, location.back() == '/') << location;
            EXPECT_EQ(found->origin, SettingsSuggestion::Origin::Table);
            EXPECT_EQ(found->source, app.source);
        }
        for (const SettingsSuggestion& suggestion : suggestions) {
            EXPECT_TRUE(reachable.count(lowered(suggestion.path))) << "out of reach: " << suggestion.path;
            EXPECT_FALSE(underFolder(suggestion.path, home.env.cacheHome)) << suggestion.path;
        }
        // Table entries come first.
        EXPECT_EQ(suggestions.front().origin, SettingsSuggestion::Origin::Table);
    }
}

TEST(SettingsSuggestions, TableEntriesAreOfferedBeforeTheyExist)
{
    TestHome home;
    // Nothing is made in this home, yet the single table place for this id is still returned,
    // marked as not existing. This differs from the rule cases, where nothing made means nothing
    // suggested.
    const auto suggestions = home.suggest(home.desktopEntry("org.mozilla.firefox", "Exec=firefox %u\n"));
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0].path, home.env.home + "/.mozilla/firefox");
    EXPECT_FALSE(suggestions[0].exists);
    EXPECT_EQ(suggestions[0].origin, SettingsSuggestion::Origin::Table);
}

// Paths in existing and expected use TestHome::at notation. "a->b" makes a as a symbolic link to
// b.
struct RuleCase {
    const char* what;
    std::string id;
    std::string keys;                   // lines of the desktop entry
    std::vector<std::string> existing;  // places made first (see TestHome::at)
    std::vector<std::string> expected;  // the suggestions, in order
};

TEST(SettingsSuggestions, RulesFindPlacesNamedAfterTheApplication)
{
    // Each case names what it tests. The expected lists give the exact order the suggestions must
    // come in; entries in existing that are left out of expected must not be suggested.
    const RuleCase cases[] = {
        {"desktop id and the last part of a reverse-DNS id",
         "org.example.Notes",
         "",
         {"C/org.example.Notes/", "C/notes/", "D/Notes/"},
         {"C/org.example.Notes", "C/notes", "D/Notes"}},
        {"executable, its folder and arguments left out",
         "notes-app",
         "Exec=/opt/bin/notetaker --new %U\n",
         {"D/notetaker/", "S/notetaker/"},
         {"D/notetaker", "S/notetaker"}},
        {"executable behind env",
         "notes-app",
         "Exec=env GDK_BACKEND=x11 \"notetaker\" %F\n",
         {"C/notetaker/"},
         {"C/notetaker"}},
        {"StartupWMClass and Name, in any case",
         "x",
         "StartupWMClass=NoteWindow\nName=Scribbles\n",
         {"S/NOTEWINDOW/", "C/scribbles/", "C/Scribbles.conf"},
         {"C/scribbles", "S/NOTEWINDOW"}},
        {"Flatpak by its X-Flatpak key: its config and data, not its cache",
         "notes",
         "X-Flatpak=org.example.Notes\nExec=/usr/bin/flatpak run org.example.Notes\n",
         {"~/.var/app/org.example.Notes/config/", "~/.var/app/org.example.Notes/data/",
          "~/.var/app/org.example.Notes/cache/", "~/.var/app/org.other.Notes/config/"},
         {"~/.var/app/org.example.Notes/config", "~/.var/app/org.example.Notes/data"}},
        {"Flatpak by a reverse-DNS id",
         "org.example.Notes",
         "",
         {"~/.var/app/org.example.notes/data/"},
         {"~/.var/app/org.example.notes/data"}},
        {"Snap, dotfile and rc file",
         "notetaker",
         "",
         {"~/snap/notetaker/", "~/.notetaker/", "~/.notetakerrc", "~/.notetaker.bak"},
         {"~/snap/notetaker", "~/.notetaker", "~/.notetakerrc"}},
        {"nothing made: nothing suggested", "notetaker", "Exec=notetaker\n", {}, {}},
        {"never a cache, never a home or XDG folder itself",
         "ccache",
         "Name=Config\nStartupWMClass=local\n",
         {"K/ccache/", "~/.ccache/", "~/.local/share/x", "~/.config/x"},
         {}},
        {"a link that leads into the cache", "notetaker", "", {"K/notetaker/", "C/notetaker->K/notetaker"}, {}},
        {"one real place once",
         "notetaker",
         "Name=Notes\n",
         {"C/notetaker/", "~/.notes->C/notetaker"},
         {"C/notetaker"}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh home, so places made for one case never reach another.
        TestHome home;
        for (const std::string& spec : c.existing) {
            if (const auto arrow = spec.find("->"); arrow != std::string::npos) {
                // The link target comes first in symlink; both ends go through at, so the link and
                // its target stay within the test tree.
                ASSERT_EQ(symlink(home.at(spec.substr(arrow + 2)).c_str(), home.at(spec.substr(0, arrow)).c_str()), 0);
                continue;
            }
            home.create(home.at(spec));
        }
        std::vector<std::string> expected;
        for (const std::string& where : c.expected)
            expected.push_back(home.at(where));
        std::vector<std::string> got;
        // Every place a rule finds must exist and be marked as coming from a rule, never from the
        // table.
        for (const SettingsSuggestion& s : home.suggest(home.desktopEntry(c.id, c.keys))) {
            got.push_back(s.path);
            EXPECT_TRUE(s.exists);
            EXPECT_EQ(s.origin, SettingsSuggestion::Origin::Rule);
        }
        EXPECT_EQ(got, expected);
    }
}

TEST(SettingsSuggestions, BundleLibraryFolders)
{
    TestHome home;
    const std::string app = home.dir / "Notes.app";
    fs::create_directories(app + "/Contents");
    // The bundle's identifier is com.example.Notes and its name is Notes. The places under Library
    // are looked up from these two values.
    writeFile(app + "/Contents/Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                            "<key>CFBundleIdentifier</key><string>com.example.Notes</string>"
                                            "<key>CFBundleName</key><string>Notes</string></dict></plist>\n");
    // The Preferences plist matches the identifier in lower case, Application Support matches the
    // name, and Containers matches the identifier. Caches and the plist of another identifier must
    // be left out.
    for (const char* made : {"Library/Preferences/com.example.notes.plist", "Library/Application Support/Notes/",
                             "Library/Containers/com.example.Notes/", "Library/Caches/com.example.Notes/",
                             "Library/Preferences/com.example.Other.plist"})
        home.create(home.env.home + "/" + made);
    const std::vector<std::string> expected = {home.env.home + "/Library/Preferences/com.example.notes.plist",
                                               home.env.home + "/Library/Application Support/Notes",
                                               home.env.home + "/Library/Containers/com.example.Notes"};
    std::vector<std::string> got;
    for (const SettingsSuggestion& s : home.suggest(app))
        got.push_back(s.path);
    EXPECT_EQ(got, expected);
}

TEST(SettingsSuggestions, CacheNames)
{
    // Matching ignores case and also covers names that only contain or extend "cache", such as
    // "GPUCache" or "cache2". "cached-settings" and ".cachet" show that some longer names still do
    // not count.
    for (const char* name : {"cache", "Cache", "caches", "Caches", "GPUCache", "Code Cache", ".ccache", "cache2"})
        EXPECT_TRUE(isCacheName(name)) << name;
    for (const char* name : {"config", "cached-settings", "nvim", ".cachet"})
        EXPECT_FALSE(isCacheName(name)) << name;
}

TEST(SettingsSize, CountsTheBytesUnderAFolderWithinItsBound)
{
    TempDir dir;
    fs::create_directories(dir / "app/nested/deeper");
    writeFile(dir / "app/a", std::string(10, 'a'));
    writeFile(dir / "app/nested/b", std::string(20, 'b'));
    writeFile(dir / "app/nested/deeper/c", std::string(30, 'c'));
    writeFile(dir / "big", std::string(1000, 'x'));
    // The link points at a 1000-byte file. Because links are not followed, the total stays at 10 +
    // 20 + 30 = 60.
    ASSERT_EQ(symlink((dir / "big").c_str(), (dir / "app/link").c_str()), 0);  // a link is not followed

    const SettingsSize whole = settingsSize(dir / "app");
    EXPECT_EQ(whole.bytes, 60u);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(settingsSize(dir / "app/nested/b").bytes, 20u);
    // A missing path counts 0 bytes and reports no problem.
    const SettingsSize missing = settingsSize(dir / "none");
    EXPECT_EQ(missing.bytes, 0u);
    EXPECT_TRUE(missing.problem.empty());  // not there is no error
    EXPECT_TRUE(whole.problem.empty());
    // A bound of 2 is too low for this tree, so the count stops early and is marked incomplete.
    EXPECT_FALSE(settingsSize(dir / "app", 2).complete);
    // What cannot be read is said, not shown as an empty folder.
    EXPECT_FALSE(settingsSize(dir / std::string(5000, 'n')).problem.empty());
}

}  // namespace
}  // namespace tolva
