// Path rules and the names derived from a slot key, on arbitrary keys: no
// crash, no character cut in half, and a slot backup folder that the engine
// does not refuse is exactly one component under the backup folder.
#include "core/backup/engine.h"
#include "core/backup/places/safety.h"
#include "core/base/paths.h"
#include "core/format/slot_keys.h"
#include "core/fs/tempnames.h"
#include "fuzz_check.h"

namespace tolva::fuzz {
namespace {

bool startsWithContinuation(const std::string& text)
{
    return !text.empty() && (static_cast<unsigned char>(text[0]) & 0xC0) == 0x80;
}

bool isSameOrBelow(const std::string& path, const std::string& folder)
{
    return path == folder
           || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
               && path[folder.size()] == '/');
}

}  // namespace

void namesAndPaths(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return;
    const std::size_t index = data[0] % 16;
    const std::string key(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool valid = isValidUtf8(key);

    // Character substrings split the text in two whole parts.
    const std::string head = utf8Left(key, index);
    const std::string tail = utf8Mid(key, index);
    check(head + tail == key, "substrings do not make up the text");
    check(!startsWithContinuation(tail) || head.empty(), "a substring starts inside a character");
    if (valid)
        check(isValidUtf8(head) && isValidUtf8(tail), "a substring cut a character in half");
    check(keyPrefix(key) + pathPart(key) == key, "key prefix and path part do not make up the key");

    const std::string name = slotBackupFolderName(key);
    if (valid)
        check(isValidUtf8(name), "the slot backup folder name cut a character in half");
    const std::string install = "/srv/tolva install";
    SlotContext slot{install, key, {}, "/home/someone"};
    if (!refusalOfSlotFolder(key, name)) {
        check(!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
                  && name.find('\0') == std::string::npos && !isTemporaryName(name),
              "an unsafe slot backup folder name is not refused");
        const std::string folder = slotBackupFolderPath(slot);
        check(parentPath(folder) == backupFolderPath(install) && fileNameOf(folder) == name,
              "the slot backup folder is not one component under the backup folder");
    }

    // Path rules keep their shape on any text.
    const std::string parent = parentPath(key);
    const std::string last = fileNameOf(key);
    check(last == "/" || last.find('/') == std::string::npos, "the last component holds a slash");
    if (!key.empty() && key[0] == '/')
        check(!parent.empty() && parent[0] == '/', "the parent of an absolute path is not absolute");
    check(parent.size() <= key.size() && withoutExtension(key).size() <= key.size(), "a shortened path grew");
    const std::string nested = joinPath("/base", key);
    check(isSameOrBelow(nested, "/base"), "an appended component escapes its base");
    (void)slotKeyFor(static_cast<int>(index) - 3, key);
    (void)normalizedPath(key);

    // An item the engine accepts nests under the slot backup folder.
    if (!refusalOfItem(key, "/home/someone", backupFolderPath(install))) {
        const std::string copy = backupCopyPath("/b/s", key);
        check(isSameOrBelow(copy, "/b/s") && copy != "/b/s", "a backup copy lies outside its slot folder");
    }

    const std::string temporary = temporaryName("new", key);
    check(temporary.size() <= 255 && isTemporaryName(temporary), "a temporary name is too long or unmarked");
    if (valid)
        check(isValidUtf8(temporary), "a temporary name cut a character in half");
}

}  // namespace tolva::fuzz

TOLVA_FUZZ_ENTRY(tolva::fuzz::namesAndPaths)
