// The DirectSound test (dsound_test.h): the machine's speaker configuration is set to every speaker
// the first card has (5.1 on the 5.1 edition, else 7.1), one looping-free buffer per speaker plays
// a 1 kHz tone of 0.2 s after the one before it, and the configuration the machine had is put back.
#include "dsound_test.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "card/card.h"
#include "dsound.h"
#include "pf/os_identity.h"
#include "wav_file.h"
#include "windows.h"
#include "winuser.h"

namespace {

// At 48000 frames per second, kToneFrames is 9600 frames (0.2 s), and each 16-bit mono frame takes
// 2 bytes of buffer.
constexpr DWORD kRate = 48000;
constexpr DWORD kToneFrames = kRate / 5;  // 0.2 s
constexpr DWORD kGapMs = 50;              // between two speakers' tones
constexpr DWORD kPlayOutMs = 800;

// One speaker to play: its name for the report, the channel mask its buffer is tagged with, and
// the card output its tone is expected on.
struct Speaker {
    const char* name;
    DWORD mask;
    pf::card::Output output;
};

// Labels for card outputs by index, used in WAV file names and the report; each index is cast to
// pf::card::Output, so this order has to follow that enum's numbering.
constexpr const char* kOutputNames[] = {"front-left", "front-right", "rear-left", "rear-right", "center",
                                        "lfe",        "back-left",   "back-right", "spdif-left", "spdif-right"};

// The speakers in playing order, which is also the turn number in the report: six on 5.1, eight
// otherwise, each on a card output of its own.
std::vector<Speaker> Speakers(bool fivePointOne) {
    using pf::card::Output;
    // The back pair of the 7.1 set: the inner front masks on XP, the side masks on Vista.
    const bool vista = pf::IsVista();
    std::vector<Speaker> s = {{"front left", SPEAKER_FRONT_LEFT, Output::FrontLeft},
                              {"front right", SPEAKER_FRONT_RIGHT, Output::FrontRight},
                              {"centre", SPEAKER_FRONT_CENTER, Output::Center},
                              {"subwoofer", SPEAKER_LOW_FREQUENCY, Output::Lfe},
                              {"rear left", SPEAKER_BACK_LEFT, Output::RearLeft},
                              {"rear right", SPEAKER_BACK_RIGHT, Output::RearRight}};
    if (!fivePointOne) {
        s.push_back({"back left", DWORD(vista ? SPEAKER_SIDE_LEFT : SPEAKER_FRONT_LEFT_OF_CENTER), Output::BackLeft});
        s.push_back({"back right", DWORD(vista ? SPEAKER_SIDE_RIGHT : SPEAKER_FRONT_RIGHT_OF_CENTER), Output::BackRight});
    }
    return s;
}

// Formats a failure as the step's name and the HRESULT in eight hex digits; the step names passed
// here are short enough for the 96-byte buffer.
std::string Failed(const char* what, HRESULT hr) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed with 0x%08X", what, unsigned(hr));
    return text;
}

// Plays the tone on each speaker in turn; an empty string or what failed.
std::string Play(const std::vector<Speaker>& speakers, DWORD config) {
    IDirectSound* ds = nullptr;
    HRESULT hr = DirectSoundCreate(nullptr, &ds, nullptr);
    if (FAILED(hr)) return Failed("DirectSoundCreate", hr);
    std::string failure;
    // Left at 0 if GetSpeakerConfig fails, and whatever it holds is set back at the end.
    DWORD previous = 0;
    ds->GetSpeakerConfig(&previous);
    // A failure here leaves failure set, so the loop breaks before its first speaker, but the
    // play-out wait, the restore and the Release still run.
    if (FAILED(hr = ds->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY))) failure = Failed("SetCooperativeLevel", hr);
    else if (FAILED(hr = ds->SetSpeakerConfig(config))) failure = Failed("SetSpeakerConfig", hr);
    // 9600 samples of a 1 kHz sine at amplitude 8000: 48 samples per cycle.
    std::vector<SHORT> tone(kToneFrames);
    for (DWORD f = 0; f < kToneFrames; ++f)
        tone[f] = SHORT(std::lround(8000 * std::sin(2 * M_PI * 1000.0 * f / kRate)) | 1);  // never 0: its extent shows
    for (const Speaker& s : speakers) {
        if (!failure.empty()) break;
        WAVEFORMATEXTENSIBLE format{};
        // Mono 16-bit PCM at 48000 Hz: 96000 bytes per second, 2-byte blocks, and 22 extra bytes
        // for the extensible part.
        format.Format = {WAVE_FORMAT_EXTENSIBLE, 1, kRate, kRate * 2, 2, 16, 22};
        format.Samples.wValidBitsPerSample = 16;
        format.dwChannelMask = s.mask;
        format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        // A buffer exactly one tone long (19200 bytes); Play below gets no looping flag, so the
        // tone sounds once.
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_LOCSOFTWARE | DSBCAPS_STICKYFOCUS, kToneFrames * 2, 0, &format.Format,
                          GUID_NULL};
        IDirectSoundBuffer* buffer = nullptr;
        if (FAILED(hr = ds->CreateSoundBuffer(&desc, &buffer, nullptr))) {
            failure = Failed("CreateSoundBuffer", hr);
            break;
        }
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        if (SUCCEEDED(hr = buffer->Lock(0, kToneFrames * 2, &p1, &n1, &p2, &n2, 0))) {
            std::memcpy(p1, tone.data(), n1);
            buffer->Unlock(p1, n1, p2, n2);
            hr = buffer->Play(0, 0, 0);
        }
        // A failed Lock or Play both end up here as "playing a buffer"; the wait is skipped and
        // the loop stops before the next speaker.
        if (FAILED(hr)) failure = Failed("playing a buffer", hr);
        else Sleep(kToneFrames * 1000 / kRate + kGapMs);
        buffer->Release();
    }
    Sleep(kPlayOutMs);
    ds->SetSpeakerConfig(previous);  // the machine's own configuration again
    ds->Release();
    return failure;
}

