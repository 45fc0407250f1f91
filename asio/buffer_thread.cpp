// The buffer thread: one held wait per period on a handle of its own, the host's buffer switch,
// and the half-second check of the adapter driver's ASIO buffer size.
#include "asio_driver.h"
#include "asio_trace.h"
#include "driver_clock.h"
#include "ice_api.h"

DWORD AsioDriver::InstanceThread(LPVOID self) {
    static_cast<AsioDriver*>(self)->RunBufferThread();
    return 0;
}

void AsioDriver::RunBufferThread() {
    __atomic_store_n(&m_BufferThreadId, GetCurrentThreadId(), __ATOMIC_RELEASE);
    // About half a second of periods between two checks of the buffer size.
    ULONG monitorPeriods = ULONG(m_SampleRate) / (2 * m_BufferSize);
    if (monitorPeriods < 1) monitorPeriods = 1;

    HANDLE device = CreateFileA(m_AsioIO.m_DevicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    AsioTrace("Starting InstanceThread");
    OVERLAPPED ov{};
    if (device == INVALID_HANDLE_VALUE) {
        AsioTrace("InstanceThread, couldn't connect to driver");
        device = nullptr;
    } else if (!(ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr))) {
        AsioTrace("InstanceThread, couldn't create event");
    } else {
        for (ULONG k = 0; Started();) {
            bool leave = false;
            if (!WaitPeriod(device, &ov, &leave)) {
                if (leave) break;
                continue;  // no period came
            }
            AsioTrace("AsioDriver::updateBuffers");
            if (Started())
                bufferSwitch();
            else
                AsioTrace("updateBuffers failed, ASIO not active");
            if (k % monitorPeriods == 0) MonitorSettings();
            ++k;
        }
    }
    if (ov.hEvent) CloseHandle(ov.hEvent);
    if (device) CloseHandle(device);
    AsioTrace("Exit thread");
    if (m_bEndOnBufferThread) {
        delete this;  // the host released the object during a callback
        return;
    }
    __atomic_store_n(&m_BufferThreadId, DWORD(0), __ATOMIC_RELEASE);
    SetEvent(m_hThreadDone);  // the object may go away from here on
}

bool AsioDriver::WaitPeriod(HANDLE device, OVERLAPPED* ov, bool* leave) {
    DWORD bytes = 0;
    if (DeviceIoControl(device, ICEAPI_ASIO_WAITBUFFERSWITCH, nullptr, 0, nullptr, 0, &bytes, ov))
        return false;  // completed at once: not a period
    if (GetLastError() != ERROR_IO_PENDING) {
        AsioTrace("DeviceIoControl in AI Thread failed");
        *leave = true;
        return false;
    }
    // A stop that came before this wait reached the engine leaves it held: give it up.
    HANDLE waits[2] = {ov->hEvent, m_hStopWait};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) CancelIo(device);
    if (!GetOverlappedResult(device, ov, &bytes, TRUE)) {
        // A cancelled wait is no period; any other failure ends the thread.
        if (GetLastError() != ERROR_OPERATION_ABORTED) *leave = true;
        return false;
    }
    return true;
}

void AsioDriver::bufferSwitch() {
    AsioTrace("AsioDriver::bufferSwitch");
    if (!Started()) {
        AsioTrace("bufferSwitch -  STRANGE we are not started");
        return;
    }
    // The switch comes as the card finishes a block: its position and time are the card's frame
    // count and the time now, which the latencies are counted from.
    m_SwitchTime = DriverClockMs();
    m_SampleCount += m_BufferSize;
    m_SamplePosition = m_SampleCount;
    m_BufferIndex = (m_BufferIndex + 1) % 2;
    ASIOCallbacks* callbacks = m_pCallbacks;
    if (callbacks && m_bTimeInfoMode) {
        AsioTimeInfo& info = m_AsioTime.timeInfo;
        info.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid;
        info.systemTime = NanosecondStamp(m_SwitchTime);
        info.samplePosition = {0, m_SamplePosition};
        if (m_SampleRate != info.sampleRate) {
            info.flags |= kSampleRateChanged;
            info.sampleRate = m_SampleRate;
        }
        if (callbacks->bufferSwitchTimeInfo) callbacks->bufferSwitchTimeInfo(&m_AsioTime, m_BufferIndex, ASIOTrue);
    } else if (callbacks && callbacks->bufferSwitch) {
        callbacks->bufferSwitch(m_BufferIndex, ASIOTrue);
    }
}

void AsioDriver::MonitorSettings() {
    // Not after a stop: no host call may follow it.
    if (!m_bActive || !m_bInitDone || !Started()) return;
    ULONG size = m_AsioIO.GetValue(ICEAPI_ASIO_GETLATENCY);
    if (size == kAsioRequestFailed || size == m_MonitoredBufSize) return;
    const bool known = m_MonitoredBufSize != kAsioRequestFailed;  // init could not read it: adopt
    m_MonitoredBufSize = size;
    if (!known) return;
    AsioTrace("MonitorSettings -> New ASIO buffer Size = %d\n", int(size));
    ASIOCallbacks* callbacks = m_pCallbacks;
    if (callbacks && callbacks->asioMessage) callbacks->asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
}
