// AsioDriver: the driver object ASIO hosts create through COM and drive through IASIO. It claims
// the kernel's ASIO engine, lays out the sample block the engine copies to and from, and runs the
// time-critical buffer thread that waits for each period and calls the host's buffer switch.
#pragma once

#include "asio_io.h"
#include "com_server.h"
#include "iasio.h"

// {42996DF8-0680-4837-AAC3-4724BEA2F159}
DEFINE_GUID_VALUE(CLSID_AsioDriver, 0x42996DF8, 0x0680, 0x4837, 0xAA, 0xC3, 0x47, 0x24, 0xBE, 0xA2, 0xF1, 0x59);

class AsioDriver : public IASIO, public ComObjectBase {
public:
    AsioDriver(IUnknown* outer, HRESULT* result);
    ~AsioDriver() override;

    DECLARE_FORWARDED_IUNKNOWN()
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    ASIOBool init(void* sysHandle) override;
    void getDriverName(char* name) override;
    LONG getDriverVersion() override;
    void getErrorMessage(char* string) override;
    ASIOError start() override;
    ASIOError stop() override;
    ASIOError getChannels(LONG* numInputChannels, LONG* numOutputChannels) override;
    ASIOError getLatencies(LONG* inputLatency, LONG* outputLatency) override;
    ASIOError getBufferSize(LONG* minSize, LONG* maxSize, LONG* preferredSize, LONG* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getSampleRate(ASIOSampleRate* sampleRate) override;
    ASIOError setSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getClockSources(ASIOClockSource* clocks, LONG* numSources) override;
    ASIOError setClockSource(LONG reference) override;
    ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) override;
    ASIOError getChannelInfo(ASIOChannelInfo* info) override;
    ASIOError createBuffers(ASIOBufferInfo* bufferInfos, LONG numChannels, LONG bufferSize,
                            ASIOCallbacks* callbacks) override;
    ASIOError disposeBuffers() override;
    ASIOError controlPanel() override;
    ASIOError future(LONG selector, void* opt) override;
    ASIOError outputReady() override;

protected:
    void FinalRelease() override;

private:
    static DWORD InstanceThread(LPVOID self);
    void RunBufferThread();
    // Waits for one period on the thread's own handle: true when a period came.
    bool WaitPeriod(HANDLE device, OVERLAPPED* ov, bool* leave);
    void bufferSwitch();
    void MonitorSettings();
    void ExchangeBuffers();
    ASIOError NotActive();
    BOOL Started() const { return __atomic_load_n(&m_bStarted, __ATOMIC_ACQUIRE); }
    void SetStarted(BOOL started) { __atomic_store_n(&m_bStarted, started, __ATOMIC_RELEASE); }
    bool OnBufferThread() const { return GetCurrentThreadId() == __atomic_load_n(&m_BufferThreadId, __ATOMIC_ACQUIRE); }
    void FreeSampleBlock();
    void JoinBufferThread();

    BOOL m_bActive = FALSE;
    BOOL m_bInitDone = FALSE;
    BOOL m_bStarted = FALSE;  // read by the buffer thread after every wake-up
    BOOL m_bBuffersCreated = FALSE;
    HANDLE m_hThreadDone = nullptr;  // signalled whenever no buffer thread runs
    ASIOTime m_AsioTime{};
    BOOL m_bTimeInfoMode = FALSE;
    double m_SampleRate = 0;
    ULONG m_SampleCount = 0;
    ULONG m_SamplePosition = 0;
    BYTE* m_pSampleBlock = nullptr;
    double m_SwitchTime = 0;
    int m_BufferIndex = 0;
    ULONG m_MonitoredBufSize = 0;
    ULONG m_BufferSize = 0;
    ULONG m_InputBlockBytes = 0;
    ULONG m_OutputBlockBytes = 0;
    ASIOCallbacks* m_pCallbacks = nullptr;
    AsioIO m_AsioIO;
    // Set by stop so that the buffer thread gives up a wait the engine will not complete.
    HANDLE m_hStopWait = nullptr;
    DWORD m_BufferThreadId = 0;
    // The latest buffer thread: waited for before the object (and maybe the module) goes away.
    HANDLE m_hBufferThread = nullptr;
    // The host let go of the object inside a callback: the buffer thread ends it on its way out.
    BOOL m_bEndOnBufferThread = FALSE;
};

ComObjectBase* CreateAsioDriver(IUnknown* outer, HRESULT* result);
