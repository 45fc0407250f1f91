/*
 * Models a remote-control receiver on the two-wire bus: written bytes set a pointer and then fill
 * setup registers, and each read hands out and logs the oldest pending command, or 0 when none is
 * queued.
 */
#include "card/remote_control.h"

namespace pf::card {

void RemoteControl::PowerOn() {
    pending_.clear();
    setup_.fill(0);
    pointer_ = 0;
}

bool RemoteControl::Write(std::uint8_t byte) {
    if (pointerPending_) {
        pointerPending_ = false;
        pointer_ = byte;
    } else {
        setup_[pointer_++] = byte;
    }
    return true;
}

std::uint8_t RemoteControl::Read() {
    std::uint8_t command = 0x00;
    if (!pending_.empty()) {
        command = pending_.front();
        pending_.pop_front();
    }
    read_.push_back(command);
    return command;
}

}  // namespace pf::card
