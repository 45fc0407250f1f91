// The remote-control controller of the 0x5A2F board, on the two-wire bus at address 0x32.
//
// Received commands wait in a queue. While a command waits and the enable line (GPIO line 13) is
// high, the controller raises its event line (GPIO line 14, an input of the controller; the board
// also wires it to the controller's interrupt logic, status bit 0). Driving the enable line low
// drops the event line; a one-byte read takes the oldest command (0x00 when none waits), and the
// event line rises again on the next high enable while commands remain.
//
// Writes are set-up: the first byte selects a register, each further byte writes the selected
// register and moves to the next. The set-up has no effect on the model; it is kept for tests.
// Stuck: the controller holds the serial data line low. Not fitted on the other boards.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "card/device_fault.h"
#include "card/two_wire_bus.h"

namespace pf::card {

class RemoteControl : public TwoWireDevice {
public:
    static constexpr std::uint8_t kAddress = 0x32;

    void PowerOn();
    void SetFitted(bool fitted) { fitted_ = fitted; }
    void SetFault(DeviceFault fault) { fault_ = fault; }
    DeviceFault Fault() const { return fault_; }

    std::uint8_t Address() const override { return kAddress; }
    bool Present() const override { return fitted_ && fault_ != DeviceFault::Absent; }
    bool HoldsDataLow() const override { return fitted_ && fault_ == DeviceFault::Stuck; }
    void Begin(bool read) override { pointerPending_ = !read; }
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;

    // A command arriving from the remote (test input).
    void Receive(std::uint8_t command) { pending_.push_back(command); }
    void SetEnableLine(bool high) { enable_ = high; }
    bool EventLine() const { return Present() && enable_ && !pending_.empty(); }

    std::size_t PendingCommands() const { return pending_.size(); }
    std::uint8_t SetupRegister(std::uint8_t reg) const { return setup_[reg]; }
    // Commands handed to the host, in order.
    const std::vector<std::uint8_t>& CommandsRead() const { return read_; }

private:
    bool fitted_ = false;
    DeviceFault fault_ = DeviceFault::None;
    bool enable_ = false;
    std::deque<std::uint8_t> pending_;
    std::vector<std::uint8_t> read_;
    std::array<std::uint8_t, 256> setup_{};
    std::uint8_t pointer_ = 0;
    bool pointerPending_ = false;
};

}  // namespace pf::card
