// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Heap blocks under their limit, the random generator, decimal text and the error lines.
#include <gtest/gtest.h>
#include <vector>

#include "platform/runtime/core/heap.h"
#include "platform/runtime/core/random.h"
#include "platform/runtime/core/run_time.h"
#include "platform/runtime/core/str.h"
#include "platform/runtime/errors/run_error.h"
#include "run_error_test_support.h"

namespace {

// Exercises runtime services through their global state: the heap's count and limit, the random
// seed, and the text made from integers and error numbers. Heap tests reset that state before and
// after themselves, so a lowered limit cannot reach the next test. Random tests call ResetRandom
// first, which makes their draws the same on every run.
class Heap : public ::testing::Test {
protected:
    void SetUp() override { ResetHeap(); }
    void TearDown() override { ResetHeap(); }
};

TEST_F(Heap, DefaultLimitHoldsEightTransferBlocksNotNine) {
    std::vector<void *> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(GetMem(65535));
        ASSERT_NE(blocks.back(), nullptr);
        EXPECT_EQ(HeapUsed(), uint32_t(i + 1) * 65535);
    }
    // Eight blocks make 524280 bytes and a ninth would make 589815, so the default limit lies
    // between. The refused request must leave the count as it was.
    EXPECT_EQ(ErrorOf([] { GetMem(65535); }), DosErrorCode::HeapOverflow);
    EXPECT_EQ(HeapUsed(), 8u * 65535);
    FreeMem(blocks.back(), 65535);
    blocks.pop_back();
    EXPECT_EQ(HeapUsed(), 7u * 65535);
    void *again = GetMem(65535); // what was given back can be had again
    // Writing the last byte shows that all 65535 can be used, not just counted.
    static_cast<uint8_t *>(again)[65534] = 1;
    FreeMem(again, 65535);
    for (void *block : blocks)
        FreeMem(block, 65535);
    EXPECT_EQ(HeapUsed(), 0u);
    // Releasing null does nothing, whatever size is passed.
    FreeMem(nullptr, 100);
    EXPECT_EQ(HeapUsed(), 0u);
}

TEST_F(Heap, LimitAndBadReleases) {
    SetHeapLimit(30000);
    void *a = GetMem(12000);
    void *b = GetMem(12000);
    // 24000 + 6001 is one byte over the limit; the 6000 that follows fills it exactly, so the
    // limit itself is allowed.
    EXPECT_EQ(ErrorOf([] { GetMem(6001); }), DosErrorCode::HeapOverflow);
    void *c = GetMem(6000);
    EXPECT_EQ(HeapUsed(), 30000u);
    int local = 0;
    EXPECT_NE(ErrorOf([&] { FreeMem(&local, 4); }), 0); // never given out
    // The refused release must leave the block given out, or the correct one below would fail.
    EXPECT_NE(ErrorOf([&] { FreeMem(a, 6000); }), 0);   // not its size
    FreeMem(a, 12000);
    EXPECT_NE(ErrorOf([&] { FreeMem(a, 12000); }), 0); // given back twice
    // 30000 - 12000: none of the three refused releases changed the count.
    EXPECT_EQ(HeapUsed(), 18000u);
    SetHeapLimit(10000); // below what is given out: nothing more can be had
    EXPECT_EQ(ErrorOf([] { GetMem(1); }), DosErrorCode::HeapOverflow);
    FreeMem(b, 12000);
    FreeMem(c, 6000);
    ResetHeap();
    std::vector<void *> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(GetMem(65535)); // the default limit is back
    for (void *block : blocks)
        FreeMem(block, 65535);
}

TEST(Random, StartUpSequenceRepeatsAndStaysInRange) {
    ResetRandom();
    EXPECT_EQ(RunTime.RandSeed, 0u);
    std::vector<uint32_t> first;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(Random(30000));
        ASSERT_LT(first.back(), 30000u);
    }
    // Going back to the start-up seed must give the same draws again, in order.
    ResetRandom();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Random(30000), first[i]) << "draw " << i;
    // A range of 0 gives 0 and no error; a range of 1 has no other value to give.
    EXPECT_EQ(Random(0), 0u);
    EXPECT_EQ(Random(1), 0u);
}

TEST(Random, DrawsCoverRangesBeyondSixteenBits) {
    ResetRandom();
    const uint32_t range = 408600; // the hard-disk test's record range
    uint32_t highest = 0;
    uint32_t buckets[4] = {};
    for (int i = 0; i < 20000; ++i) {
        const uint32_t r = Random(range);
        ASSERT_LT(r, range);
        highest = std::max(highest, r);
        // Four equal quarters of the range: 102149 falls in bucket 0, 102150 in bucket 1, and the
        // highest draw, 408599, in bucket 3.
        ++buckets[uint64_t(r) * 4 / range];
    }
    EXPECT_GT(highest, 400000u);
    // 20000 draws over 4 buckets average 5000; chance alone strays by about 61, so 400 is a wide
    // margin.
    for (uint32_t count : buckets)
        EXPECT_NEAR(count, 5000, 400);
}

TEST(DecimalText, StrOfIntegers) {
    // INT32_MIN has no positive counterpart in 32 bits, so negating it before taking digits would
    // overflow.
    const std::pair<int32_t, const char *> cases[] = {
        {0, "0"},
        {7, "7"},
        {-1, "-1"},
        {131072, "131072"},
        {2147483647, "2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(Str(value), text);
}

TEST(ErrorLines, DosNumbersAsPlainText) {
    EXPECT_EQ(DosErrorText(2), "File not found");
    EXPECT_EQ(DosErrorText(5), "Access denied");
    EXPECT_EQ(DosErrorText(101), "Disk full");
    EXPECT_EQ(DosErrorText(152, 'a'), "Drive A: is not ready");
    EXPECT_EQ(DosErrorText(152, 'E'), "Drive E: is not ready");
    EXPECT_EQ(DosErrorText(152), "The drive is not ready");
    // The number is padded to three digits, segment and offset to four hexadecimal ones, so 0x00C3
    // keeps its zeros.
    const RunTimeError error{2, 0x1A2B, 0x00C3, {}};
    EXPECT_EQ(error.Report(), "Runtime error 002 at 1A2B:00C3.");
}

} // namespace
