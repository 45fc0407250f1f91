// The card's DirectSound engine and its mixer thread (engine.h).
#include "engine.h"

#include <algorithm>
#include <cmath>

#include "ks_wave_client.h"
#include "pf/io_manager.h"
#include "pf/mixer_lines.h"
#include "state.h"
#include "winbase.h"

namespace pf::dsound {
namespace {

// Integer division of the mix rate by 50 gives a block of one fiftieth of a second. A rate that 50
// does not divide makes the block slightly shorter than 20 ms.
constexpr int kBlockFrames = kMixRate / 50;  // 20 ms
// Run queues this many blocks on the pin before starting it. After that it waits for the oldest
// block to finish before writing each new one, so about four blocks stay queued ahead of playback.
constexpr ULONG kBlocksInFlight = 4;
// Silent blocks streamed after the last buffer stopped before the pin closes: longer than the
// card's cyclic buffer, so that everything mixed has played out of the card.
constexpr int kPlayOutBlocks = 15;

// Builds the PCM render format offered to the pin. nBlockAlign and the byte rate follow from the
// channel count, so 6 channels of 24 bits would give 18 bytes per frame. cbSize counts only the
// extensible tail past WAVEFORMATEX. The channel mask has one value for 8 channels, one for 6, and
// one for any other count.
WAVEFORMATEXTENSIBLE CardFormat(int channels) {
    WAVEFORMATEXTENSIBLE f{};
    f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.Format.nChannels = WORD(channels);
    f.Format.nSamplesPerSec = kMixRate;
    f.Format.wBitsPerSample = kMixBits;
    f.Format.nBlockAlign = WORD(channels * kMixBits / 8);
    f.Format.nAvgBytesPerSec = f.Format.nBlockAlign * kMixRate;
    f.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    f.Samples.wValidBitsPerSample = kMixBits;
    f.dwChannelMask = channels == 8 ? 0x63F : channels == 6 ? 0x3F : 0x3;
    f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return f;
}

// Converts a volume in hundredths of a dB to a Q15 gain as 10^(v/2000). Any non-negative volume
// gives unity, so there is never a boost. For example, -600 gives 10^-0.3, about 0.501 of kUnity,
// and -10000 gives 10^-5 of kUnity.
std::int32_t VolumeGain(LONG hundredthsOfDb) {
    if (hundredthsOfDb >= 0) return kUnity;
    return std::int32_t(std::lround(std::pow(10.0, double(hundredthsOfDb) / 2000.0) * kUnity));
}

}  // namespace

// The listener starts at the origin with zero velocity, facing +z with +y up, and uses the default
// distance, rolloff and doppler factors.
DS3DLISTENER DefaultListener() {
    DS3DLISTENER l{};
    l.dwSize = sizeof l;
    l.vOrientFront = {0, 0, 1};
    l.vOrientTop = {0, 1, 0};
    l.flDistanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
    l.flRolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
    l.flDopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
    return l;
}

// A buffer starts at the origin in normal mode, with both cone angles and the outside-cone volume
// at their defaults.
DS3DBUFFER Default3DBuffer() {
    DS3DBUFFER b{};
    b.dwSize = sizeof b;
    b.dwInsideConeAngle = DS3D_DEFAULTCONEANGLE;
    b.dwOutsideConeAngle = DS3D_DEFAULTCONEANGLE;
    b.vConeOrientation = {0, 0, 1};
    b.lConeOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
    b.flMinDistance = DS3D_DEFAULTMINDISTANCE;
    b.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
    b.dwMode = DS3DMODE_NORMAL;
    return b;
}

// Both the live listener and the deferred listener start at the defaults, so a commit before any
// deferred listener setting changes nothing.
Engine::Engine(const CardDevice& device)
    : device_(device), listener_(DefaultListener()), deferredListener_(DefaultListener()) {
    // The starting channel count is 6 when the lowercased instance id contains that substring, and
    // 8 otherwise. Run may lower it later if the pin refuses the format.
    cardChannels_ = Lower(device.instance).find(u"subsys_5a23") != std::u16string::npos ? 6 : 8;
}

// Nothing checks for duplicates, so the caller adds each buffer once. The engine's reference keeps
// the state alive while it mixes.
void Engine::Add(const std::shared_ptr<BufferState>& buffer) { buffers_.push_back(buffer); }

// Drops every entry whose address matches. The caller's own shared_ptr, if it holds one, still
// keeps the state alive.
void Engine::Remove(const BufferState* buffer) {
    std::erase_if(buffers_, [buffer](const std::shared_ptr<BufferState>& b) { return b.get() == buffer; });
}

// The listener is copied only when a deferred listener setting is pending. Each buffer with a
// pending setting has its whole DS3DBUFFER replaced, then its flag cleared.
void Engine::CommitDeferred() {
    if (listenerDeferred_) listener_ = deferredListener_;
    listenerDeferred_ = false;
    for (auto& b : buffers_)
        if (b->hasDeferred) {
            b->params = b->deferred;
            b->hasDeferred = false;
        }
}

// Secondary buffers of other owners are stopped and lost here. Other owners' primaries are left as
// they are, but MixBlock skips them while writePrimary_ is set. So do the owner's own secondaries.
void Engine::TakeWritePrimary(const void* owner) {
    writePrimary_ = owner;
    for (auto& b : buffers_)
        if (b->owner != owner && !b->primary) {
            b->lost = true;
            b->playing = false;
        }
}

// Primary buffers are left alone. Each secondary buffer records the failure count that its Restore
// uses up before succeeding.
void Engine::LoseAll(unsigned restoreFailures) {
    for (auto& b : buffers_)
        if (!b->primary) {
            b->lost = true;
            b->playing = false;
            b->restoreFailures = restoreFailures;
        }
}

// Setting gone_ keeps EnsureRunning from starting another thread. It also makes Run leave its
// streaming loop at the next block.
void Engine::DeviceGone() {
    gone_ = true;
    for (auto& b : buffers_)
        if (!b->primary) {
            b->playing = false;
            b->lost = true;
        }
}

// Only the current owner can clear the write-primary owner; a release from any other object does
// nothing.
void Engine::ReleaseWritePrimary(const void* owner) {
    if (writePrimary_ == owner) writePrimary_ = nullptr;
}

// Reads the Wave line's two volumes, clamps each to 0..65535 and scales it to Q15, so 32768 gives
// about half of kUnity. Mute makes both zero.
void Engine::WaveLineGains(std::int32_t* gains) const {
    const winmm::VirtualLineState wave = winmm::GetVirtualLine(device_.topologyPath, winmm::VirtualLine::Wave);
    auto gain = [&](DWORD v) { return wave.mute ? 0 : std::int32_t((std::int64_t(std::min<DWORD>(v, 65535)) * kUnity) / 65535); };
    const std::int32_t left = gain(wave.volume[0]), right = gain(wave.volume[1]);
    // Left-side channels take the left gain and right-side channels the right. Every other
    // channel, such as centre and LFE, takes the average of the two.
    for (int c = 0; c < kMaxCardChannels; ++c) {
        const bool isLeft = c == kFrontLeft || c == kRearLeft || c == kBackLeft;
        const bool isRight = c == kFrontRight || c == kRearRight || c == kBackRight;
        gains[c] = isLeft ? left : isRight ? right : (left + right) / 2;
    }
}

// Builds one MixSource per audible buffer, placing each channel on card channels for the current
// speaker configuration. It mixes them all, then writes the new positions back to the buffers.
bool Engine::MixBlock(std::int32_t* mix, int frames) {
    // DSSPEAKER_CONFIG keeps only the configuration type from the stored value and drops its
    // geometry bits.
    const DWORD config = DSSPEAKER_CONFIG(speakerConfig_);
    std::vector<MixSource> sources;
    std::vector<BufferState*> states;
    sources.reserve(buffers_.size());
    for (auto& b : buffers_) {
        // A stopped, lost or empty buffer adds nothing and does not count toward the block being
        // active.
        if (!b->playing || b->lost || b->data.empty()) continue;
        // While a program writes the primary buffer, only that buffer plays.
        if (writePrimary_ && !(b->primary && b->owner == writePrimary_)) continue;
        // Together with the check above, a primary buffer plays only when its owner is writing the
        // primary. With no owner set, every primary is skipped.
        if (b->primary && b->owner != writePrimary_) continue;
        MixSource s;
        s.data = b->data.data();
        s.bytes = DWORD(b->data.size());
        s.channels = b->format.Format.nChannels;
        s.bits = b->format.Format.wBitsPerSample;
        s.blockAlign = b->format.Format.nBlockAlign;
        // A frequency of 0 means the buffer plays at its format's own rate.
        s.rate = b->frequency ? b->frequency : b->format.Format.nSamplesPerSec;
        s.looping = b->looping;
        s.position = b->position;
        s.volume = VolumeGain(b->volume);
        // Only mono buffers with 3D control are placed in 3D. Multi-channel 3D buffers fall
        // through to per-speaker placement.
        if ((b->flags & DSBCAPS_CTRL3D) && s.channels == 1) {
            s.placement[0] = Place3D(b->params, listener_, b->flags, config, cardChannels_);
        } else {
            const std::vector<DWORD> speakers = ChannelSpeakers(b->format);
            for (std::size_t c = 0; c < speakers.size() && c < kMaxCardChannels; ++c) {
                // In a stereo configuration, left and right give different channels, so mono ends
                // up at full gain on both fronts. In a mono configuration, left already targets
                // both fronts at -3 dB, and right's first channel matches, so nothing is added.
                if (speakers[c] == (SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT)) {  // plain mono: both front speakers
                    const Placement l = PlaceSpeaker(SPEAKER_FRONT_LEFT, config, cardChannels_);
                    const Placement r = PlaceSpeaker(SPEAKER_FRONT_RIGHT, config, cardChannels_);
                    s.placement[c] = l;
                    if (r.count && r.targets[0].channel != l.targets[0].channel) s.placement[c].targets[s.placement[c].count++] = r.targets[0];
                } else {
                    s.placement[c] = PlaceSpeaker(speakers[c], config, cardChannels_);
                }
            }
        }
        // A positive pan cuts left-side targets and a negative pan cuts right-side targets by
        // VolumeGain(-|pan|). For example, a pan of 600 halves the left channels. Centre and LFE
        // targets are never cut.
        if (b->pan != 0) {  // the pan attenuates the side it turns away from
            const std::int32_t away = VolumeGain(-std::abs(b->pan));
            for (auto& placement : s.placement)
                for (int k = 0; k < placement.count; ++k) {
                    const int c = placement.targets[k].channel;
                    const bool left = c == kFrontLeft || c == kRearLeft || c == kBackLeft;
                    const bool right = c == kFrontRight || c == kRearRight || c == kBackRight;
                    if ((b->pan > 0 && left) || (b->pan < 0 && right))
                        placement.targets[k].gain = std::int32_t((std::int64_t(placement.targets[k].gain) * away) >> 15);
                }
        }
        sources.push_back(s);
        states.push_back(b.get());
    }
    // Returns false when no buffer is audible; the caller's zeroed mix is then packed as silence
    // and counted as idle.
    if (sources.empty()) return false;
    std::vector<MixSource*> pointers;
    // The pointers stay valid because sources is not resized after this point.
    for (auto& s : sources) pointers.push_back(&s);
    MixSources(pointers, mix, frames);
    // Positions are written back by matching index, since states and sources were filled together.
    // A non-looping buffer that ran out stops and rewinds to 0.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        states[i]->position = sources[i].position;
        if (sources[i].ended) {
            states[i]->playing = false;
            states[i]->position = 0;
        }
    }
    return true;
}

