// One simulated sound card: a PCI function with the controller and multi-track register blocks as
// I/O port ranges, the GPIO lines with the bus decoders and devices behind them, the EEPROM, and the
// interrupt output. The kernel routes port I/O here by bank and offset.
//
// Lines to devices: every port write re-evaluates the 24 lines and feeds the new levels to the
// two-wire bus, the two serial write interfaces and the AC'97 latch, which hand whole bytes, frames
// and latch writes to the devices' register files. Tests read every log and register file and
// inject device faults, remote commands, peak-meter levels and DMA events (the meters otherwise
// follow the audio that passes the card's mixer).
//
// Interrupt output: asserted while the controller's interrupt status has a bit its mask lets
// through; the handler is told of every change, outside the card's lock.
//
// Wave path: with a clock and bus memory the DMA engines move real samples at the sample clock
// (dma_model.h): play engines into per-output captures, record engines from per-input signals.
// Without a clock nothing moves and the positions are what the registers and SetDmaPosition
// leave. The card schedules its own deadlines on the clock and moves frames there and before
// every port access; the inspection calls of the wave path move them up to now first.
//
// Thread safety: port accesses and test inputs are serialised by the card's lock. The accessors to
// devices and logs are for inspection while no other thread uses the card. Hooks (write observer,
// MPU ports) run under the lock and may call back into the card. The interrupt handler runs after
// the lock is released, one call at a time and in order; it may use the card from its own thread
// but must not wait for another thread that uses it, nor change the card's clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "card/ac97_codec.h"
#include "card/ac97_latch.h"
#include "card/audio_io.h"
#include "card/bus_memory.h"
#include "card/clock.h"
#include "card/controller_block.h"
#include "card/dac_codec.h"
#include "card/device_fault.h"
#include "card/dma_engine.h"
#include "card/dma_model.h"
#include "card/eeprom.h"
#include "card/gpio.h"
#include "card/io_expander.h"
#include "card/mpu401.h"
#include "card/multitrack_block.h"
#include "card/port_log.h"
#include "card/registers.h"
#include "card/remote_control.h"
#include "card/serial_frame_decoder.h"
#include "card/spdif_receiver.h"
#include "card/two_wire_bus.h"

namespace pf::card {

// The edition is the subsystem id the card's EEPROM holds.
enum class Edition : std::uint16_t { Dravo = 0x5A23, Lumo = 0x5A21, Tessaly = 0x5A2F };

enum class Device : std::uint8_t { Ac97Codec, DacCodec, SpdifReceiver, IoExpander, RemoteControl, Eeprom };

struct CardOptions {
    Edition edition = Edition::Dravo;
    DeviceFault ac97Codec = DeviceFault::None;
    DeviceFault dacCodec = DeviceFault::None;
    DeviceFault spdifReceiver = DeviceFault::None;
    DeviceFault ioExpander = DeviceFault::None;
    DeviceFault remoteControl = DeviceFault::None;  // fitted on the Tessaly edition only
    DeviceFault eeprom = DeviceFault::None;
    // EEPROM content in place of the edition's.
    std::optional<EepromImage> eepromImage = std::nullopt;
    // The outputs' captures in huge pages where the host gives them: a fault per 2 MiB instead of
    // one per 4 KiB as the engines fill them, but each fault clears 2 MiB at once. For the virtual
    // clock, where only the sum counts; on the real-time clock the eight outputs' faults come
    // together and would stall the clock for a millisecond or more.
    bool capturesInHugePages = false;
    // A cable from output 1 (front left) to input 1 (the ADC's left): what the card plays there it
    // records in the same frame, in place of the input's test signal.
    bool loopbackCable = false;
};

class Card {
public:
    static constexpr std::uint16_t kVendorId = 0x1412;
    static constexpr std::uint16_t kDeviceId = 0x1724;

