// The driver object's IASIO methods (the buffer thread is in buffer_thread.cpp).
#include "asio_driver.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "asio_trace.h"
#include "driver_clock.h"
#include "ice_api.h"

namespace {

constexpr const char kDriverName[] = "QVK7 Asio";
constexpr const char kClockName[] = "Kestrune Clock";
constexpr LONG kDriverVersion = 2;
constexpr LONG kGranularity = 4;
constexpr LONG kLowestSampleRate = 5000;

// Copies a zero-terminated text into a host's field of `size` bytes, cut to fit.
void CopyBounded(char* field, std::size_t size, const char* text) {
    std::size_t n = std::strlen(text);
    if (n >= size) n = size - 1;
    std::memcpy(field, text, n);
    field[n] = 0;
}

// A rate in whole Hz, truncated toward zero; false for rates no request can carry.
bool WholeHz(ASIOSampleRate rate, ULONG* hz) {
    if (!(rate >= 0 && rate < 4294967296.0)) return false;
    *hz = ULONG(rate);
    return true;
}

}  // namespace

AsioDriver::AsioDriver(IUnknown* outer, HRESULT*) : ComObjectBase(outer) {
    m_hThreadDone = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    m_hStopWait = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

AsioDriver::~AsioDriver() {
    // Stop (which waits for the buffer thread), then free the block, then let go of the engine.
    // Ended by the buffer thread itself (see FinalRelease), there is no thread to wait for.
    const bool byBufferThread = OnBufferThread();
    if (Started()) stop();
    if (byBufferThread) {
        CloseHandle(m_hBufferThread);
        m_hBufferThread = nullptr;
    } else {
        WaitForSingleObject(m_hThreadDone, INFINITE);
        JoinBufferThread();
    }
    FreeSampleBlock();
    m_bBuffersCreated = FALSE;
    m_AsioIO.Close();
    m_bInitDone = FALSE;
    if (m_hStopWait) CloseHandle(m_hStopWait);
    if (m_hThreadDone) CloseHandle(m_hThreadDone);
}

void AsioDriver::FinalRelease() {
    // A host's last release from inside its buffer switch (or a message) cannot wait for the
    // thread it runs on: the thread stops and ends the object once the callback has returned.
    if (OnBufferThread()) {
        m_bEndOnBufferThread = TRUE;
        if (Started()) stop();
        return;
    }
    delete this;
}

HRESULT AsioDriver::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // Hosts ask for the driver interface by the driver's class id.
    if (IsEqualIID(riid, CLSID_AsioDriver)) {
        m_AsioIO.SetDevicePath(ICEAPI_USER_NAME);
        if (!ppv) return E_POINTER;
        *ppv = static_cast<IASIO*>(this);
        static_cast<IASIO*>(this)->AddRef();
        return S_OK;
    }
    return ComObjectBase::NonDelegatingQueryInterface(riid, ppv);
}

ComObjectBase* CreateAsioDriver(IUnknown* outer, HRESULT* result) {
    return new (std::nothrow) AsioDriver(outer, result);
}

ASIOError AsioDriver::NotActive() {
    m_AsioIO.m_LastError = kAsioErrNotInitialized;
    return ASE_NotPresent;
}

void AsioDriver::JoinBufferThread() {
    // Past m_hThreadDone the thread only returns; its end is waited for so that no code of this
    // module still runs when the module is freed.
    if (!m_hBufferThread) return;
    WaitForSingleObject(m_hBufferThread, INFINITE);
    CloseHandle(m_hBufferThread);
    m_hBufferThread = nullptr;
}

void AsioDriver::FreeSampleBlock() {
    if (m_pSampleBlock) HeapFree(m_AsioIO.m_hHeap, 0, m_pSampleBlock);
    m_pSampleBlock = nullptr;
}

ASIOBool AsioDriver::init(void*) {
    if (m_bInitDone) {
        AsioTrace("Asio Init: Warning: Got a second INIT without exit");
        if (Started()) stop();
        if (m_bBuffersCreated) disposeBuffers();
        m_AsioIO.Close();
        m_bActive = FALSE;
        m_bInitDone = FALSE;
    }
    m_AsioIO.m_LastError = kAsioErrKernelDriverNotFound;
    if (m_AsioIO.Open() != 0) {
        AsioTrace("init failed, couldn't open Kernel Driver");
        return ASIOFalse;
    }
    m_bActive = TRUE;
    if (m_AsioIO.Acquire() != 0) {
        m_bActive = FALSE;
        m_bInitDone = TRUE;
        return ASIOFalse;
    }
    m_AsioIO.QueryCard();
    m_MonitoredBufSize = m_AsioIO.GetValue(ICEAPI_ASIO_GETLATENCY);
    m_bInitDone = TRUE;
    return ASIOTrue;
}

void AsioDriver::getDriverName(char* name) {
    if (name) CopyBounded(name, kAsioDriverNameSize, kDriverName);
}

