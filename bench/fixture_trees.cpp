#include "fixture_trees.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace bench {

void writeBytes(const std::string& path, const char* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

namespace {

std::vector<char> makeNoise(std::size_t size, std::mt19937_64& random)
{
    std::vector<char> noise(size);
    for (std::size_t i = 0; i + 8 <= noise.size(); i += 8) {
        const std::uint64_t value = random();
        std::copy_n(reinterpret_cast<const char*>(&value), 8, noise.data() + i);
    }
    return noise;
}

// Makes every missing folder on the way to path's parent.
void makeParents(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (::mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) {
            std::perror(path.substr(0, slash).c_str());
            std::exit(1);
        }
}

void writeUnder(const std::string& path, const char* data, std::size_t size)
{
    makeParents(path);
    writeBytes(path, data, size);
}

void linkUnder(const std::string& target, const std::string& path)
{
    makeParents(path);
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// A database-like file: the SQLite header, its page size (4096, big-endian)
// and then pages of noise.
void writeDatabase(const std::string& path, const std::vector<char>& noise, std::size_t pages, std::size_t offset)
{
    std::vector<char> bytes(noise.begin() + static_cast<std::ptrdiff_t>(offset),
                            noise.begin() + static_cast<std::ptrdiff_t>(offset + pages * 4096));
    static const char header[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    std::copy_n(header, sizeof header, bytes.data());
    bytes[16] = 0x10;
    bytes[17] = 0x00;
    writeUnder(path, bytes.data(), bytes.size());
}

}  // namespace

std::string settingsFilePath(const std::string& root, int i)
{
    return root + "/group" + std::to_string(i / 1000) + "/sub" + std::to_string(i % 10) + "/file" + std::to_string(i)
           + ".plist";
}

void buildSettingsTree(const std::string& root, int files)
{
    std::mt19937_64 random(42);
    std::vector<char> noise = makeNoise(64 << 20, random);
    ::mkdir(root.c_str(), 0755);
    for (int i = 0; i < files; ++i) {
        const std::string top = root + "/group" + std::to_string(i / 1000);
        const std::string folder = top + "/sub" + std::to_string(i % 10);
        if (i % 1000 == 0)
            ::mkdir(top.c_str(), 0755);
        if (i % 1000 < 10)
            ::mkdir(folder.c_str(), 0755);
        const std::size_t size = 1024 + random() % (63 * 1024 + 1);
        const std::size_t offset = random() % (noise.size() - size);
        writeBytes(settingsFilePath(root, i), noise.data() + offset, size);
        if (i % 200 == 0)
            ::symlink(("file" + std::to_string(i) + ".plist").c_str(), (folder + "/link" + std::to_string(i)).c_str());
    }
    writeBytes(root + "/large1.db", noise.data(), noise.size());
    std::reverse(noise.begin(), noise.end());
    writeBytes(root + "/large2.db", noise.data(), noise.size());
}

void buildProfile(const std::string& root)
{
    std::mt19937_64 random(43);
    const std::vector<char> noise = makeNoise(64 << 20, random);
    ::mkdir(root.c_str(), 0755);
    const std::string profile = root + "/Default";

    // Sizes from 1 MiB up to 50 MiB, few large and many small.
    static const char* const named[] = {"History",   "Cookies",   "Web Data",       "Favicons",      "Login Data",
                                        "Top Sites", "Shortcuts", "Network Action", "Media History", "Affiliation"};
    constexpr int kDatabases = 30;
    for (int i = 0; i < kDatabases; ++i) {
        const double share = std::pow(static_cast<double>(kDatabases - 1 - i) / (kDatabases - 1), 3);
        const std::size_t pages = (1 << 8) + static_cast<std::size_t>(share * (49 << 8));
        const std::size_t offset = (random() % (noise.size() - pages * 4096)) & ~std::size_t{4095};
        const std::string path = i < 10 ? profile + "/" + named[i]
                                        : profile + "/storage/site-" + std::to_string(i) + "/idb/data.sqlite";
        writeDatabase(path, noise, pages, offset);
    }

    // Cache-like files: most in a hashed cache, the rest as script caches,
    // extensions and a leveldb folder.
    constexpr int kCacheFiles = 2950;
    for (int i = 0; i < kCacheFiles; ++i) {
        const unsigned n = static_cast<unsigned>(i);
        std::string path;
        switch (i % 10) {
        case 6:
        case 7: path = profile + "/Code Cache/js/" + hex(n % 16, 2) + "/" + hex(n * 2654435761u, 8) + "_0"; break;
        case 8:
            path = profile + "/Extensions/ext" + std::to_string(n % 8) + "/1.0." + std::to_string(n % 3) + "/scripts/s"
                   + std::to_string(i) + ".js";
            break;
        case 9: path = profile + "/Local Storage/leveldb/" + std::to_string(100000 + i) + ".ldb"; break;
        default: path = profile + "/Cache/Cache_Data/" + hex(n % 64, 2) + "/f_" + hex(n, 6);
        }
        const std::size_t size = 1024 + random() % (63 * 1024 + 1);
        writeUnder(path, noise.data() + random() % (noise.size() - size), size);
    }

    const std::string preferences = "{\"profile\":{\"name\":\"Person 1\"},\"browser\":{\"window\":{\"w\":1200}}}\n";
    for (const char* name : {"/Default/Preferences", "/Default/Secure Preferences", "/Local State", "/Last Version"})
        writeUnder(root + name, preferences.data(), preferences.size());
    linkUnder("Default", root + "/Profile 1");
    linkUnder("Cache_Data", profile + "/Cache/current");
    linkUnder("History", profile + "/History-link");
    linkUnder("../Local State", profile + "/Local State");
    linkUnder("1.0.0", profile + "/Extensions/ext0/current");
}

void buildDotfiles(const std::string& root)
{
    std::mt19937_64 random(44);
    static const char* const words[] = {"alias", "export", "set",   "color", "true",   "false", "path",
                                        "font",  "size",   "theme", "bind",  "prompt", "=",     "#"};
    static const char* const folders[] = {
        "", ".config/shell", ".config/editor", ".config/git", ".config/term", ".local/share/notes", ".vim/after"};
    ::mkdir(root.c_str(), 0755);
    constexpr int kFiles = 200;
    std::vector<std::string> made;
    for (int i = 0; i < kFiles; ++i) {
        const std::size_t size = 100 + random() % (8 * 1024 - 100 + 1);
        std::string text;
        while (text.size() < size) {
            text += words[random() % std::size(words)];
            text += random() % 8 ? ' ' : '\n';
        }
        text.resize(size - 1);
        text += '\n';
        const std::string folder = folders[i % std::size(folders)];
        const std::string name = (folder.empty() ? ".rc" : "file") + std::to_string(i) + ".conf";
        const std::string relative = folder.empty() ? name : folder + "/" + name;
        writeUnder(root + "/" + relative, text.data(), text.size());
        made.push_back(relative);
    }
    // Ten links at the top to files in the folders, ten in the folders to
    // files beside them.
    for (int i = 0; i < 10; ++i)
        linkUnder(made[static_cast<std::size_t>(7 * i + 1)], root + "/.link" + std::to_string(i));
    for (int i = 0; i < 10; ++i) {
        const std::string& target = made[static_cast<std::size_t>(7 * i + 8)];
        const std::string folder = target.substr(0, target.rfind('/'));
        linkUnder(target.substr(folder.size() + 1), root + "/" + folder + "/current" + std::to_string(i));
    }
}

}  // namespace bench
