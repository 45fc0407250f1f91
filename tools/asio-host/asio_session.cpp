// An ASIO host's session: the driver found under the ASIO host key and created through COM by its
// class id, every channel buffered, the test signal played for the asked time, then stop, dispose
// and release. The buffer switch runs on the driver's buffer thread and allocates nothing.
#include "asio_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "card/card.h"
#include "iasio.h"
#include "objbase.h"
#include "pf/host_cpu_keeper.h"
#include "pf/machine.h"
#include "test_signal.h"
#include "wav_file.h"
#include "windows.h"

namespace {

// The driver this host plays through, as its installer lists it for hosts.
constexpr char16_t kDriverKey[] = u"SOFTWARE\\ASIO\\QVK7 Asio";
// The marker goes this far into the session (or a quarter of it, when shorter).
constexpr double kMarkerSeconds = 0.1;
// Input frames kept per channel at most: as many as the card keeps of each output.
constexpr std::size_t kKeptInputFrames = std::size_t{1} << 22;
// Names of the card's outputs in the multichannel frame's order, for the WAV files.
constexpr const char* kOutputFiles[] = {"front-left", "front-right", "rear-left", "rear-right",
                                        "center",     "lfe",         "back-left", "back-right"};

// The process's CPU time but for the idle spin that keeps the real-time machine's CPU awake.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9 - pf::HostCpuKeeperSeconds();
}