LONG AsioDriver::getDriverVersion() { return kDriverVersion; }

void AsioDriver::getErrorMessage(char* text) {
    if (text) CopyBounded(text, kAsioErrorMessageSize, AsioErrorText(m_AsioIO.m_LastError));
}

ASIOError AsioDriver::start() {
    AsioTrace("AsioDriver::start");
    if (!m_bActive) return NotActive();
    // Also refused on the buffer thread of a run stopped from its own callback: that thread must
    // end before the next one starts.
    if (!m_bBuffersCreated || !m_hThreadDone || Started() || OnBufferThread()) {
        m_AsioIO.m_LastError = kAsioErrNotInitialized;
        return ASE_InvalidMode;
    }
    WaitForSingleObject(m_hThreadDone, INFINITE);
    JoinBufferThread();
    m_SwitchTime = 0;
    m_SampleCount = 0;
    m_SamplePosition = 0;
    m_BufferIndex = 1;
    if (m_AsioIO.SendValue(ICEAPI_ASIO_PREPARE, 0) == ICEAPI_ASIO_OK &&
        m_AsioIO.SendValue(ICEAPI_ASIO_START, 0) == ICEAPI_ASIO_OK) {
        ExchangeBuffers();
        m_SwitchTime = DriverClockMs();
        ResetEvent(m_hStopWait);
        SetStarted(TRUE);
        ResetEvent(m_hThreadDone);
        m_hBufferThread = CreateThread(nullptr, 0, InstanceThread, this, 0, nullptr);
        if (m_hBufferThread) {
            SetThreadPriority(m_hBufferThread, THREAD_PRIORITY_TIME_CRITICAL);  // a refusal is not fatal
            return ASE_OK;
        }
        SetStarted(FALSE);
        SetEvent(m_hThreadDone);
        m_AsioIO.SendValue(ICEAPI_ASIO_STOP, 0);
    }
    m_AsioIO.m_LastError = kAsioErrNotInitialized;
    return ASE_HWMalfunction;
}

ASIOError AsioDriver::stop() {
    AsioTrace("AsioDriver::stop");
    if (!m_bActive) return NotActive();
    if (!m_bBuffersCreated || !Started()) {
        m_AsioIO.m_LastError = kAsioErrNotInitialized;
        return ASE_InvalidMode;
    }
    SetStarted(FALSE);
    m_AsioIO.SendValue(ICEAPI_ASIO_STOP, 0);  // completes the held wait
    SetEvent(m_hStopWait);                     // and gives up one sent after the stop
    // From the buffer thread itself (a host's callback) the thread ends after the callback returns.
    if (!OnBufferThread()) WaitForSingleObject(m_hThreadDone, INFINITE);
    return ASE_OK;
}

ASIOError AsioDriver::getChannels(LONG* numInputChannels, LONG* numOutputChannels) {
    AsioTrace("AsioDriver::getChannels");
    if (!m_bActive) return ASE_NotPresent;
    if (numInputChannels) *numInputChannels = m_AsioIO.m_NumInputChannels;
    if (numOutputChannels) *numOutputChannels = m_AsioIO.m_NumOutputChannels;
    return ASE_OK;
}

ASIOError AsioDriver::getLatencies(LONG* inputLatency, LONG* outputLatency) {
    AsioTrace("AsioDriver::getLatencies");
    if (!m_bActive) return NotActive();
    if (inputLatency) *inputLatency = LONG(IceApiAsioInputLatency(m_BufferSize));
    if (outputLatency) *outputLatency = LONG(IceApiAsioOutputLatency(m_BufferSize));
    return ASE_OK;
}

ASIOError AsioDriver::getBufferSize(LONG* minSize, LONG* maxSize, LONG* preferredSize, LONG* granularity) {
    AsioTrace("AsioDriver::getBufferSize");
    if (!m_bActive) return NotActive();
    ULONG preferred = m_AsioIO.GetValue(ICEAPI_ASIO_GETLATENCY);
    ULONG smallest = m_AsioIO.GetValue(ICEAPI_ASIO_GETMINBLOCKSIZE);
    if (preferred == kAsioRequestFailed || smallest == kAsioRequestFailed) return ASE_HWMalfunction;
    if (preferredSize) *preferredSize = LONG(preferred);
    if (minSize) *minSize = LONG(smallest);
    if (maxSize) *maxSize = LONG(m_AsioIO.m_MaxBufSize);
    if (granularity) *granularity = kGranularity;
    return ASE_OK;
}

ASIOError AsioDriver::canSampleRate(ASIOSampleRate sampleRate) {
    AsioTrace("AsioDriver::canSampleRate");
    if (!m_bActive) return NotActive();
    ULONG hz = 0;
    if (WholeHz(sampleRate, &hz) && m_AsioIO.QuerySampleRate(hz) == ICEAPI_ASIO_OK) {
        AsioTrace("Asio canSampleRate %d returns TRUE", int(hz));
        return ASE_OK;
    }
    AsioTrace("Asio canSampleRate %d returns FALSE", int(hz));
    return ASE_NoClock;
}

