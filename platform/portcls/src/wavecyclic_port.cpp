// The WaveCyclic port: its Init with the miniport, Notify, and the pin instances on its filter.
// A pin instance validates the client's format against the pin's data ranges and instance counts,
// opens the miniport's stream, walks it through the KS states, and moves data between the
// client's queue and the stream's cyclic buffer whenever the stream's service group runs:
// interrupt → Notify → the group's DPC → position → CopyTo or CopyFrom, split at the buffer's end.
// A render queue that runs dry leaves silence in the buffer, never what played before.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ks_filter.h"
#include "pf/bugcheck.h"
#include "pf/io_manager.h"
#include "pf/kernel.h"
#include "pf/wave_pin.h"
#include "port.h"

namespace pf::portcls {

namespace {

constexpr ULONG kPortTag = PoolTag("PcPt");
constexpr ULONG kPinTag = PoolTag("PcPn");
// The notification interval the port asks its streams for, as PortCls does.
constexpr ULONG kNotificationMs = 10;
// A KSDATAFORMAT followed directly by a WAVEFORMATEX: the smallest format whose channels, bits and
// rate can be read.
constexpr ULONG kFormatHeadSize = sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX);
// Bytes offered to a miniport's DataRangeIntersection; a longer reported result is cut to this
// size.
constexpr ULONG kIntersectionRoom = 256;
// Recorded bytes kept for a client that does not read.
constexpr SIZE_T kCaptureLimit = SIZE_T(16) << 20;

constexpr GUID kWaveCategories[] = {KSCATEGORY_AUDIO, KSCATEGORY_RENDER, KSCATEGORY_CAPTURE};

class PinInstance;

// Counts open instances per pin under a spin lock and keeps the open PinInstances under a mutex;
// that mutex is waited on without timeout, so the pin-list methods must run below DISPATCH_LEVEL.
class WaveCyclicPort final : public IPortWaveCyclic, public PortBase {
public:
    WaveCyclicPort() : PortBase(CLSID_PortWaveCyclic) {
        KeInitializeSpinLock(&countLock_);
        KeInitializeMutex(&pinsLock_, 0);
    }
    DECLARE_STD_UNKNOWN()
    PPORT AsPort() override { return this; }
    NTSTATUS STDMETHODCALLTYPE Init(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN miniport, PUNKNOWN adapter,
                                    PRESOURCELIST resources) override {
        return InitPort(deviceObject, irp, miniport, adapter, resources);
    }
    void STDMETHODCALLTYPE Notify(PSERVICEGROUP serviceGroup) override {
        // Only queues the group's DPC; streams are served later from that DPC. A null group is
        // ignored.
        if (serviceGroup) serviceGroup->RequestService();
    }

    ULONG DefaultCategories(const GUID** categories) const override {
        *categories = kWaveCategories;
        return ULONG(RTL_NUMBER_OF(kWaveCategories));
    }
    NTSTATUS InitMiniport(PUNKNOWN miniport, PUNKNOWN adapter, PRESOURCELIST resources) override {
        PMINIPORTWAVECYCLIC wave = nullptr;
        // The wave interface is held just for Init; later callers get it again through
        // WaveMiniport.
        NTSTATUS status = miniport->QueryInterface(IID_IMiniportWaveCyclic, reinterpret_cast<PVOID*>(&wave));
        if (!NT_SUCCESS(status)) return status;
        status = wave->Init(adapter, resources, this);
        wave->Release();
        return status;
    }

    // The miniport's wave interface, with a reference; null before Init.
    PMINIPORTWAVECYCLIC WaveMiniport() {
        PMINIPORTWAVECYCLIC wave = nullptr;
        if (!MiniportUnknown() ||
            !NT_SUCCESS(MiniportUnknown()->QueryInterface(IID_IMiniportWaveCyclic, reinterpret_cast<PVOID*>(&wave))))
            return nullptr;
        return wave;
    }

    // One more instance of the pin, within both of its counts.
    bool TakeInstance(const PCPIN_DESCRIPTOR& pin, ULONG pinId) {
        KIRQL irql;
        KeAcquireSpinLock(&countLock_, &irql);
        // Grows on demand, so a pin seen for the first time starts at zero instances.
        if (instances_.size() <= pinId) instances_.resize(pinId + 1);
        // Both limits compare with this port's count; e.g. MaxFilterInstanceCount 2 and
        // MaxGlobalInstanceCount 1 allow one instance.
        const bool room = instances_[pinId] < pin.MaxFilterInstanceCount && instances_[pinId] < pin.MaxGlobalInstanceCount;
        if (room) ++instances_[pinId];
        KeReleaseSpinLock(&countLock_, irql);
        return room;
    }
    ULONG InstanceCount(ULONG pinId) override {
        KIRQL irql;
        KeAcquireSpinLock(&countLock_, &irql);
        const ULONG count = pinId < instances_.size() ? instances_[pinId] : 0;
        KeReleaseSpinLock(&countLock_, irql);
        return count;
    }
    NTSTATUS Intersect(ULONG pinId, const KSDATARANGE* client, std::vector<UCHAR>* format) override;

