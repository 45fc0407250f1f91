// Opening the control device and making the card objects; copies and assignment of CQVk7Api
// (each copy owns a handle and card objects of its own); the fixed class layouts.
#include "api_fixture.h"
#include "class_layout.h"

namespace apitest {
namespace {

// Loads the test driver in SetUp, so each test starts with fresh replies and an empty request log.
class QVKestrunehtInit : public ApiTest {};

// The state Release leaves: no handle, no count and all four slots null.
void ExpectClosed(const CQVk7Api& api) {
    EXPECT_EQ(api.m_hDevice, INVALID_HANDLE_VALUE);
    EXPECT_EQ(api.m_dwNumCards, 0u);
    for (CSndHw* card : api.m_pSndHw) EXPECT_EQ(card, nullptr);
}

// No driver is loaded on this machine, so CreateFileA fails, InitializeDriver returns 0, and its
// Release leaves the object closed.
TEST(QVKestrunehtNoDevice, InitializeDriverFailsAndStaysClosed) {
    pf::Machine machine{{}};
    CQVk7Api api;
    EXPECT_EQ(api.InitializeDriver(), 0);
    ExpectClosed(api);
}

// Each row gives the cards listed, then the expected result and card-object count. Zero listed
// returns 0 but keeps the handle open, and five listed are clamped to four objects.
TEST_F(QVKestrunehtInit, InitializeDriverMakesOneCardObjectPerListedCardUpToFour) {
    const struct {
        ULONG listed;
        int result;
        ULONG cards;
    } kCases[] = {{0, 0, 0}, {1, 1, 1}, {4, 1, 4}, {5, 1, 4}};
    // Numbers out of order and not counted from 1 show that each object takes its number from the
    // list in list order.
    const ULONG numbers[4] = {3, 1, 9, 4};
    const USHORT editions[4] = {SSID_DRAVO, SSID_LUMO, SSID_TESSALY, SSID_LUMO};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.listed << " cards listed");
        Replies().cardCount = c.listed;
        for (int i = 0; i < 4; ++i) {
            Replies().cardNumbers[i] = numbers[i];
            // The edition table is indexed by card number, so numbers above 15 would wrap.
            Replies().ssidOfCard[numbers[i]] = editions[i];
        }
        {
            CQVk7Api api;
            EXPECT_EQ(api.InitializeDriver(), c.result);
            EXPECT_NE(api.m_hDevice, INVALID_HANDLE_VALUE);  // open even when no card is listed
            EXPECT_EQ(api.m_dwNumCards, c.cards);

            auto requests = Requests();
            // One card-list request, then one card-information request per object made. With
            // nothing listed, that is a single request.
            ASSERT_EQ(requests.size(), 1 + c.cards);
            EXPECT_EQ(requests[0].code, ICEAPI_GETCARDS);
            EXPECT_EQ(requests[0].inputLength, 0u);
            EXPECT_EQ(requests[0].outputLength, sizeof(ICEAPI_CARDLIST));
            for (ULONG i = 0; i < 4; ++i) {
                CSndHw* card = api.m_pSndHw[i];
                if (i >= c.cards) {
                    EXPECT_EQ(card, nullptr);
                    continue;
                }
                ASSERT_NE(card, nullptr);
                EXPECT_EQ(card->m_hDevice, api.m_hDevice);
                EXPECT_EQ(card->m_dwCardNumber, numbers[i]);
                EXPECT_TRUE(card->m_bValid);
                EXPECT_EQ(card->GetSSID(), editions[i]);
                const RecordedRequest& info = requests[1 + i];
                EXPECT_EQ(info.code, ICEAPI_GETCARDINFO);
                // 136 is the size of the ICEAPI_REQUEST record, sent as both input and output.
                EXPECT_EQ(info.inputLength, 136u);
                EXPECT_EQ(info.outputLength, 136u);
                EXPECT_EQ(UlongAt(info.input, 0), numbers[i]);
            }
        }
        // The destructor ran at the end of the inner block and closed the only handle, so no file
        // remains open.
        EXPECT_EQ(TestDriverOpenFiles(), 0u);  // the destructor closed the handle
    }
}

TEST_F(QVKestrunehtInit, AFailedCardListOpensNoCard) {
    // The failed card list makes InitializeDriver return 0 before any card object is made, while
    // the handle it opened stays open.
    Replies().failingCode = ICEAPI_GETCARDS;
    CQVk7Api api;
    EXPECT_EQ(api.InitializeDriver(), 0);
    EXPECT_NE(api.m_hDevice, INVALID_HANDLE_VALUE);
    EXPECT_EQ(api.m_dwNumCards, 0u);
    EXPECT_EQ(api.m_pSndHw[0], nullptr);
}

TEST_F(QVKestrunehtInit, ACardThatDoesNotAnswerIsKeptInvalid) {
    Replies().cardCount = 2;
    // Bit 1 fails card number 1, which the default list puts in slot 0. Its object is still added,
    // so the result is 1 with two objects.
    Replies().failingCardInfo = 1u << 1;
    CQVk7Api api;
    EXPECT_EQ(api.InitializeDriver(), 1);
    ASSERT_EQ(api.m_dwNumCards, 2u);
    EXPECT_FALSE(api.m_pSndHw[0]->m_bValid);
    EXPECT_TRUE(api.m_pSndHw[1]->m_bValid);
}

