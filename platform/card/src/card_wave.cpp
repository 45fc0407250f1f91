// The card's wave path: the DMA model on the machine clock, its deadlines and test inputs.
#include "card/card.h"

#include <utility>

namespace pf::card {

// What a deadline pending on the clock reaches the card through; emptied when the card or its
// clock goes, so that a deadline firing late does nothing. A deadline runs holding `lock`.
struct Card::DmaTimer {
    explicit DmaTimer(Card* c) : card(c) {}
    std::mutex lock;
    Card* card;
};

Card::~Card() { RetireDmaTimer(); }

void Card::RetireDmaTimer() {
    std::shared_ptr<DmaTimer> old;
    {
        Lock lk(*this);
        old = std::exchange(dmaTimer_, std::make_shared<DmaTimer>(this));
        ++dmaGeneration_;
        dmaDeadline_ = SampleClock::kNever;
        ++mpuGeneration_;
        mpuDeadline_ = Mpu401::kNever;
    }
    // Taken without the card's lock: a deadline that runs holds the timer's lock and wants the card's.
    if (old) {
        std::lock_guard lk(old->lock);
        old->card = nullptr;
    }
}

void Card::SetClock(Clock* clock) {
    {
        Lock lk(*this);
        CatchUpDma();
        CatchUpMpu();
    }
    RetireDmaTimer();
    {
        Lock lk(*this);
        clock_ = clock;
        dma_.Rebase(clock_ ? clock_->Now() : 0);
        mpu_.Rebase(MpuNow());
        ScheduleDma();
        ScheduleMpu();
    }
    NotifyInterrupt();
}

void Card::CatchUpDma() {
    if (clock_ && dma_.CatchUp(clock_->Now())) UpdateLevelStatus();
}

void Card::ScheduleDma() {
    if (!clock_) return;
    const Clock::Ticks due = dma_.NextDeadline();
    // A pending deadline no later than this one will schedule the next itself.
    if (due == SampleClock::kNever || dmaDeadline_ <= due) return;
    dmaDeadline_ = due;
    const std::uint64_t generation = ++dmaGeneration_;
    clock_->Schedule(due, [timer = dmaTimer_, generation] {
        std::lock_guard lk(timer->lock);
        if (timer->card) timer->card->OnDmaDeadline(generation);
    });
}

void Card::OnDmaDeadline(std::uint64_t generation) {
    {
        Lock lk(*this);
        if (generation != dmaGeneration_) return;
        dmaDeadline_ = SampleClock::kNever;
        CatchUpDma();
        ScheduleDma();
    }
    NotifyInterrupt();
}

void Card::ScheduleMpu() {
    if (!clock_) return;
    const Clock::Ticks due = mpu_.NextDeadline();
    if (due == Mpu401::kNever || mpuDeadline_ <= due) return;
    mpuDeadline_ = due;
    const std::uint64_t generation = ++mpuGeneration_;
    clock_->Schedule(due, [timer = dmaTimer_, generation] {
        std::lock_guard lk(timer->lock);
        if (timer->card) timer->card->OnMpuDeadline(generation);
    });
}

void Card::OnMpuDeadline(std::uint64_t generation) {
    {
        Lock lk(*this);
        if (generation != mpuGeneration_) return;
        mpuDeadline_ = Mpu401::kNever;
        CatchUpMpu();
        ScheduleMpu();
    }
    NotifyInterrupt();
}

template <typename Step>
auto Card::AtDmaNow(Step step) -> decltype(step()) {
    // Destroyed after the lock: the interrupt output is reported without it.
    struct Report {
        Card& card;
        ~Report() { card.NotifyInterrupt(); }
    } report{*this};
    Lock lk(*this);
    CatchUpDma();
    return step();
}

void Card::SetBusMemory(std::shared_ptr<BusMemory> memory) {
    AtDmaNow([&] { dma_.SetBusMemory(std::move(memory)); });
}

void Card::SetExternalInputRate(std::uint32_t hz) {
    AtDmaNow([&] {
        dma_.SetExternalRate(hz);
        ScheduleDma();
    });
}

void Card::SetInputSignal(Input input, InputSignal signal) {
    AtDmaNow([&] { dma_.SetInputSignal(input, std::move(signal)); });
}

std::uint32_t Card::SampleRate() const {
    Lock lk(*this);
    return dma_.Rate();
}

std::vector<std::uint32_t> Card::PlayedSamples(Output output) {
    return AtDmaNow([&] { return dma_.Played(output); });
}

std::vector<std::uint32_t> Card::TakePlayedSamples(Output output) {
    return AtDmaNow([&] { return dma_.TakePlayed(output); });
}

void Card::ClearPlayedSamples() {
    AtDmaNow([&] { dma_.ClearPlayed(); });
}

std::uint64_t Card::Underruns(DmaChannel channel) {
    return AtDmaNow([&] { return dma_.Underruns(channel); });
}

void Card::NoteBufferWritten(std::uint64_t busAddress, std::size_t bytes) {
    AtDmaNow([&] { dma_.NoteWritten(busAddress, bytes); });
}

}  // namespace pf::card
