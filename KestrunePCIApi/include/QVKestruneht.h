// QVKestruneht: the hardware access library of the control panels. CQVk7Api opens the adapter
// driver's control device "\\.\QVK7Cntrl" and makes one CSndHw per listed card (at most four);
// each CSndHw method is one control request to that card.
//
// The two class layouts are read directly by the control panels (m_pSndHw[0] and m_wSSID), so
// their field order and widths are fixed; the asserts below and in src/class_layout.h hold them.
#pragma once

#include <cstddef>
#include <type_traits>

#include "windows.h"

// The library exports these two classes and nothing else (it is built with hidden visibility).
#define QVKESTRUNEHT_API __attribute__((visibility("default")))

// Result of every failed CSndHw get/set method.
inline constexpr ULONG SNDHW_ERR_FAILED = 0xE00000FF;

// One card behind the control device. Shares the handle of the CQVk7Api that made it.
class QVKESTRUNEHT_API CSndHw {
public:
    // Asks the driver for the card's information; a card that does not answer is invalid.
    CSndHw(void* hDevice, ULONG cardNumber);
    CSndHw(const CSndHw& other);
    ~CSndHw();  // the shared handle stays open
    CSndHw& operator=(const CSndHw& other);

    USHORT GetSSID();

    // One control request of `code` for this card: a set (bSet nonzero) sends *value, a get
    // (bSet 0) copies the reply's value back, only when the request succeeded.
    ULONG GetSetParam(ULONG code, ULONG* value, UCHAR bSet);
    ULONG GetSetParam(ULONG code, UCHAR* value, UCHAR bSet);
    ULONG GetSetOutVolume(ULONG selector, UCHAR* value, UCHAR bSet);
    ULONG GetSetOutMute(ULONG selector, UCHAR* value, UCHAR bSet);

    // The measured external rate; copied back whatever the request's outcome.
    ULONG GetExtSampleRate(ULONG* hz);
    // Twenty meters in dB (-144 .. 0) for a buffer of 80 bytes, converted in place; only the
    // entries the driver wrote are converted, and nothing after a failure.
    ULONG GetPeakMeters(int* dB, int bytes);
    ULONG GetAsioBufLatencyList(ULONG* sizes, ULONG count);
    ULONG GetAsioBufLatency();  // the size in frames, 0 on failure
    ULONG SetAsioBufLatency(ULONG frames);
    ULONG SendDriverMessage(ULONG code, void* in, ULONG inLen, void* out, ULONG outLen, ULONG* returned);
    ULONG GetRemoteCmd(UCHAR* cmd);

    // Per-control requests; only the low byte of bSet is sent.
    ULONG GetSetSPDIFSource(ULONG* value, int bSet);
    ULONG GetSetOut0Source(ULONG* value, int bSet);
    ULONG GetSetLineInSource(ULONG* value, int bSet);
    ULONG GetSetSPDIFConfig(ULONG* value, int bSet);
    ULONG GetSetFrontjack(ULONG* value, int bSet);
    ULONG GetSetSampleRate(ULONG* value, UCHAR bSet);
    ULONG GetSetClockSource(ULONG* value, UCHAR bSet);
    ULONG GetSetDigInSource(ULONG* value, UCHAR bSet);
    ULONG GetSetEnableSensaura(ULONG* value, UCHAR bSet);
    ULONG GetSetSRLocked(ULONG* value, UCHAR bSet);

    HANDLE m_hDevice;      // the control device, owned by the CQVk7Api
    ULONG m_dwCardNumber;  // from the card list, counted from 1
    BOOL m_bValid;         // nonzero while the card answered its information request
    USHORT m_wSSID;        // the card's edition (PCI subsystem id)
};

static_assert(std::is_standard_layout_v<CSndHw>);
static_assert(offsetof(CSndHw, m_hDevice) == 0 && offsetof(CSndHw, m_dwCardNumber) == 8);
static_assert(offsetof(CSndHw, m_bValid) == 12 && offsetof(CSndHw, m_wSSID) == 16 && sizeof(CSndHw) == 24);

// The control device and its cards. Owns the handle and the card objects.
class QVKESTRUNEHT_API CQVk7Api {
public:
    CQVk7Api();
    // A copy has a handle of its own (duplicated) and card objects of its own.
    CQVk7Api(const CQVk7Api& other);
    CQVk7Api& operator=(const CQVk7Api& other);
    virtual ~CQVk7Api();

    // Opens the control device and makes the card objects: 1 when at least one card object was
    // made, else 0. A second call lets go of the first handle and cards first.
    int InitializeDriver();

    HANDLE m_hDevice;  // INVALID_HANDLE_VALUE while not open
    ULONG m_dwReserved;
    ULONG m_dwNumCards;  // entries 0 .. m_dwNumCards - 1 of m_pSndHw are set, the rest null
    CSndHw* m_pSndHw[4];
};
