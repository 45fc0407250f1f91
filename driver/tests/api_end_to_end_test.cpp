// The hardware access library against the adapter driver on simulated cards: the card list and
// editions, a control that reaches the card, and the ASIO buffer sizes the driver offers.
#include "QVKestruneht.h"
#include "driver_fixture.h"

namespace drivertest {
namespace {

class ApiEndToEndTest : public DriverTest {
protected:
    ApiEndToEndTest() : DriverTest({SSID_DRAVO, SSID_TESSALY}) {}
};

TEST_F(ApiEndToEndTest, TheLibraryFindsTheCardsAndSetsTheirControls) {
    CQVk7Api api;
    ASSERT_EQ(api.InitializeDriver(), 1);
    ASSERT_EQ(api.m_dwNumCards, 2u);
    CSndHw* first = api.m_pSndHw[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_wSSID, SSID_DRAVO);

    ULONG rate = 48000;
    EXPECT_EQ(first->GetSetSampleRate(&rate, 1), 0u);
    rate = 0;
    EXPECT_EQ(first->GetSetSampleRate(&rate, 0), 0u);
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(CardFromNumber(1)->GetHardware()->m_dwCurrentRate, 48000u);
    // The second card's controls are its own.
    ULONG jack = 1;
    EXPECT_EQ(api.m_pSndHw[1]->GetSetFrontjack(&jack, 1), 0u);
    EXPECT_EQ(CardFromNumber(2)->GetHardware()->m_dwFrontJack, 1u);
    EXPECT_EQ(CardFromNumber(1)->GetHardware()->m_dwFrontJack, 0u);
    rate = 12345;
    EXPECT_EQ(first->GetSetSampleRate(&rate, 1), SNDHW_ERR_FAILED);
}

TEST_F(ApiEndToEndTest, TheAsioSizeListAndARefusedSize) {
    CQVk7Api api;
    ASSERT_EQ(api.InitializeDriver(), 1);
    CSndHw* card = api.m_pSndHw[0];
    ULONG sizes[12] = {};
    EXPECT_EQ(card->GetAsioBufLatencyList(sizes, 12), 0u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(sizes[i], AsioBufferSizes[i]) << i;
    EXPECT_EQ(card->GetAsioBufLatency(), 1024u);
    EXPECT_EQ(card->SetAsioBufLatency(500), SNDHW_ERR_FAILED);  // not a size the driver offers
    EXPECT_EQ(card->GetAsioBufLatency(), 1024u);
    EXPECT_EQ(card->SetAsioBufLatency(256), 0u);
    EXPECT_EQ(card->GetAsioBufLatency(), 256u);
}

}  // namespace
}  // namespace drivertest
