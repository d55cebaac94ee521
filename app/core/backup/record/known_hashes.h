// What a copy learnt on the way, for the record of a save: the hash of the
// bytes it wrote, and that of a previous copy it shared blocks with as
// recorded; and which copies hold no extended attribute, so that the record
// need not open them to list none. A copy made by sharing blocks with its
// source (a reflink) reads none of its bytes and learns no hash: that is
// read from the copy after the save's report (record/later_check.h).
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "core/backup/record/save_walk.h"
#include "core/fs/fd.h"

namespace tolva {

class KnownHashes {
public:
    // The copy (its identity) holds bytes hashing to hash, at this size and time.
    void add(FileId copy, std::uint64_t size, std::int64_t mtimeNs, const ContentHash& hash)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (onDevice(copy.dev)) {
            known_.push_back({copy.ino, size, mtimeNs, hash});
            sorted_ = false;
        }
    }

    // The copy holds no extended attribute (checked on the copy itself, once
    // made: the system may give a new file some of its own).
    void addWithoutAttributes(FileId copy)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (onDevice(copy.dev)) {
            withoutAttributes_.push_back(copy.ino);
            withoutAttributesSorted_ = false;
        }
    }
    bool withoutAttributes(FileId copy) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!device_ || *device_ != copy.dev)
            return false;
        if (!withoutAttributesSorted_) {
            std::sort(withoutAttributes_.begin(), withoutAttributes_.end());
            withoutAttributesSorted_ = true;
        }
        return std::binary_search(withoutAttributes_.begin(), withoutAttributes_.end(), copy.ino);
    }

    // The hash of the copy, if known and the copy still has that size and time.
    std::optional<ContentHash> find(FileId copy, std::uint64_t size, std::int64_t mtimeNs) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!device_ || *device_ != copy.dev)
            return std::nullopt;
        // Asked only once the copy is done: sorted once then. Of two notes
        // of one copy, the later one holds.
        if (!sorted_) {
            std::stable_sort(known_.begin(), known_.end(),
                             [](const Known& a, const Known& b) { return a.inode < b.inode; });
            sorted_ = true;
        }
        auto found = std::upper_bound(known_.begin(), known_.end(), copy.ino,
                                      [](ino_t inode, const Known& k) { return inode < k.inode; });
        if (found == known_.begin() || (found - 1)->inode != copy.ino)
            return std::nullopt;
        --found;
        if (found->size != size || found->mtimeNs != mtimeNs)
            return std::nullopt;
        return found->hash;
    }

private:
    // The copies of a save lie on one file system: its device is kept once,
    // and a note about a file elsewhere is not kept (the record reads it).
    bool onDevice(dev_t device)
    {
        if (!device_)
            device_ = device;
        return *device_ == device;
    }

    // Flat lists rather than maps: a save notes one per file, and each
    // costs what it holds, no more; in blocks, so that they are never
    // copied whole as they grow.
    struct Known {
        ino_t inode;
        std::uint64_t size;
        std::int64_t mtimeNs;
        ContentHash hash;
    };
    mutable std::mutex mutex_;
    std::optional<dev_t> device_;
    mutable std::deque<Known> known_;
    mutable bool sorted_ = true;
    mutable std::deque<ino_t> withoutAttributes_;
    mutable bool withoutAttributesSorted_ = true;
};

}  // namespace tolva