    void ReturnInstance(ULONG pinId) {
        KIRQL irql;
        KeAcquireSpinLock(&countLock_, &irql);
        // Never drops below zero; a return for a pin with no count is ignored.
        if (pinId < instances_.size() && instances_[pinId]) --instances_[pinId];
        KeReleaseSpinLock(&countLock_, irql);
    }

    // The open pin instances, which the power path walks.
    void AddPin(PinInstance* pin);
    void RemovePin(PinInstance* pin);
    void PauseRunningStreams() override;
    void ResumePausedStreams() override;

protected:
    void NotifyStreamsOfPowerChange(POWER_STATE state) override;

private:
    KSPIN_LOCK countLock_{};
    std::vector<ULONG> instances_;
    KMUTEX pinsLock_{};
    std::vector<PinInstance*> pins_;
};

NTSTATUS WaveCyclicPort::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IPort || iid == IID_IPortWaveCyclic) {
        *out = static_cast<IPortWaveCyclic*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    // Other IIDs go to PortBase's AnswerCommon.
    return AnswerCommon(iid, out);
}

// --- Formats and ranges ---

bool GuidFits(REFGUID range, REFGUID format, REFGUID wildcard) { return range == wildcard || range == format; }

// Not symmetric: only `range`'s GUIDs act as wildcards. A range with the wildcard major type fits
// any format, but a wildcard in `other` fits only a wildcard or identical range GUID.
bool HeadsFit(const KSDATARANGE& range, const KSDATARANGE& other) {
    return GuidFits(range.MajorFormat, other.MajorFormat, KSDATAFORMAT_TYPE_WILDCARD) &&
           GuidFits(range.SubFormat, other.SubFormat, KSDATAFORMAT_SUBTYPE_WILDCARD) &&
           GuidFits(range.Specifier, other.Specifier, KSDATAFORMAT_SPECIFIER_WILDCARD);
}

bool IsAudioRange(const KSDATARANGE& range) {
    // Only ranges large enough to read as KSDATARANGE_AUDIO and specifying WAVEFORMATEX are
    // checked field by field; others match on GUIDs alone.
    return range.FormatSize >= sizeof(KSDATARANGE_AUDIO) && range.Specifier == KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
}

// The format lies in the range: the heads fit and, for an audio range, channels, bits and rate.
bool FormatInRange(const KSDATARANGE& range, const KSDATAFORMAT& format) {
    if (!HeadsFit(range, format)) return false;
    if (!IsAudioRange(range)) return true;
    // A format too short for its WAVEFORMATEX fails instead of being read past its end.
    if (format.FormatSize < kFormatHeadSize) return false;
    const auto& audio = reinterpret_cast<const KSDATARANGE_AUDIO&>(range);
    const WAVEFORMATEX& wave = reinterpret_cast<const KSDATAFORMAT_WAVEFORMATEX&>(format).WaveFormatEx;
    // Bounds are inclusive and channels have only a maximum, with zero refused; e.g. a range of 2
    // channels, 16–24 bits, 44100–48000 Hz takes 2/16/48000 but not 6 channels.
    return wave.nChannels >= 1 && wave.nChannels <= audio.MaximumChannels &&
           wave.wBitsPerSample >= audio.MinimumBitsPerSample && wave.wBitsPerSample <= audio.MaximumBitsPerSample &&
           wave.nSamplesPerSec >= audio.MinimumSampleFrequency && wave.nSamplesPerSec <= audio.MaximumSampleFrequency;
}

// PortCls's own intersection of two audio ranges: the most of each that both allow, as PCM in a
// WAVEFORMATEX.
NTSTATUS DefaultIntersection(const KSDATARANGE& client, const KSDATARANGE& own, std::vector<UCHAR>* format) {
    if (!IsAudioRange(client) || !IsAudioRange(own)) return STATUS_NO_MATCH;
    const auto& c = reinterpret_cast<const KSDATARANGE_AUDIO&>(client);
    const auto& o = reinterpret_cast<const KSDATARANGE_AUDIO&>(own);
    // Takes the highest channel count, depth and rate both allow; e.g. client 2 ch/24 bits/192000
    // Hz and own 8 ch/16 bits/48000 Hz give 2/16/48000, if 16 and 48000 reach both minimums.
    const ULONG channels = std::min(c.MaximumChannels, o.MaximumChannels);
    const ULONG bits = std::min(c.MaximumBitsPerSample, o.MaximumBitsPerSample);
    const ULONG rate = std::min(c.MaximumSampleFrequency, o.MaximumSampleFrequency);
    if (!channels || bits < std::max(c.MinimumBitsPerSample, o.MinimumBitsPerSample) ||
        rate < std::max(c.MinimumSampleFrequency, o.MinimumSampleFrequency))
        return STATUS_NO_MATCH;
    KSDATAFORMAT_WAVEFORMATEX result{};
    // Starts from the pin's own range head, then sets the size and the PCM subformat.
    result.DataFormat = own;
    result.DataFormat.FormatSize = kFormatHeadSize;
    result.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    result.WaveFormatEx.wFormatTag = WAVE_FORMAT_PCM;
    result.WaveFormatEx.nChannels = USHORT(channels);
    result.WaveFormatEx.nSamplesPerSec = rate;
    result.WaveFormatEx.wBitsPerSample = USHORT(bits);
    // e.g. 2 channels × 16 bits / 8 = 4 bytes per block, so 48000 Hz gives 192000 bytes per
    // second.
    result.WaveFormatEx.nBlockAlign = USHORT(channels * bits / 8);
    result.WaveFormatEx.nAvgBytesPerSec = rate * result.WaveFormatEx.nBlockAlign;
    result.WaveFormatEx.cbSize = 0;
    result.DataFormat.SampleSize = result.WaveFormatEx.nBlockAlign;
    // Only the head is copied; cbSize 0 means no extension bytes follow.
    format->assign(reinterpret_cast<const UCHAR*>(&result), reinterpret_cast<const UCHAR*>(&result) + kFormatHeadSize);
    return STATUS_SUCCESS;
}

