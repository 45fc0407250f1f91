// The ASIO engine on the wave miniport's DMA channels: the buffer-size table clipped to what the
// buffers hold, the block layout, the start of both engines, and the exchange of enabled channels.
#include <vector>

#include "asio_engine.h"
#include "wave_fixture.h"

namespace wavetest {
namespace {

class WaveAsioTest : public WaveTest {
protected:
    CAsioEngine& Engine() { return *Hw().m_pAdapter->GetAsioEngine(); }
    PFILE_OBJECT Owner() { return reinterpret_cast<PFILE_OBJECT>(&ownerTag_); }

private:
    int ownerTag_ = 0;
};

TEST_F(WaveAsioTest, TheBufferSizesAreClippedToTheDmaBuffers) {
    // 0xC000 bytes each: 1536 frames of eight play words, 6144 of two record words; two halves.
    EXPECT_EQ(Engine().GetMaxBlockSize(), 768u);
    const ULONG expected[kAsioBufferSizeCount] = {192, 256, 336, 512, 0, 0, 0, 0, 0, 0, 0, 0};
    for (ULONG i = 0; i < kAsioBufferSizeCount; ++i) EXPECT_EQ(AsioBufferSizes[i], expected[i]) << i;
    ULONG size = 0;
    Engine().GetAsioBufferSize(&size);
    EXPECT_EQ(size, 512u);  // the default 1024 does not fit
    // The table is the driver's: a second clip (another card, a restart) finds it clipped and
    // comes to the same sizes.
    Engine().RestoreBufferSize(1024);
    Engine().ClipBufferSizes(Hw().m_pAdapter);
    for (ULONG i = 0; i < kAsioBufferSizeCount; ++i) EXPECT_EQ(AsioBufferSizes[i], expected[i]) << i;
    Engine().GetAsioBufferSize(&size);
    EXPECT_EQ(size, 512u);
    EXPECT_EQ(Engine().GetBlockSize(), 512u);
}

TEST_F(WaveAsioTest, AnExchangeFillsTheFreePlayHalfAndReadsTheFilledRecordHalf) {
    constexpr ULONG bs = 256;
    ASSERT_EQ(Engine().AcquireAsio(1, Owner()), STATUS_SUCCESS);
    EXPECT_EQ(Engine().SetBlockSize(0), STATUS_INVALID_PARAMETER);
    ASSERT_EQ(Engine().SetBlockSize(bs), STATUS_SUCCESS);
    ASSERT_EQ(Engine().EnableOutput(0), STATUS_SUCCESS);
    ASSERT_EQ(Engine().EnableOutput(1), STATUS_SUCCESS);
    ASSERT_EQ(Engine().EnableInput(0), STATUS_SUCCESS);
    ASSERT_EQ(Engine().PrepareAsio(), STATUS_SUCCESS);
    Card().SetInputSignal(pf::card::Input::AdcLeft, [](std::uint64_t n) { return ULONG(0x01000000 + n) << 8; });
    ASSERT_EQ(Engine().StartAsio(), STATUS_SUCCESS);
    EXPECT_EQ(Engine().SetBlockSize(bs), STATUS_DEVICE_BUSY);
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x18, 1) & 0x03, 0x03u);
    SleepMs(15);  // longer than the whole record buffer: both halves hold recorded frames

    // The client's block: outputs 0 and 1 of half 0 carry a pattern, the others stay zero.
    std::vector<ULONG> block(160 * bs / 4, 0);
    for (ULONG j = 0; j < bs; ++j) {
        block[(80 * bs + 0 * 8 * bs) / 4 + j] = 0x10000000 + j;
        block[(80 * bs + 1 * 8 * bs) / 4 + j] = 0x20000000 + j;
        block[(80 * bs + 2 * 8 * bs) / 4 + j] = 0x30000000 + j;  // channel 2 is not enabled
    }
    ASSERT_EQ(Engine().ExchangeAsioBuffers(reinterpret_cast<PUCHAR>(block.data()), 16 * bs), STATUS_SUCCESS);
    CContigDmaChannel* play = Miniport().GetDmaChannel(0);
    // The half the engine was not playing at the exchange: the one that now holds the pattern.
    const bool second = play->Words()[8 * bs] == 0x10000000;
    const PULONG half = play->Words() + (second ? 8 * bs : 0);
    const PULONG other = play->Words() + (second ? 0 : 8 * bs);
    EXPECT_EQ(other[0], 0u);
    for (ULONG j = 0; j < bs; ++j) {
        ASSERT_EQ(half[8 * j + 0], 0x10000000 + j) << j;
        ASSERT_EQ(half[8 * j + 1], 0x20000000 + j) << j;
        ASSERT_EQ(half[8 * j + 2], 0u) << j;
    }
    // Input 0 got recorded words of the signal, input 1 (not enabled) nothing.
    const ULONG first = block[16 * bs / 4];
    EXPECT_EQ(first & 0xFF, 0u);
    for (ULONG j = 1; j < bs; ++j) ASSERT_EQ(block[16 * bs / 4 + j], first + (j << 8)) << j;
    EXPECT_EQ(block[(16 * bs + 8 * bs) / 4], 0u);

    ASSERT_EQ(Engine().StopAsio(), STATUS_SUCCESS);
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x18, 1) & 0x03, 0u);
    ASSERT_EQ(Engine().ReleaseAsio(), STATUS_SUCCESS);
}

}  // namespace
}  // namespace wavetest