void Engine::EnsureRunning() {
    // Does nothing while a thread runs, while RemoveUser is waiting for one to end, or after the
    // device is gone.
    std::lock_guard<std::mutex> guard(lock_);
    if (running_ || stopping_ || gone_) return;
    // The old handle is closed before it is replaced; RemoveUser instead takes the handle and
    // closes it itself.
    if (thread_) CloseHandle(thread_);  // the last thread's, which ended on its own
    // The thread keeps the engine while it runs.
    auto* keep = new std::shared_ptr<Engine>(shared_from_this());
    // The heap shared_ptr passes to the thread, which frees it in ThreadEntry; if the thread
    // cannot be created it is freed here. Either way the engine outlives Run.
    thread_ = CreateThread(nullptr, 0, &Engine::ThreadEntry, keep, 0, nullptr);
    if (thread_) {
        running_ = true;
        return;
    }
    delete keep;
}

void Engine::AddUser() {
    std::lock_guard<std::mutex> guard(lock_);
    // Counts objects using the engine; RemoveUser stops the thread when the count drops to zero.
    ++users_;
}

void Engine::RemoveUser() {
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // While other users remain, the thread keeps running.
        if (--users_ > 0) return;
        thread = thread_;
        thread_ = nullptr;
        // stopping_ makes Run end at its next block check and also blocks EnsureRunning from
        // starting a new thread meanwhile.
        stopping_ = true;
    }
    if (thread) {
        // The wait is done without the lock, because Run takes the lock each block and would
        // otherwise never reach its exit.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Clearing stopping_ only after the join lets a later EnsureRunning start a fresh thread.
    stopping_ = false;
}