    explicit Card(const CardOptions& options = {});
    // Deadlines still pending on the clock do nothing once the card is gone.
    ~Card();
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    Edition GetEdition() const { return edition_; }
    // PCI configuration, as the controller loads it from the EEPROM.
    std::uint16_t SubsystemId() const;
    std::uint16_t SubsystemVendorId() const;
    static constexpr std::uint32_t BlockSize(Bank bank) { return bank == Bank::Controller ? ctl::kBlockSize : mt::kBlockSize; }

    // Port I/O. Width 1, 2 or 4, little-endian over consecutive registers. An access outside the
    // block reads all ones and writes nothing; another width does nothing and reads 0. Every access
    // is logged.
    std::uint32_t Read(Bank bank, std::uint32_t offset, unsigned width);
    void Write(Bank bank, std::uint32_t offset, unsigned width, std::uint32_t value);
    // A read without side effects and without a log entry.
    std::uint32_t Peek(Bank bank, std::uint32_t offset, unsigned width) const;
    PortLog& Ports() { return ports_; }

    // Every register, line and device back to power-on; logs and the EEPROM content stay.
    void PowerOnReset();
    void SetFault(Device device, DeviceFault fault);

    // Interrupt output.
    void SetInterruptHandler(std::function<void(bool asserted)> handler);
    bool InterruptAsserted() const;

    // Lines, bus decoders and devices.
    std::uint32_t LineLevels() const;
    bool LineHigh(int line) const { return LineIsHigh(LineLevels(), line); }
    const Gpio& Lines() const { return gpio_; }
    TwoWireBus& TwoWire() { return twoWire_; }
    SerialFrameDecoder& DacSerial() { return dacSerial_; }
    SerialFrameDecoder& ReceiverSerial() { return receiverSerial_; }
    Ac97Latch& Latch() { return ac97Latch_; }
    DacCodec& Dac() { return dac_; }
    SpdifReceiver& Receiver() { return receiver_; }
    Ac97Codec& Ac97() { return ac97_; }
    IoExpander& Expander() { return expander_; }
    RemoteControl& Remote() { return remote_; }
    Eeprom& Rom() { return eeprom_; }

    // Test inputs.
    void InjectRemoteCommand(std::uint8_t command);
    void SetPeakMeter(unsigned index, std::uint8_t level);

    // The machine clock the sample clock runs on; null stops every engine where it is.
    void SetClock(Clock* clock);
    Clock* GetClock() const { return clock_; }

    // Wave path. The bus-address map the engines read and write through.
    void SetBusMemory(std::shared_ptr<BusMemory> memory);
    // Test inputs: the S/PDIF input's rate (0: no signal, an external clock stands) and the signal
    // on each input.
    void SetExternalInputRate(std::uint32_t hz);
    void SetInputSignal(Input input, InputSignal signal);
    // The sample clock's rate now (0 while it stands).
    std::uint32_t SampleRate() const;
    // Every word each output played, one per frame its engine moved, up to DmaModel::kCaptureLimit
    // words kept per output (captures survive a reset). Take hands them over and empties the output.
    std::vector<std::uint32_t> PlayedSamples(Output output);
    std::vector<std::uint32_t> TakePlayedSamples(Output output);
    void ClearPlayedSamples();
    // Play periods the driver did not refill in time, per engine (play_engine.h), since power-on.
    std::uint64_t Underruns(DmaChannel channel);
    // A DMA client wrote these bytes of a play buffer, even if with what they held.
    void NoteBufferWritten(std::uint64_t busAddress, std::size_t bytes);

    // The DMA engines' registers; the DMA model moves their positions.
    const DmaEngine& Dma(DmaChannel channel) const { return multiTrack_.Engine(channel); }
    void SetDmaPosition(DmaChannel channel, std::uint32_t currentAddress, std::uint16_t remainingCount);
    // Latches multi-track status bits (a period done, a FIFO error).
    void RaiseDmaStatus(std::uint8_t bits);
    // Latches controller status bits (the MPU-401 FIFOs).
    void RaiseControllerStatus(std::uint8_t bits);
    // Another model of the MPU-401 registers in place of the card's own (null: the card's own).
    void SetMpuPorts(MpuPorts* mpu);

