// The wave miniport: its format rules, intersections, stream slots and speaker setup, on a card with
// the driver started.
#include <functional>

#include "asio_engine.h"
#include "wave_fixture.h"
#include "wave_stream.h"

namespace wavetest {
namespace {

// Render is pin 2 and capture is pin 0, the same directions the filter test sees.
constexpr ULONG kRender = 2;
constexpr ULONG kCapture = 0;

// Card state a row of a table sets before its call; the fixture's card starts from the defaults.
struct CardState {
    UCHAR spdifCopy = 0;
    ULONG clockSource = 0;
    ULONG externalRate = 0;
    UCHAR rateLocked = 0;
    UCHAR playBusy = 0;
    UCHAR recordBusy = 0;
    ULONG currentRate = 48000;
    UCHAR sensaura = 0;
};

class WaveMiniportTest : public WaveTest {
protected:
    using WaveTest::WaveTest;

    // Writes the hardware fields directly, bypassing the driver's own paths, so a table row can
    // set exactly the state that CheckFormat and the intersections read.
    void Apply(const CardState& s) {
        Hw().m_bSpdifCopy = s.spdifCopy;
        Hw().m_dwClockSource = s.clockSource;
        Hw().m_dwExternalRate = s.externalRate;
        Hw().m_bRateLocked = s.rateLocked;
        Hw().m_bPlayBusy = s.playBusy;
        Hw().m_bRecordBusy = s.recordBusy;
        Hw().m_dwCurrentRate = s.currentRate;
        Hw().m_bSensaura = s.sensaura;
    }
    void TearDown() override {
        // Puts every field back to its default before the base TearDown.
        Apply(CardState{});
        WaveTest::TearDown();
    }

    // Calls the channel-config handler directly with a 4-byte SET on node 1, as the DAC-node
    // property would.
    NTSTATUS SetSpeakers(ULONG mask) {
        PCPROPERTY_REQUEST request{};
        request.MajorTarget = static_cast<IMiniportWaveCyclic*>(&Miniport());
        request.Node = 1;
        request.Verb = KSPROPERTY_TYPE_SET;
        request.Value = &mask;
        request.ValueSize = sizeof mask;
        return CWaveMiniport::PropertyHandlerChannelConfig(&request);
    }