DWORD Engine::ThreadEntry(LPVOID parameter) {
    // Takes ownership of the heap shared_ptr; when Run returns it is released, which may destroy
    // the engine.
    std::unique_ptr<std::shared_ptr<Engine>> keep(static_cast<std::shared_ptr<Engine>*>(parameter));
    (*keep)->Run();
    return 0;
}

void Engine::Run() {
    // The mix always has a stride of kMaxCardChannels per frame, whatever the card's count;
    // PackMix reads only the first `channels`.
    std::vector<std::int32_t> mix(std::size_t(kBlockFrames) * kMaxCardChannels);
    std::vector<BYTE> block;
    std::int32_t gains[kMaxCardChannels];
    for (;;) {
        CKsWaveClient client;
        CKsWavePin pin;
        // Each pass of the outer loop is one stream session: open, stream until done, close. It
        // repeats only when new playback begins just as a play-out ends.
        bool streaming = client.Open(device_.prefix) == ERROR_SUCCESS;
        if (streaming) {
            int channels = cardChannels_;
            WAVEFORMATEXTENSIBLE format = CardFormat(channels);
            DWORD error = client.CreatePin(false, &format.Format, &pin);
            // Tries the remaining counts in order, skipping the one already tried. For example, if
            // 6 fails, it tries 8 and then 2.
            for (int fallback : {8, 6, 2}) {
                if (error == ERROR_SUCCESS) break;
                if (fallback == channels) continue;
                format = CardFormat(channels = fallback);
                error = client.CreatePin(false, &format.Format, &pin);
            }
            streaming = error == ERROR_SUCCESS;
            if (streaming) {
                std::lock_guard<std::mutex> guard(lock_);
                // MixBlock and CardChannels read cardChannels_ under the lock, so it changes only
                // under the lock.
                cardChannels_ = channels;
            }
        }
        bool run = false;
        int idle = 0;
        // The loop ends after kPlayOutBlocks + 1 silent blocks in a row; any active block resets
        // idle to 0.
        while (streaming && idle <= kPlayOutBlocks) {
            {
                // Checked before every block, so RemoveUser and DeviceGone end the stream within
                // about one block plus the queue wait.
                std::lock_guard<std::mutex> guard(lock_);
                if (stopping_ || gone_) break;
            }
            std::fill(mix.begin(), mix.end(), 0);
            bool active;
            int channels;
            {
                std::lock_guard<std::mutex> guard(lock_);
                // The channel count is read in the same locked section as the mix, so the packed
                // block matches the placements MixBlock used.
                active = MixBlock(mix.data(), kBlockFrames);
                channels = cardChannels_;
            }
            idle = active ? 0 : idle + 1;
            // The Wave line is read again each block, so volume and mute changes apply within a
            // block.
            WaveLineGains(gains);
            // Three bytes per sample, matching the 24-bit little-endian output of PackMix.
            block.resize(std::size_t(kBlockFrames) * channels * 3);
            PackMix(mix.data(), kBlockFrames, channels, gains, block.data());
            // Once the queue is full, waiting for the oldest block to finish paces this thread to
            // the card's playback.
            if (pin.InFlight() >= kBlocksInFlight && pin.WaitForOldest() != ERROR_SUCCESS) break;
            if (pin.Write(block.data(), ULONG(block.size())) != ERROR_SUCCESS) break;
            CountMixedBlock();
            // The pin starts only with a full queue. If the loop ends sooner, it never ran, and
            // Stop is still called on the open pin.
            if (!run && pin.InFlight() >= kBlocksInFlight) {
                if (pin.Run() != ERROR_SUCCESS) break;
                run = true;
            }
        }
        // True only when the silence limit ended the loop. A failed open, a refused pin, a stop, a
        // gone device or a pin error all leave it false.
        const bool playedOut = streaming && idle > kPlayOutBlocks;
        if (pin.IsOpen()) {
            pin.Stop();
            pin.Close();
        }
        client.Close();
        std::lock_guard<std::mutex> guard(lock_);
        // A stream that failed (the card went) loses the buffers that were playing, as a device
        // that is gone does.
        if (!playedOut && !stopping_)
            for (auto& b : buffers_)
                if (b->playing && !b->primary) {
                    b->playing = false;
                    b->lost = true;
                }
        // A buffer that started during the play-out's end streams on; a failed pin ends the thread.
        const bool more = playedOut && !stopping_ && std::any_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return b->playing && !b->lost; });
        if (!more) {
            running_ = false;
            return;
        }
    }
}

}  // namespace pf::dsound