// The port behind an object, when it is a WaveCyclic port (with one reference).
WaveCyclicPort* QueryWavePort(PUNKNOWN unknown) {
    PortBase* port = QueryPort(unknown);
    // QueryPort returns a referenced port; one of another kind is released here, so the caller
    // holds a reference only when the result is non-null.
    auto* wave = dynamic_cast<WaveCyclicPort*>(port);
    if (!wave && port) port->NonDelegatingRelease();
    return wave;
}

// Holds the filter's mutex: PortCls calls a filter's miniport one request at a time.
class FilterLocked {
public:
    explicit FilterLocked(PortBase& port) : port_(port) {
        // Waits without timeout; the destructor releases the mutex on every path out of the scope.
        KeWaitForSingleObject(&port_.FilterLock(), Executive, KernelMode, FALSE, nullptr);
    }
    ~FilterLocked() { KeReleaseMutex(&port_.FilterLock(), FALSE); }
    FilterLocked(const FilterLocked&) = delete;
    FilterLocked& operator=(const FilterLocked&) = delete;

private:
    PortBase& port_;
};

// --- Pin instances ---

class PinInstance final : public IServiceSink, public CUnknown {
public:
    // No outer object: the pin is its own IUnknown. Its references are the handle's and, while a
    // member, the service group's.
    PinInstance(WaveCyclicPort* port, ULONG pinId, bool capture) : CUnknown(nullptr), port_(port), pinId_(pinId), capture_(capture) {
        KeInitializeSpinLock(&lock_);
    }
    ~PinInstance() override = default;
    DECLARE_STD_UNKNOWN()

