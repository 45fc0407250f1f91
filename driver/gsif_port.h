// GSIF: the card's published interface for GSIF hosts. GsifContext is the adapter's part (the
// published device interface and the host's callback); CGsifPort is the object a host talks to
// through IGsifInterface: it answers the requests, opens and runs the stream on the multichannel
// play DMA, and copies the host's buffer into the DMA buffer once per period from the period DPC.
#pragma once

#include "adapter_core.h"
#include "gsif.h"

struct GsifContext {
    UCHAR Reserved[16];
    IGsifInterface* Interface;  // the card's CGsifPort, one reference
    UNICODE_STRING LinkName;    // the device interface's link name, owned
    ULONGLONG CallbackValue;    // from SetCallback, kept and not used
    PGSIF_BUFFER_SWITCH Callback;
    PVOID CallbackContext;
    IAdapterCore* Adapter;
    // The card's functional device, whose stack answers the GSIF query interface, and the card's
    // entry in the driver's table of GSIF cards (0 when not published).
    PDEVICE_OBJECT FunctionalDevice;
    ULONG DeviceCookie;
};

// IRP_MN_QUERY_INTERFACE on a card's device stack: true when it asked for the GSIF interface of a
// card with a published GSIF interface, which is then filled in (with a reference for the caller).
bool AnswerGsifQueryInterface(PDEVICE_OBJECT functionalDevice, PIO_STACK_LOCATION stack);

class CGsifPort : public IGsifInterface, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    explicit CGsifPort(PUNKNOWN outer) : CUnknown(outer) {}
    ~CGsifPort() override;

    // IGsifInterface
    ULONG STDMETHODCALLTYPE Request(ULONG code, ULONGLONG unused, PVOID record) override;
    ULONG STDMETHODCALLTYPE SetCallback(ULONGLONG value, PGSIF_BUFFER_SWITCH callback, PVOID context) override;
    NTSTATUS STDMETHODCALLTYPE SetConfig(GSIF_CONFIG* config) override;
    ULONG STDMETHODCALLTYPE GetBufferFrames(GSIF_CONFIG* config) override;
    void STDMETHODCALLTYPE OnBufferSwitch() override;

    // The adapter's GSIF part withdraws: a running stream stops, the stream closes, and no period
    // DPC still uses the host's samples when this returns.
    void Shutdown();

    GsifContext* m_pContext = nullptr;
    ULONG m_dwBufferBytes = 0;
    ULONG m_dwDmaBytes = 0;
    ULONG m_dwBytesPerSample = 0;
    UCHAR m_bHalf = 0;

private:
    CCardHardware* Hw() const;
    ULONG GsifBufferLength();
    void GetInfo(PVOID record);
    void GetCaps(PVOID record);
    ULONG OpenGsifStream(const GSIF_OPEN* open);
    ULONG OpenOnEngine(const GSIF_OPEN* open);  // the checks and the stream's set-up, engine held
    ULONG Start();
    void Stop();
    void Close();
    void UnmapSamples();

    // The open pairs' samples, mapped from the host's bus addresses (null: the pair is not copied).
    PVOID m_PairSamples[4] = {};
    ULONG m_dwMappedBytes = 0;
};

NTSTATUS CreateGsifPort(IGsifInterface** out);

// The card's device interface and its two values (called by StartDevice once the adapter is in the
// context), and their withdrawal (called by the adapter's destruction).
ULONG PublishGsifInterface(PDEVICE_OBJECT physicalDevice, GsifContext* context);
void WithdrawGsifInterface(GsifContext* context);
// StartDevice's step: the adapter goes into its GSIF context, and the interface is published on the
// physical device under the card's functional device (whatever the start's status is).
void PublishAdapterGsif(IAdapterCore* adapter, PDEVICE_OBJECT functionalDevice);
ULONG GsifGetInterface(GSIF_INTERFACE_INFO* info, GsifContext* context);
// What "GetInterfaceCallback" leads to: GsifGetInterface for the card the number names.
ULONG GsifResolveInterface(GSIF_INTERFACE_INFO* info, ULONG device);
// The edition's device name, cut to 64 characters, with its zero.
void BuildGsifDeviceName(USHORT subsystemId, char (&name)[64]);