TEST_F(QVKestrunehtInit, ASecondInitializeDriverLetsGoOfTheFirstHandleAndCards) {
    Replies().cardCount = 4;
    CQVk7Api api;
    ASSERT_EQ(api.InitializeDriver(), 1);
    HANDLE first = api.m_hDevice;
    Replies().cardCount = 1;
    ASSERT_EQ(api.InitializeDriver(), 1);
    EXPECT_NE(api.m_hDevice, first);
    // Closing an already-closed handle fails, which shows that the second call released the first
    // handle.
    EXPECT_FALSE(CloseHandle(first));  // already closed
    EXPECT_EQ(TestDriverOpenFiles(), 1u);
    EXPECT_EQ(api.m_dwNumCards, 1u);
    EXPECT_EQ(api.m_pSndHw[0]->m_hDevice, api.m_hDevice);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(api.m_pSndHw[i], nullptr);  // the old ones are freed (ASan checks)
}

// The copy's cards answer on the copy's own handle, after the original is gone.
TEST_F(QVKestrunehtInit, ACopyOwnsItsHandleAndCardObjects) {
    // Card number 6 in slot 1 lets the copy's later request be traced back to its second card.
    Replies().cardCount = 2;
    Replies().cardNumbers[1] = 6;
    auto original = std::make_unique<CQVk7Api>();
    ASSERT_EQ(original->InitializeDriver(), 1);
    // Drains the initialization requests so that the next checks see only what the copy sends.
    Requests();

    CQVk7Api copy(*original);
    EXPECT_TRUE(Requests().empty());  // copied, not asked again
    EXPECT_NE(copy.m_hDevice, INVALID_HANDLE_VALUE);
    EXPECT_NE(copy.m_hDevice, original->m_hDevice);
    ASSERT_EQ(copy.m_dwNumCards, 2u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(copy.m_pSndHw[i], original->m_pSndHw[i]);
        EXPECT_EQ(copy.m_pSndHw[i]->m_hDevice, copy.m_hDevice);
        EXPECT_EQ(copy.m_pSndHw[i]->m_dwCardNumber, original->m_pSndHw[i]->m_dwCardNumber);
        EXPECT_EQ(copy.m_pSndHw[i]->m_bValid, original->m_pSndHw[i]->m_bValid);
        EXPECT_EQ(copy.m_pSndHw[i]->m_wSSID, original->m_pSndHw[i]->m_wSSID);
    }
    // The duplicated handle refers to the same file object, so the count was 1 before the reset
    // and is still 1 afterwards.
    original.reset();
    EXPECT_EQ(TestDriverOpenFiles(), 1u);

    ULONG clock = 0;
    // A get (bSet 0) through the copy's second card still reaches the driver after the original is
    // gone, and the record's first word carries card number 6.
    EXPECT_EQ(copy.m_pSndHw[1]->GetSetClockSource(&clock, 0), 0u);
    EXPECT_EQ(UlongAt(Requests().at(0).input, 0), 6u);

    // Copying an unopened object stays closed, because CopyInto stops when the source has no
    // handle.
    CQVk7Api closedCopy{CQVk7Api()};
    ExpectClosed(closedCopy);
}

TEST_F(QVKestrunehtInit, AssignmentReleasesWhatTheTargetHeldFirst) {
    CQVk7Api source, target;
    // The source opens with the default single card. The target is then opened with three.
    ASSERT_EQ(source.InitializeDriver(), 1);
    Replies().cardCount = 3;
    ASSERT_EQ(target.InitializeDriver(), 1);
    HANDLE old = target.m_hDevice;
    EXPECT_EQ(TestDriverOpenFiles(), 2u);

    target = source;
    // The target now holds a duplicate of the source's handle, so only the source's file object
    // remains open.
    EXPECT_EQ(TestDriverOpenFiles(), 1u);  // the target's own device file is closed
    EXPECT_FALSE(CloseHandle(old));
    EXPECT_NE(target.m_hDevice, source.m_hDevice);
    EXPECT_EQ(target.m_dwNumCards, 1u);
    EXPECT_NE(target.m_pSndHw[0], source.m_pSndHw[0]);
    EXPECT_EQ(target.m_pSndHw[0]->m_hDevice, target.m_hDevice);
    EXPECT_EQ(target.m_pSndHw[1], nullptr);

    // Self-assignment through a reference returns early, so the target keeps its card and handle
    // instead of releasing them.
    CQVk7Api& self = target;
    target = self;
    EXPECT_EQ(target.m_dwNumCards, 1u);
    EXPECT_EQ(target.m_pSndHw[0]->m_hDevice, target.m_hDevice);

    // Assigning a fresh object releases the target and copies nothing, because the temporary has
    // no handle.
    target = CQVk7Api();
    ExpectClosed(target);
    EXPECT_EQ(TestDriverOpenFiles(), 1u);  // the source's
}

// Needs no machine: only field addresses of an unopened object are compared with the offsets of
// the mirror struct.
TEST(QVKestrunehtLayout, FieldsSitWhereTheControlPanelsReadThem) {
    using qvkestruneht::CQVk7ApiLayout;
    CQVk7Api api;
    // The byte distance from the object's start to a field, which is comparable to offsetof on the
    // mirror.
    auto at = [&](const void* field) { return size_t(static_cast<const char*>(field) - reinterpret_cast<char*>(&api)); };
    EXPECT_EQ(at(&api.m_hDevice), offsetof(CQVk7ApiLayout, m_hDevice));
    EXPECT_EQ(at(&api.m_dwReserved), offsetof(CQVk7ApiLayout, m_dwReserved));
    EXPECT_EQ(at(&api.m_dwNumCards), offsetof(CQVk7ApiLayout, m_dwNumCards));
    EXPECT_EQ(at(&api.m_pSndHw), offsetof(CQVk7ApiLayout, m_pSndHw));
}

}  // namespace
}  // namespace apitest