    NTSTATUS Open(const KSDATAFORMAT* format) {
        // This reference is kept until Close.
        miniport_ = port_->WaveMiniport();
        if (!miniport_) return STATUS_INVALID_DEVICE_STATE;
        NTSTATUS status;
        {
            // NewStream runs under the filter mutex so it never overlaps the filter's other
            // miniport calls; the mutex is dropped before the group work.
            FilterLocked locked(*port_);
            status = miniport_->NewStream(&stream_, nullptr, NonPagedPool, pinId_, capture_,
                                          const_cast<PKSDATAFORMAT>(format), &dma_, &group_);
        }
        // Out-parameters are cleared so that Close releases nothing a failed NewStream left
        // behind.
        if (!NT_SUCCESS(status)) {
            stream_ = nullptr;
            dma_ = nullptr;
            group_ = nullptr;
            return status;
        }
        // Success without a stream or DMA channel stops the system.
        if (!stream_ || !dma_) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "NewStream succeeded without a stream or DMA channel");
        if (group_) {
            // The group takes its own reference on this pin. A failure here leaves the stream
            // objects set; the handle's Close releases them.
            status = group_->AddMember(this);
            if (!NT_SUCCESS(status)) return status;
        }
        // frameSize_ receives the size the stream reports for the 10 ms interval.
        stream_->SetNotificationFreq(kNotificationMs, &frameSize_);
        // Cached for Advance, Fill and Drain, which work modulo the buffer size and copy whole
        // blocks.
        bufferSize_ = dma_->BufferSize();
        blockAlign_ = BlockAlignOf(format);
        KeepFormat(format);
        return STATUS_SUCCESS;
    }

    // Back to STOP, out of the service group, and every object of the stream released.
    void Close() {
        // Walking down to STOP passes PAUSE and ACQUIRE, so the stream sees each step.
        if (stream_) SetState(KSSTATE_STOP);
        // Leaving the group, flushing DPCs and then marking closed ensures no service touches the
        // stream once it is released below.
        if (group_) group_->RemoveMember(this);
        KeFlushQueuedDpcs();  // a service already under way finishes first
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        // A later RequestService skips both the buffer work and the client callback.
        closed_ = true;
        KeReleaseSpinLock(&lock_, irql);
        {
            FilterLocked locked(*port_);
            // Released under the filter mutex, as NewStream was called.
            if (stream_) stream_->Release();
            if (dma_) dma_->Release();
        }
        if (group_) group_->Release();
        if (miniport_) miniport_->Release();
        stream_ = nullptr;
        dma_ = nullptr;
        group_ = nullptr;
        miniport_ = nullptr;
    }

    NTSTATUS SetState(KSSTATE target) {
        // One state per step: STOP to RUN passes ACQUIRE and PAUSE, RUN to STOP passes PAUSE and
        // ACQUIRE. A failing step ends the walk in the last state reached.
        while (state_ != target) {
            const KSSTATE next = KSSTATE(state_ < target ? state_ + 1 : state_ - 1);
            // A render buffer is filled just before the hardware first leaves ACQUIRE.
            if (!capture_ && state_ == KSSTATE_ACQUIRE && next == KSSTATE_PAUSE) Prefill();
            KIRQL irql;
            // What played up to a pause is counted before the stream stands still.
            if (state_ == KSSTATE_RUN) {
                KeAcquireSpinLock(&lock_, &irql);
                Advance();
                KeReleaseSpinLock(&lock_, irql);
            }
            const NTSTATUS status = stream_->SetState(next);
            if (!NT_SUCCESS(status)) return status;
            ULONG position = 0;
            // A failed position read counts as 0.
            if (next == KSSTATE_RUN && !NT_SUCCESS(stream_->GetPosition(&position))) position = 0;
            KeAcquireSpinLock(&lock_, &irql);
            state_ = next;
            if (next == KSSTATE_STOP) {
                // After STOP, buffer offsets and positions restart at zero.
                writeAt_ = readAt_ = 0;
                played_ = read_ = 0;
                stopBase_ = copied_;  // what is still queued is dropped with the stop
            }
            // The reading on RUN becomes Advance's baseline, so movement while not running is not
            // counted; e.g. 5000 in a 4096-byte buffer gives 904.
            if (next == KSSTATE_RUN) lastPosition_ = bufferSize_ ? position % bufferSize_ : 0;
            KeReleaseSpinLock(&lock_, irql);
        }
        return STATUS_SUCCESS;
    }
    KSSTATE State() const { return state_; }

    // The device leaves D0: a running stream pauses (and runs again once the device is back).
    void PauseForPower() {
        if (state_ != KSSTATE_RUN) return;
        // Records whether this call paused the stream, so ResumeAfterPower restarts only those.
        pausedForPower_ = NT_SUCCESS(SetState(KSSTATE_PAUSE));
    }
    void ResumeAfterPower() {
        if (!pausedForPower_) return;
        pausedForPower_ = false;
        // Only a stream still paused restarts; one the client moved meanwhile keeps its state.
        if (state_ == KSSTATE_PAUSE) SetState(KSSTATE_RUN);
    }
    void NotifyPowerChange(POWER_STATE state) {
        if (!stream_) return;
        PPOWERNOTIFY notify = nullptr;
        // Streams without IPowerNotify are skipped.
        if (NT_SUCCESS(stream_->QueryInterface(IID_IPowerNotify, reinterpret_cast<PVOID*>(&notify))) && notify) {
            notify->PowerChangeNotify(state);
            notify->Release();
        }
    }

    NTSTATUS SetFormat(const KSDATAFORMAT* format) {
        if (!format || format->FormatSize < sizeof(KSDATAFORMAT)) return STATUS_INVALID_PARAMETER;
        FilterLocked locked(*port_);
        // The new format must fit one of the pin's data ranges, as OpenWavePin requires.
        if (!InPinRanges(*format)) return STATUS_NO_MATCH;
        const NTSTATUS status = stream_->SetFormat(const_cast<PKSDATAFORMAT>(format));
        if (NT_SUCCESS(status)) {
            // Cached sizes change only when the miniport accepts the format.
            bufferSize_ = dma_->BufferSize();
            blockAlign_ = BlockAlignOf(format);
            KeepFormat(format);
        }
        return status;
    }
    std::vector<UCHAR> Format() const { return format_; }
    PUNKNOWN Stream() const { return stream_; }

    NTSTATUS AudioPosition(KSAUDIO_POSITION* position) {
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        NTSTATUS status = STATUS_SUCCESS;
        // A running stream's position is brought up to date first.
        if (state_ == KSSTATE_RUN) status = Advance();
        if (capture_) {
            // Capture: PlayOffset is bytes the hardware recorded, WriteOffset bytes the client has
            // read.
            position->PlayOffset = played_;
            position->WriteOffset = read_;
        } else {
            // Silence played while the queue ran dry is no client data.
            position->PlayOffset = std::min(played_, copied_ - stopBase_);
            // e.g. copied_ 10000, stopBase_ 4000 and 500 queued give WriteOffset 6500, and
            // PlayOffset at most 6000.
            position->WriteOffset = copied_ - stopBase_ + Queued();
        }
        KeReleaseSpinLock(&lock_, irql);
        return status;
    }

    ULONG Write(const void* data, ULONG bytes) {
        // Capture pins take nothing; render bytes are appended in full, with no limit on the
        // queue.
        if (capture_) return 0;
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        const auto* begin = static_cast<const UCHAR*>(data);
        queue_.insert(queue_.end(), begin, begin + bytes);
        KeReleaseSpinLock(&lock_, irql);
        return bytes;
    }

    ULONG Read(void* data, ULONG bytes) {
        if (!capture_) return 0;
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        // Returns at most what is queued; e.g. asking 3000 with 1200 queued returns 1200.
        const ULONG taken = ULONG(std::min<SIZE_T>(bytes, Queued()));
        if (taken) std::memcpy(data, queue_.data() + head_, taken);  // an empty queue has no data pointer
        head_ += taken;
        read_ += taken;
        Compact();
        KeReleaseSpinLock(&lock_, irql);
        return taken;
    }

    ULONG Pending() const { return ULONG(Queued()); }
    ULONGLONG QueuedEnd() {
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        // On the copied_ scale: the offset one past the last queued byte.
        const ULONGLONG end = copied_ + Queued();
        KeReleaseSpinLock(&lock_, irql);
        return end;
    }
    ULONG Unqueue(ULONGLONG from, ULONG bytes) {
        if (capture_) return 0;
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        // Clips [from, from + bytes) to the queued part; e.g. copied_ 1000, 400 queued,
        // Unqueue(1200, 500) drops 1200 to 1399, 200 bytes.
        const ULONGLONG low = std::max(from, copied_), high = std::min(from + bytes, copied_ + Queued());
        ULONG dropped = 0;
        if (high > low) {
            // Position in queue_ is head_ plus how far `low` lies past copied_.
            const auto at = queue_.begin() + SIZE_T(head_ + (low - copied_));
            queue_.erase(at, at + SIZE_T(high - low));
            dropped = ULONG(high - low);
        }
        KeReleaseSpinLock(&lock_, irql);
        return dropped;
    }
    void Discard() {
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        // Drops only queued bytes; copied_, positions and offsets are kept.
        queue_.clear();
        head_ = 0;
        KeReleaseSpinLock(&lock_, irql);
    }
    void SetServiceCallback(void (*callback)(PVOID), PVOID context) {
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        // Set together under the lock so RequestService reads a matching pair.
        callback_ = callback;
        callbackContext_ = context;
        KeReleaseSpinLock(&lock_, irql);
    }
    ULONGLONG BytesCopied() const { return copied_; }
    ULONGLONG SilenceBytes() const { return silence_; }
    NTSTATUS Position(ULONG* offset) { return stream_->GetPosition(offset); }
    ULONG BufferSize() const { return bufferSize_; }
    ULONG FrameSize() const { return frameSize_; }

    // IServiceSink: the group's DPC.
    void STDMETHODCALLTYPE RequestService() override {
        KeAcquireSpinLockAtDpcLevel(&lock_);
        // Buffer work needs an open, running stream with a buffer; the callback runs in any state
        // until closed.
        if (!closed_ && state_ == KSSTATE_RUN && bufferSize_) {
            if (NT_SUCCESS(Advance())) {
                // Render refills what played since the last fill; e.g. buffer 4096, writeAt_ 3000,
                // position 1000 give (1000 + 4096 - 3000) % 4096 = 2096 bytes.
                if (capture_) Drain(lastPosition_);
                else Fill((lastPosition_ + bufferSize_ - writeAt_) % bufferSize_);
            }
        }
        void (*callback)(PVOID) = closed_ ? nullptr : callback_;
        PVOID context = callbackContext_;
        KeReleaseSpinLockFromDpcLevel(&lock_);
        // Called after the lock is dropped, so it may call Write, Read and the other locked
        // methods.
        if (callback) callback(context);
    }

