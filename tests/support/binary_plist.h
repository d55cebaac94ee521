// Binary property lists built byte by byte, for files no writer would make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolva::test {

// Objects that are arrays of the objects numbered in each entry (an empty
// entry is an empty array); object 0 is the top. References are 4 bytes,
// offsets 8 bytes. Nothing is checked: a reference may point anywhere.
inline std::string binaryArrays(const std::vector<std::vector<std::uint32_t>>& objects)
{
    auto bigEndian = [](std::string& out, std::uint64_t value, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            out += static_cast<char>((value >> shift) & 0xFF);
    };
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& children : objects) {
        offsets.push_back(out.size());
        if (children.size() < 15) {
            out += static_cast<char>(0xA0 | children.size());
        } else {
            out += static_cast<char>(0xAF);
            out += static_cast<char>(0x12);
            bigEndian(out, children.size(), 4);
        }
        for (std::uint32_t child : children)
            bigEndian(out, child, 4);
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets)
        bigEndian(out, offset, 8);
    out.append(6, '\0');
    out += static_cast<char>(8);
    out += static_cast<char>(4);
    bigEndian(out, objects.size(), 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
    return out;
}

// A chain of `levels` arrays, each holding the next.
inline std::string nestedBinaryArrays(std::uint32_t levels)
{
    std::vector<std::vector<std::uint32_t>> objects(levels);
    for (std::uint32_t i = 0; i + 1 < levels; ++i)
        objects[i] = {i + 1};
    return binaryArrays(objects);
}

}  // namespace tolva::test
