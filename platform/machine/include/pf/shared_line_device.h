// A card's interrupt line as the slot wires it, and a second PCI function on that line.
//
// SharedLine: a level-triggered line that several devices drive (wired-OR): it is asserted while
// any of them asserts it.
//
// SharedLineDevice: a device of another maker whose interrupt shares a card's line, with the
// machine's own driver for it: a shareable routine on the line that claims the device's interrupt
// and acknowledges it, and leaves the line alone otherwise. So the card's interrupt routine also
// runs for interrupts that are not the card's, as on a PC whose slots share their lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "pf/interrupts.h"

namespace pf {

class SharedLine {
public:
    SharedLine(InterruptController& interrupts, ULONG vector) : interrupts_(interrupts), vector_(vector) {}
    // Source 0 is the card; others are devices that share the line.
    void Drive(unsigned source, bool asserted);
    ULONG Vector() const { return vector_; }

private:
    InterruptController& interrupts_;
    const ULONG vector_;
    std::mutex lock_;
    std::uint32_t asserting_ = 0;
};

class SharedLineDevice {
public:
    // Connects the device's routine to the line (at the card's device IRQL). Call from a thread of
    // the machine at PASSIVE_LEVEL.
    SharedLineDevice(SharedLine& line, unsigned source);
    ~SharedLineDevice();
    SharedLineDevice(const SharedLineDevice&) = delete;
    SharedLineDevice& operator=(const SharedLineDevice&) = delete;

    // The device asserts its interrupt; it stays asserted until its routine acknowledges it.
    void Raise();
    bool Pending() const { return pending_; }
    // Interrupts the device's routine took.
    ULONG Serviced() const { return serviced_; }

private:
    static BOOLEAN Isr(PKINTERRUPT interrupt, PVOID context);

    SharedLine& line_;
    const unsigned source_;
    PKINTERRUPT interrupt_ = nullptr;
    std::mutex lock_;  // the status register: a raise and the routine's acknowledge
    std::atomic<bool> pending_{false};
    std::atomic<ULONG> serviced_{0};
};

}  // namespace pf