private:
    static ULONG BlockAlignOf(const KSDATAFORMAT* format) {
        // Formats without a WAVEFORMATEX, or with nBlockAlign 0, align to single bytes.
        if (format->FormatSize < kFormatHeadSize) return 1;
        const WAVEFORMATEX& wave = reinterpret_cast<const KSDATAFORMAT_WAVEFORMATEX*>(format)->WaveFormatEx;
        return wave.nBlockAlign ? wave.nBlockAlign : 1;
    }
    // Bytes before head_ are consumed and wait for Compact.
    SIZE_T Queued() const { return queue_.size() - head_; }

    // Reads the hardware's position and counts what it moved since the last reading (the buffer
    // wraps at most once between services). The caller holds the lock and the stream runs.
    NTSTATUS Advance() {
        if (!bufferSize_) return STATUS_INVALID_DEVICE_STATE;
        ULONG position = 0;
        const NTSTATUS status = stream_->GetPosition(&position);
        if (!NT_SUCCESS(status)) return status;
        position %= bufferSize_;
        // Forward distance with wrap; e.g. buffer 4096, last 4000, now 100 gives 196 bytes.
        played_ += (position + bufferSize_ - lastPosition_) % bufferSize_;
        lastPosition_ = position;
        return STATUS_SUCCESS;
    }

    bool InPinRanges(const KSDATAFORMAT& format) const {
        const PCFILTER_DESCRIPTOR* filter = port_->Filter();
        if (!filter || pinId_ >= filter->PinCount) return false;
        const KSPIN_DESCRIPTOR& ks = PinAt(*filter, pinId_).KsPinDescriptor;
        for (ULONG r = 0; r < ks.DataRangesCount; ++r)
            if (FormatInRange(*ks.DataRanges[r], format)) return true;
        return false;
    }
    void KeepFormat(const KSDATAFORMAT* format) {
        const auto* bytes = reinterpret_cast<const UCHAR*>(format);
        // Copies FormatSize bytes; the caller's format must be that long.
        format_.assign(bytes, bytes + format->FormatSize);
    }
    void Compact() {
        // Erasing only past half the vector avoids moving the queue on every read; e.g. head_ 600
        // in a 1000-byte queue triggers it.
        if (head_ > queue_.size() / 2) {
            queue_.erase(queue_.begin(), queue_.begin() + SIZE_T(head_));
            head_ = 0;
        }
    }
    PUCHAR Buffer() const { return static_cast<PUCHAR>(dma_->SystemAddress()); }

    // The whole buffer before the stream first runs: what the client queued, then silence.
    void Prefill() {
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        // Starts at offset 0, where STOP also left writeAt_.
        writeAt_ = 0;
        Fill(bufferSize_);
        KeReleaseSpinLock(&lock_, irql);
    }

    // Refills `bytes` from the write offset on (the part the hardware has played), in whole frames
    // of the client's data, the rest with silence; split where the buffer wraps.
    void Fill(ULONG bytes) {
        while (bytes) {
            // A chunk ends at the buffer's end; the next pass continues at offset 0.
            const ULONG chunk = std::min(bytes, bufferSize_ - writeAt_);
            ULONG take = ULONG(std::min<SIZE_T>(chunk, Queued()));
            // Whole blocks only; e.g. blockAlign 4 with 1023 queued copies 1020, and the 3 left
            // wait while the chunk's rest gets silence.
            take -= take % blockAlign_;
            if (take) {
                dma_->CopyTo(Buffer() + writeAt_, queue_.data() + head_, take);
                head_ += take;
                copied_ += take;
            }
            if (chunk > take) {
                // The uncopied part is silenced so a dry queue never replays older buffer
                // contents.
                stream_->Silence(Buffer() + writeAt_ + take, chunk - take);
                silence_ += chunk - take;
            }
            writeAt_ = (writeAt_ + chunk) % bufferSize_;
            bytes -= chunk;
        }
        Compact();
    }

    // Copies what the hardware recorded since the last service, split where the buffer wraps.
    void Drain(ULONG position) {
        // Bytes recorded since readAt_, with wrap; equal positions mean nothing new.
        ULONG bytes = (position + bufferSize_ - readAt_) % bufferSize_;
        while (bytes) {
            const ULONG chunk = std::min(bytes, bufferSize_ - readAt_);
            // Past kCaptureLimit a chunk is skipped whole: readAt_ still moves, so the recording
            // is lost, not delayed, and copied_ does not count it.
            if (Queued() + chunk <= kCaptureLimit) {
                const SIZE_T at = queue_.size();
                queue_.resize(at + chunk);
                dma_->CopyFrom(queue_.data() + at, Buffer() + readAt_, chunk);
                copied_ += chunk;
            }
            readAt_ = (readAt_ + chunk) % bufferSize_;
            bytes -= chunk;
        }
    }

    // Not referenced here; the handle holds the port's reference.
    WaveCyclicPort* port_;
    const ULONG pinId_;
    const bool capture_;
    PMINIPORTWAVECYCLIC miniport_ = nullptr;
    PMINIPORTWAVECYCLICSTREAM stream_ = nullptr;
    PDMACHANNEL dma_ = nullptr;
    PSERVICEGROUP group_ = nullptr;
    KSPIN_LOCK lock_{};
    // Written under lock_ in SetState, read without it by State and the power methods.
    KSSTATE state_ = KSSTATE_STOP;
    bool pausedForPower_ = false;
    bool closed_ = false;
    ULONG frameSize_ = 0;
    ULONG bufferSize_ = 0;
    ULONG blockAlign_ = 1;
    ULONG lastPosition_ = 0;  // the hardware's position at the last reading
    ULONGLONG played_ = 0;    // client bytes the hardware moved since the stream left STOP
    ULONGLONG stopBase_ = 0;  // render: copied_ when the stream last stopped
    ULONGLONG read_ = 0;      // capture: bytes the client read since then
    std::vector<UCHAR> format_;
    ULONG writeAt_ = 0;  // render: the buffer is filled up to here
    ULONG readAt_ = 0;   // capture: the buffer is read up to here
    std::vector<UCHAR> queue_;
    // Index in queue_ of the first unconsumed byte.
    SIZE_T head_ = 0;
    // Client bytes moved between queue and buffer since the pin opened; never reset, stopBase_
    // marks stops.
    ULONGLONG copied_ = 0;
    ULONGLONG silence_ = 0;
    void (*callback_)(PVOID) = nullptr;
    PVOID callbackContext_ = nullptr;
};

