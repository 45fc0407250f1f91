// A program that drives the ASIO engine as the ASIO driver does: a synchronous handle on the
// control device for the engine requests and the exchange, and a buffer thread with an overlapped
// handle of its own that holds the wait for each period. Its host plays a numbered stream on every
// enabled output and keeps every input half it is given, so that tests can check both bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "ice_api.h"
#include "windows.h"

namespace asiotest {

// Output channel k's sample for stream frame n, and input channel c's recorded word for frame n of
// the record engine: never 0, and the channel in the top bits.
inline ULONG OutWord(ULONG k, ULONG n) { return ((k + 1) << 28) | ((n + 1) & 0x0FFFFFFF); }
inline ULONG InWord(ULONG c, ULONG n) { return ((c + 1) << 28) | ((n + 1) & 0x0FFFFFFF); }

class AsioSessionClient {
public:
    // How the buffer thread ends: when the host stops, or as a dying program's thread that returns
    // while its wait is still held (leaving its handle and event behind).
    enum class ThreadEnd { OnStop, HoldingWait };

    AsioSessionClient() = default;
    ~AsioSessionClient() { CloseHandles(); }
    AsioSessionClient(const AsioSessionClient&) = delete;
    AsioSessionClient& operator=(const AsioSessionClient&) = delete;

    HANDLE Device() const { return device_; }

    bool Open() {
        device_ = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        return device_ != INVALID_HANDLE_VALUE;
    }

    // One request with a 136-byte record carrying `value`; the reply word, preset to 0.
    ULONG Send(ULONG code, ULONG value = 0, BOOL* ok = nullptr) const {
        ICEAPI_REQUEST in{};
        in.Value = value;
        ULONG reply = 0;
        DWORD bytes = 0;
        const BOOL result = DeviceIoControl(device_, code, &in, sizeof in, &reply, sizeof reply, &bytes, nullptr);
        if (ok) *ok = result;
        return reply;
    }

