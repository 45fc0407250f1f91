// The wave playback: the user-mode wave client on the card's "Wave" filter, 24-bit samples in
// blocks of 20 ms with a few blocks in flight, so the port always has the next block queued.
#include "wave_playback.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "card/card.h"
#include "ks_wave_client.h"
#include "pf/portcls_state.h"
#include "wav_file.h"
#include "windows.h"

namespace {

constexpr USHORT kBits = 24;
constexpr ULONG kBlockMs = 20;
constexpr ULONG kBlocksInFlight = 4;
// After the last block: longer than any cyclic buffer plays, so the card plays everything out.
constexpr DWORD kPlayOutMs = 300;
// Client channel c of a multichannel stream plays on this card output (the card reorders 6 and 8
// channels: front, center and LFE, back, side).
constexpr pf::card::Output kOutputOf[] = {pf::card::Output::FrontLeft, pf::card::Output::FrontRight,
                                          pf::card::Output::Center,    pf::card::Output::Lfe,
                                          pf::card::Output::RearLeft,  pf::card::Output::RearRight,
                                          pf::card::Output::BackLeft,  pf::card::Output::BackRight};
// The tone of client channel c is (c + 1) × 220 Hz at a quarter of full scale: no tone fits a whole
// number of cycles into the driver's cyclic buffer, so every refill differs from what played
// before and the card's underrun detector counts only periods really not refilled.
constexpr double kToneHz = 220;
constexpr double kQuarterScale = double(0x7FFFFF) / 4;
constexpr const char* kOutputNames[] = {"front-left", "front-right", "rear-left", "rear-right", "center",
                                        "lfe",        "back-left",   "back-right", "spdif-left", "spdif-right"};

// The device path of a card's "Wave" filter (its render interface, without the subdevice).
std::u16string WaveDevicePath(const pf::CardSlot& card) {
    pf::portcls::AdapterDeviceInfo info;
    if (!card.started || !pf::portcls::DescribeAdapterDevice(card.fdo, &info)) return {};
    const std::u16string suffix = u"\\Wave";
    for (const auto& i : info.interfaces)
        if (i.subdevice == u"Wave" && i.category == KSCATEGORY_RENDER) return i.path.substr(0, i.path.size() - suffix.size());
    return {};
}

std::string Error(const char* what, DWORD error) { return std::string(what) + " failed with error " + std::to_string(error); }

// Plays the signal; returns an empty string or what failed.
LONG ToneSample(ULONG channel, ULONGLONG frame, ULONG rate) {
    return LONG(std::lround(kQuarterScale * std::sin(2 * M_PI * kToneHz * (channel + 1) * double(frame) / rate)));
}

// Plays the signal; returns an empty string or what failed. *underruns gets the play periods the
// card found not refilled while the program streamed (the play-out's silence not counted).
std::string Play(pf::card::Card& card, const std::u16string& devicePath, const WAVEFORMATEXTENSIBLE& format,
                 ULONGLONG frames, ULONGLONG* sent, std::uint64_t* underruns) {
    const std::uint64_t underrunsBefore = card.Underruns(pf::card::DmaChannel::MultiChannelPlay);
    CKsWaveClient client;
    DWORD error = client.Open(devicePath);
    if (error != ERROR_SUCCESS) return Error("opening the \"Wave\" filter", error);
    CKsWavePin pin;
    if ((error = client.CreatePin(false, &format.Format, &pin)) != ERROR_SUCCESS) return Error("creating the render pin", error);
    const ULONG rate = format.Format.nSamplesPerSec, channels = format.Format.nChannels, blockFrames = rate * kBlockMs / 1000;
    std::vector<UCHAR> block;
    *sent = 0;
    bool running = false;
    while (*sent < frames) {
        const ULONG n = ULONG(std::min<ULONGLONG>(blockFrames, frames - *sent));
        block.clear();
        for (ULONG f = 0; f < n; ++f)
            for (ULONG c = 0; c < channels; ++c) {
                const auto sample = ULONG(ToneSample(c, *sent + f, rate));
                for (int k = 0; k < 3; ++k) block.push_back(UCHAR(sample >> (8 * k)));
            }
        if (pin.InFlight() >= kBlocksInFlight && (error = pin.WaitForOldest()) != ERROR_SUCCESS) return Error("a stream request", error);
        if ((error = pin.Write(block.data(), ULONG(block.size()))) != ERROR_SUCCESS) return Error("writing", error);
        *sent += n;
        if (!running && (pin.InFlight() >= kBlocksInFlight || *sent == frames)) {
            if ((error = pin.Run()) != ERROR_SUCCESS) return Error("setting the pin to run", error);
            running = true;
        }
    }
    if ((error = pin.Wait()) != ERROR_SUCCESS) return Error("a stream request", error);
    *underruns = card.Underruns(pf::card::DmaChannel::MultiChannelPlay) - underrunsBefore;
    Sleep(kPlayOutMs);
    if ((error = pin.Stop()) != ERROR_SUCCESS) return Error("stopping the pin", error);
    return {};
}

}  // namespace

