// createBuffers and disposeBuffers: the sample block and the engine's channel set-up.
#include <cstring>

#include "asio_driver.h"
#include "asio_trace.h"
#include "ice_api.h"

namespace {
// Traces, marks the error as internal and passes the result through, so each check below is a
// single return.
ASIOError Refuse(AsioIO& io, const char* trace, ASIOError result) {
    AsioTrace(trace);
    io.m_LastError = kAsioErrInternal;
    return result;
}
}  // namespace

ASIOError AsioDriver::createBuffers(ASIOBufferInfo* infos, LONG count, LONG bufferSize, ASIOCallbacks* callbacks) {
    AsioTrace("Asio createBuffers. numChannel=%d,bufferSize=%d", int(count), int(bufferSize));
    if (!m_bActive) {
        AsioTrace("Asio createBuffers: Asio not active");
        return ASE_NotPresent;
    }
    if (Started()) {  // the block is in use by the engine and the buffer thread
        m_AsioIO.m_LastError = kAsioErrNotInitialized;
        return ASE_InvalidMode;
    }
    if (!infos || count <= 0) return Refuse(m_AsioIO, "Asio createBuffers: no channels", ASE_InvalidParameter);
    if (bufferSize <= 0) return Refuse(m_AsioIO, "Asio createBuffers: bufferSize <= 0", ASE_InvalidParameter);

    // bufferSwitch flags kSampleRateChanged only when m_SampleRate differs from
    // timeInfo.sampleRate. Storing the current rate here means the first switch reports no change.
    std::memset(&m_AsioTime, 0, sizeof m_AsioTime);
    ASIOSampleRate rate = m_SampleRate;
    // If reading the rate fails, the earlier m_SampleRate stays.
    if (getSampleRate(&rate) == ASE_OK) m_SampleRate = rate;
    m_AsioTime.timeInfo.sampleRate = m_SampleRate;

    m_pCallbacks = callbacks;
    // Time-info mode needs the host to answer ASIOTrue to kAsioSupportsTimeInfo. Otherwise
    // bufferSwitch calls the plain bufferSwitch callback.
    m_bTimeInfoMode = callbacks && callbacks->asioMessage &&
                      callbacks->asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == ASIOTrue;

    int inputs = 0, outputs = 0;
    // This first pass checks every channel before the engine or the sample block is touched, so a
    // refusal here changes neither.
    for (LONG i = 0; i < count; ++i) {
        const ASIOBufferInfo& info = infos[i];
        if (info.isInput) {
            ++inputs;
            if (info.channelNum < 0 || info.channelNum >= m_AsioIO.m_NumInputChannels)
                return Refuse(m_AsioIO, "Asio createBuffers: channelNum >= m_AsioIO.m_NumInputChannels",
                              ASE_InvalidParameter);
        } else {
            ++outputs;
            if (info.channelNum < 0 || info.channelNum >= m_AsioIO.m_NumOutputChannels)
                return Refuse(m_AsioIO, "Asio createBuffers: channelNum >= m_AsioIO.m_NumOutputChannels",
                              ASE_InvalidParameter);
        }
    }
    // The counts can exceed the tables only when channels repeat, for example three inputs asked
    // of two input channels.
    if (inputs > m_AsioIO.m_NumInputChannels || outputs > m_AsioIO.m_NumOutputChannels)
        return Refuse(m_AsioIO, "Asio createBuffers: To many input or output channels", ASE_InvalidParameter);
    AsioTrace("createBuffers. nOutputs=%d,nInputs=%d,bufferSize=%d", outputs, inputs, int(bufferSize));
    const ULONG bs = ULONG(bufferSize);
    // A bs above the engine's largest block is refused; after a failed read in Acquire,
    // m_MaxBufSize is 0 and every size fails.
    if (bs > m_AsioIO.m_MaxBufSize)
        return Refuse(m_AsioIO, "Asio createBuffers: bufferSize > m_AsioIO.m_MaxBufSize", ASE_InvalidParameter);
    // Only the sizes the engine runs at: one below the smallest, or between two of them, would
    // leave the buffer thread without a period it can keep.
    if (!m_AsioIO.IsEngineBufferSize(bs))
        return Refuse(m_AsioIO, "Asio createBuffers: bufferSize is none of the engine's sizes", ASE_InvalidParameter);

    // Buffers of an earlier call are given up for the new ones.
    m_bBuffersCreated = FALSE;
    // The flag is cleared before the old block goes, so any failure below leaves no buffers marked
    // as created.
    FreeSampleBlock();
    // Both byte counts grow linearly with bs: bs 256 gives 16384 output bytes and 4096 input
    // bytes.
    m_OutputBlockBytes = 64 * bs;
    m_InputBlockBytes = 16 * bs;
    // The size and the channel offsets below come from the same IceApi helpers, so every buffer
    // pointer falls inside this block.
    m_pSampleBlock = static_cast<BYTE*>(HeapAlloc(m_AsioIO.m_hHeap, 0, IceApiSampleBlockBytes(bs)));
    if (!m_pSampleBlock) {
        AsioTrace("Asio createBuffers, No Memory for User Buffers (%d)", int(IceApiSampleBlockBytes(bs)));
        m_AsioIO.m_LastError = kAsioErrInternal;
        return ASE_HWMalfunction;
    }
    // Zeroed, so the buffers hold zeros until the first period fills them.
    std::memset(m_pSampleBlock, 0, IceApiSampleBlockBytes(bs));

    // The engine learns the block size before any channel is set up. If it refuses, the fresh
    // block is freed again.
    if (m_AsioIO.SendValue(ICEAPI_ASIO_SETBLOCKSIZE, bs) != ICEAPI_ASIO_OK) {
        FreeSampleBlock();
        return Refuse(m_AsioIO, "Asio createBuffers: ICEAPI_ASIO_SETBLOCKSIZE failed", ASE_HWMalfunction);
    }
    // Set only after the engine accepts it. The buffer thread uses it to count samples and to
    // space its buffer-size checks.
    m_BufferSize = bs;

    for (LONG i = 0; i < count; ++i) {
        ASIOBufferInfo& info = infos[i];
        if (info.isInput) {
            const AsioChannel& channel = m_AsioIO.m_pInputChannels[info.channelNum];
            if (m_AsioIO.SendValue(ICEAPI_ASIO_INIT_INPUTBUF, channel.hwIndex) != ICEAPI_ASIO_OK) {
                AsioTrace("Asio createBuffers: ICEAPI_ASIO_INIT_INPUTBUF failed");
                m_AsioIO.m_LastError = kAsioErrInternal;
                // Not started at this point, so disposeBuffers only clears the callbacks and frees
                // the block.
                disposeBuffers();
                return ASE_NoMemory;
            }
            // Each channel gets two halves; bufferSwitch alternates m_BufferIndex between 0 and 1
            // to say which half is current.
            info.buffers[0] = m_pSampleBlock + IceApiInputOffset(bs, channel.hwIndex, 0);
            info.buffers[1] = m_pSampleBlock + IceApiInputOffset(bs, channel.hwIndex, 1);
            AsioTrace("Input Chan %d: Buf0=0x%lx, Buf1=0x%lx", int(channel.hwIndex), info.buffers[0], info.buffers[1]);
        } else {
            const AsioChannel& channel = m_AsioIO.m_pOutputChannels[info.channelNum];
            if (m_AsioIO.SendValue(ICEAPI_ASIO_INIT_OUTPUTBUF, channel.hwIndex) != ICEAPI_ASIO_OK) {
                AsioTrace("Asio createBuffers: ICEAPI_ASIO_INIT_OUTPUTBUF failed");
                m_AsioIO.m_LastError = kAsioErrInternal;
                disposeBuffers();
                return ASE_NoMemory;
            }
            info.buffers[0] = m_pSampleBlock + IceApiOutputOffset(bs, channel.hwIndex, 0);
            info.buffers[1] = m_pSampleBlock + IceApiOutputOffset(bs, channel.hwIndex, 1);
            AsioTrace("Output Chan %d: Buf0=0x%lx, Buf1=0x%lx", int(channel.hwIndex), info.buffers[0], info.buffers[1]);
        }
    }
    // Set only once every channel has been accepted by the engine.
    m_bBuffersCreated = TRUE;
    return ASE_OK;
}

ASIOError AsioDriver::disposeBuffers() {
    AsioTrace("AsioDriver::disposeBuffers");
    // Returns NotActive's result.
    if (!m_bActive) return NotActive();
    // The block must not go while the engine or the buffer thread can use it.
    if (Started()) stop();
    m_bBuffersCreated = FALSE;
    m_pCallbacks = nullptr;
    // The callbacks are cleared together with the block, so no later switch reaches a host that
    // has given up its buffers.
    FreeSampleBlock();
    return ASE_OK;
}