double MachineSeconds() {
    LARGE_INTEGER now{}, frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

std::string Hex(long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

// What the buffer switch works with and what it records. ASIO callbacks carry no context, so one
// session runs at a time through g_session.
struct PeriodState {
    IASIO* driver = nullptr;
    std::vector<ASIOBufferInfo> buffers;  // inputs first, then outputs
    long bufferSize = 0;
    const TestSignal* signal = nullptr;
    long long targetPeriods = 0;
    HANDLE done = nullptr;  // set when the target is reached
    HANDLE reset = nullptr;  // set when the driver asks for a reset
    long long switches = 0;
    long long segmentStart = 0;     // the switches before the buffers were last created
    std::uint64_t framesPlayed = 0;  // by the buffers of the segments before
    std::uint64_t firstPosition = 0;  // the sample position of the first switch
    double lastSwitch = 0;
    std::vector<double> intervals;                   // reserved before the start
    std::vector<std::vector<std::uint32_t>> inputs;  // reserved before the start
    std::atomic<int> resetRequests{0};
    std::atomic<double> firstResetAt{-1};
};
PeriodState* g_session = nullptr;

void FillOutput(const PeriodState& s, const ASIOBufferInfo& b, long index, std::int64_t position) {
    auto* words = static_cast<std::uint32_t*>(b.buffers[index]);
    s.signal->Fill(int(b.channelNum), position, std::size_t(s.bufferSize), words);
}

// Both halves are primed with the two blocks before the first switch's position (one block: the
// card's frame then): the driver hands the card half 0 at the start and half 1 at the first
// switch, so the card plays the tone without a gap of silence (which it would count as a period
// not refilled) until the first block the host writes in a switch arrives.
void Prime(const PeriodState& s) {
    for (const ASIOBufferInfo& b : s.buffers)
        if (!b.isInput)
            for (long half = 0; half < 2; ++half) FillOutput(s, b, half, (half - 1) * s.bufferSize);
}

void OnSwitch(long index, std::uint64_t position) {
    PeriodState& s = *g_session;
    const double now = MachineSeconds();
    if (s.switches > 0 && s.intervals.size() < s.intervals.capacity()) s.intervals.push_back(now - s.lastSwitch);
    if (s.switches == 0) s.firstPosition = position;
    s.lastSwitch = now;
    std::size_t input = 0;
    for (const ASIOBufferInfo& b : s.buffers) {
        auto* words = static_cast<std::uint32_t*>(b.buffers[index]);
        if (b.isInput) {
            std::vector<std::uint32_t>& kept = s.inputs[input++];
            if (kept.size() + std::size_t(s.bufferSize) <= kept.capacity()) kept.insert(kept.end(), words, words + s.bufferSize);
        } else {
            FillOutput(s, b, index, std::int64_t(position));
        }
    }
    s.driver->outputReady();
    if (++s.switches == s.targetPeriods) SetEvent(s.done);
}

std::uint64_t Position(const ASIOSamples& samples) { return std::uint64_t(samples.hi) << 32 | samples.lo; }

void BufferSwitch(LONG index, ASIOBool) {
    ASIOSamples position{};
    ASIOTimeStamp stamp{};
    g_session->driver->getSamplePosition(&position, &stamp);
    OnSwitch(index, Position(position));
}

ASIOTime* BufferSwitchTimeInfo(ASIOTime* time, LONG index, ASIOBool) {
    OnSwitch(index, Position(time->timeInfo.samplePosition));
    return nullptr;
}

LONG AsioMessage(LONG selector, LONG value, void*, double*) {
    switch (selector) {
    case kAsioSelectorSupported:
        return value == kAsioResetRequest || value == kAsioEngineVersion || value == kAsioLatenciesChanged ||
                       value == kAsioSupportsTimeInfo
                   ? 1
                   : 0;
    case kAsioEngineVersion: return 2;
    case kAsioResetRequest:
        // Not from inside a callback: the host's own thread stops and recreates its buffers.
        if (!g_session) return 1;
        if (g_session->resetRequests++ == 0) g_session->firstResetAt = MachineSeconds();
        if (g_session->reset) SetEvent(g_session->reset);
        return 1;
    case kAsioLatenciesChanged: return 1;
    case kAsioSupportsTimeInfo: return 1;
    default: return 0;
    }
}

ASIOCallbacks g_callbacks = {BufferSwitch, nullptr, AsioMessage, BufferSwitchTimeInfo};

// The host's side of one session; the destructor undoes what was done, in the host's order.
class Host {
public:
    Host(pf::Machine& machine, const AsioSessionOptions& options, AsioSessionReport& report)
        : machine_(machine), options_(options), report_(report) {}
    ~Host();
    bool Run();

private:
    bool Fail(std::string text) {
        report_.error = std::move(text);
        return false;
    }
    bool FailAsio(const std::string& step, ASIOError result, bool driverText = false);
    bool LoadDriver();
    bool Configure();
    bool CreateBuffers();
    bool Play();
    // Waits until the session has played its time, recreating the buffers at each reset request;
    // false when the switches stopped or a step of a reset failed.
    bool PlayOn(std::uint64_t totalFrames);
    bool Reset(std::uint64_t totalFrames);
    bool Collect();

    pf::Machine& machine_;
    const AsioSessionOptions& options_;
    AsioSessionReport& report_;
    pf::card::Card* card_ = nullptr;
    bool comInitialised_ = false;
    IASIO* driver_ = nullptr;
    bool buffersCreated_ = false;
    bool started_ = false;
    LONG inputs_ = 0, outputs_ = 0;
    PeriodState period_;
    std::unique_ptr<TestSignal> signal_;
};

Host::~Host() {
    if (started_) driver_->stop();
    if (buffersCreated_) driver_->disposeBuffers();
    if (driver_) driver_->Release();
    if (period_.done) CloseHandle(period_.done);
    if (period_.reset) CloseHandle(period_.reset);
    if (g_session == &period_) g_session = nullptr;
    if (comInitialised_) CoUninitialize();
}

const char* AsioErrorName(ASIOError result) {
    switch (result) {
    case ASE_NotPresent: return "ASE_NotPresent";
    case ASE_HWMalfunction: return "ASE_HWMalfunction";
    case ASE_InvalidParameter: return "ASE_InvalidParameter";
    case ASE_InvalidMode: return "ASE_InvalidMode";
    case ASE_NoClock: return "ASE_NoClock";
    case ASE_NoMemory: return "ASE_NoMemory";
    default: return "an ASIO error";
    }
}

bool Host::FailAsio(const std::string& step, ASIOError result, bool driverText) {
    std::string text = step + " failed (" + AsioErrorName(result) + ", " + std::to_string(result) + ")";
    // The driver's message names the latest error it noted, which only some steps note.
    if (driverText) {
        char message[kAsioErrorMessageSize] = {};
        driver_->getErrorMessage(message);
        if (message[0]) text += ": " + std::string(message);
    }
    return Fail(text);
}

bool Host::LoadDriver() {
    if (!SUCCEEDED(CoInitialize(nullptr))) return Fail("COM does not start");
    comInitialised_ = true;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return Fail("no ASIO driver \"QVK7 Asio\" is installed");
    WCHAR text[64] = {};
    DWORD type = 0, bytes = sizeof text - sizeof(WCHAR);
    LSTATUS err = RegQueryValueExW(key, u"CLSID", nullptr, &type, reinterpret_cast<LPBYTE>(text), &bytes);
    RegCloseKey(key);
    CLSID clsid{};
    if (err != ERROR_SUCCESS || type != REG_SZ || FAILED(CLSIDFromString(text, &clsid)))
        return Fail("the ASIO driver's entry has no valid CLSID");
    // Hosts ask for the driver interface by the driver's class id.
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, reinterpret_cast<void**>(&driver_));
    if (FAILED(hr) || !driver_) {
        driver_ = nullptr;
        return Fail("CoCreateInstance of the ASIO driver failed (" + Hex(hr) + ")");
    }
    if (driver_->init(nullptr) != ASIOTrue) return FailAsio("init", ASE_NotPresent, true);
    return true;
}

bool Host::Configure() {
    ASIOError r = driver_->getChannels(&inputs_, &outputs_);
    if (r != ASE_OK) return FailAsio("getChannels", r);
    report_.inputChannels = inputs_;
    report_.outputChannels = outputs_;
    LONG minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    r = driver_->getBufferSize(&minSize, &maxSize, &preferred, &granularity);
    if (r != ASE_OK) return FailAsio("getBufferSize", r);
    report_.bufferSize = options_.bufferSize > 0 ? options_.bufferSize : preferred;
    if (!(options_.sampleRate > 0)) return Fail("the sample rate must be above 0");
    r = driver_->canSampleRate(options_.sampleRate);
    if (r != ASE_OK) return FailAsio("canSampleRate(" + std::to_string(long(options_.sampleRate)) + ")", r);
    r = driver_->setSampleRate(options_.sampleRate);
    if (r != ASE_OK) return FailAsio("setSampleRate", r);
    r = driver_->getSampleRate(&report_.sampleRate);  // what the card runs at now
    if (r != ASE_OK) return FailAsio("getSampleRate", r);
    for (LONG c = 0; c < inputs_ + outputs_; ++c) {
        ASIOChannelInfo info{};
        info.isInput = c < inputs_ ? ASIOTrue : ASIOFalse;
        info.channel = c < inputs_ ? c : c - inputs_;
        r = driver_->getChannelInfo(&info);
        if (r != ASE_OK) return FailAsio("getChannelInfo", r);
        if (info.type != ASIOSTInt32LSB) return Fail("a channel's sample type is not 32-bit little-endian");
    }
    return true;
}

bool Host::CreateBuffers() {
    period_.buffers.clear();
    for (LONG c = 0; c < inputs_; ++c) period_.buffers.push_back({ASIOTrue, c, {}});
    for (LONG c = 0; c < outputs_; ++c) period_.buffers.push_back({ASIOFalse, c, {}});
    ASIOError r = driver_->createBuffers(period_.buffers.data(), LONG(period_.buffers.size()), LONG(report_.bufferSize),
                                         &g_callbacks);
    if (r != ASE_OK) return FailAsio("createBuffers(" + std::to_string(report_.bufferSize) + " frames)", r, true);
    buffersCreated_ = true;
    report_.bufferSizes.push_back(report_.bufferSize);
    LONG inputLatency = 0, outputLatency = 0;
    r = driver_->getLatencies(&inputLatency, &outputLatency);
    if (r != ASE_OK) return FailAsio("getLatencies", r);
    report_.inputLatency = inputLatency;
    report_.outputLatency = outputLatency;
    return true;
}

bool Host::Play() {
    const double frames = std::ceil(options_.seconds * report_.sampleRate);
    if (!(frames >= 1)) return Fail("the session must last longer than 0 s");
    period_.driver = driver_;
    period_.bufferSize = report_.bufferSize;
    period_.targetPeriods = (static_cast<long long>(frames) + report_.bufferSize - 1) / report_.bufferSize;
    const auto total = std::uint64_t(period_.targetPeriods) * std::uint64_t(report_.bufferSize);
    auto marker = std::uint64_t(kMarkerSeconds * report_.sampleRate);
    if (marker >= total / 2) marker = total / 4;
    signal_ = std::make_unique<TestSignal>(report_.sampleRate, marker);
    period_.signal = signal_.get();
    // Room for every period of the session and a few that come before the stop takes effect.
    const std::size_t room = std::size_t(period_.targetPeriods) + 8;
    period_.intervals.reserve(room);
    period_.inputs.assign(std::size_t(inputs_), {});
    for (auto& kept : period_.inputs) kept.reserve(std::min(room * std::size_t(report_.bufferSize), kKeptInputFrames));
    period_.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    period_.reset = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!period_.done || !period_.reset) return Fail("no event for the session's end");
    g_session = &period_;
    Prime(period_);

    // The captures start with this session.
    for (LONG k = 0; k < outputs_; ++k) card_->TakePlayedSamples(pf::card::Output(k));
    const std::uint64_t underruns = card_->Underruns(pf::card::DmaChannel::MultiChannelPlay);

    const double machineStart = MachineSeconds();
    const double cpuStart = CpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    ASIOError r = driver_->start();
    if (r != ASE_OK) return FailAsio("start", r, true);
    started_ = true;
    if (options_.openControlPanel) report_.controlPanelResult = driver_->controlPanel();
    const bool finished = PlayOn(total);
    if (!report_.error.empty()) return false;
    r = started_ ? driver_->stop() : ASE_OK;
    started_ = false;
    report_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = CpuSeconds() - cpuStart;
    report_.machineSeconds = MachineSeconds() - machineStart;
    report_.periods = period_.switches;
    report_.periodsMissed = static_cast<long long>(card_->Underruns(pf::card::DmaChannel::MultiChannelPlay) - underruns);
    report_.callbackIntervals = std::move(period_.intervals);
    report_.inputs = std::move(period_.inputs);
    report_.resetRequests = period_.resetRequests;
    report_.firstResetAt = period_.firstResetAt;
    if (report_.periods > 0) report_.cpuSecondsPerPeriod = cpu / double(report_.periods);
    if (!finished)
        return Fail("the buffer switches stopped after " + std::to_string(report_.periods) + " of " +
                    std::to_string(period_.targetPeriods) + " periods");
    if (r != ASE_OK) return FailAsio("stop", r);
    return true;
}

