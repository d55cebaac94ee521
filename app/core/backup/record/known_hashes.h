// Content hashes a copy learnt on the way, for the record of a save. A copy
// made by sharing blocks with its source (a reflink) reads none of its
// bytes, and the copy's own pages are not in memory then while the
// source's usually are: its hash is read from the source at once, rather
// than from the copy later.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "core/backup/record/save_walk.h"
#include "core/fs/fd.h"

namespace tolva {

class KnownHashes {
public:
    // The copy (its identity) holds bytes hashing to hash, at this size and time.
    void add(FileId copy, std::uint64_t size, std::int64_t mtimeNs, const ContentHash& hash)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        known_[copy] = {size, mtimeNs, hash};
    }

    // The hash of the copy, if known and the copy still has that size and time.
    std::optional<ContentHash> find(FileId copy, std::uint64_t size, std::int64_t mtimeNs) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = known_.find(copy);
        if (found == known_.end() || found->second.size != size || found->second.mtimeNs != mtimeNs)
            return std::nullopt;
        return found->second.hash;
    }

private:
    struct Known {
        std::uint64_t size;
        std::int64_t mtimeNs;
        ContentHash hash;
    };
    mutable std::mutex mutex_;
    std::unordered_map<FileId, Known, FileIdHash> known_;
};

}  // namespace tolva
