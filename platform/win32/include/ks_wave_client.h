// A user-mode wave client, as a program's playback and recording reach a card's "Wave" filter: open
// the filter by its device path, create its render or capture pin with a WAVEFORMATEX (or
// WAVEFORMATEXTENSIBLE) through KsCreatePin, set the pin's state (KSPROPERTY_CONNECTION_STATE) and
// stream samples with IOCTL_KS_WRITE_STREAM / IOCTL_KS_READ_STREAM. Every request travels in
// process-heap blocks, as a program's buffers would. Results are Win32 error codes.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ks_client.h"

class CKsWavePin {
public:
    CKsWavePin() = default;
    ~CKsWavePin() { Close(); }
    CKsWavePin(const CKsWavePin&) = delete;
    CKsWavePin& operator=(const CKsWavePin&) = delete;

    // Creates an instance of pin PinId on the open filter in Format.
    DWORD Create(HANDLE Filter, ULONG PinId, const WAVEFORMATEX* Format);
    // Closes the pin's handle: the stream stops, requests still pending complete cancelled.
    void Close();
    bool IsOpen() const { return m_hPin != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return m_hPin; }

    // A property request on the pin's handle, waited for (see KsHandleRequest).
    DWORD Property(const void* Property, ULONG PropertySize, PVOID Value, ULONG ValueSize, ULONG* Returned = nullptr);
    // KSPROPERTY_AUDIO_POSITION.
    DWORD GetPosition(KSAUDIO_POSITION* Position);
    // KSPROPERTY_CONNECTION_DATAFORMAT: the stream's format as its KSDATAFORMAT bytes, and a new one.
    DWORD GetDataFormat(std::vector<UCHAR>* Format);
    DWORD SetDataFormat(const WAVEFORMATEX* Format);

    DWORD SetState(KSSTATE State);
    DWORD GetState(KSSTATE* State);
    DWORD Run() { return SetState(KSSTATE_RUN); }
    DWORD Pause() { return SetState(KSSTATE_PAUSE); }
    DWORD Stop() { return SetState(KSSTATE_STOP); }

    // Render: sends Bytes as one stream request and returns while it pends (the port completes it
    // once it has played the bytes into the card's buffer). Completed requests are collected here
    // and by Wait; an error a collected request ended with is returned.
    DWORD Write(const void* Data, ULONG Bytes);
    // Waits until every request sent has completed; the first error among them.
    DWORD Wait();
    // Waits for the oldest request sent and collects it; its error (ERROR_SUCCESS when none is out).
    DWORD WaitForOldest();
    // Requests sent and not yet collected.
    ULONG InFlight() const { return ULONG(m_Requests.size()); }
    // Capture: one request for Bytes, waited for until filled (or the pin stopped); *Read gets the
    // bytes recorded into Data.
    DWORD Read(void* Data, ULONG Bytes, ULONG* Read);

private:
    struct Request {
        OVERLAPPED Overlapped;
        KSSTREAM_HEADER* Header;  // heap block: the header, then the data
    };
    DWORD StateProperty(ULONG Flags, ULONG* Value);
    DWORD SendStream(DWORD Code, ULONG Bytes, const void* Data);
    // Collects the oldest request: waits for it when Block, else only when it has completed.
    bool Collect(bool Block, DWORD* Error, Request* Done = nullptr);
    static void Free(Request& Request);

    HANDLE m_hPin = INVALID_HANDLE_VALUE;
    std::deque<Request> m_Requests;
};

class CKsWaveClient {
public:
    // Opens "<DevicePath>\<Subdevice>" (see CKsFilter::Open).
    DWORD Open(const std::u16string& DevicePath, const std::u16string& Subdevice = u"Wave");
    void Close() { m_Filter.Close(); }
    bool IsOpen() const { return m_Filter.IsOpen(); }
    CKsFilter& Filter() { return m_Filter; }

    // The filter's sink pin whose data flows the client's way (into the filter to render, out of it
    // to capture); ERROR_NOT_FOUND when it has none.
    DWORD FindPin(bool Capture, ULONG* PinId);
    // Creates that pin in Format.
    DWORD CreatePin(bool Capture, const WAVEFORMATEX* Format, CKsWavePin* Pin);

private:
    CKsFilter m_Filter;
};
