// Every CSndHw method against the stand-in control device: the bytes on the wire (code, lengths,
// the record's fields, zeros elsewhere), the result, and what comes back into the caller's value
// after a success, an error and a warning (a failure whose reply still reaches the caller's record).
#include <array>

#include "api_fixture.h"

namespace apitest {
namespace {

constexpr ULONG kCard = 7;                // a card number unlike its list position
constexpr ULONG kCallerValue = 0x11223344;  // the caller's value before each call
constexpr ULONG kReplyValue = 0xCAFE0077;   // the driver's Value in every reply
// Packs 2 into the high 16 bits and 1 into the low ones. The volume and mute rows expect this word
// unchanged in the record's Selector.
constexpr ULONG kSelector = (2u << 16) | 1;
constexpr UCHAR kMessageIn[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// Nothing expects a zero Value, Value expects the whole 0x11223344, and Byte expects only its low
// byte, 0x44.
enum class Sent { Nothing, Value, Byte };  // what goes into Value
// Read by ExpectedValue to give the caller's value after each of the three outcomes.
enum class Back {
    None,         // the caller's value never changes
    Value,        // a successful get copies the reply's Value
    Byte,         // a successful get copies its low byte
    ValueAlways,  // the record's Value comes back whatever the outcome
};

// Each row covers one method, and for get/set methods one direction. It gives what the recorded
// request must show and how the caller's value must end up.
struct WireRow {
    const char* name;
    // Wraps each method in one shape, so the test loop can call any row with the same ULONG.
    ULONG (*call)(CSndHw&, ULONG* value);
    ULONG code;
    ULONG inLen;
    ULONG outLen;
    // When true, the record's CardNumber must be kCard. The ASIO rows and SendDriverMessage leave
    // it 0.
    bool sendsCard;
    // The byte expected in the record's SetFlag: 0 for every get, and the set value (1 or 3) for
    // sets.
    UCHAR setFlag;
    // The expected Selector: kSelector for volume and mute rows, 0 elsewhere.
    ULONG selector;
    Sent sent;
    Back back;
    bool returnsSize = false;  // the result is the size itself, 0 on failure
    bool passThrough = false;  // the caller's own bytes are sent (kMessageIn)
};

// Byte-wide methods take an UCHAR*: the row's value carries it in its low byte.
template <typename F>
ULONG WithByte(ULONG* value, F f) {
    // With kCallerValue this hands the method 0x44.
    UCHAR b = UCHAR(*value);
    ULONG result = f(&b);
    *value = (*value & ~0xFFu) | b;
    return result;
}

const WireRow kRows[] = {
    {"GetSetParam value get", [](CSndHw& h, ULONG* v) { return h.GetSetParam(ICEAPI_FRONTJACK, v, 0); },
     ICEAPI_FRONTJACK, 136, 136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetParam value set", [](CSndHw& h, ULONG* v) { return h.GetSetParam(ICEAPI_FRONTJACK, v, 3); },
     ICEAPI_FRONTJACK, 136, 136, true, 3, 0, Sent::Value, Back::None},
    {"GetSetParam byte get",
     [](CSndHw& h, ULONG* v) { return WithByte(v, [&](UCHAR* b) { return h.GetSetParam(ICEAPI_SRLOCKED, b, 0); }); },
     ICEAPI_SRLOCKED, 136, 136, true, 0, 0, Sent::Byte, Back::Byte},
    {"GetSetParam byte set",
     [](CSndHw& h, ULONG* v) { return WithByte(v, [&](UCHAR* b) { return h.GetSetParam(ICEAPI_SRLOCKED, b, 1); }); },
     ICEAPI_SRLOCKED, 136, 136, true, 1, 0, Sent::Byte, Back::None},
    {"GetSetOutVolume get",
     [](CSndHw& h, ULONG* v) { return WithByte(v, [&](UCHAR* b) { return h.GetSetOutVolume(kSelector, b, 0); }); },
     ICEAPI_OUTVOLUME, 136, 136, true, 0, kSelector, Sent::Byte, Back::Byte},
    {"GetSetOutVolume set",
     [](CSndHw& h, ULONG* v) { return WithByte(v, [&](UCHAR* b) { return h.GetSetOutVolume(kSelector, b, 1); }); },
     ICEAPI_OUTVOLUME, 136, 136, true, 1, kSelector, Sent::Byte, Back::None},
    {"GetSetOutMute get",
     [](CSndHw& h, ULONG* v) { return WithByte(v, [&](UCHAR* b) { return h.GetSetOutMute(kSelector, b, 0); }); },
     ICEAPI_OUTMUTE, 136, 136, true, 0, kSelector, Sent::Byte, Back::Byte},
    {"GetSetOutMute set",
     [](CSndHw& h, ULONG* v) { return WithByte(v, [&](UCHAR* b) { return h.GetSetOutMute(kSelector, b, 1); }); },
     ICEAPI_OUTMUTE, 136, 136, true, 1, kSelector, Sent::Byte, Back::None},
    {"GetRemoteCmd", [](CSndHw& h, ULONG* v) { return WithByte(v, [&](UCHAR* b) { return h.GetRemoteCmd(b); }); },
     ICEAPI_GETREMOTECMD, 136, 136, true, 0, 0, Sent::Byte, Back::Byte},
    {"GetExtSampleRate", [](CSndHw& h, ULONG* v) { return h.GetExtSampleRate(v); }, ICEAPI_GETEXTSAMPLERATE, 136,
     136, true, 0, 0, Sent::Value, Back::ValueAlways},
    {"GetPeakMeters",
     [](CSndHw& h, ULONG*) {
         // Twenty ints make 80 bytes, the output length the row expects.
         int dB[20] = {};
         return h.GetPeakMeters(dB, sizeof dB);
     },
     ICEAPI_GETPEAKMETERS, 136, 80, true, 0, 0, Sent::Nothing, Back::None},
    {"GetAsioBufLatencyList",
     [](CSndHw& h, ULONG*) {
         // Twelve entries of 4 bytes give the row's output length of 48.
         ULONG sizes[12] = {};
         return h.GetAsioBufLatencyList(sizes, 12);
     },
     ICEAPI_ASIO_GETLATENCYLIST, 136, 48, false, 0, 0, Sent::Nothing, Back::None},
    {"GetAsioBufLatency", [](CSndHw& h, ULONG*) { return h.GetAsioBufLatency(); }, ICEAPI_ASIO_GETLATENCY, 0, 4,
     false, 0, 0, Sent::Nothing, Back::None, true},
    {"SetAsioBufLatency", [](CSndHw& h, ULONG* v) { return h.SetAsioBufLatency(*v); }, ICEAPI_ASIO_SETLATENCY, 136,
     0, false, 0, 0, Sent::Value, Back::None},
    {"SendDriverMessage",
     [](CSndHw& h, ULONG*) {
         UCHAR in[8], out[12];
         std::memcpy(in, kMessageIn, sizeof in);
         ULONG returned = 0;
         // The input and output sizes go on the wire unchanged, as inLen 8 and outLen 12.
         return h.SendDriverMessage(ICEAPI_GETREMOTECMD, in, sizeof in, out, sizeof out, &returned);
     },
     ICEAPI_GETREMOTECMD, 8, 12, false, 0, 0, Sent::Nothing, Back::None, false, true},
    // The per-control methods; an int bSet sends its low byte only (0x100 is a get, 0x201 a set).
    {"GetSetSPDIFSource get", [](CSndHw& h, ULONG* v) { return h.GetSetSPDIFSource(v, 0x100); }, ICEAPI_SPDIFSOURCE,
     136, 136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetSPDIFSource set", [](CSndHw& h, ULONG* v) { return h.GetSetSPDIFSource(v, 0x201); }, ICEAPI_SPDIFSOURCE,
     136, 136, true, 1, 0, Sent::Value, Back::None},
    {"GetSetOut0Source get", [](CSndHw& h, ULONG* v) { return h.GetSetOut0Source(v, 0); }, ICEAPI_OUT0SOURCE, 136,
     136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetOut0Source set", [](CSndHw& h, ULONG* v) { return h.GetSetOut0Source(v, 0x201); }, ICEAPI_OUT0SOURCE,
     136, 136, true, 1, 0, Sent::Value, Back::None},
    {"GetSetLineInSource get", [](CSndHw& h, ULONG* v) { return h.GetSetLineInSource(v, 0x100); },
     ICEAPI_LINEINSOURCE, 136, 136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetLineInSource set", [](CSndHw& h, ULONG* v) { return h.GetSetLineInSource(v, 1); }, ICEAPI_LINEINSOURCE,
     136, 136, true, 1, 0, Sent::Value, Back::None},
    {"GetSetSPDIFConfig get", [](CSndHw& h, ULONG* v) { return h.GetSetSPDIFConfig(v, 0); }, ICEAPI_SPDIFCONFIG, 136,
     136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetSPDIFConfig set", [](CSndHw& h, ULONG* v) { return h.GetSetSPDIFConfig(v, 0x201); }, ICEAPI_SPDIFCONFIG,
     136, 136, true, 1, 0, Sent::Value, Back::None},
    {"GetSetFrontjack get", [](CSndHw& h, ULONG* v) { return h.GetSetFrontjack(v, 0x100); }, ICEAPI_FRONTJACK, 136,
     136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetFrontjack set", [](CSndHw& h, ULONG* v) { return h.GetSetFrontjack(v, 0x201); }, ICEAPI_FRONTJACK, 136,
     136, true, 1, 0, Sent::Value, Back::None},
    {"GetSetSampleRate get", [](CSndHw& h, ULONG* v) { return h.GetSetSampleRate(v, 0); }, ICEAPI_SAMPLERATE, 136,
     136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetSampleRate set", [](CSndHw& h, ULONG* v) { return h.GetSetSampleRate(v, 1); }, ICEAPI_SAMPLERATE, 136,
     136, true, 1, 0, Sent::Value, Back::None},
    {"GetSetClockSource get", [](CSndHw& h, ULONG* v) { return h.GetSetClockSource(v, 0); }, ICEAPI_CLOCKSOURCE, 136,
     136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetClockSource set", [](CSndHw& h, ULONG* v) { return h.GetSetClockSource(v, 1); }, ICEAPI_CLOCKSOURCE, 136,
     136, true, 1, 0, Sent::Value, Back::None},
    {"GetSetDigInSource get", [](CSndHw& h, ULONG* v) { return h.GetSetDigInSource(v, 0); }, ICEAPI_DIGINSOURCE, 136,
     136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetDigInSource set", [](CSndHw& h, ULONG* v) { return h.GetSetDigInSource(v, 1); }, ICEAPI_DIGINSOURCE, 136,
     136, true, 1, 0, Sent::Value, Back::None},
    {"GetSetEnableSensaura get", [](CSndHw& h, ULONG* v) { return h.GetSetEnableSensaura(v, 0); },
     ICEAPI_SENSAURAENABLE, 136, 136, true, 0, 0, Sent::Value, Back::Value},
    {"GetSetEnableSensaura set", [](CSndHw& h, ULONG* v) { return h.GetSetEnableSensaura(v, 1); },
     ICEAPI_SENSAURAENABLE, 136, 136, true, 1, 0, Sent::Value, Back::None},
    {"GetSetSRLocked get", [](CSndHw& h, ULONG* v) { return h.GetSetSRLocked(v, 0); }, ICEAPI_SRLOCKED, 136, 136,
     true, 0, 0, Sent::Value, Back::Value},
    {"GetSetSRLocked set", [](CSndHw& h, ULONG* v) { return h.GetSetSRLocked(v, 1); }, ICEAPI_SRLOCKED, 136, 136, true,
     1, 0, Sent::Value, Back::None},
};

std::vector<UCHAR> ExpectedInput(const WireRow& row) {
    // A pass-through row sends only the caller's 8 bytes, with no request record.
    if (row.passThrough) return {std::begin(kMessageIn), std::end(kMessageIn)};
    // Every other input is inLen bytes. Bytes past the record stay zero.
    std::vector<UCHAR> bytes(row.inLen, 0);
    // GetAsioBufLatency sends no input at all.
    if (row.inLen == 0) return bytes;
    ICEAPI_REQUEST request{};
    request.CardNumber = row.sendsCard ? kCard : 0;
    request.SetFlag = row.setFlag;
    request.Selector = row.selector;
    // For example, a Byte row expects Value 0x44, and a Nothing row expects 0.
    request.Value = row.sent == Sent::Value ? kCallerValue : row.sent == Sent::Byte ? (kCallerValue & 0xFF) : 0;
    // The record sits at the front of the input bytes.
    std::memcpy(bytes.data(), &request, sizeof request);
    return bytes;
}

enum class Outcome { Success, Error, Warning };

// Gives what the caller's value must hold after a call with this outcome. Every case that does not
// copy back returns kCallerValue unchanged.
ULONG ExpectedValue(const WireRow& row, Outcome outcome) {
    switch (row.back) {
    case Back::Value:
        return outcome == Outcome::Success ? kReplyValue : kCallerValue;
    case Back::Byte:
        // On success this gives 0x11223377. Errors and warnings leave 0x11223344.
        return outcome == Outcome::Success ? (kCallerValue & ~0xFFu) | (kReplyValue & 0xFF) : kCallerValue;
    case Back::ValueAlways:
        // After an error the record is not copied back, so it still holds what was sent.
        return outcome == Outcome::Error ? kCallerValue : kReplyValue;
    case Back::None:
        break;
    }
    // None rows, and any failed copy, end here.
    return kCallerValue;
}

class QVKestrunehtWire : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // The card at list position 0 reports number 7, so a record that carried the list index
        // would show up as CardNumber 0.
        Replies().cardNumbers[0] = kCard;
        ASSERT_EQ(api.InitializeDriver(), 1);
        // Every reply carries this Value, so a copy back is recognisable.
        Replies().value = kReplyValue;
        // Drains the requests made during initialisation, so each call in a test starts from an
        // empty record.
        Requests();
    }
    CSndHw& Card() { return *api.m_pSndHw[0]; }
    CQVk7Api api;
};

// Each row runs three times, once per outcome, with a fresh caller value and exactly one recorded
// request each time.
TEST_F(QVKestrunehtWire, EveryMethodSendsItsRecordAndCopiesBackByItsRule) {
    const struct {
        Outcome outcome;
        NTSTATUS status;
    } kOutcomes[] = {{Outcome::Success, STATUS_SUCCESS},
                     {Outcome::Error, STATUS_UNSUCCESSFUL},
                     {Outcome::Warning, STATUS_BUFFER_OVERFLOW}};
    for (const WireRow& row : kRows) {
        for (const auto& [outcome, status] : kOutcomes) {
            SCOPED_TRACE(testing::Message() << row.name << ", outcome " << int(outcome));
            // For a success no code fails. Otherwise only the row's own code fails, with the given
            // status.
            Replies().failingCode = outcome == Outcome::Success ? 0 : row.code;
            Replies().failStatus = status;
            ULONG value = kCallerValue;
            ULONG result = row.call(Card(), &value);

            // Taking the requests also clears them, so the next row starts empty.
            auto requests = Requests();
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].code, row.code);
            EXPECT_EQ(requests[0].inputLength, row.inLen);
            EXPECT_EQ(requests[0].outputLength, row.outLen);
            EXPECT_EQ(requests[0].input, ExpectedInput(row));

            const bool ok = outcome == Outcome::Success;
            // GetAsioBufLatency returns the reply's 0xCAFE0077 on success and 0 on failure. Every
            // other row returns 0 or SNDHW_ERR_FAILED.
            if (row.returnsSize)
                EXPECT_EQ(result, ok ? kReplyValue : 0u);
            else
                EXPECT_EQ(result, ok ? 0u : SNDHW_ERR_FAILED);
            EXPECT_EQ(value, ExpectedValue(row, outcome));
        }
    }
}

