/*
 * Attaches a card model to the machine in one slot. Its two register blocks are mapped into the
 * kernel's port space at the slot's bases, its interrupt output drives source 0 of the slot's
 * shared line, and it gets the card clock and the slot's DMA memory. The destructor clears the
 * handler and clock first, then unmaps both blocks by their bases.
 */
#include "pf/attached_card.h"

#include "pf/bugcheck.h"
#include "pf/card_bus_memory.h"
#include "pf/interrupts.h"
#include "pf/pci_bus.h"
#include "pf/port_space.h"

namespace pf {

AttachedCard::AttachedCard(Kernel& kernel, std::size_t slot, const card::CardOptions& options, CardClock& clock)
    : kernel_(kernel), line_(kernel.Interrupts(), SlotResources(slot).interruptVector),
      card_(std::make_unique<card::Card>(options)) {
    const PciSlotResources resources = SlotResources(slot);
    controllerBase_ = resources.controllerBase;
    multiTrackBase_ = resources.multiTrackBase;
    card::Card* model = card_.get();
    // Each port access in a block reaches the model with its bank, its offset within the block and
    // its width.
    auto map = [&](ULONG_PTR base, ULONG length, card::Bank bank) {
        bool mapped = kernel_.Ports().Map(
            base, length, [model, bank](ULONG offset, unsigned width) { return model->Read(bank, offset, width); },
            [model, bank](ULONG offset, unsigned width, ULONG value) { model->Write(bank, offset, width, value); });
        if (!mapped) BugCheck(MANUALLY_INITIATED_CRASH, "a card's register block overlaps another device's ports");
    };
    map(controllerBase_, resources.controllerLength, card::Bank::Controller);
    map(multiTrackBase_, resources.multiTrackLength, card::Bank::MultiTrack);
    // The handler holds `this`, so the destructor clears it before the line member goes.
    card_->SetInterruptHandler([this](bool asserted) { line_.Drive(0, asserted); });
    card_->SetClock(&clock);
    card_->SetBusMemory(std::make_shared<CardBusMemory>(kernel_.Physical(), slot));
}

AttachedCard::~AttachedCard() {
    card_->SetInterruptHandler(nullptr);
    card_->SetClock(nullptr);
    kernel_.Ports().Unmap(controllerBase_);
    kernel_.Ports().Unmap(multiTrackBase_);
}

}  // namespace pf
