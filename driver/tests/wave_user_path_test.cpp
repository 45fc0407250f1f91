// The wave path as a program reaches it: the card's "Wave" filter opened by its device path, pins
// created with KsCreatePin, the state set through KSPROPERTY_CONNECTION_STATE and samples streamed
// with IOCTL_KS_WRITE_STREAM / IOCTL_KS_READ_STREAM on the pin's handle (the user-mode wave client).
#include <algorithm>
#include <cstring>

#include "ks_wave_client.h"
#include "ksuser.h"
#include "pf/portcls_state.h"
#include "pf/relative_open.h"
#include "pf/wave_data_format.h"
#include "wave_fixture.h"
#include "wave_stream.h"

namespace wavetest {
namespace {

using pf::card::Input;
using pf::card::Output;

// Default rate for WaveFormat, and the base of the frame arithmetic below: kRate / 4 = 12000
// frames (250 ms), kRate / 20 = 2400 frames (50 ms), kRate / 100 = 480 frames (10 ms).
constexpr ULONG kRate = 48000;
// Pin id of the wave filter's render streaming pin; the capture streaming pin is 0 and 1 is a
// bridge pin, as the intersection and creation cases use them.
constexpr ULONG kRenderPin = 2;
// Client channel c of a 6- or 8-channel stream plays on this output; stereo on the front pair.
constexpr Output kOutputOf[] = {Output::FrontLeft, Output::FrontRight, Output::Center,   Output::Lfe,
                                Output::RearLeft,  Output::RearRight,  Output::BackLeft, Output::BackRight};
// Longer than any stream's cyclic buffer plays, so that the card plays out what was copied last.
constexpr ULONG kPlayOutMs = 300;
// Static data is no user range: a header or data block here must be refused.
UCHAR g_staticBlock[256];

// Builds the format a client passes to CreatePin. nBlockAlign is channels * bits / 8 (2 channels
// of 24 bits: 6 bytes, 288000 bytes per second at 48000). Only the channel counts 6 and 8 get
// their own mask; any other count, 5 included, gets the stereo mask.
WAVEFORMATEXTENSIBLE WaveFormat(USHORT channels, USHORT bits, bool extensible, ULONG rate = kRate) {
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    format.Format.nChannels = channels;
    format.Format.nSamplesPerSec = rate;
    format.Format.wBitsPerSample = bits;
    // 12-bit stereo gives 2 * 12 / 8 = 3 bytes per frame, which is the format the pin must refuse.
    format.Format.nBlockAlign = USHORT(channels * bits / 8);
    format.Format.nAvgBytesPerSec = format.Format.nBlockAlign * rate;
    // cbSize 22 announces the extensible tail; a plain PCM format keeps 0, though the tail fields
    // below are filled either way.
    format.Format.cbSize = extensible ? 22 : 0;
    format.Samples.wValidBitsPerSample = bits;
    format.dwChannelMask = channels == 8 ? 0x63F : channels == 6 ? 0x3F : 0x3;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return format;
}

// The fixture finds the card's wave filter in SetUp and opens it. Its helpers then build pins,
// requests and checks on that filter handle.
class WaveUserPathTest : public WaveTest {
protected:
    // Reads card 0's published device interfaces from its functional device object.
    void SetUp() override {
        WaveTest::SetUp();
        pf::portcls::AdapterDeviceInfo info;
        ASSERT_TRUE(pf::portcls::DescribeAdapterDevice(machine.Card(0).fdo, &info));
        const std::u16string suffix = u"\\Wave";
        // Each interface path ends in "\Wave", and the client opens the filter from the path
        // without it. If several render "Wave" interfaces match, the last one listed wins.
        for (const auto& i : info.interfaces)
            if (i.subdevice == u"Wave" && i.category == KSCATEGORY_RENDER) devicePath = i.path.substr(0, i.path.size() - suffix.size());
        // No render-category "Wave" interface leaves the path empty, and this stops the test
        // before Open is tried.
        ASSERT_FALSE(devicePath.empty());
        // Every test starts with the filter already open, so tests only create pins on
        // client.Filter().
        ASSERT_EQ(client.Open(devicePath), DWORD(ERROR_SUCCESS));
    }
    void TearDown() override {
        // The filter handle is closed before the base TearDown runs, and close is the call the
        // card-pull tests watch for.
        client.Close();
        WaveTest::TearDown();
    }

