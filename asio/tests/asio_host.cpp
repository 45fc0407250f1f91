/*
 * Implements the test host that the ASIO tests drive the driver through. Its callbacks all work on
 * one process-wide Host record. OnSwitch reads the sample position and fills every output half
 * with a marker. It then calls outputReady and checks the exchange that followed, and finally
 * carries out whichever of releaseAt, stopAt or doneAt matches the switch count. A test must set
 * driver, buffers, bufferCount and bufferSize before start, because the callbacks read them on the
 * driver's thread.
 */
#include "asio_host.h"

#include <string>

#include "asio_test_driver.h"
#include "ice_api.h"
#include "objbase.h"
#include "winreg.h"

namespace asiotest {

namespace {

// ASIO callbacks carry no context pointer, so this single global is how they reach their state.
Host g_host;

// Marks every output half the host fills: switch number, channel and half.
ULONG Marker(std::size_t switchNumber, LONG channel, LONG half) {
    // Example: switch count 3, channel 2, half 1 gives 3 << 8 | 2 << 1 | 1 = 0x305.
    return ULONG(switchNumber << 8) | ULONG(channel << 1) | ULONG(half);
}

void Fill(LONG index) {
    Host& h = g_host;
    for (LONG i = 0; i < h.bufferCount; ++i) {
        const ASIOBufferInfo& b = h.buffers[i];
        if (b.isInput) continue;
        auto* samples = static_cast<ULONG*>(b.buffers[index]);
        // switches.size() is read before the current switch is pushed, so the first switch writes
        // number 0.
        for (LONG j = 0; j < h.bufferSize; ++j) samples[j] = Marker(h.switches.size(), b.channelNum, index);
    }
}

// After an exchange: the engine's half of every output holds what the host wrote there, and the
// inputs of that half hold the engine's input samples.
void CheckExchange() {
    Host& h = g_host;
    std::vector<Exchange> exchanges = Exchanges();
    if (exchanges.empty()) return;
    const Exchange& x = exchanges.back();
    // The start's exchange is number 0, so the exchange after the first outputReady is number 1.
    // Inputs are checked only at their first and last sample; outputs are checked only at sample
    // 0.
    const ULONG number = ULONG(exchanges.size() - 1);
    for (LONG i = 0; i < h.bufferCount; ++i) {
        const ASIOBufferInfo& b = h.buffers[i];
        auto* samples = static_cast<ULONG*>(b.buffers[x.half]);
        bool ok = b.isInput ? samples[0] == InputSample(number, ULONG(b.channelNum)) &&
                                  samples[h.bufferSize - 1] == InputSample(number, ULONG(b.channelNum))
                            : x.firstOutputSample[b.channelNum] == samples[0];
        if (!ok) ++h.exchangeMismatches;
    }
}

void OnSwitch(LONG index, ULONG flags) {
    Host& h = g_host;
    // After releaseAt, later switches that still arrive touch nothing.
    if (!h.driver) return;  // released by an earlier switch
    Switch s{index, {}, {}, flags, GetThreadPriority(GetCurrentThread())};
    h.driver->getSamplePosition(&s.position, &s.stamp);
    Fill(index);
    h.switches.push_back(s);
    // An exchange follows only an outputReady, so without it there is nothing new to check.
    if (h.outputReady) {
        h.driver->outputReady();
        CheckExchange();
    }
    // The release is handled first and returns at once, so stop and doneAt never run on a released
    // driver.
    if (h.releaseAt && h.switches.size() == h.releaseAt) {
        h.driver->Release();
        h.driver = nullptr;
        SetEvent(h.done);
        return;
    }
    if (h.stopAt && h.switches.size() == h.stopAt) {
        h.stopResult = h.driver->stop();
        SetEvent(h.done);
    }
    if (h.doneAt && h.switches.size() == h.doneAt) SetEvent(h.done);
}

void BufferSwitch(LONG index, ASIOBool) { OnSwitch(index, 0); }

ASIOTime* BufferSwitchTimeInfo(ASIOTime* time, LONG index, ASIOBool) {
    OnSwitch(index, time->timeInfo.flags);
    return nullptr;
}

LONG Message(LONG selector, LONG, void*, double*) {
    g_host.messages.push_back(selector);
    // Every other selector, kAsioResetRequest included, is answered with 1.
    if (selector == kAsioSupportsTimeInfo) return g_host.timeInfo ? 1 : 0;
    return 1;
}

ASIOCallbacks g_callbacks = {BufferSwitch, nullptr, Message, BufferSwitchTimeInfo};

}  // namespace

Host& TheHost() { return g_host; }
ASIOCallbacks* HostCallbacks() { return &g_callbacks; }

IASIO* CreateDriverAsHost(HRESULT* hr) {
    HKEY key = nullptr;
    std::u16string keyName = std::u16string(u"SOFTWARE\\ASIO\\") + kDriverName;
    *hr = REGDB_E_CLASSNOTREG;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    WCHAR text[64] = {};
    // The buffer starts zeroed and one character is held back, so the text stays terminated even
    // if the value fills the buffer.
    DWORD type = 0, bytes = sizeof text - sizeof(WCHAR);
    LSTATUS err = RegQueryValueExW(key, u"CLSID", nullptr, &type, reinterpret_cast<LPBYTE>(text), &bytes);
    RegCloseKey(key);
    CLSID clsid{};
    if (err != ERROR_SUCCESS || FAILED(*hr = CLSIDFromString(text, &clsid))) return nullptr;
    IASIO* driver = nullptr;
    *hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, reinterpret_cast<void**>(&driver));
    return driver;
}

}  // namespace asiotest