    // A stream opened on the miniport itself, as the port opens it.
    struct Stream {
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        PMINIPORTWAVECYCLICSTREAM stream = nullptr;
        PDMACHANNEL dma = nullptr;
        PSERVICEGROUP group = nullptr;
        // Releases only what NewStream filled in, so a refused or partly built stream leaves no
        // reference behind.
        ~Stream() {
            if (stream) stream->Release();
            if (dma) dma->Release();
            if (group) group->Release();
        }
    };
    void NewStream(ULONG pin, const Format& f, Stream* s) {
        auto bytes = MakeFormat(f);
        // The capture flag is derived from the pin; the format bytes are needed only for the
        // length of the call.
        s->status = Miniport().NewStream(&s->stream, nullptr, NonPagedPool, pin, pin == kCapture, AsFormat(bytes),
                                         &s->dma, &s->group);
    }
};

struct CheckCase {
    const char* what;
    Format format;
    bool capture;
    CardState card;
    NTSTATUS expected;
    // A non-zero value overwrites FormatSize after the format is built, for truncated-header rows.
    ULONG formatSize = 0;  // 0: the format's own size
};

Format Fmt(USHORT channels, USHORT bits, ULONG rate, bool extensible = false) {
    Format f;
    f.channels = channels;
    f.bits = bits;
    f.rate = rate;
    f.extensible = extensible;
    return f;
}

TEST_F(WaveMiniportTest, TheFormatRules) {
    Format ac3 = Fmt(2, 16, 48000);
    ac3.subFormat = KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF;
    ac3.tag = WAVE_FORMAT_DOLBY_AC3_SPDIF;
    Format floating = Fmt(2, 32, 48000);
    floating.tag = WAVE_FORMAT_IEEE_FLOAT;
    Format extensibleFloat = Fmt(2, 32, 48000, true);
    extensibleFloat.subFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    Format analog = Fmt(2, 16, 48000);
    analog.subFormat = KSDATAFORMAT_SUBTYPE_ANALOG;
    CardState copy, external, locked, busy, busyRecord;
    copy.spdifCopy = 1;
    external.clockSource = 1;
    external.externalRate = 48000;
    locked.rateLocked = 1;
    locked.currentRate = 44100;
    busy.playBusy = 1;
    busyRecord.recordBusy = 1;
    const CheckCase cases[] = {
        {"16-bit stereo", Fmt(2, 16, 48000), false, {}, STATUS_SUCCESS},
        {"every width", Fmt(2, 8, 48000), false, {}, STATUS_SUCCESS},
        {"32 bits", Fmt(2, 32, 192000), false, {}, STATUS_SUCCESS},
        {"20 bits", Fmt(2, 20, 48000), false, {}, STATUS_INVALID_PARAMETER},
        {"a rate of no render range", Fmt(2, 16, 12000), false, {}, STATUS_INVALID_PARAMETER},
        {"six channels against the two set", Fmt(6, 16, 48000, true), false, {}, STATUS_INVALID_PARAMETER},
        {"mono counts as stereo", Fmt(1, 16, 48000), false, {}, STATUS_SUCCESS},
        {"float tag", floating, false, {}, STATUS_INVALID_PARAMETER},
        {"analogue sub-format", analog, false, {}, STATUS_INVALID_PARAMETER},
        {"a head without its WAVEFORMATEX", Fmt(2, 16, 48000), false, {}, STATUS_INVALID_PARAMETER, 80},
        {"extensible", Fmt(2, 16, 48000, true), false, {}, STATUS_SUCCESS},
        {"extensible in 82 bytes", Fmt(2, 16, 48000, true), false, {}, STATUS_INVALID_PARAMETER, 82},
        {"extensible float", extensibleFloat, false, {}, STATUS_INVALID_PARAMETER},
        {"extensible 22050 Hz", Fmt(2, 16, 22050, true), false, {}, STATUS_SUCCESS},
        {"extensible 22050 Hz with the S/PDIF copy", Fmt(2, 16, 22050, true), false, copy, STATUS_INVALID_PARAMETER},
        {"plain 22050 Hz with the S/PDIF copy", Fmt(2, 16, 22050), false, copy, STATUS_SUCCESS},
        {"AC-3", ac3, false, {}, STATUS_SUCCESS},
        {"external clock at its rate", Fmt(2, 16, 48000), false, external, STATUS_SUCCESS},
        {"external clock at another rate", Fmt(2, 16, 44100), false, external, STATUS_INVALID_PARAMETER},
        {"rate locked at another rate", Fmt(2, 16, 48000), false, locked, STATUS_INVALID_PARAMETER},
        {"rate locked at its rate", Fmt(2, 16, 44100), false, locked, STATUS_SUCCESS},
        {"44100 while a client plays 48000", Fmt(2, 16, 44100), true, busy, STATUS_INVALID_PARAMETER},
        {"48000 while a client plays 48000", Fmt(2, 16, 48000), true, busy, STATUS_SUCCESS},
        {"44100 while a client records 48000", Fmt(2, 16, 44100), false, busyRecord, STATUS_INVALID_PARAMETER},
        {"mono capture", Fmt(1, 16, 48000), true, {}, STATUS_SUCCESS},
        {"capture of no channels", Fmt(0, 16, 48000), true, {}, STATUS_INVALID_PARAMETER},
        {"capture of four channels", Fmt(4, 16, 48000), true, {}, STATUS_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // The speakers are reset to two channels before each row, since CheckFormat checks the
        // channel count against the speaker setup.
        ASSERT_EQ(SetSpeakers(0x3), STATUS_SUCCESS);  // two channels
        Apply(c.card);
        auto bytes = MakeFormat(c.format);
        // 80 is short of the 82-byte WAVEFORMATEX header, and 82 is short of the 104 bytes an
        // extensible format needs.
        if (c.formatSize) AsFormat(bytes)->FormatSize = c.formatSize;
        EXPECT_EQ(Miniport().CheckFormat(AsFormat(bytes), c.capture), c.expected) << c.what;
        // Clears the row's card state so it cannot reach the next row.
        Apply(CardState{});
    }
}

// Masks map to channel counts: 0x3 → 2, 0x33 and 0x107 → 4, 0x3F → 6, 0xFF and 0x63F → 8.
TEST_F(WaveMiniportTest, TheSpeakerSetupSetsTheChannelsTheFormatRulesExpect) {
    const struct {
        ULONG mask;
        NTSTATUS status;
        USHORT channels;  // the format that then passes
    } cases[] = {{0x3, STATUS_SUCCESS, 2},   {0x33, STATUS_SUCCESS, 4},  {0x107, STATUS_SUCCESS, 4},
                 {0x3F, STATUS_SUCCESS, 6},  {0xFF, STATUS_SUCCESS, 8},  {0x63F, STATUS_SUCCESS, 8},
                 {0x7, STATUS_INVALID_PARAMETER, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(SetSpeakers(c.mask), c.status) << std::hex << c.mask;
        auto bytes = MakeFormat(Fmt(c.channels, 16, 48000, true));
        EXPECT_EQ(Miniport().CheckFormat(AsFormat(bytes), FALSE), STATUS_SUCCESS) << std::hex << c.mask;
    }
    ULONG shortValue = 0;
    PCPROPERTY_REQUEST request{};
    request.MajorTarget = static_cast<IMiniportWaveCyclic*>(&Miniport());
    request.Value = &shortValue;
    request.ValueSize = 2;
    // A 2-byte value is too short for the ULONG mask and is refused.
    EXPECT_EQ(CWaveMiniport::PropertyHandlerChannelConfig(&request), STATUS_INVALID_PARAMETER);
}

// A client's range: PCM in a WAVEFORMATEX, any width and rate, up to `channels` channels.
KSDATARANGE_AUDIO ClientRange(ULONG channels, REFGUID specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX) {
    KSDATARANGE_AUDIO range{};
    range.DataRange.FormatSize = sizeof range;
    range.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    range.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    range.DataRange.Specifier = specifier;
    range.MaximumChannels = channels;
    range.MinimumBitsPerSample = 8;
    range.MaximumBitsPerSample = 32;
    range.MinimumSampleFrequency = 8000;
    range.MaximumSampleFrequency = 192000;
    return range;
}

struct IntersectionCase {
    ULONG pin;
    ULONG clientChannels;
    CardState card;
    NTSTATUS status;
    ULONG size, channels, mask, rate, bits;
};

// The row's card state is applied just for the intersection and cleared right after, before any
// assertion can end the row; refused rows check nothing further.
void ExpectIntersections(PUNKNOWN port, const std::function<void(const CardState&)>& apply,
                         std::initializer_list<IntersectionCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pin " << c.pin << ", client channels " << c.clientChannels);
        apply(c.card);
        const KSDATARANGE_AUDIO client = ClientRange(c.clientChannels);
        std::vector<UCHAR> result;
        ASSERT_EQ(pf::portcls::IntersectWavePin(port, c.pin, &client.DataRange, &result), c.status);
        apply(CardState{});
        if (!NT_SUCCESS(c.status)) continue;
        ASSERT_EQ(result.size(), c.size);
        const auto* format = reinterpret_cast<const KSDATAFORMAT_WAVEFORMATEXTENSIBLE*>(result.data());
        const WAVEFORMATEX& wave = format->WaveFormatExt.Format;
        EXPECT_EQ(format->DataFormat.FormatSize, c.size);
        EXPECT_EQ(wave.nChannels, c.channels);
        EXPECT_EQ(wave.nSamplesPerSec, c.rate);
        EXPECT_EQ(wave.wBitsPerSample, c.bits);
        EXPECT_EQ(wave.nBlockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(wave.nAvgBytesPerSec, wave.nBlockAlign * c.rate);
        EXPECT_EQ(format->DataFormat.SampleSize, wave.nBlockAlign);
        // A 104-byte result must be a full WAVEFORMATEXTENSIBLE with PCM sub-format; an 82-byte
        // result is plain PCM.
        if (c.size == sizeof(KSDATAFORMAT_WAVEFORMATEXTENSIBLE)) {
            EXPECT_EQ(wave.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
            EXPECT_EQ(wave.cbSize, 22);
            EXPECT_EQ(format->WaveFormatExt.dwChannelMask, c.mask);
            EXPECT_EQ(format->WaveFormatExt.Samples.wValidBitsPerSample, c.bits);
            EXPECT_EQ(format->WaveFormatExt.SubFormat, KSDATAFORMAT_SUBTYPE_PCM);
        } else {
            EXPECT_EQ(wave.wFormatTag, WAVE_FORMAT_PCM);
        }
    }
}

TEST_F(WaveMiniportTest, IntersectionsProposeTheCardsBestFormat) {
    CardState sensaura, locked, external;
    sensaura.sensaura = 1;
    locked.rateLocked = 1;
    locked.currentRate = 44100;
    external.clockSource = 1;
    external.currentRate = 96000;
    // A client allowing 5 channels gets 4 (mask 0x33) and one allowing 3 gets 2, so the miniport
    // rounds down to a speaker layout; a client limited to 1 gets no match. With Sensaura the mask
    // is 0, and a locked or external clock fixes the rate.
    ExpectIntersections(Port(), [this](const CardState& s) { Apply(s); }, {
        {kRender, 8, {}, STATUS_SUCCESS, 104, 8, 0x63F, 48000, 24},
        {kRender, 6, {}, STATUS_SUCCESS, 104, 6, 0x3F, 48000, 24},
        {kRender, 5, {}, STATUS_SUCCESS, 104, 4, 0x33, 48000, 24},
        {kRender, 3, {}, STATUS_SUCCESS, 104, 2, 0x3, 48000, 24},
        {kRender, 1, {}, STATUS_NO_MATCH, 0, 0, 0, 0, 0},
        {kRender, 8, sensaura, STATUS_SUCCESS, 104, 8, 0, 48000, 24},
        {kRender, 2, locked, STATUS_SUCCESS, 104, 2, 0x3, 44100, 24},
        {kRender, 2, external, STATUS_SUCCESS, 104, 2, 0x3, 96000, 24},
        // The capture pin leaves it to the port: the most both ranges allow.
        {kCapture, 2, {}, STATUS_SUCCESS, 82, 2, 0, 96000, 32},
    });
}

TEST_F(WaveMiniportTest, TheMiniportsIntersectionRefusals) {
    KSDATARANGE_AUDIO dsound = ClientRange(2, KSDATAFORMAT_SPECIFIER_DSOUND);
    KSDATARANGE_AUDIO client = ClientRange(2);
    PCFILTER_DESCRIPTOR* filter = nullptr;
    ASSERT_EQ(Miniport().GetDescription(&filter), STATUS_SUCCESS);
    auto* own = filter->Pins[kRender].KsPinDescriptor.DataRanges[0];
    UCHAR room[104];
    ULONG length = 0;
    // A DirectSound specifier is not supported, and the capture pin answers NOT_IMPLEMENTED,
    // leaving that pin to the port.
    EXPECT_EQ(Miniport().DataRangeIntersection(kRender, &dsound.DataRange, own, sizeof room, room, &length), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(Miniport().DataRangeIntersection(kCapture, &client.DataRange, own, sizeof room, room, &length), STATUS_NOT_IMPLEMENTED);
    // With no buffer, the needed 104 bytes are reported through length with BUFFER_OVERFLOW; 100
    // bytes is refused as too small.
    EXPECT_EQ(Miniport().DataRangeIntersection(kRender, &client.DataRange, own, 0, nullptr, &length), STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(length, 104u);
    EXPECT_EQ(Miniport().DataRangeIntersection(kRender, &client.DataRange, own, 100, room, &length), STATUS_BUFFER_TOO_SMALL);
}

TEST_F(WaveMiniportTest, TheRenderPinHasOneRangePerRateWithTheEditionsChannels) {
    PCFILTER_DESCRIPTOR* filter = nullptr;
    ASSERT_EQ(Miniport().GetDescription(&filter), STATUS_SUCCESS);
    ASSERT_EQ(filter->PinCount, 4u);
    const KSPIN_DESCRIPTOR& render = filter->Pins[kRender].KsPinDescriptor;
    // Each range holds a single rate, 48000 first, and every range allows eight channels.
    const ULONG rates[] = {48000, 192000, 96000, 44100, 32000, 22050, 16000, 11025, 8000};
    ASSERT_EQ(render.DataRangesCount, 9u);
    for (ULONG r = 0; r < 9; ++r) {
        const auto* range = reinterpret_cast<const KSDATARANGE_AUDIO*>(render.DataRanges[r]);
        EXPECT_EQ(range->DataRange.FormatSize, 88u);
        EXPECT_EQ(range->MinimumSampleFrequency, rates[r]);
        EXPECT_EQ(range->MaximumSampleFrequency, rates[r]);
        EXPECT_EQ(range->MaximumChannels, 8u);
        EXPECT_EQ(range->DataRange.SampleSize, 16u);
    }
    EXPECT_EQ(filter->Pins[kCapture].KsPinDescriptor.DataFlow, KSPIN_DATAFLOW_OUT);
    EXPECT_EQ(filter->ConnectionCount, 4u);
}

TEST_F(WaveMiniportTest, StreamsTakeTheirSlots) {
    Stream first, second, third;
    NewStream(kRender, Fmt(2, 16, 48000), &first);
    ASSERT_EQ(first.status, STATUS_SUCCESS);
    EXPECT_EQ(first.dma, Miniport().GetDmaChannel(0));
    // The first render stream takes DMA channel 0 and sets both low bits of multi-track register
    // 0x19.
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x19, 1) & 3, 3u);
    NewStream(kRender, Fmt(2, 16, 48000), &second);
    ASSERT_EQ(second.status, STATUS_SUCCESS);
    EXPECT_EQ(second.dma, Miniport().GetDmaChannel(1));
    // The second render stream takes channel 1, and a third finds no free channel.
    EXPECT_EQ(Hw().m_bSpdifNonAudio, 1);  // the second stream owns the S/PDIF engine
    NewStream(kRender, Fmt(2, 16, 48000), &third);
    EXPECT_EQ(third.status, STATUS_INSUFFICIENT_RESOURCES);

    Stream record, digital;
    NewStream(kCapture, Fmt(2, 16, 48000), &record);
    ASSERT_EQ(record.status, STATUS_SUCCESS);
    EXPECT_EQ(record.dma, Miniport().GetDmaChannel(2));
    // With m_bDigitalRecord set, the second capture stream takes channel 3; the flag is cleared
    // again afterwards.
    Hw().m_bDigitalRecord = 1;
    NewStream(kCapture, Fmt(2, 16, 48000), &digital);
    ASSERT_EQ(digital.status, STATUS_SUCCESS);
    EXPECT_EQ(digital.dma, Miniport().GetDmaChannel(3));
    Hw().m_bDigitalRecord = 0;
}

TEST_F(WaveMiniportTest, AStereoStreamCannotJoinAMultichannelOne) {
    Stream six, stereo;
    NewStream(kRender, Fmt(6, 16, 48000, true), &six);
    ASSERT_EQ(six.status, STATUS_SUCCESS);
    // A six-channel stream leaves only bit 0 of register 0x19 set, and a stereo stream opened
    // after it is refused.
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x19, 1) & 3, 1u);
    NewStream(kRender, Fmt(2, 16, 48000), &stereo);
    EXPECT_EQ(stereo.status, STATUS_INSUFFICIENT_RESOURCES);
}

TEST_F(WaveMiniportTest, NewStreamRefusals) {
    Stream mono, five, bridge;
    // CheckFormat accepts mono, but NewStream refuses it.
    NewStream(kRender, Fmt(1, 16, 48000), &mono);
    EXPECT_EQ(mono.status, STATUS_INVALID_PARAMETER);
    NewStream(kRender, Fmt(5, 16, 48000, true), &five);
    EXPECT_EQ(five.status, STATUS_INVALID_PARAMETER);
    // Pin 1 takes no stream.
    NewStream(1, Fmt(2, 16, 48000), &bridge);
    EXPECT_EQ(bridge.status, STATUS_INVALID_PARAMETER);
    CAsioEngine& engine = *Hw().m_pAdapter->GetAsioEngine();
    int owner = 0;
    // While the ASIO engine is held, a render stream is refused with STATUS_UNSUCCESSFUL.
    ASSERT_EQ(engine.AcquireAsio(1, reinterpret_cast<PFILE_OBJECT>(&owner)), STATUS_SUCCESS);
    Stream asio;
    NewStream(kRender, Fmt(2, 16, 48000), &asio);
    EXPECT_EQ(asio.status, STATUS_UNSUCCESSFUL);
    ASSERT_EQ(engine.ReleaseAsio(), STATUS_SUCCESS);
}

TEST_F(WaveMiniportTest, PositionsInHundredsOfNanoseconds) {
    Stream s;
    NewStream(kRender, Fmt(2, 16, 48000), &s);
    ASSERT_EQ(s.status, STATUS_SUCCESS);
    LONGLONG position = 4;
    ASSERT_EQ(s.stream->NormalizePhysicalPosition(&position), STATUS_SUCCESS);
    // For 16-bit stereo at 48000 Hz, 4 bytes is one frame, 1/48000 s ≈ 208.3 hundreds of
    // nanoseconds, kept as 208.
    EXPECT_EQ(position, 208);
    ULONG at = 1;
    ASSERT_EQ(s.stream->GetPosition(&at), STATUS_SUCCESS);
    EXPECT_EQ(at, 0u);
    ULONG framing = 0;
    EXPECT_EQ(s.stream->SetNotificationFreq(10, &framing), 10u);
    // 10 ms at 48000 Hz is 480 frames of 4 bytes, or 1920 bytes; multi-track register 0x1C holds
    // the frame count minus one.
    EXPECT_EQ(framing, 1920u);
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x1C, 2), 480u - 1);
}

TEST_F(WaveMiniportTest, TheRateMeasurementRecordsIntoTheFirstRecordChannel) {
    PHYSICAL_ADDRESS address{};
    ULONG bytes = 0;
    ASSERT_TRUE(GetWaveRecordDmaView(&Miniport(), &address, &bytes));
    // The view covers DMA channel 2 and its 0xC000-byte buffer; a null miniport gives no view.
    EXPECT_EQ(address.QuadPart, Miniport().GetDmaChannel(2)->PhysicalAddress().QuadPart);
    EXPECT_EQ(bytes, 0xC000u);
    EXPECT_FALSE(GetWaveRecordDmaView(nullptr, &address, &bytes));
}

class WaveMiniportDravoTest : public WaveMiniportTest {
protected:
    // The same tests run on edition 0x5A23.
    WaveMiniportDravoTest() : WaveMiniportTest(0x5A23) {}
};

TEST_F(WaveMiniportDravoTest, TheFivePointOneEditionOffersSixChannels) {
    // This edition tops out at six channels: a client allowing 8 gets 6 (0x3F), and an
    // eight-channel open finds no match.
    ExpectIntersections(Port(), [this](const CardState& s) { Apply(s); }, {
        {kRender, 8, {}, STATUS_SUCCESS, 104, 6, 0x3F, 48000, 24},
        {kRender, 5, {}, STATUS_SUCCESS, 104, 4, 0x33, 48000, 24},
    });
    std::unique_ptr<pf::portcls::WavePin> pin;
    EXPECT_EQ(Open(kRender, Fmt(8, 16, 48000, true), &pin), STATUS_NO_MATCH);
    EXPECT_EQ(Open(kRender, Fmt(6, 16, 48000, true), &pin), STATUS_SUCCESS);
}

}  // namespace
}  // namespace wavetest
