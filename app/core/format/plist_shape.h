// How big and how deep a property list would be once parsed, read from its
// bytes alone and without recursion. The parsing library recurses once per
// nesting level (binary lists while reading, every tree while freeing it), so
// a hostile file must be turned away before it gets there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolva {

// Opening <array> and <dict> tags anywhere in XML text, comments and all:
// the parsed tree cannot nest deeper than this, however the text is laid out.
std::size_t xmlContainerTags(std::string_view text);

struct BinaryPlistShape {
    bool wellFormed = false;  // offsets and references in range, no cycle
    int depth = 0;            // deepest chain of arrays and dictionaries (capped)
    std::uint64_t nodes = 0;  // nodes of the tree once parsed (capped)
};

// The shape of a binary property list ("bplist00"). Objects referred to from
// several places count once per reference, as the parser copies them. The
// walk stops as soon as depth passes maxDepth or nodes pass maxNodes.
BinaryPlistShape binaryPlistShape(std::string_view bytes, int maxDepth, std::uint64_t maxNodes);

}  // namespace tolva