// This fixture has no SetUp, because the test must set the replies before the api initialises.
class QVKestrunehtInvalidCard : public ApiTest {};

// A card that did not answer its information request: every method fails at once, sends nothing
// and leaves the caller's value alone.
TEST_F(QVKestrunehtInvalidCard, AnInvalidCardFailsEveryMethodWithoutARequest) {
    Replies().cardNumbers[0] = kCard;
    // A bitmask indexed by card number: bit 7 makes card 7's information request fail.
    Replies().failingCardInfo = 1u << kCard;
    CQVk7Api api;
    ASSERT_EQ(api.InitializeDriver(), 1);
    // The failed information request leaves the card marked invalid, yet InitializeDriver still
    // reports one card.
    ASSERT_FALSE(api.m_pSndHw[0]->m_bValid);
    Requests();
    for (const WireRow& row : kRows) {
        SCOPED_TRACE(row.name);
        ULONG value = kCallerValue;
        // Rows that return a size report 0, and all other rows report SNDHW_ERR_FAILED.
        EXPECT_EQ(row.call(*api.m_pSndHw[0], &value), row.returnsSize ? 0u : SNDHW_ERR_FAILED);
        EXPECT_EQ(value, kCallerValue);
        // No row reaches the driver.
        EXPECT_TRUE(Requests().empty());
    }
}

