/*
 * Measures how deep and how large a binary property list would be once parsed, and counts
 * container tags in XML text. BinaryWalk::run checks the 32-byte trailer, then walks the object
 * graph from the top object using an explicit stack. offsetOf maps an object number to its byte
 * offset through the offset table. childrenOf decodes a container's marker into the span of its
 * references, and child reads one reference from that span. Each finished object keeps its height
 * and node count, so a shared object is walked only once, and meeting an object that is still open
 * means a cycle.
 */
#include "core/format/plist_shape.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tolva {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// A big-endian unsigned integer of 1 to 8 bytes at offset, when it lies
// within the first `limit` bytes.
std::optional<std::uint64_t> readNumber(std::string_view bytes, std::uint64_t offset, std::uint64_t size,
                                        std::uint64_t limit)
{
    // The test compares size with limit - offset so that no sum can overflow: offset 10, size 4
    // and limit 12 fail because 4 > 2.
    if (size < 1 || size > 8 || offset > limit || size > limit - offset)
        return std::nullopt;
    std::uint64_t value = 0;
    // The most significant byte comes first: the bytes 0x01 0x02 give 258.
    for (std::uint64_t i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

class BinaryWalk {
public:
    explicit BinaryWalk(std::string_view bytes) : bytes_(bytes) {}

    BinaryPlistShape run(int maxDepth, std::uint64_t maxNodes);

private:
    // Where an object's references start and how many there are; none for
    // an object that holds no others.
    struct Children {
        std::uint64_t first = 0;
        std::uint64_t count = 0;
    };
    std::optional<std::uint64_t> offsetOf(std::uint64_t object) const;
    bool childrenOf(std::uint64_t object, std::optional<Children>& children) const;
    std::optional<std::uint64_t> child(const Children& children, std::uint64_t index) const
    {
        // References lie in the object data before the offset table, so they are bounded by
        // objectsEnd_, and a reference naming an object past the count is refused.
        const auto ref = readNumber(bytes_, children.first + index * refSize_, refSize_, objectsEnd_);
        if (!ref || *ref >= objectCount_)
            return std::nullopt;
        return ref;
    }

    std::string_view bytes_;
    std::uint64_t offsetSize_ = 0;
    std::uint64_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::uint64_t objectsEnd_ = 0;  // objects lie before the offset table
};

std::optional<std::uint64_t> BinaryWalk::offsetOf(std::uint64_t object) const
{
    // Reading is bounded by the trailer's start, and the offset must fall between the header and
    // the table, so bytes_[*offset] can later be read directly.
    const auto offset =
        readNumber(bytes_, tableOffset_ + object * offsetSize_, offsetSize_, bytes_.size() - kTrailerSize);
    if (!offset || *offset < kHeaderSize || *offset >= objectsEnd_)
        return std::nullopt;
    return offset;
}

bool BinaryWalk::childrenOf(std::uint64_t object, std::optional<Children>& children) const
{
    // A false return means the object is malformed, while true with no children means it is a
    // leaf.
    children.reset();
    const auto offset = offsetOf(object);
    if (!offset)
        return false;
    const auto marker = static_cast<unsigned char>(bytes_[*offset]);
    // The high nibble gives the kind and the low nibble gives an inline count.
    const unsigned kind = marker >> 4;
    // 0xA array, 0xB ordered set, 0xC set, 0xD dictionary (keys, then values).
    if (kind < 0xA || kind > 0xD)
        return true;
    std::uint64_t count = marker & 0x0F;
    std::uint64_t first = *offset + 1;
    // A count nibble of 0xF means the count follows as an integer object whose marker 0x1n gives
    // 2^n bytes: for example, 0x11 is followed by a 2-byte count.
    if (count == 0x0F) {
        const auto sizeMarker = readNumber(bytes_, first, 1, objectsEnd_);
        if (!sizeMarker || (*sizeMarker >> 4) != 0x1)
            return false;
        const std::uint64_t size = std::uint64_t{1} << (*sizeMarker & 0x0F);
        const auto value = readNumber(bytes_, first + 1, size, objectsEnd_);
        if (!value)
            return false;
        count = *value;
        first += 1 + size;
    }
    // A dictionary holds count key references and then count value references, and bounding count
    // first keeps the doubling from overflowing.
    if (kind == 0xD) {
        if (count > objectsEnd_)
            return false;
        count *= 2;
    }
    // Once count is no larger than objectsEnd_ and refSize_ is at most 8, the product cannot
    // overflow.
    if (count > objectsEnd_ || first > objectsEnd_ || count * refSize_ > objectsEnd_ - first)
        return false;
    children = Children{first, count};
    return true;
}

BinaryPlistShape BinaryWalk::run(int maxDepth, std::uint64_t maxNodes)
{
    BinaryPlistShape shape;
    if (bytes_.size() < kHeaderSize + kTrailerSize || bytes_.substr(0, 6) != "bplist")
        return shape;
    const std::uint64_t trailer = bytes_.size() - kTrailerSize;
    // The trailer holds the offset size at byte 6, the reference size at byte 7, the object count
    // at 8, the top object at 16 and the table offset at 24.
    offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
    refSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
    const auto count = readNumber(bytes_, trailer + 8, 8, bytes_.size());
    const auto top = readNumber(bytes_, trailer + 16, 8, bytes_.size());
    const auto table = readNumber(bytes_, trailer + 24, 8, bytes_.size());
    // The last test divides rather than multiplies: with the trailer at 100, the table at 60 and
    // 2-byte offsets, at most 20 objects fit.
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || !count || !top || !table || *count == 0
        || *top >= *count || *table < kHeaderSize || *table > trailer || *count > (trailer - *table) / offsetSize_)
        return shape;
    objectCount_ = *count;
    tableOffset_ = *table;
    objectsEnd_ = *table;

    // Depth-first, with an explicit stack. Each finished object keeps its
    // height and its node count, so an object shared by many costs once.
    enum : unsigned char { kNew, kOpen, kDone };
    // Each object is kNew until it is started, kOpen while it is on the stack, and kDone once its
    // height and nodes are stored.
    std::vector<unsigned char> state(objectCount_, kNew);
    std::vector<int> height(objectCount_, 0);
    std::vector<std::uint64_t> nodes(objectCount_, 0);
    struct Frame {
        std::uint64_t object;
        Children children;
        std::uint64_t next;
        int height;
        std::uint64_t nodes;
    };
    std::vector<Frame> stack;

    // Starts an object: a leaf is finished at once, a container is pushed.
    auto start = [&](std::uint64_t object) -> bool {
        std::optional<Children> children;
        if (!childrenOf(object, children))
            return false;
        if (!children) {
            state[object] = kDone;
            nodes[object] = 1;
            return true;
        }
        state[object] = kOpen;
        // nodes starts at 1 to count the container itself.
        stack.push_back(Frame{object, *children, 0, 0, 1});
        return true;
    };
    // If the top object is malformed, wellFormed stays false.
    if (!start(*top))
        return shape;
    while (!stack.empty()) {
        // The stack holds the chain of open containers, so more entries than maxDepth means the
        // tree is too deep, and it is reported as maxDepth + 1 without going further.
        if (static_cast<int>(stack.size()) > maxDepth) {
            shape.wellFormed = true;
            shape.depth = maxDepth + 1;
            return shape;
        }
        Frame& frame = stack.back();
        if (frame.next < frame.children.count) {
            const auto next = child(frame.children, frame.next++);
            // A child that is still open lies on the current path, so reaching it again is a
            // cycle.
            if (!next || state[*next] == kOpen)  // out of range, or a cycle
                return shape;
            if (state[*next] == kNew) {
                if (!start(*next))
                    return shape;
                continue;  // frame may be gone: the stack grew
            }
            // A finished child adds its stored totals once for each reference to it.
            frame.height = std::max(frame.height, height[*next]);
            frame.nodes += nodes[*next];
        } else {
            const std::uint64_t object = frame.object;
            state[object] = kDone;
            // A leaf has height 0, so an array holding an array of strings gets heights 1 and 2.
            height[object] = frame.height + 1;
            nodes[object] = frame.nodes;
            stack.pop_back();
            if (!stack.empty()) {
                // The finished object's totals pass up to its parent.
                stack.back().height = std::max(stack.back().height, height[object]);
                stack.back().nodes += nodes[object];
            }
        }
        // Counts only grow: past the cap is past it for good.
        if (!stack.empty() && stack.back().nodes > maxNodes) {
            shape.wellFormed = true;
            shape.nodes = maxNodes + 1;
            return shape;
        }
    }
    shape.wellFormed = true;
    // A top object that is a leaf gives depth 0 and one node.
    shape.depth = height[*top];
    shape.nodes = nodes[*top];
    return shape;
}

}  // namespace

std::size_t xmlContainerTags(std::string_view text)
{
    std::size_t tags = 0;
    // The scan counts "<array" and "<dict" at any '<', including empty tags and tags inside
    // comments, but not closing tags, which begin with '/'.
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::string_view rest = text.substr(at + 1);
        if (rest.substr(0, 5) == "array" || rest.substr(0, 4) == "dict")
            ++tags;
    }
    return tags;
}

BinaryPlistShape binaryPlistShape(std::string_view bytes, int maxDepth, std::uint64_t maxNodes)
{
    return BinaryWalk(bytes).run(maxDepth, maxNodes);
}

}  // namespace tolva
