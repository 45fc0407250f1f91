#include "pf/shared_line_device.h"

#include "pf/bugcheck.h"

namespace pf {

void SharedLine::Drive(unsigned source, bool asserted) {
    bool any;
    {
        std::lock_guard lk(lock_);
        const std::uint32_t bit = std::uint32_t{1} << source;
        asserting_ = asserted ? asserting_ | bit : asserting_ & ~bit;
        any = asserting_ != 0;
    }
    interrupts_.SetLine(vector_, any);
}

SharedLineDevice::SharedLineDevice(SharedLine& line, unsigned source) : line_(line), source_(source) {
    // The card's device IRQL: the vector is the slot's line number.
    const KIRQL irql = KIRQL(line.Vector());
    const NTSTATUS status =
        IoConnectInterrupt(&interrupt_, &SharedLineDevice::Isr, this, nullptr, line.Vector(), irql, irql, 0, TRUE, 1, FALSE);
    if (!NT_SUCCESS(status)) BugCheck(MANUALLY_INITIATED_CRASH, "the device sharing a card's interrupt line does not connect");
}

SharedLineDevice::~SharedLineDevice() {
    if (interrupt_) IoDisconnectInterrupt(interrupt_);
    line_.Drive(source_, false);
}

void SharedLineDevice::Raise() {
    std::lock_guard lk(lock_);
    pending_ = true;
    line_.Drive(source_, true);
}

// The device's status register says whether the interrupt is its own; reading it acknowledges it.
BOOLEAN SharedLineDevice::Isr(PKINTERRUPT, PVOID context) {
    auto* self = static_cast<SharedLineDevice*>(context);
    std::lock_guard lk(self->lock_);
    if (!self->pending_) return FALSE;
    self->pending_ = false;
    ++self->serviced_;
    self->line_.Drive(self->source_, false);
    return TRUE;
}

}  // namespace pf
