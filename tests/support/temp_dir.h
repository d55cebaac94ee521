// A real temporary folder for a test, removed with everything in it at the end.
#pragma once

#include <sys/stat.h>

#include <string>

namespace tolva::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Small file helpers for fixtures.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// The entry itself, never what a link points to; throws when there is none.
struct stat lstatOf(const std::string& path);

}  // namespace tolva::test
