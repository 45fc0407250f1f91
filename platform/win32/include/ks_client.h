// A user-mode client of a kernel-streaming filter: opens a device's filter by its subdevice name
// and sends it property requests (IOCTL_KS_PROPERTY) to read its pins, nodes and connections and to
// get, set and basic-support node properties. Every request travels in process-heap blocks, as a
// program's buffers would. Results are Win32 error codes (ERROR_SUCCESS, or what DeviceIoControl
// left in GetLastError).
#pragma once

#include <string>
#include <vector>

#include "ksmedia.h"
#include "winbase.h"

// One kernel-streaming request on a filter's or a pin's handle (synchronous or overlapped), waited
// for. In and Out travel in process-heap blocks; Out gets the block's bytes back.
DWORD KsHandleRequest(HANDLE Handle, DWORD Code, const void* In, ULONG InSize, PVOID Out, ULONG OutSize,
                      ULONG* Returned = nullptr);

// One event enabled on a filter's or a pin's handle (IOCTL_KS_ENABLE_EVENT), signalled through
// Notify (an event handle). The KSEVENTDATA stays in a heap block of its own until Disable, as the
// driver names the event by that block's address.
class CKsEvent {
public:
    CKsEvent() = default;
    ~CKsEvent() { Disable(); }
    CKsEvent(const CKsEvent&) = delete;
    CKsEvent& operator=(const CKsEvent&) = delete;

    // Event is the KSEVENT with its instance data (KSE_NODE for a node's); Position, for the play
    // position event of a pin, follows the KSEVENTDATA.
    DWORD Enable(HANDLE Object, const void* Event, ULONG EventSize, HANDLE Notify, const ULONGLONG* Position = nullptr);
    DWORD Disable();
    bool IsEnabled() const { return m_Data != nullptr; }

private:
    HANDLE m_hObject = INVALID_HANDLE_VALUE;
    PVOID m_Data = nullptr;
};

class CKsFilter {
public:
    CKsFilter() = default;
    ~CKsFilter();
    CKsFilter(const CKsFilter&) = delete;
    CKsFilter& operator=(const CKsFilter&) = delete;

    // Opens "<DevicePath>\<Subdevice>", DevicePath being a device interface's path
    // ("\\?\...#{category}").
    DWORD Open(const std::u16string& DevicePath, const std::u16string& Subdevice);
    void Close();
    bool IsOpen() const { return m_hFilter != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return m_hFilter; }

    // --- The filter's description ---
    DWORD GetPinCount(ULONG* Count);
    DWORD GetPinDataFlow(ULONG Pin, KSPIN_DATAFLOW* DataFlow);
    DWORD GetPinCommunication(ULONG Pin, KSPIN_COMMUNICATION* Communication);
    DWORD GetPinCategory(ULONG Pin, GUID* Category);
    DWORD GetPinName(ULONG Pin, std::u16string* Name);
    // The pin's data ranges, each as the bytes of its FormatSize.
    DWORD GetPinDataRanges(ULONG Pin, std::vector<std::vector<UCHAR>>* Ranges);
    DWORD GetCategories(std::vector<GUID>* Categories);
    DWORD GetNodeTypes(std::vector<GUID>* Types);
    DWORD GetNodeName(ULONG Node, std::u16string* Name);
    DWORD GetConnections(std::vector<KSTOPOLOGY_CONNECTION>* Connections);

    // --- Node properties ---
    // The request carries KSNODEPROPERTY_AUDIO_CHANNEL with Channel, or, for kNoChannel, the bare
    // KSNODEPROPERTY. Returned (optional) gets the bytes the filter answered.
    static constexpr LONG kNoChannel = LONG(0x80000000);
    DWORD GetNodeProperty(REFGUID Set, ULONG Id, ULONG Node, LONG Channel, PVOID Value, ULONG ValueSize,
                          ULONG* Returned = nullptr);
    DWORD SetNodeProperty(REFGUID Set, ULONG Id, ULONG Node, LONG Channel, const void* Value, ULONG ValueSize);
    DWORD BasicSupportNodeProperty(REFGUID Set, ULONG Id, ULONG Node, LONG Channel, PVOID Value, ULONG ValueSize,
                                   ULONG* Returned = nullptr);

    // One request as given: the property with its instance data, and the value buffer.
    DWORD Request(const void* Property, ULONG PropertySize, PVOID Value, ULONG ValueSize, ULONG* Returned);

private:
    DWORD FilterProperty(REFGUID Set, ULONG Id, PVOID Value, ULONG ValueSize, ULONG* Returned);
    DWORD IndexedProperty(REFGUID Set, ULONG Id, ULONG Index, PVOID Value, ULONG ValueSize, ULONG* Returned);
    // A KSMULTIPLE_ITEM reply: asks for its size, then reads it.
    DWORD MultipleItems(REFGUID Set, ULONG Id, const ULONG* Index, std::vector<UCHAR>* Reply);
    DWORD StringProperty(REFGUID Set, ULONG Id, ULONG Index, std::u16string* Text);
    DWORD NodeRequest(ULONG Flags, REFGUID Set, ULONG Id, ULONG Node, LONG Channel, PVOID Value, ULONG ValueSize,
                      ULONG* Returned);

    HANDLE m_hFilter = INVALID_HANDLE_VALUE;
};
