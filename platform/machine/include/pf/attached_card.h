// A card model on the machine's bus: its two register blocks in the I/O port space at the slot's
// bases, its interrupt output on the slot's interrupt line, its timing on the machine clock.
#pragma once

#include <memory>

#include "card/card.h"
#include "pf/card_clock.h"
#include "pf/kernel.h"
#include "pf/shared_line_device.h"

namespace pf {

class AttachedCard {
public:
    AttachedCard(Kernel& kernel, std::size_t slot, const card::CardOptions& options, CardClock& clock);
    ~AttachedCard();
    AttachedCard(const AttachedCard&) = delete;
    AttachedCard& operator=(const AttachedCard&) = delete;

    card::Card& Model() { return *card_; }
    // The slot's interrupt line, which the card drives as source 0.
    SharedLine& Line() { return line_; }

private:
    Kernel& kernel_;
    SharedLine line_;
    std::unique_ptr<card::Card> card_;
    ULONG_PTR controllerBase_;
    ULONG_PTR multiTrackBase_;
};

}  // namespace pf
