// Blocks that the system may back with large pages: a large one starts on a
// large-page boundary where the system has such pages, every byte of it is
// the caller's, and it goes back to the allocator whole; a document large
// enough to be carved from them loads, reads and frees as any other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/large_blocks.h"
#include "platform/memory.h"
#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

TEST(LargeBlocks, LieOnALargePageBoundaryAndGoBackWhole) {
    qxtest::FailingAllocator allocator;
    const std::size_t page = qxini::platform::largePageBytes();
    for (const std::size_t bytes :
         {std::size_t{1000}, qxini::largeBlockBytes - 8, qxini::largeBlockBytes, qxini::largeBlockBytes + 12345}) {
        auto *block = static_cast<unsigned char *>(qxini::allocateLarge(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        if (page != 0 && bytes >= qxini::largeBlockBytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % page, 0u) << bytes;
        }
        std::memset(block, 0xA5, bytes);
        EXPECT_EQ(block[0] + block[bytes - 1], 2 * 0xA5);
        qxini::releaseLarge(block, bytes);
        EXPECT_EQ(allocator.outstanding(), 0) << bytes;
    }
    qxini::releaseLarge(nullptr, qxini::largeBlockBytes);
}

TEST(LargeBlocks, ALargeBlockThatCannotBeHadIsNone) {
    qxtest::FailingAllocator allocator(1);
    EXPECT_EQ(qxini::allocateLarge(qxini::largeBlockBytes), nullptr);
    EXPECT_TRUE(allocator.failed());
    EXPECT_EQ(qxini::allocateLarge(SIZE_MAX - 16), nullptr);
    EXPECT_EQ(allocator.outstanding(), 0);
}

// Enough records for several of the reader's largest blocks.
TEST(LargeBlocks, ADocumentCarvedFromThemLoadsAndFreesWhole) {
    qxtest::TempDir dir;
    std::string text;
    constexpr int sections = 2000;
    constexpr int keys = 60;
    for (int s = 0; s < sections; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        for (int k = 0; k < keys; ++k) {
            text += "key" + std::to_string(k) + " = value " + std::to_string(s) + "/" + std::to_string(k) +
                    " of a file large enough to be carved from large blocks\n";
        }
    }
    const std::string path = dir.file("large.ini");
    qxtest::writeFile(path, text);
    qxtest::FailingAllocator allocator;
    {
        qxtest::Document file(iniCreate());
        ASSERT_EQ(iniLoadFile(file.get(), path.c_str()), INI_OK);
        EXPECT_EQ(iniSectionCount(file.get()), sections);
        const char *value = nullptr;
        ASSERT_EQ(iniGetString(file.get(), "Section1999", "key59", &value), 1);
        EXPECT_STREQ(value, "value 1999/59 of a file large enough to be carved from large blocks");
        ASSERT_EQ(iniGetString(file.get(), "Section0", "key0", &value), 1);
        EXPECT_STREQ(value, "value 0/0 of a file large enough to be carved from large blocks");
    }
    EXPECT_EQ(allocator.outstanding(), 0);
}

}  // namespace