bool Host::PlayOn(std::uint64_t totalFrames) {
    // Machine time: what the session should take, and two seconds more (per reset) before it
    // counts as stuck.
    DWORD deadline = GetTickCount() + DWORD(options_.seconds * 1000 + 2000);
    for (;;) {
        const LONG left = LONG(deadline - GetTickCount());
        if (left <= 0) return false;
        HANDLE events[] = {period_.done, period_.reset, options_.stop};
        const DWORD r = WaitForMultipleObjects(options_.stop ? 3 : 2, events, FALSE, DWORD(left));
        if (r == WAIT_OBJECT_0 || r == WAIT_OBJECT_0 + 2) return true;
        if (r != WAIT_OBJECT_0 + 1) return false;
        if (!Reset(totalFrames)) return false;
        deadline += 2000;
    }
}

bool Host::Reset(std::uint64_t totalFrames) {
    ASIOError r = driver_->stop();
    started_ = false;
    if (r != ASE_OK) return FailAsio("stop before the reset", r);
    period_.framesPlayed += std::uint64_t(period_.switches - period_.segmentStart) * std::uint64_t(period_.bufferSize);
    period_.segmentStart = period_.switches;
    r = driver_->disposeBuffers();
    buffersCreated_ = false;
    if (r != ASE_OK) return FailAsio("disposeBuffers for the reset", r);
    LONG minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    r = driver_->getBufferSize(&minSize, &maxSize, &preferred, &granularity);
    if (r != ASE_OK) return FailAsio("getBufferSize after the reset", r);
    report_.bufferSize = preferred;
    if (!CreateBuffers()) return false;
    period_.bufferSize = report_.bufferSize;
    const std::uint64_t left = totalFrames > period_.framesPlayed ? totalFrames - period_.framesPlayed : 0;
    const auto more = static_cast<long long>((left + std::uint64_t(period_.bufferSize) - 1) / std::uint64_t(period_.bufferSize));
    period_.targetPeriods = period_.switches + std::max(1LL, more);
    period_.intervals.reserve(period_.intervals.size() + std::size_t(more) + 8);
    for (auto& kept : period_.inputs)
        kept.reserve(std::min(kept.size() + (std::size_t(more) + 8) * std::size_t(period_.bufferSize), kKeptInputFrames));
    Prime(period_);
    r = driver_->start();
    if (r != ASE_OK) return FailAsio("start after the reset", r, true);
    started_ = true;
    return true;
}