// The first and last frame an output carried sound; false when it was silent.
bool Extent(const std::vector<std::uint32_t>& words, std::size_t* first, std::size_t* last) {
    // Scans from both ends for nonzero words; e.g. {0, 0, 5, 0, 7, 0} gives first 2 and last 4.
    // The tone has no zero sample, so a whole tone spans exactly 9600 frames.
    std::size_t i = 0;
    while (i < words.size() && words[i] == 0) ++i;
    if (i == words.size()) return false;
    *first = i;
    std::size_t j = words.size();
    while (j > i && words[j - 1] == 0) --j;
    *last = j - 1;
    return true;
}

}  // namespace

bool RunAndReportDirectSoundTest(pf::Machine& machine, const DirectSoundTestOptions& options) {
    pf::card::Card& card = machine.CardModel(0);
    // 0x5A23 is the id ParseEdition accepts as "5.1"; every other edition gets the 7.1
    // configuration.
    const bool fivePointOne = card.SubsystemId() == 0x5A23;
    const DWORD config = fivePointOne ? DSSPEAKER_5POINT1 : DSSPEAKER_7POINT1;
    const auto speakers = Speakers(fivePointOne);
    std::printf("DirectSound test: a 1 kHz tone of %.1f s on each of the %zu speakers of the %s configuration in turn\n",
                double(kToneFrames) / kRate, speakers.size(), fivePointOne ? "5.1" : "7.1");
    card.ClearPlayedSamples();
    const std::string failure = Play(speakers, config);
    if (!failure.empty()) std::printf("  the test failed: %s\n", failure.c_str());
    bool ok = failure.empty();
    // Every card output is checked, not just the speakers' ones, so sound on an unused output
    // (S/PDIF, or the back pair on 5.1) fails the test.
    for (std::size_t o = 0; o < std::size(kOutputNames); ++o) {
        const auto output = pf::card::Output(o);
        const auto words = card.PlayedSamples(output);
        const auto path = options.wavFolder / ("dsound-out" + std::to_string(o + 1) + "-" + kOutputNames[o] + ".wav");
        if (!WriteMonoWav32(path, kRate, words)) {
            std::printf("  card output %zu: could not write %s\n", o + 1, path.string().c_str());
            ok = false;
            continue;
        }
        // Finds the speaker whose tone belongs on this output and its index in the playing order;
        // none for an output that no speaker uses.
        const Speaker* speaker = nullptr;
        std::size_t turn = 0;
        for (std::size_t k = 0; k < speakers.size(); ++k)
            if (speakers[k].output == output) speaker = &speakers[k], turn = k;
        std::size_t first = 0, last = 0;
        const bool heard = Extent(words, &first, &last);
        std::string verdict;
        if (!speaker) {
            verdict = heard ? "sound where no speaker played: FAILED" : "silent";
            ok = ok && !heard;
        } else if (!heard) {
            verdict = std::string("the ") + speaker->name + " tone is missing: FAILED";
            ok = false;
        } else {
            // The tone is whole, and later than the one before it.
            const bool whole = last - first + 1 == kToneFrames;
            // Example: first = 12000 prints "from 0.250 s", since substr keeps the first five
            // characters of "0.250000".
            verdict = std::string("the ") + speaker->name + " tone (turn " + std::to_string(turn + 1) + ", " + std::to_string(last - first + 1) + " frames) from " +
                      std::to_string(double(first) / kRate).substr(0, 5) + " s" + (whole ? "" : ", cut: FAILED");
            ok = ok && whole;
        }
        std::printf("  card output %zu (%s): %s, %s\n", o + 1, kOutputNames[o], verdict.c_str(), path.string().c_str());
    }
    // Each speaker's tone comes after the one before it.
    std::size_t before = 0;
    // before holds the last frame of the latest tone that was heard; a silent speaker is skipped
    // without moving it, since its fault was reported above, and each later tone must start
    // strictly after that frame.
    for (std::size_t k = 0; k < speakers.size(); ++k) {
        std::size_t first = 0, last = 0;
        if (!Extent(card.PlayedSamples(speakers[k].output), &first, &last)) continue;
        if (k > 0 && first <= before) {
            std::printf("  the %s tone did not follow the one before it: FAILED\n", speakers[k].name);
            ok = false;
        }
        before = last;
    }
    std::printf("  DirectSound test %s\n", ok ? "passed" : "FAILED");
    return ok;
}
