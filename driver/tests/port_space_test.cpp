// The HAL's port routines as drivers use them: each access reaches the range that holds it, with
// its offset and width; accesses that no range holds read all ones, and writes to them are
// dropped, both counted.
#include <gtest/gtest.h>

#include <vector>

#include "pf/machine.h"
#include "pf/port_space.h"
#include "wdm.h"

namespace {

struct Access {
    ULONG offset;
    unsigned width;
    ULONG value;
    bool write;
    bool operator==(const Access&) const = default;
};

class PortSpaceTest : public testing::Test {
protected:
    void SetUp() override {
        // Maps ports 0x300 to 0x30F. The read handler returns the top `width` bytes of 0x11223344:
        // width 1 shifts by 24 to 0x11, width 2 by 16 to 0x1122, width 4 by 0. Both handlers
        // append to `log`, so a test can check the order of the calls and what each one got.
        ASSERT_TRUE(ports.Map(
            0x300, 0x10, [this](ULONG offset, unsigned width) {
                log.push_back({offset, width, 0, false});
                return 0x11223344u >> (8 * (4 - width));
            },
            [this](ULONG offset, unsigned width, ULONG value) { log.push_back({offset, width, value, true}); }));
    }
    template <typename T>
    static T* Port(ULONG_PTR p) { return reinterpret_cast<T*>(p); }

    pf::Machine machine{{}};
    // `machine` is declared above this member, so it is constructed first, and the kernel this
    // reference comes from exists by the time `ports` binds to it.
    pf::PortSpace& ports = pf::CurrentKernel().Ports();
    std::vector<Access> log;
};

TEST_F(PortSpaceTest, AccessesReachTheirRangeWithOffsetAndWidth) {
    WRITE_PORT_UCHAR(Port<UCHAR>(0x300), 0xAB);
    WRITE_PORT_USHORT(Port<USHORT>(0x302), 0xBEEF);
    WRITE_PORT_ULONG(Port<ULONG>(0x30C), 0xDEADBEEF);
    EXPECT_EQ(READ_PORT_UCHAR(Port<UCHAR>(0x30F)), 0x11);
    EXPECT_EQ(READ_PORT_USHORT(Port<USHORT>(0x304)), 0x1122);
    EXPECT_EQ(READ_PORT_ULONG(Port<ULONG>(0x308)), 0x11223344u);
    // Offsets are relative to the range base 0x300 (0x30C gives 0xC), in the order of the calls.
    // Reads log value 0, and each read reports the width it asked for.
    const std::vector<Access> expected = {{0, 1, 0xAB, true},  {2, 2, 0xBEEF, true}, {0xC, 4, 0xDEADBEEF, true},
                                          {0xF, 1, 0, false}, {4, 2, 0, false},     {8, 4, 0, false}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ports.UnmappedReads() + ports.UnmappedWrites(), 0u);
}

TEST_F(PortSpaceTest, UnmappedAccessesReadAllOnesAndAreDroppedAndCounted) {
    EXPECT_EQ(READ_PORT_UCHAR(Port<UCHAR>(0x2FF)), 0xFF);
    // A 2-byte read at 0x30F covers 0x30F and 0x310, so the range does not hold all of it. It
    // counts as unmapped, and the range's handler is never called.
    EXPECT_EQ(READ_PORT_USHORT(Port<USHORT>(0x30F)), 0xFFFF);  // straddles the range's end
    EXPECT_EQ(READ_PORT_ULONG(Port<ULONG>(0x1000)), 0xFFFFFFFFu);
    WRITE_PORT_ULONG(Port<ULONG>(0x30E), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ports.UnmappedReads(), 3u);
    EXPECT_EQ(ports.UnmappedWrites(), 1u);
    // The ULONG write at 0x30E covers 0x30E to 0x311, past the range's end, so it is the last
    // unmapped access.
    EXPECT_EQ(ports.LastUnmappedPort(), 0x30Eu);
}

TEST_F(PortSpaceTest, RangesDoNotOverlapAndUnmapEndsRouting) {
    auto none = [](ULONG, unsigned) { return 0u; };
    auto drop = [](ULONG, unsigned, ULONG) {};
    // 0x308 plus 0x10 overlaps the tail of 0x300 to 0x30F. 0x2F8 plus 9 ends at 0x300 and shares
    // one port with it. A length of zero is refused outright.
    EXPECT_FALSE(ports.Map(0x308, 0x10, none, drop));
    EXPECT_FALSE(ports.Map(0x2F8, 0x09, none, drop));
    EXPECT_FALSE(ports.Map(0x400, 0, none, drop));
    EXPECT_TRUE(ports.Map(0x2F0, 0x10, none, drop));  // ends where the first begins
    EXPECT_TRUE(ports.Unmap(0x300));
    // Unmapping a base that is no longer mapped returns false.
    EXPECT_FALSE(ports.Unmap(0x300));
    EXPECT_EQ(READ_PORT_UCHAR(Port<UCHAR>(0x300)), 0xFF);
    EXPECT_TRUE(log.empty());
}

}  // namespace
