// Property-list files of the configuration: arrays of strings and a
// dictionary of arrays of strings. Reads XML and binary property lists,
// writes XML only. This is the one place that knows the property-list
// library.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"

namespace tolva {

using StringList = std::vector<std::string>;
using StringListMap = std::map<std::string, StringList>;

enum class PlistReadStatus {
    Ok,                // taken as it stands
    Missing,           // no file at the path
    Unreadable,        // could not be opened or read, or is too large
    NotAPropertyList,  // not a property list, or nested deeper than ours ever are
    WrongRoot,         // a property list whose root is of the other kind
    Malformed,         // the right root, holding content this program never writes
};

template <typename T>
struct PlistRead {
    PlistReadStatus status = PlistReadStatus::Missing;
    // The collection, or none when the file gives no collection of that kind.
    // With Malformed status a dictionary still holds its well-formed entries.
    std::optional<T> value;
    std::string detail;  // plain words for a log line or a message
};

// An array of strings. Any entry that is not a string, or a string this
// program would not write, makes the whole file Malformed with no value.
PlistRead<StringList> readStringList(const std::string& path);

// A dictionary of arrays of strings. Entries that do not have that form are
// dropped (status Malformed); the well-formed ones are kept.
PlistRead<StringListMap> readStringListMap(const std::string& path);

// The string a dictionary file holds under `key` (an application bundle's
// Info.plist, say); none when there is no such string.
std::optional<std::string> readDictionaryString(const std::string& path, const std::string& key);

// XML property list bytes for the two shapes. A string that does not pass
// isPlistText() makes it an error (EINVAL): the file could not be read back.
Result<std::string> toXmlPlist(const StringList& list);
Result<std::string> toXmlPlist(const StringListMap& map);

// True when an XML property list can carry the text exactly: valid UTF-8
// without control characters other than tab and newline.
bool isPlistText(const std::string& text);

// Files larger than this are not read.
inline constexpr std::size_t kMaxPlistFileSize = 32u * 1024 * 1024;

}  // namespace tolva