NTSTATUS PinInstance::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IServiceSink) {
        *out = static_cast<IServiceSink*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// The client's handle of a pin instance: closing it closes the instance.
class WavePinHandle final : public WavePin {
public:
    // An open pin holds its adapter device as a pin's file object does on Windows, so that a card
    // removed under a client that has not let go keeps the device object the adapter still uses.
    WavePinHandle(WaveCyclicPort* port, ULONG pinId, PinInstance* pin)
        : port_(port), pinId_(pinId), pin_(pin), device_(port->DeviceObject()) {
        // The device reference lasts until the destructor's final step.
        if (device_) CurrentKernel().Io().ReferenceDevice(device_);
    }
    ~WavePinHandle() override {
        // Leaves the power list first so power walks never reach a closing pin, then closes and
        // drops the instance, its slot, the port and the device.
        port_->RemovePin(pin_);
        pin_->Close();
        pin_->NonDelegatingRelease();
        port_->ReturnInstance(pinId_);
        port_->NonDelegatingRelease();
        if (device_) CurrentKernel().Io().DereferenceDevice(device_);
    }
    NTSTATUS SetState(KSSTATE state) override { return pin_->SetState(state); }
    KSSTATE State() const override { return pin_->State(); }
    NTSTATUS SetFormat(const KSDATAFORMAT* format) override { return pin_->SetFormat(format); }
    ULONG Write(const void* data, ULONG bytes) override { return pin_->Write(data, bytes); }
    ULONG Read(void* data, ULONG bytes) override { return pin_->Read(data, bytes); }
    ULONG Pending() const override { return pin_->Pending(); }
    ULONGLONG BytesCopied() const override { return pin_->BytesCopied(); }
    ULONGLONG SilenceBytes() const override { return pin_->SilenceBytes(); }
    NTSTATUS Position(ULONG* offset) override { return pin_->Position(offset); }
    ULONG BufferSize() const override { return pin_->BufferSize(); }
    ULONG FrameSize() const override { return pin_->FrameSize(); }
    ULONGLONG QueuedEnd() const override { return pin_->QueuedEnd(); }
    ULONG Unqueue(ULONGLONG from, ULONG bytes) override { return pin_->Unqueue(from, bytes); }
    void Discard() override { pin_->Discard(); }
    void SetServiceCallback(void (*callback)(PVOID), PVOID context) override { pin_->SetServiceCallback(callback, context); }
    PUNKNOWN Stream() const override { return pin_->Stream(); }
    NTSTATUS AudioPosition(KSAUDIO_POSITION* position) override { return pin_->AudioPosition(position); }
    std::vector<UCHAR> Format() const override { return pin_->Format(); }

private:
    WaveCyclicPort* port_;
    ULONG pinId_;
    PinInstance* pin_;
    PDEVICE_OBJECT device_;
};

}  // namespace