bool RunAndReportWavePlayback(pf::Machine& machine, const WavePlaybackOptions& options) {
    pf::card::Card& card = machine.CardModel(0);
    const USHORT channels = card.SubsystemId() == 0x5A23 ? 6 : 8;
    std::printf("Wave playback: %.3g s of the test signal, %u channels of %u bits at %u Hz, through the \"Wave\" "
                "filter's render pin\n",
                options.seconds, channels, kBits, options.sampleRate);
    const std::u16string devicePath = WaveDevicePath(machine.Card(0));
    if (devicePath.empty()) {
        std::printf("  the first card has no \"Wave\" filter\n");
        return false;
    }
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = channels;
    format.Format.nSamplesPerSec = options.sampleRate;
    format.Format.wBitsPerSample = kBits;
    format.Format.nBlockAlign = USHORT(channels * kBits / 8);
    format.Format.nAvgBytesPerSec = format.Format.nBlockAlign * options.sampleRate;
    format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    format.Samples.wValidBitsPerSample = kBits;
    format.dwChannelMask = channels == 8 ? 0x63F : 0x3F;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;

    card.ClearPlayedSamples();
    const ULONGLONG frames = ULONGLONG(std::llround(options.seconds * options.sampleRate));
    ULONGLONG sent = 0;
    std::uint64_t underruns = 0;
    const std::string failure = Play(card, devicePath, format, frames, &sent, &underruns);
    if (!failure.empty()) std::printf("  the playback failed: %s\n", failure.c_str());
    std::printf("  frames sent: %llu of %llu; play periods the card found not refilled while they streamed: %llu\n",
                static_cast<unsigned long long>(sent), static_cast<unsigned long long>(frames),
                static_cast<unsigned long long>(underruns));
    bool written = true;
    for (std::size_t o = 0; o < std::size(kOutputNames); ++o) {
        const auto output = pf::card::Output(o);
        const auto path = options.wavFolder / ("wave-out" + std::to_string(o + 1) + "-" + kOutputNames[o] + ".wav");
        const auto words = card.PlayedSamples(output);
        if (!WriteMonoWav32(path, options.sampleRate, words)) {
            written = false;
            std::printf("  card output %zu: could not write %s\n", o + 1, path.string().c_str());
            continue;
        }
        int channel = -1;
        for (ULONG c = 0; c < channels; ++c)
            if (kOutputOf[c] == output) channel = int(c);
        std::printf("  card output %zu (%s): %zu frames, %s, %s\n", o + 1, kOutputNames[o], words.size(),
                    channel < 0 ? "silent" : ("client channel " + std::to_string(channel + 1)).c_str(),
                    path.string().c_str());
    }
    return failure.empty() && written;
}
