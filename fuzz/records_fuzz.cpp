// The records an operation finds in the backup tree (an undo entry's record,
// the journal) on arbitrary bytes, acted on for real: whatever they name,
// recovery and undo touch nothing but the listed item and the backup tree.
//
// An input is an undo record, "@@@@", then a journal. "@ROOT@" in either
// stands for the folder the target works in, so that an input can name real
// paths there: the listed item (@ROOT@/home/item), a user's file beside it
// and a folder elsewhere (@ROOT@/outside), which hold a decoy with the
// temporary prefix and a history folder of their own.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "core/backup/engine.h"
#include "core/backup/undo_operation.h"
#include "core/fs/fileops.h"
#include "fuzz_check.h"

namespace tolva::fuzz {
namespace {

const std::string kSeparator = "@@@@";
const std::string kRoot = "@ROOT@";

std::string withRoot(std::string text, const std::string& root)
{
    for (std::size_t at = 0; (at = text.find(kRoot, at)) != std::string::npos; at += root.size())
        text.replace(at, kRoot.size(), root);
    return text;
}

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + path);
}

// Every entry below folder with its type and, for a file, its bytes.
void describe(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& into)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            into[prefix + name] = "folder";
            describe(path, prefix + name + "/", into);
        } else {
            std::ifstream in(path, std::ios::binary);
            into[prefix + name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    ::closedir(dir);
}

const std::string& workFolder()
{
    // Never destroyed: the exit handler that removes the folder needs it.
    static const std::string& folder = *new std::string([] {
        std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        if (const char* tmp = std::getenv("TOLVA_FUZZ_TMP"))
            base = tmp;
        std::string pattern = base + "/tolva-fuzz-records-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder for the records target");
        std::atexit([] { (void)removeTree(workFolder()); });
        return pattern;
    }());
    return folder;
}

}  // namespace

void recordsActedOn(const std::uint8_t* data, std::size_t size)
{
    const std::string root = workFolder();
    if (!removeTree(root).ok())
        throw std::runtime_error("cannot empty " + root);
    makeFolder(root);
    for (const char* folder :
         {"/home", "/home/item.d", "/outside", "/outside/.tolva-tmp-new-decoy", "/outside/.tolva-history", "/install",
          "/install/SavedPrefs", "/install/SavedPrefs/.tolva-history", "/install/SavedPrefs/.tolva-history/03-App"})
        makeFolder(root + folder);
    write(root + "/home/item", "item");
    write(root + "/home/beside", "the user's, not listed");
    write(root + "/outside/secret", "the user's secret");
    write(root + "/outside/.tolva-tmp-new-decoy/kept", "the user's");
    write(root + "/outside/.tolva-tmp-old-decoy", "the user's");

    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSeparator);
    const std::string record = withRoot(input.substr(0, split), root);
    const std::string journal = split == std::string::npos ? std::string() : withRoot(input.substr(split + 4), root);
    const std::string entry = root + "/install/SavedPrefs/.tolva-history/03-App/20261212-225431-123-restore";
    makeFolder(entry);
    write(entry + "/.tolva-undo", record);
    if (!journal.empty())
        write(root + "/install/SavedPrefs/.tolva-tmp-journal", journal);

    std::map<std::string, std::string> before;
    describe(root + "/outside", "", before);
    ListedItems listed;
    listed.add("03-App", {root + "/home/item", root + "/home/item.d"});
    (void)recoverInterruptedOperation(root + "/install", listed, root + "/nobody");
    if (const std::optional<UndoEntry> latest = latestUndoEntry(root + "/install", listed))
        (void)undo(root + "/install", root + "/nobody", *latest, UndoOptions{listed});
    std::map<std::string, std::string> after;
    describe(root + "/outside", "", after);
    check(after == before, "a record made the engine touch a folder outside the listed items");
    struct stat st {};
    check(::lstat((root + "/home/beside").c_str(), &st) == 0, "a record made the engine move a file beside the item");
}

}  // namespace tolva::fuzz

TOLVA_FUZZ_ENTRY(tolva::fuzz::recordsActedOn)