void WaveCyclicPort::AddPin(PinInstance* pin) {
    KeWaitForSingleObject(&pinsLock_, Executive, KernelMode, FALSE, nullptr);
    pins_.push_back(pin);
    KeReleaseMutex(&pinsLock_, FALSE);
}

void WaveCyclicPort::RemovePin(PinInstance* pin) {
    KeWaitForSingleObject(&pinsLock_, Executive, KernelMode, FALSE, nullptr);
    // Removes every occurrence of the pin.
    pins_.erase(std::remove(pins_.begin(), pins_.end(), pin), pins_.end());
    KeReleaseMutex(&pinsLock_, FALSE);
}

void WaveCyclicPort::PauseRunningStreams() {
    KeWaitForSingleObject(&pinsLock_, Executive, KernelMode, FALSE, nullptr);
    // Held for the whole walk, so pins cannot be added or removed meanwhile.
    for (PinInstance* pin : pins_) pin->PauseForPower();
    KeReleaseMutex(&pinsLock_, FALSE);
}

void WaveCyclicPort::ResumePausedStreams() {
    KeWaitForSingleObject(&pinsLock_, Executive, KernelMode, FALSE, nullptr);
    for (PinInstance* pin : pins_) pin->ResumeAfterPower();
    KeReleaseMutex(&pinsLock_, FALSE);
}

void WaveCyclicPort::NotifyStreamsOfPowerChange(POWER_STATE state) {
    KeWaitForSingleObject(&pinsLock_, Executive, KernelMode, FALSE, nullptr);
    for (PinInstance* pin : pins_) pin->NotifyPowerChange(state);
    KeReleaseMutex(&pinsLock_, FALSE);
}

PortBase* NewWaveCyclicPort() { return new (NonPagedPool, kPortTag) WaveCyclicPort(); }

