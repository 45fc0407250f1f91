// AsioIO: the ASIO driver's channel to the control device of the adapter driver. It opens the
// device, claims and releases the kernel's ASIO engine, asks for the card's edition to build the
// channel tables, and sends the one-word engine requests.
#pragma once

#include "windows.h"

// One ASIO channel of the card.
struct AsioChannel {
    ULONG hwIndex;       // channel number on the card (its index in the table)
    ULONG channelGroup;  // always 0
    char name[80];       // zero-terminated, rest zero
};
static_assert(sizeof(AsioChannel) == 88);

// Error ids kept in m_LastError; their texts are AsioErrorText's.
enum AsioErrorId : ULONG {
    kAsioErrInternal = 1,
    kAsioErrKernelDriverNotFound = 2,
    kAsioErrNotInitialized = 3,
    kAsioErrNone = 4,
    kAsioErrKernel = 5,
};
const char* AsioErrorText(ULONG id);

// The reply word of a request that failed at the Windows level (the adapter driver refused it):
// never 0, so that no caller reads a refusal as success.
inline constexpr ULONG kAsioRequestFailed = 0xFFFFFFFF;

class AsioIO {
public:
    AsioIO();
    virtual ~AsioIO();
    AsioIO(const AsioIO&) = delete;
    AsioIO& operator=(const AsioIO&) = delete;

    void SetDevicePath(const char* path);
    // 0 when the device opened; otherwise m_LastError 3 and nonzero.
    int Open();
    // 0 when the engine is ours (m_MaxBufSize read); -1 when refused (released again, m_LastError 5).
    int Acquire();
    // Builds the channel tables of the card's edition; 0.
    int QueryCard();
    // Releases the engine, frees the tables, closes the device; nothing when no device is open.
    void Close();

    ULONG GetValue(ULONG code);
    ULONG SendValue(ULONG code, ULONG value);
    // 0 when the engine can run at the rate.
    ULONG QuerySampleRate(ULONG rate);
    // True when `frames` is one of the engine's buffer sizes (the list the control panel offers).
    bool IsEngineBufferSize(ULONG frames);

    HANDLE m_hDevice = nullptr;
    HANDLE m_hHeap = nullptr;
    ULONG m_LastError = 0;
    char m_DevicePath[260] = {};
    int m_NumInputChannels = 0;
    int m_NumOutputChannels = 0;
    AsioChannel* m_pInputChannels = nullptr;
    AsioChannel* m_pOutputChannels = nullptr;
    ULONG m_MaxBufSize = 0;

private:
    ULONG Request(ULONG code, ULONG value);
    void FreeTables();
};