bool Host::Collect() {
    report_.markerFrame = long(signal_->MarkerFrame());
    const bool writeFiles = !options_.wavFolder.empty();
    std::error_code ec;
    if (writeFiles) std::filesystem::create_directories(options_.wavFolder, ec);
    // The marker back on input 1 (through a loopback cable): at the first switch's position plus
    // its index in what the host recorded.
    if (!report_.inputs.empty()) {
        const long found = FindMarker(report_.inputs[0]);
        if (found >= 0) report_.measuredRoundTrip = long(period_.firstPosition) + found - report_.markerFrame;
    }
    for (LONG k = 0; k < outputs_ && k < LONG(std::size(kOutputFiles)); ++k) {
        const std::vector<std::uint32_t> words = card_->PlayedSamples(pf::card::Output(k));
        if (k == 0) {
            const long found = FindMarker(words);
            if (found >= 0) report_.measuredOutputLatency = found - report_.markerFrame;
            if (found >= 0 && report_.measuredRoundTrip >= 0)
                report_.measuredInputLatency = report_.measuredRoundTrip - report_.measuredOutputLatency;
        }
        if (!writeFiles) continue;
        const auto path = options_.wavFolder / ("asio-out" + std::to_string(k + 1) + "-" + kOutputFiles[k] + ".wav");
        if (!WriteMonoWav32(path, std::uint32_t(report_.sampleRate), words))
            return Fail("could not write " + path.string());
        report_.wavFiles.push_back(path);
    }
    return true;
}

bool Host::Run() {
    if (g_session) return Fail("another ASIO session is running");
    for (std::size_t slot = 0; slot < machine_.CardCount() && !card_; ++slot)
        if (machine_.Card(slot).started) card_ = &machine_.CardModel(slot);
    if (!card_) return Fail("the machine has no started card");
    return LoadDriver() && Configure() && CreateBuffers() && Play() && Collect();
}

}  // namespace

AsioSessionReport RunAsioSession(pf::Machine& machine, const AsioSessionOptions& options) {
    AsioSessionReport report;
    {
        Host host(machine, options, report);
        report.ok = host.Run();
    }
    return report;
}