ASIOError AsioDriver::getSampleRate(ASIOSampleRate* sampleRate) {
    AsioTrace("AsioDriver::getSampleRate");
    if (!m_bActive) return NotActive();
    ULONG rate = m_AsioIO.GetValue(ICEAPI_ASIO_GETSAMPLERATE);
    AsioTrace("Asio getSampleRate = %d Hz", int(rate));
    if (LONG(rate) < kLowestSampleRate) return ASE_InvalidParameter;  // a failed request reads as -1
    if (sampleRate) *sampleRate = double(rate);
    return ASE_OK;
}

ASIOError AsioDriver::setSampleRate(ASIOSampleRate sampleRate) {
    AsioTrace("AsioDriver::setSampleRate");
    if (!m_bActive) return NotActive();
    ULONG hz = 0;
    // Only a rate canSampleRate offers: the engine's rate request alone takes rates the card's
    // clock has but the engine does not run at.
    if (!WholeHz(sampleRate, &hz) || m_AsioIO.QuerySampleRate(hz) != ICEAPI_ASIO_OK) return ASE_NoClock;
    bool running = Started();
    if (running) m_AsioIO.SendValue(ICEAPI_ASIO_STOP, 0);
    AsioTrace("Asio setSampleRate = %d Hz", int(hz));
    bool refused = m_AsioIO.SendValue(ICEAPI_ASIO_SETSAMPLERATE, hz) != ICEAPI_ASIO_OK;
    // A running engine runs on (at its old rate when the change was refused).
    if (running) m_AsioIO.SendValue(ICEAPI_ASIO_START, 0);
    if (refused) return ASE_NoClock;
    m_SampleRate = double(hz);
    ASIOCallbacks* callbacks = m_pCallbacks;
    if (callbacks && callbacks->asioMessage) callbacks->asioMessage(kAsioLatenciesChanged, 0, nullptr, nullptr);
    return ASE_OK;
}

ASIOError AsioDriver::getClockSources(ASIOClockSource* clocks, LONG* numSources) {
    AsioTrace("AsioDriver::getClockSources");
    if (!clocks || !numSources || *numSources < 2) return ASE_InvalidParameter;
    *numSources = 1;
    clocks[0].index = 0;
    clocks[0].associatedChannel = -1;
    clocks[0].associatedGroup = -1;
    clocks[0].isCurrentSource = ASIOTrue;
    CopyBounded(clocks[0].name, sizeof clocks[0].name, kClockName);
    return ASE_OK;
}

ASIOError AsioDriver::setClockSource(LONG) {
    AsioTrace("AsioDriver::setClockSource");
    return ASE_InvalidParameter;
}

ASIOError AsioDriver::getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) {
    AsioTrace("AsioDriver::getSamplePosition");
    if (!m_bActive) return NotActive();
    if (sPos) *sPos = {0, m_SamplePosition};
    if (tStamp) *tStamp = NanosecondStamp(m_SwitchTime);
    return ASE_OK;
}

ASIOError AsioDriver::getChannelInfo(ASIOChannelInfo* info) {
    AsioTrace("AsioDriver::getChannelInfo");
    if (!m_bActive) return NotActive();
    if (!info) return ASE_InvalidParameter;
    int count = info->isInput ? m_AsioIO.m_NumInputChannels : m_AsioIO.m_NumOutputChannels;
    const AsioChannel* table = info->isInput ? m_AsioIO.m_pInputChannels : m_AsioIO.m_pOutputChannels;
    if (info->channel < 0 || info->channel >= count || !table) {
        m_AsioIO.m_LastError = kAsioErrInternal;
        return ASE_InvalidParameter;
    }
    const AsioChannel& channel = table[info->channel];
    info->isActive = ASIOTrue;
    info->channelGroup = LONG(channel.channelGroup);
    info->type = ASIOSTInt32LSB;
    CopyBounded(info->name, sizeof info->name, channel.name);
    return ASE_OK;
}

ASIOError AsioDriver::future(LONG selector, void*) {
    if (selector != kAsioSetInputMonitor) AsioTrace("ASIOFuture: Unknown selector %d\n", int(selector));
    return ASE_NotPresent;
}

ASIOError AsioDriver::outputReady() {
    AsioTrace("AsioDriver::outputReady");
    if (Started()) {
        m_AsioIO.SendValue(ICEAPI_ASIO_OUTPUTREADY, ULONG(m_BufferIndex));
        ExchangeBuffers();
    }
    return ASE_OK;
}

void AsioDriver::ExchangeBuffers() {
    // The adapter driver copies between the block and its DMA buffers during the call.
    DWORD bytes = 0;
    DeviceIoControl(m_AsioIO.m_hDevice, ICEAPI_ASIO_EXCHANGEBUFFERS, m_pSampleBlock, m_InputBlockBytes, nullptr,
                    m_OutputBlockBytes, &bytes, nullptr);
}
