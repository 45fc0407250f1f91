/*
 * Ties the card's models together behind one lock: each public access takes a Lock, moves the DMA
 * and MPU models up to the clock where needed, applies the access to the controller or multi-track
 * block, settles the GPIO lines through every decoder and device, and then, with the lock
 * released, NotifyInterrupt reports any change of the interrupt output to the handler. The
 * constructor wires faults, the edition and the two-wire bus and ends with a power-on reset. Peek
 * reads without side effects or catching up.
 */
#include "card/card.h"

namespace pf::card {

namespace {
// The card whose interrupt handler the current thread is running, so that accesses the handler
// makes leave the reporting to the call already under way.
thread_local const Card* t_notifying = nullptr;
}  // namespace

Card::Lock::Lock(const Card& card) : card_(card) {
    card_.lock_.lock();
    // The owner is recorded only by the outermost Lock, so nested Locks on the same thread keep it
    // until the depth returns to zero.
    if (card_.lockDepth_++ == 0) card_.lockOwner_.store(std::this_thread::get_id());
}

Card::Lock::~Lock() {
    // The owner is cleared before the mutex is released, so no other thread can see itself
    // recorded as a stale owner.
    if (--card_.lockDepth_ == 0) card_.lockOwner_.store(std::thread::id());
    card_.lock_.unlock();
}

Card::Card(const CardOptions& options)
    : edition_(options.edition),
      eeprom_(options.eepromImage ? *options.eepromImage : Eeprom::ImageFor(static_cast<std::uint16_t>(options.edition))) {
    ac97_.SetFault(options.ac97Codec);
    dac_.SetFault(options.dacCodec);
    receiver_.SetFault(options.spdifReceiver);
    expander_.SetFault(options.ioExpander);
    remote_.SetFault(options.remoteControl);
    // The remote-control controller is fitted only on the Tessaly edition; on the others it is
    // never Present and never holds the data line.
    remote_.SetFitted(edition_ == Edition::Tessaly);
    eeprom_.SetFault(options.eeprom);
    dma_.SetCapturesInHugePages(options.capturesInHugePages);
    dma_.SetLoopback(options.loopbackCable);
    // Both devices share one bus, which tells them apart by their addresses.
    twoWire_.Attach(expander_);
    twoWire_.Attach(remote_);
    // The built-in MPU serves the controller's MPU ports until SetMpuPorts installs another.
    controller_.SetMpu(&mpu_);
    // Sets up the timer deadlines reach the card through and marks both deadlines as never before
    // anything is scheduled.
    RetireDmaTimer();
    PowerOnReset();
}

std::uint16_t Card::SubsystemId() const {
    Lock lk(*this);
    // An absent EEPROM reads as all ones.
    if (eeprom_.Fault() == DeviceFault::Absent) return 0xFFFF;
    // Bytes 0 and 1 of the image, high byte first: 0x12, 0x34 gives 0x1234.
    return static_cast<std::uint16_t>(eeprom_.Image()[0] << 8 | eeprom_.Image()[1]);
}

std::uint16_t Card::SubsystemVendorId() const {
    Lock lk(*this);
    if (eeprom_.Fault() == DeviceFault::Absent) return 0xFFFF;
    return static_cast<std::uint16_t>(eeprom_.Image()[2] << 8 | eeprom_.Image()[3]);
}

void Card::PowerOnReset() {
    {
        Lock lk(*this);
        gpio_.Reset();
        controller_.Reset();
        multiTrack_.Reset();
        eeprom_.PowerOn();
        ac97_.PowerOn();
        dac_.PowerOn();
        receiver_.PowerOn();
        expander_.PowerOn();
        remote_.PowerOn();
        twoWire_.Reset();
        dacSerial_.Reset();
        receiverSerial_.Reset();
        ac97Latch_.Reset();
        levels_ = Gpio::kAllLines;
        // Without a clock the DMA model restarts at time 0.
        dma_.Reset(clock_ ? clock_->Now() : 0);
        mpu_.Reset(MpuNow());
        // Lets the decoders and devices see the idle levels, so the controller's line levels and
        // level status start consistent.
        EvaluateLines();
    }
    NotifyInterrupt();
}

void Card::SetFault(Device device, DeviceFault fault) {
    {
        Lock lk(*this);
        switch (device) {
        case Device::Ac97Codec: ac97_.SetFault(fault); break;
        case Device::DacCodec: dac_.SetFault(fault); break;
        case Device::SpdifReceiver: receiver_.SetFault(fault); break;
        case Device::IoExpander: expander_.SetFault(fault); break;
        case Device::RemoteControl: remote_.SetFault(fault); break;
        case Device::Eeprom: eeprom_.SetFault(fault); break;
        }
        // A stuck device pulls the data line and an absent remote drops the event line, so the
        // lines are settled again.
        EvaluateLines();
    }
    NotifyInterrupt();
}

bool Card::ValidAccess(Bank bank, std::uint32_t offset, unsigned width) {
    // Checks offset first and then width against the room left, which avoids overflow in offset +
    // width; with a block of 0x20, offset 0x1E and width 4 fail because only 2 bytes remain.
    return offset < BlockSize(bank) && width <= BlockSize(bank) - offset;
}

std::uint8_t Card::ReadByte(Bank bank, unsigned offset) {
    // Goes through the blocks' bus read paths, which may have side effects; Peek uses the
    // side-effect-free paths instead.
    return bank == Bank::Controller ? controller_.ReadByte(offset) : multiTrack_.BusReadByte(offset);
}

std::uint32_t Card::Read(Bank bank, std::uint32_t offset, unsigned width) {
    std::uint32_t value = 0;
    {
        Lock lk(*this);
        // The models move up to now first, so a read sees the current DMA position and any MPU
        // byte due by now.
        if (DmaStarted()) CatchUpDma();
        CatchUpMpu();
        // Any other width reads as 0 but is still recorded.
        if (width == 1 || width == 2 || width == 4) {
            if (ValidAccess(bank, offset, width)) {
                // Little-endian: the byte at offset goes to bits 0-7.
                for (unsigned i = 0; i < width; ++i) value |= std::uint32_t{ReadByte(bank, offset + i)} << (8 * i);
            } else {
                // All ones of the access width, 0xFF or 0xFFFF; width 4 is spelled out because
                // shifting 1u by 32 is undefined.
                value = width == 4 ? 0xFFFFFFFF : (1u << (8 * width)) - 1;  // nothing answers
            }
        }
        ports_.Record({bank, offset, static_cast<std::uint8_t>(width), false, value});
    }
    NotifyInterrupt();
    return value;
}

void Card::Write(Bank bank, std::uint32_t offset, unsigned width, std::uint32_t value) {
    {
        Lock lk(*this);
        const PortAccess access{bank, offset, static_cast<std::uint8_t>(width), true, value};
        // Recorded before it is applied, so refused and out-of-range writes are logged too.
        ports_.Record(access);
        CatchUpMpu();
        if ((width == 1 || width == 2 || width == 4) && ValidAccess(bank, offset, width)) {
            // The engines move up to now before a multi-track write can start, stop or retime them.
            if (bank == Bank::MultiTrack || DmaStarted()) CatchUpDma();
            for (unsigned i = 0; i < width; ++i) {
                const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
                if (bank == Bank::Controller) controller_.WriteByte(offset + i, byte);
                else multiTrack_.WriteByte(offset + i, byte);
            }
            // Runs after every byte, so a single access that writes both the EEPROM address and
            // the read command starts the read with the new address.
            if (bank == Bank::Controller) controller_.EndWrite();
            if (bank == Bank::MultiTrack) {
                dma_.AfterWrite(offset, width);
                // The write may have changed rates or started an engine, so the next deadline is
                // worked out again.
                ScheduleDma();
            }
            // A GPIO write may have moved lines that decoders and devices answer.
            EvaluateLines();
            // The observer sees only valid writes, and is called while the lock is held.
            if (writeObserver_) writeObserver_(access);
        }
    }
    NotifyInterrupt();
}

std::uint32_t Card::Peek(Bank bank, std::uint32_t offset, unsigned width) const {
    Lock lk(*this);
    // Invalid accesses peek as 0, unlike Read's all ones.
    if (!(width == 1 || width == 2 || width == 4) || !ValidAccess(bank, offset, width)) return 0;
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        const std::uint8_t byte = bank == Bank::Controller ? controller_.PeekByte(offset + i) : multiTrack_.ReadByte(offset + i);
        value |= std::uint32_t{byte} << (8 * i);
    }
    return value;
}