    // Plays `frames` of the signal in four requests, sent before the pin runs, and stops once the
    // card has played them out.
    void Play(USHORT channels, USHORT bits, bool extensible, ULONG frames) {
        const WAVEFORMATEXTENSIBLE format = WaveFormat(channels, bits, extensible);
        CKsWavePin pin;
        ASSERT_EQ(client.CreatePin(false, &format.Format, &pin), DWORD(ERROR_SUCCESS));
        const auto data = Signal(frames, channels, bits);
        // Rounds a quarter of the data down to whole frames. For 9000 stereo 16-bit frames: 36000
        // / 4 = 9000 bytes, already 2250 frames. For 6 channels of 24 bits: 162000 / 4 = 40500, a
        // multiple of 18. Frame counts divisible by four give exactly four requests, which
        // InFlight checks.
        const ULONG quarter = ULONG(data.size() / 4 / format.Format.nBlockAlign * format.Format.nBlockAlign);
        for (ULONG at = 0; at < data.size(); at += quarter)
            ASSERT_EQ(pin.Write(data.data() + at, std::min<ULONG>(quarter, ULONG(data.size() - at))), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(pin.InFlight(), 4u);  // nothing plays before RUN
        // Run lets the queued requests play; Wait then reports their completion, but the card may
        // still be playing the tail of its buffer.
        ASSERT_EQ(pin.Run(), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(pin.Wait(), DWORD(ERROR_SUCCESS));
        Sleep(kPlayOutMs);
        // Stop only after the play-out, so that the silence after the data is also recorded for
        // ExpectChannel.
        ASSERT_EQ(pin.Stop(), DWORD(ERROR_SUCCESS));
    }

    // The output played the client channel from its first word on, then only silence.
    void ExpectChannel(Output output, USHORT bits, ULONG channel, ULONG frames) {
        // The card's record of every word sent to that output since the last ClearPlayedSamples.
        const auto played = Card().PlayedSamples(output);
        ASSERT_GE(played.size(), frames) << "output " << int(output);
        for (ULONG f = 0; f < frames; ++f)
            ASSERT_EQ(played[f], CardWord(f, channel, bits)) << "output " << int(output) << " frame " << f;
        // Anything non-zero after the signal means stale buffer content was replayed. With frames
        // = 0 the whole output must be silent, which is how unused outputs are checked.
        const auto noise = std::find_if(played.begin() + frames, played.end(), [](ULONG w) { return w != 0; });
        EXPECT_EQ(noise, played.end()) << "output " << int(output) << " plays stale data at frame " << (noise - played.begin());
    }

    // One stream request on a pin handle, left pending or completed; the caller waits on `event`.
    static DWORD SendStream(HANDLE pin, DWORD code, KSSTREAM_HEADER* header, OVERLAPPED* overlapped) {
        *overlapped = OVERLAPPED{};
        // Manual-reset and unsignalled, so a test can poll it with a timeout of 0 after a cancel;
        // the caller closes it.
        overlapped->hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD returned = 0;
        // The stream header goes in as the output buffer. A TRUE return means a synchronous
        // completion; otherwise GetLastError gives ERROR_IO_PENDING or the refusal code that the
        // tests compare.
        if (DeviceIoControl(pin, code, nullptr, 0, header, sizeof *header, &returned, overlapped)) return ERROR_SUCCESS;
        return GetLastError();
    }
    static KSSTREAM_HEADER* HeapHeader(ULONG bytes, bool filled) {
        // One zeroed allocation holds the header and its data right behind it, so a read's buffer
        // starts as all zeros. The caller frees it with HeapFree.
        auto* header = static_cast<KSSTREAM_HEADER*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(KSSTREAM_HEADER) + bytes));
        header->Size = sizeof(KSSTREAM_HEADER);
        header->Data = header + 1;
        header->FrameExtent = bytes;
        // A write header claims all its bytes as filled; a read header starts with none used,
        // which the cancel test checks stays 0.
        header->DataUsed = filled ? bytes : 0;
        return header;
    }

