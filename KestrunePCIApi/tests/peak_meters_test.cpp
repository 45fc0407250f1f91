// Peak meters: the raw peaks in dB, converted only where the driver wrote and only after success.
#include "api_fixture.h"

namespace apitest {
namespace {

// A sentinel for meters the call must leave alone; every expected conversion in these tests lies
// between -144 and 0, so a converted meter can never read as this value.
constexpr int kUntouched = 1234;

class QVKestrunehtPeakMeters : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        ASSERT_EQ(api.InitializeDriver(), 1);
        // Every meter starts at the sentinel, so a test can tell converted entries from ones the
        // driver never wrote.
        for (int& d : dB) d = kUntouched;
    }
    CSndHw& Card() { return *api.m_pSndHw[0]; }
    CQVk7Api api;
    int dB[20];
};

TEST_F(QVKestrunehtPeakMeters, RawPeaksBecomeWholeDecibels) {
    const struct {
        ULONG raw;
        int dB;
    } kTable[] = {{0, -144},   {1, -48}, {26, -19}, {128, -5}, {200, -2},        {254, 0},
                  {255, 0},    {256, 0}, {0x7FFFFFFF, 0},      {0xFFFFFFFF, -144}, {0x80000000, -144}};
    // Table row i feeds meter i, so the 11 rows fill meters 0 to 10, and only those meters are
    // checked afterwards.
    for (size_t i = 0; i < std::size(kTable); ++i) Replies().peaks[i] = kTable[i].raw;
    ASSERT_EQ(Card().GetPeakMeters(dB, sizeof dB), 0u);
    // The rows pin the edges: values from 254 up to 0x7FFFFFFF all read 0, and raw values with the
    // top bit set read -144, the same as a raw 0.
    for (size_t i = 0; i < std::size(kTable); ++i) EXPECT_EQ(dB[i], kTable[i].dB) << "raw " << kTable[i].raw;
}

TEST_F(QVKestrunehtPeakMeters, OnlyTheBytesTheDriverReportedAreConverted) {
    const struct {
        int bytes;  // the caller's buffer
        ULONG reported;
        int converted;
    } kCases[] = {{80, 12, 3}, {8, 80, 2}, {0, 80, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, " << c.reported << " reported");
        for (int& d : dB) d = kUntouched;
        Replies().peakBytes = c.reported;
        ASSERT_EQ(Card().GetPeakMeters(dB, c.bytes), 0u);
        // Converted meters read -144, which the first table gives for a raw 0. Everything past the
        // count must still hold the sentinel.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(dB[i], i < c.converted ? -144 : kUntouched) << "meter " << i;
    }
}

TEST_F(QVKestrunehtPeakMeters, AFailedRequestLeavesTheBufferUnconverted) {
    Replies().peaks[0] = 128;
    Replies().failingCode = ICEAPI_GETPEAKMETERS;
    Replies().failStatus = STATUS_BUFFER_OVERFLOW;  // the raw peaks still reach the buffer
    EXPECT_EQ(Card().GetPeakMeters(dB, sizeof dB), SNDHW_ERR_FAILED);
    // On a warning the raw 128 reaches the buffer but is not turned into -5.
    EXPECT_EQ(dB[0], 128);

    Replies().failStatus = STATUS_UNSUCCESSFUL;
    dB[0] = kUntouched;
    EXPECT_EQ(Card().GetPeakMeters(dB, sizeof dB), SNDHW_ERR_FAILED);
    // A plain error leaves nothing in the buffer.
    EXPECT_EQ(dB[0], kUntouched);

    // Calling Requests() drains the recorded requests, so the check below sees only the next call.
    Requests();
    EXPECT_EQ(Card().GetPeakMeters(dB, -4), SNDHW_ERR_FAILED);  // no buffer length to hand the driver
    // A negative length is refused before any request is sent.
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace apitest