std::uint32_t Card::BoardInputs() const {
    // Pull-ups on every line, except the remote-control event line, which the remote-control
    // controller drives and a pull-down holds low when it is not there.
    std::uint32_t inputs = Gpio::kAllLines;
    // On Tessaly the line is low whenever the event line is down, which includes the controller
    // not being Present.
    if (edition_ == Edition::Tessaly && !remote_.EventLine()) inputs &= ~LineBit(line::kRemoteEvent);
    return inputs;
}

bool Card::DataPulledLow() const {
    return twoWire_.PullsDataLow() || expander_.HoldsDataLow() || remote_.HoldsDataLow() || dac_.HoldsDataLow() ||
           receiver_.HoldsDataLow();
}

void Card::EvaluateLines() {
    // Devices answer the new levels by pulling the data line or moving the event line, which in turn
    // changes the levels: settle within a few rounds.
    for (int round = 0; round < 4; ++round) {
        const std::uint32_t inputs = BoardInputs();
        const bool pulled = DataPulledLow();
        // The GPIO block combines its outputs with the board inputs and the pulled-down data line.
        levels_ = gpio_.Levels(inputs, pulled);

        const bool data = LineIsHigh(levels_, line::kSerialData);
        const bool clock = LineIsHigh(levels_, line::kSerialClock);
        twoWire_.Update(data, clock);
        dacSerial_.Update(LineIsHigh(levels_, line::kDacSelect), data, clock);
        receiverSerial_.Update(LineIsHigh(levels_, line::kReceiverSelect), data, clock);
        ac97Latch_.Update(levels_);
        ac97_.SetResetLine(LineIsHigh(levels_, line::kAc97Reset));
        dac_.SetResetLine(LineIsHigh(levels_, line::kDacReset));
        remote_.SetEnableLine(LineIsHigh(levels_, line::kRemoteEnable));

        // A round that leaves the inputs and the data pull unchanged means the devices agree with
        // levels_; at most four rounds run.
        if (BoardInputs() == inputs && DataPulledLow() == pulled) break;
    }
    // The controller's GPIO data reads return these settled levels.
    controller_.SetLineLevels(levels_);
    UpdateLevelStatus();
}

