/*
 * Provides the stress fixture's helpers and an ASIO host that drives the control device.
 * StressTest puts the driver's real topology and wave miniports over the test factories, opens a
 * running render pin on a card's wave subdevice with the signal queued, and checks the card's
 * front outputs word by word. AsioHost opens two handles to the control device: a synchronous one
 * for requests and an overlapped one for the period wait. Start must succeed before WaitPeriod and
 * Exchange, and Stop then Close end the session. Each request, wait and exchange counts one
 * operation.
 */
#include "stress_fixture.h"

#include "pf/portcls_state.h"
#include "topology_miniport.h"
#include "wave_fixture.h"
#include "wave_miniport.h"
#include "wave_stream.h"

namespace stresstest {

void StressTest::ChooseFactories() {
    drivertest::UseTestFactories();
    g_Factories.CreateTopologyMiniport = CreateTopologyMiniport;
    g_Factories.CreateWaveMiniport = CreateWaveMiniport;
    // Silence clears the buffer from the first stream on, so an underrun after the signal plays
    // zeros (as after the first stop since load).
    g_bSilenceHold = FALSE;
}

NTSTATUS StressTest::Play(std::size_t slot, ULONG frames, std::unique_ptr<pf::portcls::WavePin>* pin) {
    // Without the card's "Wave" subdevice there is nothing to open a pin on, which is reported as
    // not found.
    PUNKNOWN port = pf::portcls::ReferenceSubdevice(machine.Card(slot).fdo, u"Wave");
    if (!port) return STATUS_OBJECT_NAME_NOT_FOUND;
    auto format = wavetest::MakeFormat({});
    NTSTATUS status = pf::portcls::OpenWavePin(port, kRenderPin, wavetest::AsFormat(format), pin);
    port->Release();  // the pin holds the port while it is open
    if (!NT_SUCCESS(status)) return status;
    // The whole signal is queued before the pin runs, so the stream starts with all of it present.
    const auto data = wavetest::Signal(frames, 2, 16);
    (*pin)->Write(data.data(), ULONG(data.size()));
    return (*pin)->SetState(KSSTATE_RUN);
}

void StressTest::ExpectPlayed(std::size_t slot, ULONG frames) {
    using pf::card::Output;
    const Output outputs[] = {Output::FrontLeft, Output::FrontRight};
    // Only the two front channels are checked; an ASSERT inside this void helper returns at the
    // first short or wrong channel.
    for (ULONG channel = 0; channel < 2; ++channel) {
        const auto played = machine.CardModel(slot).PlayedSamples(outputs[channel]);
        // More samples than frames is accepted, since the card keeps playing after the signal
        // ends.
        ASSERT_GE(played.size(), frames) << "card " << slot << " channel " << channel;
        for (ULONG f = 0; f < frames; ++f)
            ASSERT_EQ(played[f], wavetest::CardWord(f, channel, 16)) << "card " << slot << " channel " << channel << " frame " << f;
    }
}

AsioHost::AsioHost(ULONG blockSize) : blockSize_(blockSize) {
    // Both handles open the same control device without sharing; the overlapped one lets the
    // period wait stay pending while requests go through the first.
    owner_ = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    waits_ = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                         nullptr);
    // Manual-reset and initially unset; it is signalled when the overlapped wait completes.
    wait_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    block_ = static_cast<PUCHAR>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, IceApiSampleBlockBytes(blockSize)));
}

AsioHost::~AsioHost() {
    // Close runs first, so a held wait ends with its handle before its event is closed.
    Close();
    CloseHandle(wait_.hEvent);
    HeapFree(GetProcessHeap(), 0, block_);
}

ULONG AsioHost::Request(ULONG code, ULONG value) {
    ICEAPI_REQUEST in{};
    in.Value = value;
    ULONG reply = 0;
    DWORD bytes = 0;
    ++operations_;
    // Start and Stop compare replies with 0, so a failed call (~0u) counts as a refusal.
    if (!DeviceIoControl(owner_, code, &in, sizeof in, &reply, sizeof reply, &bytes, nullptr)) return ~0u;
    return reply;
}

bool AsioHost::Start() {
    // The && chain stops at the first nonzero reply, and the later steps are never sent; for
    // example, a refused acquire sends nothing else.
    return Request(ICEAPI_ASIO_ACQUIRE, 1) == 0 && Request(ICEAPI_ASIO_SETBLOCKSIZE, blockSize_) == 0 &&
           Request(ICEAPI_ASIO_INIT_INPUTBUF, 0) == 0 && Request(ICEAPI_ASIO_INIT_OUTPUTBUF, 0) == 0 &&
           Request(ICEAPI_ASIO_INIT_OUTPUTBUF, 1) == 0 && Request(ICEAPI_ASIO_PREPARE) == 0 &&
           Request(ICEAPI_ASIO_START) == 0;
}

bool AsioHost::HoldWait() {
    ++operations_;
    // The wait counts as held only when the call reports pending; a wait that completes or fails
    // at once leaves held_ false.
    held_ = !DeviceIoControl(waits_, ICEAPI_ASIO_WAITBUFFERSWITCH, nullptr, 0, nullptr, 0, nullptr, &wait_) &&
            GetLastError() == ERROR_IO_PENDING;
    return held_;
}

bool AsioHost::WaitPeriod(DWORD timeoutMs) {
    if (!HoldWait()) return false;
    const bool period = WaitForSingleObject(wait_.hEvent, timeoutMs) == WAIT_OBJECT_0;
    // After the cancel, GetOverlappedResult with TRUE blocks until the cancelled wait finishes, so
    // wait_ is free for the next HoldWait.
    if (!period) CancelIo(waits_);
    DWORD bytes = 0;
    held_ = false;
    // The result is false when no period came, even if the cancelled wait reports success.
    return GetOverlappedResult(waits_, &wait_, &bytes, TRUE) != FALSE && period;
}

bool AsioHost::Exchange() {
    ++operations_;
    DWORD bytes = 0;
    return DeviceIoControl(owner_, ICEAPI_ASIO_EXCHANGEBUFFERS, block_, 16 * blockSize_, nullptr, 64 * blockSize_,
                           &bytes, nullptr) != FALSE;
}

// Internal holds the completion status once the request ends, and STATUS_PENDING while it is
// outstanding.
bool AsioHost::WaitEnded() const { return NTSTATUS(wait_.Internal) != STATUS_PENDING; }

bool AsioHost::Stop() { return Request(ICEAPI_ASIO_STOP) == 0 && Request(ICEAPI_ASIO_RELEASE) == 0; }

void AsioHost::Close() {
    if (owner_ != INVALID_HANDLE_VALUE) CloseHandle(owner_);
    if (waits_ != INVALID_HANDLE_VALUE) CloseHandle(waits_);
    // Setting both handles to INVALID_HANDLE_VALUE makes a second Close, such as the destructor's,
    // close nothing.
    owner_ = waits_ = INVALID_HANDLE_VALUE;
    if (held_) {
        // Closing the handle ended the held wait: its completion has already been written.
        EXPECT_NE(NTSTATUS(wait_.Internal), STATUS_PENDING) << "a held wait outlived its handle";
        held_ = false;
    }
}

}  // namespace stresstest