    // The buffers of createBuffers: block size (unless the engine is to keep the one it has), the
    // enabled channels and a zeroed sample block. Returns the first nonzero reply word.
    ULONG CreateBuffers(ULONG bs, const std::vector<ULONG>& outputs, const std::vector<ULONG>& inputs,
                        bool setBlockSize = true) {
        if (setBlockSize)
            if (ULONG reply = Send(ICEAPI_ASIO_SETBLOCKSIZE, bs)) return reply;
        bs_ = bs;
        outputs_ = outputs;
        inputs_ = inputs;
        for (ULONG c : inputs)
            if (ULONG reply = Send(ICEAPI_ASIO_INIT_INPUTBUF, c)) return reply;
        for (ULONG k : outputs)
            if (ULONG reply = Send(ICEAPI_ASIO_INIT_OUTPUTBUF, k)) return reply;
        block_ = static_cast<PUCHAR>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, IceApiSampleBlockBytes(bs)));
        return block_ ? 0 : ICEAPI_ASIO_ERR_ENGINE;
    }

    // The host fills both output halves before the start (stream blocks 0 and 1); the engine is
    // prepared and started, the first exchange made, and the buffer thread started. `afterStart`
    // runs between the start and the first exchange. Returns the first nonzero reply word.
    template <typename AfterStart>
    ULONG Start(ThreadEnd end, AfterStart afterStart) {
        FillOutputs(0, 0);
        FillOutputs(1, 1);
        nextBlock_ = 2;
        index_ = 1;
        if (ULONG reply = Send(ICEAPI_ASIO_PREPARE)) return reply;
        if (ULONG reply = Send(ICEAPI_ASIO_START)) return reply;
        afterStart();
        Exchange();
        end_ = end;
        started_ = true;
        milestone_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &AsioSessionClient::BufferThread, this, 0, nullptr);
        return thread_ ? 0 : ICEAPI_ASIO_ERR_ENGINE;
    }

    // Returns once the host has had `switches` buffer switches and the next wait is held.
    void WaitForSwitches(ULONG switches) {
        target_ = switches;
        WaitForSingleObject(milestone_, INFINITE);
    }

    // The host's stop: the thread ends at the wait that the stop completes. The same with another
    // request that ends the engine's run (a release, an acquire of 0).
    ULONG Stop(ULONG code = ICEAPI_ASIO_STOP, ULONG value = 0) {
        started_ = false;
        const ULONG reply = Send(code, value);
        JoinThread();
        return reply;
    }

    // Waits for the buffer thread's end. A thread still waiting after a second of machine time
    // waits for a completion that never comes: that fails the test, and closing its handle
    // cancels the wait so that the thread ends all the same.
    void JoinThread() {
        if (!thread_) return;
        if (WaitForSingleObject(thread_, 1000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the buffer thread's wait was never completed";
            dead_ = true;
            CloseHandle(waitDevice_);
            waitDevice_ = INVALID_HANDLE_VALUE;
            WaitForSingleObject(thread_, INFINITE);
        }
        CloseHandle(thread_);
        thread_ = nullptr;
    }

    // What a program's end does: every handle it holds is closed (the engine never released), and
    // a buffer thread that wakes then ends at once.
    void CloseHandles() {
        started_ = false;
        dead_ = true;
        if (device_ != INVALID_HANDLE_VALUE) CloseHandle(device_);
        device_ = INVALID_HANDLE_VALUE;
        if (waitDevice_ != INVALID_HANDLE_VALUE) CloseHandle(waitDevice_);
        waitDevice_ = INVALID_HANDLE_VALUE;
        JoinThread();
        if (wait_.hEvent) CloseHandle(wait_.hEvent);
        wait_.hEvent = nullptr;
        if (milestone_) CloseHandle(milestone_);
        milestone_ = nullptr;
        if (block_) HeapFree(GetProcessHeap(), 0, block_);
        block_ = nullptr;
    }

    // --- What the session saw ---
    ULONG Switches() const { return switches_; }
    ULONG WaitsCompletedAtOnce() const { return completedAtOnce_; }
    ULONG WaitsCancelled() const { return cancelled_; }
    NTSTATUS LastWaitStatus() const { return lastStatus_; }
    // The status block of the wait the buffer thread sent last.
    NTSTATUS HeldWaitStatus() const { return NTSTATUS(wait_.Internal); }
    // The input halves the host was given, one per buffer switch: recorded[switch][c] holds bs words.
    const std::vector<std::vector<std::vector<ULONG>>>& Recorded() const { return recorded_; }
    ULONG BlockSize() const { return bs_; }
    PUCHAR Block() const { return block_; }

private:
    PULONG Half(SIZE_T offset, ULONG channel, ULONG half) const {
        return reinterpret_cast<PULONG>(block_ + offset + SIZE_T(8) * bs_ * channel + SIZE_T(4) * bs_ * half);
    }
    PULONG OutputHalf(ULONG k, ULONG half) const { return Half(SIZE_T(80) * bs_, k, half); }
    PULONG InputHalf(ULONG c, ULONG half) const { return Half(SIZE_T(16) * bs_, c, half); }

    void FillOutputs(ULONG half, ULONG streamBlock) {
        for (ULONG k : outputs_) {
            PULONG words = OutputHalf(k, half);
            for (ULONG j = 0; j < bs_; ++j) words[j] = OutWord(k, streamBlock * bs_ + j);
        }
    }

    void Exchange() {
        DeviceIoControl(device_, ICEAPI_ASIO_EXCHANGEBUFFERS, block_, 16 * bs_, nullptr, 64 * bs_, nullptr, nullptr);
    }

    // The host's buffer switch with the next half index, then the driver's output ready and exchange.
    void BufferSwitch() {
        index_ ^= 1;
        std::vector<std::vector<ULONG>> inputs(2);
        for (ULONG c = 0; c < 2; ++c) inputs[c].assign(InputHalf(c, index_), InputHalf(c, index_) + bs_);
        recorded_.push_back(std::move(inputs));
        FillOutputs(index_, nextBlock_++);
        Send(ICEAPI_ASIO_OUTPUTREADY, index_);
        Exchange();
        ++switches_;
    }

    static DWORD BufferThread(LPVOID context) { return static_cast<AsioSessionClient*>(context)->RunBufferThread(); }

    DWORD RunBufferThread() {
        const HANDLE h = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (h == INVALID_HANDLE_VALUE) return 1;
        waitDevice_ = h;
        wait_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        while (started_) {
            if (DeviceIoControl(h, ICEAPI_ASIO_WAITBUFFERSWITCH, nullptr, 0, nullptr, 0, nullptr, &wait_)) {
                ++completedAtOnce_;
                continue;
            }
            if (GetLastError() != ERROR_IO_PENDING) {
                if (NTSTATUS(wait_.Internal) != STATUS_CANCELLED) break;
                ++cancelled_;
                continue;
            }
            if (switches_ == target_) {
                target_ = ~0u;
                SetEvent(milestone_);
                if (end_ == ThreadEnd::HoldingWait) return 0;  // dies with the wait held
            }
            DWORD bytes = 0;
            GetOverlappedResult(h, &wait_, &bytes, TRUE);
            if (dead_) return 0;  // the program's end closes what it held
            lastStatus_ = NTSTATUS(wait_.Internal);
            if (!started_) break;
            // A cancelled wait is no period: the host waits again without a switch.
            if (lastStatus_ == STATUS_CANCELLED) {
                ++cancelled_;
                continue;
            }
            if (lastStatus_ != STATUS_SUCCESS) break;
            BufferSwitch();
        }
        CloseHandle(wait_.hEvent);
        wait_.hEvent = nullptr;
        CloseHandle(h);
        waitDevice_ = INVALID_HANDLE_VALUE;
        return 0;
    }

    HANDLE device_ = INVALID_HANDLE_VALUE;
    HANDLE waitDevice_ = INVALID_HANDLE_VALUE;
    HANDLE thread_ = nullptr;
    HANDLE milestone_ = nullptr;
    OVERLAPPED wait_{};
    PUCHAR block_ = nullptr;
    ULONG bs_ = 0;
    std::vector<ULONG> outputs_, inputs_;
    ULONG index_ = 1;
    ULONG nextBlock_ = 0;
    ThreadEnd end_ = ThreadEnd::OnStop;
    std::atomic<bool> started_{false};
    std::atomic<bool> dead_{false};
    std::atomic<ULONG> target_{~0u};
    std::atomic<ULONG> switches_{0};
    ULONG completedAtOnce_ = 0;
    ULONG cancelled_ = 0;
    NTSTATUS lastStatus_ = STATUS_SUCCESS;
    std::vector<std::vector<std::vector<ULONG>>> recorded_;
};

}  // namespace asiotest