void Card::UpdateLevelStatus() {
    std::uint8_t bits = 0;
    // These two bits are recomputed from their sources on every call, unlike the MPU bits the
    // controller latches.
    if (remote_.EventLine()) bits |= ctl::kIntRemote;
    if (multiTrack_.InterruptPending()) bits |= ctl::kIntMultiTrack;
    controller_.SetLevelStatus(bits);
}

std::uint32_t Card::LineLevels() const {
    Lock lk(*this);
    return levels_;
}

bool Card::InterruptAsserted() const {
    Lock lk(*this);
    // Asserted when a status bit is set whose mask bit is clear; after a reset the mask is 0xFF
    // and hides every bit.
    return (controller_.Status() & ~controller_.Mask()) != 0;
}

void Card::SetInterruptHandler(std::function<void(bool asserted)> handler) {
    Lock lk(*this);
    interruptHandler_ = std::move(handler);
}

void Card::NotifyInterrupt() {
    // A change made under the lock or from the handler is reported by the call that holds the lock
    // or runs the handler.
    if (t_notifying == this || LockHeldByThisThread()) return;
    // Serializes reporting across threads, so handler calls for this card are never interleaved.
    std::lock_guard order(notifyLock_);
    // Marks this thread as running this card's handler and restores the previous card on exit, so
    // a handler that touches another card still gets that card's reports.
    struct Scope {
        const Card* saved;
        explicit Scope(const Card* card) : saved(t_notifying) { t_notifying = card; }
        ~Scope() { t_notifying = saved; }
    } scope(this);
    // The handler may change the card, so the output is checked again until it matches what was
    // last reported; the handler is copied under the lock and called without it.
    for (;;) {
        std::function<void(bool)> handler;
        bool asserted;
        {
            Lock lk(*this);
            asserted = (controller_.Status() & ~controller_.Mask()) != 0;
            // Only changes are reported: an unchanged output never calls the handler.
            if (asserted == reportedInterrupt_) return;
            reportedInterrupt_ = asserted;
            handler = interruptHandler_;
        }
        if (handler) handler(asserted);
    }
}

void Card::InjectRemoteCommand(std::uint8_t command) {
    {
        Lock lk(*this);
        remote_.Receive(command);
        // If the enable line is high, the event line and the remote status bit rise now.
        EvaluateLines();
    }
    NotifyInterrupt();
}

void Card::SetPeakMeter(unsigned index, std::uint8_t level) {
    Lock lk(*this);
    multiTrack_.SetPeakMeter(index, level);
}

void Card::SetDmaPosition(DmaChannel channel, std::uint32_t currentAddress, std::uint16_t remainingCount) {
    Lock lk(*this);
    // Only sets the position: no line settling and no interrupt report follow.
    multiTrack_.Engine(channel).SetPosition(currentAddress, remainingCount);
}

void Card::RaiseDmaStatus(std::uint8_t bits) {
    {
        Lock lk(*this);
        multiTrack_.RaiseStatus(bits);
        // The multi-track block may now have an interrupt pending, so the level status is
        // recomputed.
        UpdateLevelStatus();
    }
    NotifyInterrupt();
}

void Card::RaiseControllerStatus(std::uint8_t bits) {
    {
        Lock lk(*this);
        controller_.RaiseStatus(bits);
    }
    NotifyInterrupt();
}

void Card::SetMpuPorts(MpuPorts* mpu) {
    Lock lk(*this);
    // A null pointer restores the built-in MPU.
    controller_.SetMpu(mpu ? mpu : &mpu_);
}

void Card::SetWriteObserver(std::function<void(const PortAccess&)> observer) {
    Lock lk(*this);
    writeObserver_ = std::move(observer);
}

}  // namespace pf::card
