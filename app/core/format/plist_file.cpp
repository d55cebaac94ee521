#include "core/format/plist_file.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/base/paths.h"
#include "core/format/plist_shape.h"
#include "core/fs/fd.h"

namespace tolva {
namespace {

// Our files nest two levels deep; anything much deeper is not ours.
constexpr int kMaxNesting = 32;
// The library frees a tree (and reads a binary file) with one level of
// recursion per level of nesting, some 50 bytes of stack each. A file is
// parsed only when its nesting cannot pass these, whatever its content.
constexpr std::size_t kMaxXmlContainers = 65536;
constexpr std::uint64_t kMaxBinaryNodes = 1u << 20;

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct RawFile {
    PlistReadStatus status = PlistReadStatus::Ok;
    std::string bytes;
    std::string detail;
};

// Opened without waiting on a pipe put in the file's place, and taken only
// when it is a regular file: anything else is unreadable, as a file the
// system refuses is.
RawFile readRaw(const std::string& path)
{
    RawFile raw;
    auto refuse = [&raw](const std::string& why) {
        raw.status = PlistReadStatus::Unreadable;
        raw.detail = why;
        return raw;
    };
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd && errno == ENOENT) {
        raw.status = PlistReadStatus::Missing;
        raw.detail = errorText(ENOENT);
        return raw;
    }
    if (!fd)
        return refuse(errorText(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return refuse(errorText(errno));
    if (!S_ISREG(st.st_mode))
        return refuse("not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPlistFileSize)
        return refuse("file too large");
    Result<std::string> bytes = readAll(fd.get());
    if (!bytes)
        return refuse("cannot be read");
    if (bytes->size() > kMaxPlistFileSize)
        return refuse("file too large");
    raw.bytes = std::move(*bytes);
    return raw;
}

// Why a file is not handed to the parser at all, or none.
const char* xmlRefusal(const std::string& bytes)
{
    return xmlContainerTags(bytes) > kMaxXmlContainers ? "holds too many lists" : nullptr;
}

const char* binaryRefusal(const std::string& bytes)
{
    const BinaryPlistShape shape = binaryPlistShape(bytes, kMaxNesting, kMaxBinaryNodes);
    if (!shape.wellFormed)
        return "not a property list";
    if (shape.depth > kMaxNesting)
        return "nested too deeply";
    return shape.nodes > kMaxBinaryNodes ? "holds too many entries" : nullptr;
}

// True when arrays and dictionaries nest more than `levels` deep below and
// including node. Called only on trees whose depth is bounded already.
bool nestsDeeperThan(plist_t node, int levels)
{
    const plist_type type = plist_get_node_type(node);
    if (type != PLIST_ARRAY && type != PLIST_DICT)
        return false;
    if (levels == 0)
        return true;
    if (type == PLIST_ARRAY) {
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i)
            if (nestsDeeperThan(plist_array_get_item(node, i), levels - 1))
                return true;
        return false;
    }
    bool deeper = false;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    while (!deeper) {
        plist_t value = nullptr;  // left as it is at the end of the dictionary
        plist_dict_next_item(node, iter, nullptr, &value);
        if (!value)
            break;
        deeper = nestsDeeperThan(value, levels - 1);
    }
    std::free(iter);
    return deeper;
}

struct Parsed {
    PlistReadStatus status = PlistReadStatus::Ok;
    PlistPtr root;
    std::string detail;
};

Parsed parseFile(const std::string& path)
{
    Parsed parsed;
    RawFile raw = readRaw(path);
    if (raw.status != PlistReadStatus::Ok) {
        parsed.status = raw.status;
        parsed.detail = raw.detail;
        return parsed;
    }
    const auto length = static_cast<uint32_t>(raw.bytes.size());
    const bool binary = length >= 8 && plist_is_binary(raw.bytes.data(), length);
    // No XML file holds a NUL byte, and the parser would silently cut a key
    // short at one.
    if (!binary && raw.bytes.find('\0') != std::string::npos) {
        parsed.status = PlistReadStatus::NotAPropertyList;
        parsed.detail = "not a property list";
        return parsed;
    }
    if (const char* why = binary ? binaryRefusal(raw.bytes) : xmlRefusal(raw.bytes)) {
        parsed.status = PlistReadStatus::NotAPropertyList;
        parsed.detail = why;
        return parsed;
    }
    plist_t root = nullptr;
    if (length > 0)
        plist_from_memory(raw.bytes.data(), length, &root);
    parsed.root.reset(root);
    if (!root) {
        parsed.status = PlistReadStatus::NotAPropertyList;
        parsed.detail = "not a property list";
    } else if (nestsDeeperThan(root, kMaxNesting)) {
        parsed.status = PlistReadStatus::NotAPropertyList;
        parsed.detail = "nested too deeply";
        parsed.root.reset();
    }
    return parsed;
}

// The string value of a node, when it is a string this program could write.
std::optional<std::string> stringOf(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    // Taken with its length: a string holding a NUL (possible in a binary
    // file) makes the library's copying getter abort the process.
    uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (!value)
        return std::nullopt;
    std::string text(value, static_cast<std::size_t>(length));
    if (!isPlistText(text))
        return std::nullopt;
    return text;
}

// The key a dictionary entry is held under, when it is text this program
// could write. The library has no getter that gives a key's length, and its
// copying getter aborts the process on a key holding a NUL (possible in a
// binary file); written out on its own, such a key shows the NUL.
std::optional<std::string> keyOf(plist_t value)
{
    plist_t keyNode = plist_dict_item_get_key(value);
    if (!keyNode || plist_get_node_type(keyNode) != PLIST_KEY)
        return std::nullopt;
    char* xml = nullptr;
    uint32_t xmlLength = 0;
    plist_to_xml(keyNode, &xml, &xmlLength);
    if (!xml)
        return std::nullopt;
    const bool holdsNul = std::memchr(xml, 0, xmlLength) != nullptr;
    plist_to_xml_free(xml);
    if (holdsNul)
        return std::nullopt;
    char* key = nullptr;
    plist_get_key_val(keyNode, &key);
    if (!key)
        return std::nullopt;
    std::string text(key);
    std::free(key);
    if (!isPlistText(text))
        return std::nullopt;
    return text;
}

std::optional<StringList> stringsOf(plist_t array)
{
    if (!array || plist_get_node_type(array) != PLIST_ARRAY)
        return std::nullopt;
    StringList list;
    const uint32_t size = plist_array_get_size(array);
    list.reserve(size);
    for (uint32_t i = 0; i < size; ++i) {
        auto text = stringOf(plist_array_get_item(array, i));
        if (!text)
            return std::nullopt;
        list.push_back(std::move(*text));
    }
    return list;
}

Error unfitText()
{
    return Error{EINVAL, "text cannot be stored in a property list"};
}

Result<std::string> xmlOf(plist_t root)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    if (!xml)
        return Error{ENOMEM, "property list could not be written"};
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

bool allPlistText(const StringList& list)
{
    return std::all_of(list.begin(), list.end(), isPlistText);
}

// The caller has checked every string.
plist_t arrayNode(const StringList& list)
{
    plist_t array = plist_new_array();
    for (const std::string& text : list)
        plist_array_append_item(array, plist_new_string(text.c_str()));
    return array;
}

}  // namespace

bool isPlistText(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> code = nextCodePoint(text, at);
        if (!code)
            return false;
        // XML readers turn a raw carriage return into a newline, so it could
        // not be read back as written; refuse it with the other controls.
        if ((*code < 0x20 && *code != '\t' && *code != '\n') || (*code >= 0x7F && *code <= 0x9F) || *code == 0xFFFE
            || *code == 0xFFFF)
            return false;
    }
    return true;
}

// The file parsed, its root of that type; else nothing, and result says why.
template <typename Value>
plist_t rootOfType(const Parsed& parsed, plist_type type, const char* notThatType, PlistRead<Value>& result)
{
    result.status = parsed.status;
    result.detail = parsed.detail;
    if (parsed.status != PlistReadStatus::Ok)
        return nullptr;
    if (plist_get_node_type(parsed.root.get()) != type) {
        result.status = PlistReadStatus::WrongRoot;
        result.detail = notThatType;
        return nullptr;
    }
    return parsed.root.get();
}

PlistRead<StringList> readStringList(const std::string& path)
{
    PlistRead<StringList> result;
    const Parsed parsed = parseFile(path);
    if (!rootOfType(parsed, PLIST_ARRAY, "not an array", result))
        return result;
    result.value = stringsOf(parsed.root.get());
    if (!result.value) {
        result.status = PlistReadStatus::Malformed;
        result.detail = "holds entries that are not plain text";
    }
    return result;
}

PlistRead<StringListMap> readStringListMap(const std::string& path)
{
    PlistRead<StringListMap> result;
    const Parsed parsed = parseFile(path);
    plist_t root = rootOfType(parsed, PLIST_DICT, "not a dictionary", result);
    if (!root)
        return result;
    StringListMap map;
    std::size_t dropped = 0;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root, &iter);
    for (;;) {
        plist_t value = nullptr;
        plist_dict_next_item(root, iter, nullptr, &value);
        if (!value)
            break;
        auto name = keyOf(value);
        auto list = stringsOf(value);
        if (name && list)
            map[*name] = std::move(*list);
        else
            ++dropped;
    }
    std::free(iter);
    result.value = std::move(map);
    if (dropped > 0) {
        result.status = PlistReadStatus::Malformed;
        result.detail = std::to_string(dropped) + " entries are not lists of plain text";
    }
    return result;
}

std::optional<std::string> readDictionaryString(const std::string& path, const std::string& key)
{
    Parsed parsed = parseFile(path);
    if (parsed.status != PlistReadStatus::Ok || plist_get_node_type(parsed.root.get()) != PLIST_DICT)
        return std::nullopt;
    return stringOf(plist_dict_get_item(parsed.root.get(), key.c_str()));
}

Result<std::string> toXmlPlist(const StringList& list)
{
    if (!allPlistText(list))
        return unfitText();
    PlistPtr root(arrayNode(list));
    return xmlOf(root.get());
}

Result<std::string> toXmlPlist(const StringListMap& map)
{
    PlistPtr root(plist_new_dict());
    for (const auto& [key, list] : map) {
        if (!isPlistText(key) || !allPlistText(list))
            return unfitText();
        plist_dict_set_item(root.get(), key.c_str(), arrayNode(list));
    }
    return xmlOf(root.get());
}

}  // namespace tolva