    // MIDI port (mpu401.h), timed on the clock; without one, input arrives at once and output
    // stays in the transmit FIFO.
    // Test input: bytes arriving on the MIDI input, one each 320 us from now; each raises the
    // receive interrupt (controller status bit 7) as it enters the receive FIFO.
    void MidiIn(const std::vector<std::uint8_t>& bytes);
    // Every byte the MIDI output sent, in order, with the time it left (Mpu401::SentByte).
    std::vector<std::uint8_t> MidiOut();
    std::vector<Mpu401::SentByte> MidiOutTimed();
    void ClearMidiOut();
    // A transmit FIFO that never drains.
    void SetMpuStuck(bool stuck);
    // The MPU-401 itself, for inspection (overrun counts, last command).
    const Mpu401& Mpu() const { return mpu_; }
    // Told of every port write after the card has acted on it (start and pause bits for the DMA model).
    void SetWriteObserver(std::function<void(const PortAccess&)> observer);

private:
    // The card's lock, which also remembers its owner so that changes made under it are reported
    // once the outermost holder lets go.
    class Lock {
    public:
        explicit Lock(const Card& card);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        const Card& card_;
    };
    bool LockHeldByThisThread() const { return lockOwner_.load() == std::this_thread::get_id(); }

    static bool ValidAccess(Bank bank, std::uint32_t offset, unsigned width);
    std::uint8_t ReadByte(Bank bank, unsigned offset);
    void EvaluateLines();
    std::uint32_t BoardInputs() const;
    bool DataPulledLow() const;
    void UpdateLevelStatus();
    // Reports a change of the interrupt output to the handler; call without the lock.
    void NotifyInterrupt();

    // The wave path's time, under the lock.
    struct DmaTimer;
    bool DmaStarted() const { return clock_ && dma_.Started(); }
    void CatchUpDma();
    void ScheduleDma();
    void OnDmaDeadline(std::uint64_t generation);
    // Runs `step` under the lock with the engines moved up to now, then reports the interrupt output.
    template <typename Step>
    auto AtDmaNow(Step step) -> decltype(step());
    void RetireDmaTimer();
    // The MIDI port's time, under the lock.
    Clock::Ticks MpuNow() const { return clock_ ? clock_->Now() : 0; }
    void CatchUpMpu();
    void ScheduleMpu();
    void OnMpuDeadline(std::uint64_t generation);

    Edition edition_;
    mutable std::recursive_mutex lock_;
    mutable std::atomic<std::thread::id> lockOwner_{};
    mutable int lockDepth_ = 0;
    PortLog ports_;

    Gpio gpio_;
    Eeprom eeprom_;
    ControllerBlock controller_{gpio_, eeprom_};
    MultiTrackBlock multiTrack_;

    Ac97Codec ac97_;
    DacCodec dac_;
    SpdifReceiver receiver_;
    IoExpander expander_;
    RemoteControl remote_;

    TwoWireBus twoWire_;
    SerialFrameDecoder dacSerial_{DacCodec::kFrameBits, dac_};
    SerialFrameDecoder receiverSerial_{SpdifReceiver::kFrameBits, receiver_};
    Ac97Latch ac97Latch_{ac97_};

    std::uint32_t levels_ = Gpio::kAllLines;
    Clock* clock_ = nullptr;
    DmaModel dma_{multiTrack_};
    std::shared_ptr<DmaTimer> dmaTimer_;
    std::uint64_t dmaGeneration_ = 0;  // of the deadline that counts; earlier ones do nothing
    Clock::Ticks dmaDeadline_ = SampleClock::kNever;
    std::function<void(const PortAccess&)> writeObserver_;
    Mpu401 mpu_;
    std::uint64_t mpuGeneration_ = 0;
    Clock::Ticks mpuDeadline_ = Mpu401::kNever;

    std::mutex notifyLock_;  // orders the handler's calls
    std::function<void(bool)> interruptHandler_;
    bool reportedInterrupt_ = false;
};

}  // namespace pf::card
