// The trees backup_bench saves: many small settings files with two large
// ones, a browser-like profile and a set of dotfiles. Each is made the same
// way on every run (fixed seeds), in a folder that must not exist yet.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// A new file (or one emptied first) holding size bytes of data; the bench
// stops with the reason when it cannot be written.
void writeBytes(const std::string& path, const char* data, std::size_t size);

// Small files of 1 to 64 KiB in nested folders (group<N>/sub<M>), a link
// every 200 files, and two files of 64 MiB.
void buildSettingsTree(const std::string& root, int files);
// The path of small file i of that tree.
std::string settingsFilePath(const std::string& root, int i);

// A browser-like profile: 30 database files of 1 to 50 MiB (about 410 MiB in
// all), each a run of 4 KiB pages of pseudo-random bytes behind the SQLite
// header "SQLite format 3\0"; 2,950 cache-like files of 1 to 64 KiB in nested
// folders, a few small settings files and five links. About 3,000 files.
void buildProfile(const std::string& root);

// Dotfiles: 200 text files of 100 B to 8 KiB, at the top and in a few
// folders, and 20 links to them, ten of them at the top.
void buildDotfiles(const std::string& root);

}  // namespace bench
