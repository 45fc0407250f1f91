// A test host for the ASIO driver: creates it through COM as hosts do (class id from the ASIO
// host key), and callbacks that record every buffer switch and host message.
#pragma once

#include <functional>
#include <vector>

#include "iasio.h"
#include "windows.h"

namespace asiotest {

// The driver as its installer registers it.
inline constexpr char16_t kDriverName[] = u"QVK7 Asio";
inline constexpr char16_t kClassId[] = u"{42996DF8-0680-4837-AAC3-4724BEA2F159}";
inline constexpr char16_t kModule[] = u"QVAsioht.dll";

struct Switch {
    LONG index;
    ASIOSamples position;   // getSamplePosition inside the switch
    ASIOTimeStamp stamp;
    ULONG timeInfoFlags;    // time-information mode only
    int threadPriority;     // of the thread the switch came on
};

// What the callbacks do and what they saw. One host at a time.
struct Host {
    IASIO* driver = nullptr;
    ASIOBufferInfo* buffers = nullptr;
    LONG bufferCount = 0;
    LONG bufferSize = 0;
    bool timeInfo = false;    // answer kAsioSupportsTimeInfo with 1
    bool outputReady = true;  // call outputReady from the switch
    ULONG stopAt = 0;         // call stop from inside switch number stopAt (1-based); 0: never
    ULONG releaseAt = 0;      // release the driver (the last reference) inside that switch; 0: never
    ULONG doneAt = 0;         // signal `done` after this many switches (or after stopping)
    HANDLE done = nullptr;
    std::vector<Switch> switches;
    std::vector<LONG> messages;
    // Per exchange after an outputReady: did the engine get the samples the host wrote, and did
    // the inputs come back as the engine fed them.
    ULONG exchangeMismatches = 0;
    ASIOError stopResult = ASE_OK;
};
Host& TheHost();
ASIOCallbacks* HostCallbacks();

// Reads the class id under SOFTWARE\ASIO\<name> and creates the driver with it as the interface
// id; null when any step fails (result in *hr).
IASIO* CreateDriverAsHost(HRESULT* hr);

}  // namespace asiotest