TEST_F(QVKestrunehtWire, SendDriverMessagePassesTheCallersBuffersThrough) {
    UCHAR in[8], out[12] = {};
    std::memcpy(in, kMessageIn, sizeof in);
    ULONG returned = 0;
    Replies().value = 0;
    ASSERT_EQ(Card().SendDriverMessage(ICEAPI_GETREMOTECMD, in, sizeof in, out, sizeof out, &returned), 0u);
    // The reported length is the full 12-byte output.
    EXPECT_EQ(returned, sizeof out);
    const UCHAR echoed[12] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0};  // the stand-in echoes its input
    // The first 8 bytes come back as sent, and the rest read zero.
    EXPECT_EQ(std::memcmp(out, echoed, sizeof out), 0);
}

TEST_F(QVKestrunehtWire, SetAsioBufLatencyOfZeroFramesSendsNothing) {
    // Zero frames are refused before any request is made.
    EXPECT_EQ(Card().SetAsioBufLatency(0), SNDHW_ERR_FAILED);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(QVKestrunehtWire, TheBufferSizeListFillsTheCallersEntries) {
    std::array<ULONG, 12> all{};
    ASSERT_EQ(Card().GetAsioBufLatencyList(all.data(), 12), 0u);
    EXPECT_EQ(all, std::to_array(Replies().latencies));

    // The fifth entry, 99, shows whether anything is written past the 4 entries asked for.
    ULONG four[5] = {0, 0, 0, 0, 99};
    ASSERT_EQ(Card().GetAsioBufLatencyList(four, 4), 0u);
    // Four entries of 4 bytes each are requested, so the output length is 16.
    EXPECT_EQ(Requests().back().outputLength, 16u);
    const ULONG expected[5] = {192, 256, 336, 512, 99};
    // The first four latencies arrive and the guard keeps its 99.
    EXPECT_EQ(std::memcmp(four, expected, sizeof four), 0);
}

}  // namespace
}  // namespace apitest