    // The filter path without its "\Wave" suffix, as client.Open takes it.
    std::u16string devicePath;
    CKsWaveClient client;
};

// One playback layout: the channel count, the sample size and whether the format uses the
// extensible tag.
struct PlayCase {
    USHORT channels;
    USHORT bits;
    bool extensible;
};

TEST_F(WaveUserPathTest, AProgramsSignalComesOutOfTheRightOutputsBitForBit) {
    // Stereo is tried as plain PCM (16 bits) and as extensible (24 bits); the 6- and 8-channel
    // layouts only as extensible.
    const PlayCase cases[] = {{2, 16, false}, {2, 24, true}, {6, 16, true}, {6, 24, true}, {8, 16, true}, {8, 24, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        // Each case checks from frame 0, so the previous case's words must not remain.
        Card().ClearPlayedSamples();
        // 9000 frames are 36000 bytes for 16-bit stereo.
        const ULONG frames = 9000;  // more than a buffer: the requests complete as the port refills it
        Play(c.channels, c.bits, c.extensible, frames);
        // Client channel ch must appear on kOutputOf[ch], starting at its first frame.
        for (ULONG ch = 0; ch < c.channels; ++ch) ExpectChannel(kOutputOf[ch], c.bits, ch, frames);
        // Outputs past the stream's channel count must stay silent; frames = 0 makes ExpectChannel
        // check only for silence.
        for (ULONG o = c.channels; o < 8; ++o) ExpectChannel(kOutputOf[o], c.bits, o, 0);
        // The digital output's left side must stay silent for every layout.
        ExpectChannel(Output::SpdifLeft, c.bits, 0, 0);
    }
}

TEST_F(WaveUserPathTest, AnUnderrunOfTheFirstStreamSinceLoadPlaysSilence) {
    // The flag is set as the driver sets it at load, so this stream counts as the first since
    // load.
    g_bSilenceHold = TRUE;  // as the driver loads
    const ULONG frames = 8000;  // more than the buffer: its stale part would be the signal's start
    // The data outruns the buffer, so the underrun after it would replay old buffer content unless
    // silence is played. ExpectChannel's check for silence after the signal catches this.
    Play(2, 16, false, frames);
    ExpectChannel(Output::FrontLeft, 16, 0, frames);
    ExpectChannel(Output::FrontRight, 16, 1, frames);
}

// One request is paused partway and then resumed, and the played words must still form one
// unbroken signal.
TEST_F(WaveUserPathTest, PauseKeepsThePositionAndRunPlaysOnFromIt) {
    const WAVEFORMATEXTENSIBLE format = WaveFormat(2, 16, false);
    CKsWavePin pin;
    ASSERT_EQ(client.CreatePin(false, &format.Format, &pin), DWORD(ERROR_SUCCESS));
    const ULONG frames = 12000;
    const auto data = Signal(frames, 2, 16);
    // All 12000 frames (48000 bytes) go out as a single request, which is why one request is still
    // in flight during the pause.
    ASSERT_EQ(pin.Write(data.data(), ULONG(data.size())), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(pin.Run(), DWORD(ERROR_SUCCESS));
    // 60 ms at 48000 Hz is about 2880 frames, well short of 12000, so the request cannot have
    // completed.
    Sleep(60);
    ASSERT_EQ(pin.Pause(), DWORD(ERROR_SUCCESS));
    KSSTATE state = KSSTATE_RUN;
    ASSERT_EQ(pin.GetState(&state), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(state, KSSTATE_PAUSE);
    // Paused, the output must not grow over the next 100 ms.
    const auto playedBefore = Card().PlayedSamples(Output::FrontLeft).size();
    EXPECT_GT(playedBefore, 0u);
    Sleep(100);
    EXPECT_EQ(Card().PlayedSamples(Output::FrontLeft).size(), playedBefore);
    // The paused request neither completed nor was dropped.
    EXPECT_EQ(pin.InFlight(), 1u);
    ASSERT_EQ(pin.Run(), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(pin.Wait(), DWORD(ERROR_SUCCESS));
    Sleep(kPlayOutMs);
    ASSERT_EQ(pin.Stop(), DWORD(ERROR_SUCCESS));
    ExpectChannel(Output::FrontLeft, 16, 0, frames);  // no frame lost or played twice
    ExpectChannel(Output::FrontRight, 16, 1, frames);
}

struct RecordCase {
    bool digital;
    USHORT bits;
};

// Each case feeds known words into the chosen input, records a quarter second and compares every
// sample.
TEST_F(WaveUserPathTest, RecordingReturnsTheInputSignal) {
    const RecordCase cases[] = {{false, 16}, {false, 24}, {true, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.digital ? "digital " : "ADC ") << c.bits << " bits");
        // The source is chosen before the pin is created, so the case's input is the one recorded.
        Hw().m_bDigitalRecord = c.digital ? 1 : 0;
        // The input words are full 32-bit card words, so a 16- or 24-bit recording must return
        // their top bits.
        Card().SetInputSignal(c.digital ? Input::DigitalLeft : Input::AdcLeft, [](std::uint64_t n) { return CardWord(ULONG(n), 0, 32); });
        Card().SetInputSignal(c.digital ? Input::DigitalRight : Input::AdcRight, [](std::uint64_t n) { return CardWord(ULONG(n), 1, 32); });
        const WAVEFORMATEXTENSIBLE format = WaveFormat(2, c.bits, false);
        CKsWavePin pin;
        ASSERT_EQ(client.CreatePin(true, &format.Format, &pin), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(pin.Run(), DWORD(ERROR_SUCCESS));
        // b is bytes per sample; frames is 12000 (250 ms).
        const ULONG b = c.bits / 8, frames = kRate / 4;
        std::vector<UCHAR> recorded(SIZE_T(frames) * 2 * b);
        for (ULONG at = 0; at < recorded.size();) {  // requests of 50 ms each pend until they are full
            ULONG got = 0;
            // Each request asks for 2400 frames, 9600 bytes at 16 bits, and the last one is cut to
            // what remains.
            ASSERT_EQ(pin.Read(recorded.data() + at, std::min<ULONG>(kRate / 20 * 2 * b, ULONG(recorded.size() - at)), &got),
                      DWORD(ERROR_SUCCESS));
            // A read that returns no bytes would otherwise loop forever.
            ASSERT_GT(got, 0u);
            at += got;
        }
        ASSERT_EQ(pin.Stop(), DWORD(ERROR_SUCCESS));
        for (ULONG n = 0; n < frames; ++n)
            for (ULONG ch = 0; ch < 2; ++ch) {
                ULONG got = 0;
                // Samples are little-endian: byte k of the sample goes to bits 8k and up.
                for (ULONG k = 0; k < b; ++k) got |= ULONG(recorded[(SIZE_T(n) * 2 + ch) * b + k]) << (8 * k);
                // The expected value is the top 8 * b bits of the input word: for 16 bits, (word
                // >> 16) & 0xFFFF; for 24 bits, (word >> 8) & 0xFFFFFF. Since b is at most 3, the
                // shift never reaches 32.
                ASSERT_EQ(got, (CardWord(n, ch, 32) >> (32 - 8 * b)) & ((1u << (8 * b)) - 1)) << "frame " << n << " channel " << ch;
            }
    }
}

TEST_F(WaveUserPathTest, EachStreamingPinTakesOneInstanceAtATimeAndClosingItStopsItsEngine) {
    const WAVEFORMATEXTENSIBLE stereo = WaveFormat(2, 16, false);
    for (bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "capture" : "render");
        // The bit of the multitrack byte at 0x18 that this test reads for the engine: 0x01 for
        // render, 0x02 for capture.
        const ULONG engineBit = capture ? 0x02 : 0x01;
        CKsWavePin first, second;
        ASSERT_EQ(client.CreatePin(capture, &stereo.Format, &first), DWORD(ERROR_SUCCESS));
        // While first exists, a second instance of the same pin is refused, and second stays
        // unopened.
        EXPECT_EQ(client.CreatePin(capture, &stereo.Format, &second), DWORD(ERROR_NO_SYSTEM_RESOURCES));
        ASSERT_EQ(first.Run(), DWORD(ERROR_SUCCESS));
        // Gives the engine time to start before its bit is read.
        Sleep(20);
        EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x18, 1) & engineBit, engineBit);
        first.Close();  // while it runs
        // Closing the handle alone, with no Stop, must clear the engine's bit.
        EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x18, 1) & engineBit, 0u);
        // The instance the closed pin held is free again, so the same object can now be created.
        EXPECT_EQ(client.CreatePin(capture, &stereo.Format, &second), DWORD(ERROR_SUCCESS));
    }
}

// One refused pin creation: the pin id, the format, an edit made to the packed request, the bytes
// cut from its end and the GetLastError value expected.
struct CreateCase {
    const char* what;
    ULONG pin;
    WAVEFORMATEXTENSIBLE format;
    void (*spoil)(KSPIN_CONNECT&, KSDATAFORMAT&);
    ULONG nameBytesCut;
    DWORD error;
};

TEST_F(WaveUserPathTest, PinCreationRefusesWhatThePinDoesNotTake) {
    // Leaves the request exactly as built.
    const auto none = [](KSPIN_CONNECT&, KSDATAFORMAT&) {};
    const CreateCase cases[] = {
        {"5 channels", kRenderPin, WaveFormat(5, 16, true), none, 0, ERROR_INVALID_PARAMETER},
        {"12-bit samples", kRenderPin, WaveFormat(2, 12, false), none, 0, ERROR_NO_MATCH},
        {"a rate of no range", kRenderPin, WaveFormat(2, 16, false, 50000), none, 0, ERROR_NO_MATCH},
        {"a bridge pin", 1, WaveFormat(2, 16, false), none, 0, ERROR_NO_MATCH},
        {"a pin that does not exist", 9, WaveFormat(2, 16, false), none, 0, ERROR_INVALID_PARAMETER},
        {"another interface", kRenderPin, WaveFormat(2, 16, false),
         [](KSPIN_CONNECT& c, KSDATAFORMAT&) { c.Interface.Id = 1; }, 0, ERROR_NO_MATCH},
        {"a connection to another pin", kRenderPin, WaveFormat(2, 16, false),
         [](KSPIN_CONNECT& c, KSDATAFORMAT&) { c.PinToHandle = &c; }, 0, ERROR_INVALID_PARAMETER},
        {"a format longer than the request", kRenderPin, WaveFormat(2, 16, true), none, 8, ERROR_INVALID_USER_BUFFER},
        {"a format size under its head", kRenderPin, WaveFormat(2, 16, false),
         [](KSPIN_CONNECT&, KSDATAFORMAT& f) { f.FormatSize = 8; }, 0, ERROR_INVALID_USER_BUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The connect structure followed directly by the format, the layout a pin-create name
        // carries.
        struct {
            KSPIN_CONNECT connect;
            KSDATAFORMAT_WAVEFORMATEXTENSIBLE format;
        } request{};
        request.connect.Interface.Set = KSINTERFACESETID_Standard;
        request.connect.Medium.Set = KSMEDIUMSETID_Standard;
        request.connect.PinId = c.pin;
        request.format = pf::WaveDataFormat(c.format.Format);
        // The edit is applied after the format is written, so it can overwrite the format's own
        // fields.
        c.spoil(request.connect, request.format.DataFormat);
        // The request's raw bytes ride in the name as UTF-16 units behind the pin prefix and a
        // backslash.
        std::u16string name = std::u16string(KSSTRING_Pin) + u"\\";
        // A cut shortens the packed bytes. With 8 cut from an extensible format, the FormatSize it
        // declares runs 8 bytes past the end of the request.
        const SIZE_T at = name.size(), bytes = sizeof request.connect + 104 - c.nameBytesCut;
        name.resize(at + bytes / 2);
        std::memcpy(name.data() + at, &request, bytes);
        // Opened under the filter's handle with the packed name, as a client's pin creation would
        // be.
        const HANDLE pin = pf::CreateFileRelative(client.Filter().Handle(), name, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
        EXPECT_EQ(pin, INVALID_HANDLE_VALUE);
        // Each refusal has its own error, so a request refused for the wrong reason fails the
        // case.
        EXPECT_EQ(GetLastError(), c.error);
        // A pin that did open is closed, so it does not hold the render pin's one instance during
        // the later cases.
        if (pin != INVALID_HANDLE_VALUE) CloseHandle(pin);
    }
    // Nothing the refusals did holds an instance.
    const WAVEFORMATEXTENSIBLE stereo = WaveFormat(2, 16, false);
    // This creation would be refused if any refused request had left an instance counted.
    CKsWavePin pin;
    EXPECT_EQ(client.CreatePin(false, &stereo.Format, &pin), DWORD(ERROR_SUCCESS));
}

TEST_F(WaveUserPathTest, StreamRequestsOutsideTheProgramsMemoryAreRefused) {
    const WAVEFORMATEXTENSIBLE stereo = WaveFormat(2, 16, false);
    CKsWavePin render, capture;
    ASSERT_EQ(client.CreatePin(false, &stereo.Format, &render), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(client.CreatePin(true, &stereo.Format, &capture), DWORD(ERROR_SUCCESS));
    struct Case {
        const char* what;
        bool onCapture;
        DWORD code;
        bool staticHeader, staticData;
        ULONG size;
        DWORD error;
    };
    // A correct header size; cases that change Size use 8 instead.
    constexpr ULONG kHeader = sizeof(KSSTREAM_HEADER);
    const Case cases[] = {
        {"write header in static data", false, IOCTL_KS_WRITE_STREAM, true, false, kHeader, ERROR_NOACCESS},
        {"write data in static data", false, IOCTL_KS_WRITE_STREAM, false, true, kHeader, ERROR_NOACCESS},
        {"read header in static data", true, IOCTL_KS_READ_STREAM, true, false, kHeader, ERROR_NOACCESS},
        {"read data in static data", true, IOCTL_KS_READ_STREAM, false, true, kHeader, ERROR_NOACCESS},
        {"header size too small", false, IOCTL_KS_WRITE_STREAM, false, false, 8, ERROR_INVALID_PARAMETER},
        {"read on a render pin", false, IOCTL_KS_READ_STREAM, false, false, kHeader, ERROR_INVALID_FUNCTION},
        {"write on a capture pin", true, IOCTL_KS_WRITE_STREAM, false, false, kHeader, ERROR_INVALID_FUNCTION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh 64-byte filled header for each case, so cases do not share state.
        KSSTREAM_HEADER* heap = HeapHeader(64, true);
        // For a header in static data, the heap header's fields are copied into the static block,
        // so only the header's location differs.
        KSSTREAM_HEADER* header = c.staticHeader ? reinterpret_cast<KSSTREAM_HEADER*>(g_staticBlock) : heap;
        if (c.staticHeader) std::memcpy(header, heap, sizeof *header);
        // Keeps a correct header but points its data into static memory.
        if (c.staticData) header->Data = g_staticBlock;
        header->Size = c.size;
        OVERLAPPED overlapped;
        // Each request must be refused at once with its error; a pending result fails the
        // comparison.
        EXPECT_EQ(SendStream(c.onCapture ? capture.Handle() : render.Handle(), c.code, header, &overlapped), c.error);
        CloseHandle(overlapped.hEvent);
        HeapFree(GetProcessHeap(), 0, heap);
    }
}

TEST_F(WaveUserPathTest, PendingRequestsCompleteCancelledAtStopCancelAndClose) {
    const WAVEFORMATEXTENSIBLE stereo = WaveFormat(2, 16, false);
    enum class End { Stop, CancelIo, Close };
    for (End end : {End::Stop, End::CancelIo, End::Close}) {
        for (bool capture : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(end) << (capture ? " capture" : " render"));
            CKsWavePin pin;
            ASSERT_EQ(client.CreatePin(capture, &stereo.Format, &pin), DWORD(ERROR_SUCCESS));
            // Paused rather than run keeps the pin's state where nothing moves data.
            ASSERT_EQ(pin.Pause(), DWORD(ERROR_SUCCESS));  // nothing plays or records: the request pends
            // 4800 bytes are 1200 stereo 16-bit frames; a write header is filled, a read header
            // empty.
            KSSTREAM_HEADER* header = HeapHeader(4800, !capture);
            OVERLAPPED overlapped;
            ASSERT_EQ(SendStream(pin.Handle(), capture ? IOCTL_KS_READ_STREAM : IOCTL_KS_WRITE_STREAM, header, &overlapped),
                      DWORD(ERROR_IO_PENDING));
            Sleep(50);
            // After 50 ms the request is still pending, so any completion seen below comes from
            // the ending step.
            EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), DWORD(WAIT_TIMEOUT));
            if (end == End::Stop) {
                ASSERT_EQ(pin.Stop(), DWORD(ERROR_SUCCESS));
            } else if (end == End::CancelIo) {
                ASSERT_TRUE(CancelIo(pin.Handle()));
            } else {
                pin.Close();
            }
            // A timeout of 0: the completion must already have happened by the time Stop, CancelIo
            // or Close returns.
            ASSERT_EQ(WaitForSingleObject(overlapped.hEvent, 0), DWORD(WAIT_OBJECT_0));
            // Internal holds the request's final NTSTATUS.
            EXPECT_EQ(NTSTATUS(overlapped.Internal), STATUS_CANCELLED);
            // A cancelled write keeps the byte count it was sent with; a cancelled read reports
            // that it filled nothing.
            EXPECT_EQ(header->DataUsed, capture ? 0u : 4800u);
            CloseHandle(overlapped.hEvent);
            HeapFree(GetProcessHeap(), 0, header);
        }
    }
}

TEST_F(WaveUserPathTest, ACancelledWriteDropsItsBytesAndTheNextPlaysOnInItsPlace) {
    const WAVEFORMATEXTENSIBLE stereo = WaveFormat(2, 16, false);
    CKsWavePin pin;
    ASSERT_EQ(client.CreatePin(false, &stereo.Format, &pin), DWORD(ERROR_SUCCESS));
    // Two such requests (12000 frames) are queued, enough to check the order across the dropped
    // one.
    const ULONG frames = 6000;  // each; the first alone fills the buffer
    // last is made to continue where first ends, so that first followed by last reads as one
    // 12000-frame signal. dropped starts elsewhere, so any of its words breaks that comparison.
    const auto first = Signal(frames, 2, 16), dropped = Signal(frames, 2, 16, 50000), last = Signal(frames, 2, 16, frames);
    KSSTREAM_HEADER* headers[3];
    OVERLAPPED overlapped[3];
    const std::vector<UCHAR>* data[3] = {&first, &dropped, &last};
    // Each header carries its signal right behind it, and each request owns its own buffer.
    for (int i = 0; i < 3; ++i) {
        headers[i] = HeapHeader(ULONG(data[i]->size()), true);
        std::memcpy(headers[i] + 1, data[i]->data(), data[i]->size());
    }
    // The middle request comes from another thread, so that CancelIo there cancels only it.
    struct Middle {
        HANDLE pin;
        KSSTREAM_HEADER* header;
        OVERLAPPED* overlapped;
        // Manual-reset events: sent tells that the middle request is queued, cancel tells the
        // thread to cancel it.
        HANDLE sent, cancel;
    } middle{pin.Handle(), headers[1], &overlapped[1], CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // The first write pends because the pin has not run yet.
    ASSERT_EQ(SendStream(pin.Handle(), IOCTL_KS_WRITE_STREAM, headers[0], &overlapped[0]), DWORD(ERROR_IO_PENDING));
    const HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID context) -> DWORD {
            auto* m = static_cast<Middle*>(context);
            // The send result becomes the thread's exit code, so the main thread can check that
            // the request pended.
            const DWORD error = SendStream(m->pin, IOCTL_KS_WRITE_STREAM, m->header, m->overlapped);
            SetEvent(m->sent);
            WaitForSingleObject(m->cancel, INFINITE);
            // CancelIo cancels only the I/O issued by the calling thread on the handle, so the
            // first and last requests stay queued.
            CancelIo(m->pin);
            return error;
        },
        &middle, 0, nullptr);
    // Waiting here queues the requests in the order first, middle, last.
    WaitForSingleObject(middle.sent, INFINITE);
    ASSERT_EQ(SendStream(pin.Handle(), IOCTL_KS_WRITE_STREAM, headers[2], &overlapped[2]), DWORD(ERROR_IO_PENDING));
    SetEvent(middle.cancel);
    // Once the thread has ended, its CancelIo has returned.
    WaitForSingleObject(thread, INFINITE);
    DWORD sent = 0;
    GetExitCodeThread(thread, &sent);
    EXPECT_EQ(sent, DWORD(ERROR_IO_PENDING));
    // The cancelled request has already completed, before the pin ever runs.
    ASSERT_EQ(WaitForSingleObject(overlapped[1].hEvent, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(NTSTATUS(overlapped[1].Internal), STATUS_CANCELLED);
    // Running now plays only what is left queued.
    ASSERT_EQ(pin.Run(), DWORD(ERROR_SUCCESS));
    // Both remaining writes must complete normally.
    for (int i : {0, 2}) {
        ASSERT_EQ(WaitForSingleObject(overlapped[i].hEvent, INFINITE), DWORD(WAIT_OBJECT_0));
        EXPECT_EQ(NTSTATUS(overlapped[i].Internal), STATUS_SUCCESS);
    }
    Sleep(kPlayOutMs);
    ASSERT_EQ(pin.Stop(), DWORD(ERROR_SUCCESS));
    ExpectChannel(Output::FrontLeft, 16, 0, 2 * frames);  // the first and the last, one after the other
    for (int i = 0; i < 3; ++i) {
        CloseHandle(overlapped[i].hEvent);
        HeapFree(GetProcessHeap(), 0, headers[i]);
    }
    for (HANDLE h : {thread, middle.sent, middle.cancel}) CloseHandle(h);
}

// A pin property of the filter (KSP_PIN) with room for `value`.
template <typename T>
DWORD PinProperty(CKsFilter& filter, ULONG id, ULONG pin, T* value, ULONG* returned = nullptr) {
    // A pin property request: the property set and id plus the pin index, asked for as a get.
    KSP_PIN property{};
    property.Property.Set = KSPROPSETID_Pin;
    property.Property.Id = id;
    property.Property.Flags = KSPROPERTY_TYPE_GET;
    property.PinId = pin;
    // The output buffer is exactly the size of *value; returned, when given, receives the byte
    // count written.
    return filter.Request(&property, sizeof property, value, sizeof *value, returned);
}

TEST_F(WaveUserPathTest, ThePortCountsAPinsInstancesAndNamesTheTopologyPinItIsWiredTo) {
    // The render pin allows one instance and has none before any pin is made.
    KSPIN_CINSTANCES instances{};
    ASSERT_EQ(PinProperty(client.Filter(), KSPROPERTY_PIN_CINSTANCES, kRenderPin, &instances), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(instances.PossibleCount, 1u);
    EXPECT_EQ(instances.CurrentCount, 0u);
    const WAVEFORMATEXTENSIBLE stereo = WaveFormat(2, 16, false);
    {
        CKsWavePin pin;
        ASSERT_EQ(client.CreatePin(false, &stereo.Format, &pin), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(PinProperty(client.Filter(), KSPROPERTY_PIN_CINSTANCES, kRenderPin, &instances), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(instances.CurrentCount, 1u);
    }
    ASSERT_EQ(PinProperty(client.Filter(), KSPROPERTY_PIN_CINSTANCES, kRenderPin, &instances), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(instances.CurrentCount, 0u);

    // The wave filter's bridge pins 3 (out) and 1 (in) are wired to the topology's pins 5 and 12;
    // the name opens the topology filter.
    const struct {
        ULONG pin, other;
    } kWires[] = {{3, 5}, {1, 12}};
    for (const auto& w : kWires) {
        SCOPED_TRACE(w.pin);
        // The reply is variable-sized: the name continues past the head, so the buffer leaves room
        // for up to 200 more characters.
        struct {
            KSPIN_PHYSICALCONNECTION head;
            WCHAR rest[200];
        } connection{};
        ULONG returned = 0;
        ASSERT_EQ(PinProperty(client.Filter(), KSPROPERTY_PIN_PHYSICALCONNECTION, w.pin, &connection, &returned),
                  DWORD(ERROR_SUCCESS));
        // The reported size must match the bytes actually returned.
        EXPECT_EQ(connection.head.Size, returned);
        EXPECT_EQ(connection.head.Pin, w.other);
        const std::u16string name = connection.head.SymbolicLinkName;
        // The last 9 characters of the name are "\Topology".
        EXPECT_EQ(name.substr(name.size() - 9), u"\\Topology");
        // The returned name must be openable as it stands.
        const HANDLE topology = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(topology, INVALID_HANDLE_VALUE);
        if (topology != INVALID_HANDLE_VALUE) CloseHandle(topology);
    }
    UCHAR none[64];
    // The streaming render pin has no physical connection to report.
    EXPECT_EQ(PinProperty(client.Filter(), KSPROPERTY_PIN_PHYSICALCONNECTION, kRenderPin, &none), DWORD(ERROR_NOT_FOUND));
}

// KSPROPERTY_PIN_DATAINTERSECTION with one client range of PCM up to `channels`, `bits` and `rate`.
DWORD Intersect(CKsFilter& filter, ULONG pin, ULONG channels, ULONG bits, ULONG rate,
                KSDATAFORMAT_WAVEFORMATEXTENSIBLE* format) {
    // The request's layout: the pin property, a multiple-item head, then one audio data range.
    struct {
        KSP_PIN property;
        KSMULTIPLE_ITEM head;
        KSDATARANGE_AUDIO range;
    } request{};
    request.property.Property.Set = KSPROPSETID_Pin;
    request.property.Property.Id = KSPROPERTY_PIN_DATAINTERSECTION;
    request.property.Property.Flags = KSPROPERTY_TYPE_GET;
    request.property.PinId = pin;
    // The head's Size counts itself and the one range behind it; Count is 1.
    request.head = {ULONG(sizeof request.head + sizeof request.range), 1};
    request.range.DataRange.FormatSize = sizeof request.range;
    request.range.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    request.range.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    request.range.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    request.range.MaximumChannels = channels;
    // The client's range covers 8 to `bits` bits and 8000 Hz to `rate`.
    request.range.MinimumBitsPerSample = 8;
    request.range.MaximumBitsPerSample = bits;
    request.range.MinimumSampleFrequency = 8000;
    request.range.MaximumSampleFrequency = rate;
    // The pin's proposed format is written into *format.
    return filter.Request(&request, sizeof request, format, sizeof *format, nullptr);
}

// The render pin's intersection is the miniport's (its widest samples, the client's channels); the
// capture pin's is the port's own (the most both ranges allow).
TEST_F(WaveUserPathTest, TheIntersectionProposesAFormatThePinThenTakes) {
    const struct {
        ULONG pin;
        bool capture;
        USHORT bits;
    } kCases[] = {{kRenderPin, false, 24}, {0, true, 16}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pin);
        KSDATAFORMAT_WAVEFORMATEXTENSIBLE proposed{};
        // Each pin is offered up to 2 channels, 16 bits and 48000 Hz.
        ASSERT_EQ(Intersect(client.Filter(), c.pin, 2, 16, kRate, &proposed), DWORD(ERROR_SUCCESS));
        const WAVEFORMATEX& wave = proposed.WaveFormatExt.Format;
        EXPECT_TRUE(proposed.DataFormat.Specifier == KSDATAFORMAT_SPECIFIER_WAVEFORMATEX);
        EXPECT_EQ(wave.nChannels, 2u);
        EXPECT_EQ(wave.wBitsPerSample, c.bits);
        CKsWavePin pin;
        // The proposed format must be one that pin creation then accepts.
        EXPECT_EQ(pin.Create(client.Filter().Handle(), c.pin, &wave), DWORD(ERROR_SUCCESS));
    }
    // A bridge pin streams nothing.
    KSDATAFORMAT_WAVEFORMATEXTENSIBLE proposed{};
    // The bridge pin proposes nothing for the same range.
    EXPECT_EQ(Intersect(client.Filter(), 1, 2, 16, kRate, &proposed), DWORD(ERROR_NO_MATCH));
}

TEST_F(WaveUserPathTest, TheDataFormatOfAStoppedPinChangesAndPlaysInTheNewLayout) {
    const WAVEFORMATEXTENSIBLE first = WaveFormat(2, 16, false), second = WaveFormat(2, 24, true);
    CKsWavePin pin;
    ASSERT_EQ(client.CreatePin(false, &first.Format, &pin), DWORD(ERROR_SUCCESS));
    std::vector<UCHAR> format;
    // The current format as the pin returns it.
    ASSERT_EQ(pin.GetDataFormat(&format), DWORD(ERROR_SUCCESS));
    const KSDATAFORMAT_WAVEFORMATEXTENSIBLE expected = pf::WaveDataFormat(first.Format);
    ASSERT_EQ(format.size(), expected.DataFormat.FormatSize);
    // Right after creation, the format matches the one built from the creation request, byte for
    // byte.
    EXPECT_EQ(std::memcmp(format.data(), &expected, format.size()), 0);
    const WAVEFORMATEXTENSIBLE odd = WaveFormat(2, 12, false);
    // An unsupported layout is refused.
    EXPECT_EQ(pin.SetDataFormat(&odd.Format), DWORD(ERROR_NO_MATCH));
    // The pin has never run, so it is still stopped and may change its format.
    ASSERT_EQ(pin.SetDataFormat(&second.Format), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(pin.GetDataFormat(&format), DWORD(ERROR_SUCCESS));
    const KSDATAFORMAT_WAVEFORMATEXTENSIBLE now = pf::WaveDataFormat(second.Format);
    ASSERT_EQ(format.size(), now.DataFormat.FormatSize);
    EXPECT_EQ(std::memcmp(format.data(), &now, format.size()), 0);

    // Cleared after the format changes, so only the new layout's play is checked.
    Card().ClearPlayedSamples();
    const ULONG frames = 6000;
    // The data is in the new 24-bit layout; ExpectChannel below compares 24-bit card words.
    const auto data = Signal(frames, 2, 24);
    ASSERT_EQ(pin.Write(data.data(), ULONG(data.size())), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(pin.Run(), DWORD(ERROR_SUCCESS));
    EXPECT_NE(pin.SetDataFormat(&first.Format), DWORD(ERROR_SUCCESS));  // a running stream keeps its format
    ASSERT_EQ(pin.Wait(), DWORD(ERROR_SUCCESS));
    Sleep(kPlayOutMs);
    ASSERT_EQ(pin.Stop(), DWORD(ERROR_SUCCESS));
    ExpectChannel(Output::FrontLeft, 24, 0, frames);
    ExpectChannel(Output::FrontRight, 24, 1, frames);
}

TEST_F(WaveUserPathTest, ThePositionFollowsThePlayedBytesAndItsEventFiresWhereTheProgramAskedIt) {
    const WAVEFORMATEXTENSIBLE stereo = WaveFormat(2, 16, false);
    CKsWavePin pin;
    ASSERT_EQ(client.CreatePin(false, &stereo.Format, &pin), DWORD(ERROR_SUCCESS));
    // 9000 stereo 16-bit frames make 36000 bytes, 4 per frame.
    const ULONG frames = 9000, bytes = frames * 4;
    const auto data = Signal(frames, 2, 16);
    ASSERT_EQ(pin.Write(data.data(), bytes), DWORD(ERROR_SUCCESS));
    KSAUDIO_POSITION position{};
    // Before Run, nothing has played and the write offset counts every byte queued.
    ASSERT_EQ(pin.GetPosition(&position), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(position.PlayOffset, 0u);
    EXPECT_EQ(position.WriteOffset, bytes);

    // Manual-reset, so the signal stays set until the wait below sees it.
    const HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    KSEVENT event{};
    event.Set = KSEVENTSETID_LoopedStreaming;
    event.Id = KSEVENT_LOOPEDSTREAMING_POSITION;
    event.Flags = KSEVENT_TYPE_ENABLE;
    // Half the data: 18000 bytes, frame 4500, about 94 ms into play.
    const ULONGLONG at = bytes / 2;
    CKsEvent positionEvent;
    // The position to fire at is handed in with the enable; the event stays enabled until Disable.
    ASSERT_EQ(positionEvent.Enable(pin.Handle(), &event, sizeof event, reached, &at), DWORD(ERROR_SUCCESS));
    // Cleared before Run, so the output's word count measures play since the start.
    Card().ClearPlayedSamples();
    ASSERT_EQ(pin.Run(), DWORD(ERROR_SUCCESS));
    // Two seconds is far longer than the 94 ms the position needs.
    ASSERT_EQ(WaitForSingleObject(reached, 2000), DWORD(WAIT_OBJECT_0));
    ASSERT_EQ(pin.GetPosition(&position), DWORD(ERROR_SUCCESS));
    const std::size_t played = Card().PlayedSamples(Output::FrontLeft).size();
    EXPECT_GE(position.PlayOffset, at);
    // The event comes with the service after the position passed (a notification period of 10 ms).
    EXPECT_LE(position.PlayOffset, at + kRate / 100 * 4 * 2);
    // The position in frames must agree with the words the card has played, within one 10 ms
    // period (480 frames).
    EXPECT_NEAR(double(position.PlayOffset / 4), double(played), kRate / 100.0);

    ASSERT_EQ(pin.Wait(), DWORD(ERROR_SUCCESS));
    Sleep(kPlayOutMs);
    ASSERT_EQ(pin.GetPosition(&position), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(position.PlayOffset, bytes);  // the silence after the data is no client data
    EXPECT_EQ(position.WriteOffset, bytes);
    ASSERT_EQ(pin.Stop(), DWORD(ERROR_SUCCESS));
    // Stop resets both offsets to zero.
    ASSERT_EQ(pin.GetPosition(&position), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(position.PlayOffset, 0u);
    EXPECT_EQ(position.WriteOffset, 0u);
    EXPECT_EQ(positionEvent.Disable(), DWORD(ERROR_SUCCESS));
    CloseHandle(reached);
}

TEST_F(WaveUserPathTest, ACardPulledUnderAProgramsPinGoesWhenTheProgramClosesItsHandles) {
    const WAVEFORMATEXTENSIBLE format = WaveFormat(2, 16, false);
    CKsWavePin pin;
    ASSERT_EQ(client.CreatePin(false, &format.Format, &pin), DWORD(ERROR_SUCCESS));
    const auto data = Signal(4800, 2, 16);
    ASSERT_EQ(pin.Write(data.data(), ULONG(data.size())), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(pin.Run(), DWORD(ERROR_SUCCESS));
    // Lets the pin start running before the card is pulled.
    Sleep(20);

    // The card is pulled while the pin runs and both handles are open.
    machine.PullCard(0);
    EXPECT_NE(machine.Card(0).pdo->AttachedDevice, nullptr) << "removed while the program's handles are open";
    // Stop and Close are called after the pull with their results unchecked; only the card's
    // removal is checked.
    pin.Stop();
    pin.Close();
    EXPECT_NE(machine.Card(0).pdo->AttachedDevice, nullptr) << "removed while the filter's handle is open";
    client.Close();
    // Closing the filter, the last open handle, must finish removing the device.
    EXPECT_EQ(machine.Card(0).pdo->AttachedDevice, nullptr) << "the last close did not remove the card";
    // The machine then stops, unloading the driver with its checks, with nothing left behind.
}

TEST_F(WaveUserPathTest, ACardPulledWithNoHandleOpenGoesAtOnce) {
    // Closes the only open handle first, so nothing holds the card when it is pulled.
    client.Close();
    machine.PullCard(0);
    EXPECT_EQ(machine.Card(0).pdo->AttachedDevice, nullptr);
}

}  // namespace
}  // namespace wavetest