NTSTATUS OpenWavePin(PUNKNOWN unknown, ULONG pinId, const KSDATAFORMAT* format, std::unique_ptr<WavePin>* out) {
    RequireIrqlAtMost(PASSIVE_LEVEL, "OpenWavePin");
    out->reset();
    // FormatSize must at least cover the KSDATAFORMAT head.
    if (!format || format->FormatSize < sizeof(KSDATAFORMAT)) return STATUS_INVALID_PARAMETER;
    WaveCyclicPort* port = QueryWavePort(unknown);
    if (!port) return STATUS_INVALID_PARAMETER;
    const PCFILTER_DESCRIPTOR* filter = port->Filter();
    NTSTATUS status = STATUS_SUCCESS;
    if (!filter) status = STATUS_INVALID_DEVICE_STATE;
    else if (pinId >= filter->PinCount) status = STATUS_INVALID_PARAMETER;
    if (!NT_SUCCESS(status)) {
        port->NonDelegatingRelease();
        return status;
    }
    const PCPIN_DESCRIPTOR& pin = PinAt(*filter, pinId);
    const KSPIN_DESCRIPTOR& ks = pin.KsPinDescriptor;
    bool fits = false;
    // The format is checked before a slot is taken, so a rejected format uses no instance.
    for (ULONG r = 0; r < ks.DataRangesCount && !fits; ++r) fits = FormatInRange(*ks.DataRanges[r], *format);
    if (!fits) status = STATUS_NO_MATCH;
    else if (!port->TakeInstance(pin, pinId)) status = STATUS_INSUFFICIENT_RESOURCES;
    if (!NT_SUCCESS(status)) {
        port->NonDelegatingRelease();
        return status;
    }
    // Data flowing out of the pin means capture.
    auto* instance = new (NonPagedPool, kPinTag) PinInstance(port, pinId, ks.DataFlow == KSPIN_DATAFLOW_OUT);
    if (!instance) {
        port->ReturnInstance(pinId);
        port->NonDelegatingRelease();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    instance->NonDelegatingAddRef();
    // From here the handle owns the instance's reference, the slot and the port's reference; a
    // failure below is undone by its destructor when `handle` leaves scope.
    auto handle = std::make_unique<WavePinHandle>(port, pinId, instance);
    status = instance->Open(format);
    if (!NT_SUCCESS(status)) return status;  // the handle closes what was opened
    // Joins the power list only once the stream is open.
    port->AddPin(instance);
    *out = std::move(handle);
    return STATUS_SUCCESS;
}

NTSTATUS WaveCyclicPort::Intersect(ULONG pinId, const KSDATARANGE* client, std::vector<UCHAR>* format) {
    format->clear();
    const PCFILTER_DESCRIPTOR* filter = Filter();
    PMINIPORTWAVECYCLIC miniport = WaveMiniport();
    NTSTATUS status = STATUS_NO_MATCH;
    if (!filter || !miniport || pinId >= filter->PinCount) status = STATUS_INVALID_PARAMETER;
    else {
        const KSPIN_DESCRIPTOR& ks = PinAt(*filter, pinId).KsPinDescriptor;
        for (ULONG r = 0; r < ks.DataRangesCount; ++r) {
            const KSDATARANGE& own = *ks.DataRanges[r];
            // Trying both orders lets either side's wildcards match.
            if (!HeadsFit(own, *client) && !HeadsFit(*client, own)) continue;
            std::vector<UCHAR> room(kIntersectionRoom);
            ULONG length = 0;
            status = miniport->DataRangeIntersection(pinId, const_cast<PKSDATARANGE>(client), const_cast<PKSDATARANGE>(&own),
                                                     ULONG(room.size()), room.data(), &length);
            // A miniport without its own intersection gets PortCls's default.
            if (status == STATUS_NOT_IMPLEMENTED) status = DefaultIntersection(*client, own, format);
            else if (NT_SUCCESS(status)) format->assign(room.begin(), room.begin() + std::min<SIZE_T>(length, room.size()));
            // The first result other than no-match, success or error, ends the search; with no
            // fitting range the status stays STATUS_NO_MATCH.
            if (status != STATUS_NO_MATCH) break;
        }
    }
    if (miniport) miniport->Release();
    return status;
}

NTSTATUS IntersectWavePin(PUNKNOWN unknown, ULONG pinId, const KSDATARANGE* client, std::vector<UCHAR>* format) {
    RequireIrqlAtMost(PASSIVE_LEVEL, "IntersectWavePin");
    format->clear();
    if (!client || client->FormatSize < sizeof(KSDATARANGE)) return STATUS_INVALID_PARAMETER;
    WaveCyclicPort* port = QueryWavePort(unknown);
    if (!port) return STATUS_INVALID_PARAMETER;
    NTSTATUS status;
    {
        // The filter mutex covers the whole search, including each DataRangeIntersection call.
        FilterLocked locked(*port);
        status = port->Intersect(pinId, client, format);
    }
    port->NonDelegatingRelease();
    return status;
}

}  // namespace pf::portcls
