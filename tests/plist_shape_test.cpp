// The shape of a property list, read before the parser sees it.
#include <gtest/gtest.h>

#include "core/format/plist_shape.h"
#include "support/binary_plist.h"

namespace tolva {
namespace {

using test::binaryArrays;
using test::nestedBinaryArrays;

TEST(BinaryPlistShape, DepthAndNodesAsTheParserWouldBuildThem)
{
    // An array of two arrays, the second holding the first again: the
    // parser copies a shared object at every reference to it.
    const BinaryPlistShape shape = binaryPlistShape(binaryArrays({{1, 2}, {}, {1}}), 32, 1000);
    EXPECT_TRUE(shape.wellFormed);
    EXPECT_EQ(shape.depth, 3);
    EXPECT_EQ(shape.nodes, 4u);

    const BinaryPlistShape wide = binaryPlistShape(binaryArrays({std::vector<std::uint32_t>(40, 1), {}}), 32, 1000);
    EXPECT_TRUE(wide.wellFormed);
    EXPECT_EQ(wide.depth, 2);
    EXPECT_EQ(wide.nodes, 41u);
}

TEST(BinaryPlistShape, HostileFilesStopEarly)
{
    // 400,000 levels: the walk stops one level past the limit.
    const BinaryPlistShape deep = binaryPlistShape(nestedBinaryArrays(400000), 32, 1u << 20);
    EXPECT_TRUE(deep.wellFormed);
    EXPECT_EQ(deep.depth, 33);

    // Sixty levels that each hold the next one twice: 2^60 nodes once copied.
    std::vector<std::vector<std::uint32_t>> doubling(61);
    for (std::uint32_t i = 0; i < 60; ++i)
        doubling[i] = {i + 1, i + 1};
    const BinaryPlistShape wide = binaryPlistShape(binaryArrays(doubling), 100, 1u << 20);
    EXPECT_TRUE(wide.wellFormed);
    EXPECT_GT(wide.nodes, 1u << 20);
}

TEST(BinaryPlistShape, BrokenLayoutsAreNotWellFormed)
{
    const std::string good = binaryArrays({{1}, {}});
    std::string badTop = good;
    badTop[badTop.size() - 9] = 5;  // top object 5 of 2
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a cycle", binaryArrays({{1}, {0}})},
        {"an array holding itself", binaryArrays({{0}})},
        {"a reference out of range", binaryArrays({{7}})},
        {"no trailer", good.substr(0, good.size() - 10)},
        {"a top object out of range", badTop},
        {"not binary at all", "<plist><array/></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(binaryPlistShape(c.bytes, 32, 1000).wellFormed);
    }
    EXPECT_TRUE(binaryPlistShape(good, 32, 1000).wellFormed);
}

TEST(XmlContainerTags, CountsEveryOpeningTagCommentsIncluded)
{
    EXPECT_EQ(xmlContainerTags("<plist><dict><key>a</key><array><string>b</string></array><array/></dict></plist>"),
              3u);
    EXPECT_EQ(xmlContainerTags("<!-- </array></array> --><array><array></array></array>"), 2u);
    EXPECT_EQ(xmlContainerTags("<!-- <array><dict> -->"), 2u);
}

}  // namespace
}  // namespace tolva
