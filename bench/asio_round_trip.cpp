// asio_round_trip: ASIO host sessions through the card's real ASIO engine on a simulated PC.
//
//   asio_round_trip [--seconds S]   real-time clock: every buffer size of the driver's table at
//                                   44.1, 48 and 96 kHz, S seconds each (default 2)
//   asio_round_trip --long          real-time clock: one 60 s session at 192 frames and 96 kHz
//   asio_round_trip --control-load [--seconds S]
//                                   real-time clock: one session at 192 frames and 48 kHz (default
//                                   5 s) while a thread of a program sets the card's master level
//                                   and mute, line-input and digital-input sources through the
//                                   control device as fast as it can; the card driver's longest
//                                   stretch at DISPATCH_LEVEL or above, ISR and DPC meanwhile
//   asio_round_trip --virtual [--seconds S]
//                                   virtual clock: 8 channels at 48 kHz and 256 frames for S
//                                   simulated seconds (default 20) on one core, simulated seconds per
//                                   wall second
//
// Per session: periods, periods missed (the card's underrun detector), the callback interval
// error as a share of the period (median, p99, worst), process CPU time per period, and the
// output latency measured on the card's first output against what the driver reports.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "asio_session.h"
#include "card/card.h"
#include "ice_api.h"
#include "pf/asio_install.h"
#include "pf/execution_times.h"
#include "pf/host_cpu_keeper.h"
#include "pf/host_priority.h"
#include "pf/machine.h"
#include "test_signal.h"
#include "windows.h"

namespace {

struct Options {
    enum class Mode { Table, Long, ControlLoad, Virtual } mode = Mode::Table;
    double seconds = 0;  // 0: the mode's default
    std::string error;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--long") o.mode = Options::Mode::Long;
        else if (a == "--virtual") o.mode = Options::Mode::Virtual;
        else if (a == "--control-load") o.mode = Options::Mode::ControlLoad;
        else if (a == "--seconds" && i + 1 < argc) o.seconds = std::atof(argv[++i]);
        else o.error = "unknown option " + a;
    }
    if (o.error.empty() && o.seconds < 0) o.error = "--seconds must be positive";
    return o;
}

// The p-th quantile (0 to 1) of `values`, sorted here.
double Quantile(std::vector<double> values, double p) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return values[std::size_t(std::llround(p * double(values.size() - 1)))];
}

// The driver's table of buffer sizes as it stands (entries the DMA buffers cannot hold read 0).
std::vector<long> DriverBufferSizes() {
    std::vector<long> sizes;
    HANDLE device = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return sizes;
    ULONG table[16] = {};
    DWORD bytes = 0;
    if (DeviceIoControl(device, ICEAPI_ASIO_GETLATENCYLIST, nullptr, 0, table, sizeof table, &bytes, nullptr))
        for (DWORD i = 0; i < bytes / sizeof(ULONG); ++i)
            if (table[i]) sizes.push_back(long(table[i]));
    CloseHandle(device);
    return sizes;
}

void PrintHeader() {
    std::printf("%7s %6s %8s %6s %8s %8s %8s %10s %7s %9s %9s\n", "rate", "frames", "periods", "missed", "err med",
                "err p99", "err max", "cpu/period", "cpu %", "latency", "reported");
}

// Whether a printed row was marked as one where the tones repeat within the play buffer.
bool g_anyRepeatingRow = false;

void PrintRow(const AsioSessionReport& r) {
    const double period = double(r.bufferSize) / r.sampleRate;
    std::vector<double> errors;
    errors.reserve(r.callbackIntervals.size());
    for (double interval : r.callbackIntervals) errors.push_back(std::fabs(interval - period) / period * 100);
    const double cpuUs = r.cpuSecondsPerPeriod * 1e6;
    char measured[24] = "?";
    if (r.measuredOutputLatency >= 0) std::snprintf(measured, sizeof measured, "%ld", r.measuredOutputLatency);
    // Every tone repeats within the two halves of the play buffer: a refilled half holds what it held
    // before, which the card's detector cannot tell from a half not refilled.
    const double cycles = ToneHz(0) * 2 * double(r.bufferSize) / r.sampleRate;
    const bool repeats = r.bufferSize > 0 && cycles == std::floor(cycles);
    g_anyRepeatingRow |= repeats;
    std::printf("%7.0f %6ld %8lld %5lld%s %7.2f%% %7.2f%% %7.2f%% %8.1fus %6.2f%% %9s %9ld%s%s\n", r.sampleRate,
                r.bufferSize, r.periods, r.periodsMissed, repeats ? "*" : " ", Quantile(errors, 0.5),
                Quantile(errors, 0.99), Quantile(errors, 1.0), cpuUs, r.cpuSecondsPerPeriod / period * 100, measured,
                r.outputLatency, r.ok ? "" : "  FAILED: ", r.ok ? "" : r.error.c_str());
    std::fflush(stdout);
}

// Pins the calling thread to host CPU `cpu` (nothing when it is negative); a refusal stands.
void PinTo(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// The calling thread as the platform runs its own on the real-time clock: on the machine's host CPU
// at SCHED_FIFO `fifo`; a refusal stands.
void RunAsMachineThread(int fifo) {
    PinTo(pf::MachineHostCpu());
    sched_param param{};
    param.sched_priority = fifo;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// The host's own floor for a period of `period` seconds: a timed wait on a condition variable in a
// thread at the clock thread's scheduling, then three hand-offs through threads at the interrupt,
// DPC and buffer threads' scheduling, as one simulated period needs them; the error of the
// intervals between arrivals, as PrintRow gives it for sessions.
void PrintHostFloor(double period, double seconds) {
    using Clock = std::chrono::steady_clock;
    std::mutex lock;
    std::condition_variable wake[3];
    int stage = -1;  // the thread whose turn it is (0 to 2), -1: the clock's
    bool stop = false;
    std::vector<double> arrivals;
    arrivals.reserve(std::size_t(seconds / period) + 2);
    auto relay = [&](int me, int fifo) {
        RunAsMachineThread(fifo);
        std::unique_lock lk(lock);
        while (true) {
            wake[me].wait(lk, [&] { return stage == me || stop; });
            if (stop) return;
            if (me == 2) {
                arrivals.push_back(std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
                stage = -1;
            } else {
                stage = me + 1;
                wake[me + 1].notify_one();
            }
        }
    };
    std::thread interrupt(relay, 0, pf::kInterruptThreadFifo), dpc(relay, 1, pf::kDpcThreadFifo), buffer(relay, 2, 1);
    std::thread clock([&] {
        RunAsMachineThread(pf::kClockThreadFifo);
        const auto start = Clock::now();
        const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        std::mutex sleepLock;
        std::condition_variable sleep;
        for (long k = 1; k * period <= seconds; ++k) {
            std::unique_lock sl(sleepLock);
            sleep.wait_until(sl, start + k * step, [] { return false; });
            std::lock_guard lk(lock);
            stage = 0;
            wake[0].notify_one();
        }
        std::lock_guard lk(lock);
        stop = true;
        for (auto& w : wake) w.notify_all();
    });
    for (std::thread* t : {&clock, &interrupt, &dpc, &buffer}) t->join();
    std::vector<double> errors;
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        errors.push_back(std::fabs(arrivals[i] - arrivals[i - 1] - period) / period * 100);
    std::printf("Host floor at %.1f ms periods (a timed wait and three hand-offs at the same scheduling, no "
                "simulation): err med %.2f%%, p99 %.2f%%, max %.2f%% over %zu periods\n",
                period * 1e3, Quantile(errors, 0.5), Quantile(errors, 0.99), Quantile(errors, 1.0), errors.size());
}

// How often the host takes the CPU away from a thread that never waits, at the clock thread's
// scheduling on the machine's CPU, for `seconds`: the gaps a spin on the host clock sees longer than
// a tenth of `period`. No wait or wake can be more punctual than this.
void PrintSpinFloor(double period, double seconds) {
    using Clock = std::chrono::steady_clock;
    int gaps = 0;
    double longest = 0;
    std::thread spin([&] {
        RunAsMachineThread(pf::kClockThreadFifo);
        // In spins of 100 ms with a rest of 10 ms (not counted) after each: the host throttles a
        // FIFO thread that holds the CPU for more than 95% of a second.
        for (double spun = 0; spun < seconds; spun += 0.1) {
            const auto start = Clock::now();
            auto last = start;
            while (last - start < std::chrono::milliseconds(100)) {
                const auto now = Clock::now();
                const double gap = std::chrono::duration<double>(now - last).count();
                if (gap > period / 10) ++gaps;
                longest = std::max(longest, gap);
                last = now;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    spin.join();
    std::printf("Host CPU: a thread that never waits lost the CPU %d times for over %.0f us in %.1f s, the longest "
                "for %.2f ms\n",
                gaps, period / 10 * 1e6, seconds, longest * 1e3);
}

// Boots the PC with one 7.1 card, its driver and the ASIO driver; false when a step failed.
bool Boot(pf::Machine& machine) {
    if (machine.LoadCardDriver("QV1724ht", u"QV1724ht") != STATUS_SUCCESS || !machine.Card(0).started) {
        std::fprintf(stderr, "asio_round_trip: the card driver did not start\n");
        return false;
    }
    if (pf::InstallAsioDriver({u"{42996DF8-0680-4837-AAC3-4724BEA2F159}", u"QVAsioht.dll", u"QVK7 Asio",
                               u"QVK7 Asio"}) != ERROR_SUCCESS) {
        std::fprintf(stderr, "asio_round_trip: the ASIO driver could not be installed\n");
        return false;
    }
    // The adapter calibrates its rate measurement in its first 2.5 s and holds the card at 44.1 kHz
    // meanwhile while no client runs: sessions start after it.
    Sleep(2600);
    machine.CardModel(0).Ports().SetEnabled(false);  // the port log grows with every period
    return true;
}

pf::MachineOptions OneCard(pf::ClockMode clock) {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.clock = clock;
    return options;
}

int RunTable(const std::vector<long>& onlySizes, const std::vector<double>& rates, double seconds) {
    pf::Machine machine(OneCard(pf::ClockMode::RealTime));
    if (!Boot(machine)) return 1;
    const std::vector<long> sizes = onlySizes.empty() ? DriverBufferSizes() : onlySizes;
    std::printf("Real-time clock, %.1f s per session; latency in frames (measured on the first output / as the "
                "driver reports it); interval error as a share of the period\n",
                seconds);
    PrintHostFloor(192.0 / 96000, std::min(seconds, 5.0));
    PrintSpinFloor(192.0 / 96000, std::min(seconds, 5.0));
    PrintHeader();
    int failed = 0;
    for (double rate : rates)
        for (long bs : sizes) {
            AsioSessionOptions options;
            options.bufferSize = bs;
            options.sampleRate = rate;
            options.seconds = seconds;
            const AsioSessionReport r = RunAsioSession(machine, options);
            PrintRow(r);
            failed += !r.ok;
        }
    if (g_anyRepeatingRow)
        std::printf("* the test tones repeat within the play buffer there: the card's detector counts every period\n"
                    "  whose refill equals what its half held before as missed\n");
    const pf::HostScheduling platform = pf::PlatformHostScheduling();
    const std::string platformText = platform.policy == pf::HostPolicy::Fifo
                                         ? "SCHED_FIFO " + std::to_string(pf::kClockThreadFifo) + ", " +
                                               std::to_string(pf::kInterruptThreadFifo) + ", " +
                                               std::to_string(pf::kDpcThreadFifo)
                                         : pf::Describe(platform);
    const int cpu = pf::MachineHostCpu();
    std::printf("Host scheduling: buffer thread %s; clock, interrupt and DPC threads %s; %s%s\n",
                pf::Describe(pf::TimeCriticalHostScheduling()).c_str(), platformText.c_str(),
                cpu >= 0 ? ("every machine thread on CPU " + std::to_string(cpu)).c_str() : "threads not pinned",
                pf::HostCpuKept() ? ", kept from idling by a spinning thread at SCHED_IDLE" : "");
    machine.Stop();
    return failed ? 1 : 0;
}

// A program's thread that sets the first card's controls, one request after another, until told to
// stop; counts what it sent. The controls are the mixer's whose sets run the longest bus traffic:
// the master level and mute (eight codec frames each), the line-input source (two I/O-expander
// updates on the two-wire bus and a codec frame, some 10 ms) and the digital-input source (a
// receiver frame).
struct ControlLoad {
    std::atomic<bool> stop{false};
    std::atomic<long long> requests{0};
    std::atomic<long long> refused{0};

    static DWORD WINAPI Run(LPVOID self) {
        auto& load = *static_cast<ControlLoad*>(self);
        HANDLE device = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE) return 1;
        const struct {
            ULONG code, selector, values;
        } controls[] = {{ICEAPI_OUTVOLUME, 0x40003, 64},
                        {ICEAPI_OUTMUTE, 0x40003, 2},
                        {ICEAPI_LINEINSOURCE, 0, 4},
                        {ICEAPI_DIGINSOURCE, 0, 3}};
        for (ULONG n = 0; !load.stop; ++n) {
            const auto& c = controls[n % 4];
            ICEAPI_REQUEST request{};
            request.CardNumber = 1;
            request.SetFlag = 1;
            request.Selector = c.selector;
            request.Value = c.code == ICEAPI_OUTVOLUME ? 127 - (n / 4) % c.values : (n / 4) % c.values;
            DWORD bytes = 0;
            if (!DeviceIoControl(device, c.code, &request, sizeof request, &request, sizeof request, &bytes, nullptr))
                ++load.refused;
            ++load.requests;
        }
        CloseHandle(device);
        return 0;
    }
};

// One session at 192 frames and 48 kHz on a booted machine, with or without the control load.
AsioSessionReport ControlLoadSession(pf::Machine& machine, double seconds, ControlLoad* load) {
    HANDLE thread = load ? CreateThread(nullptr, 0, ControlLoad::Run, load, 0, nullptr) : nullptr;
    AsioSessionOptions options;
    options.bufferSize = 192;
    options.sampleRate = 48000;
    options.seconds = seconds;
    const AsioSessionReport r = RunAsioSession(machine, options);
    if (thread) {
        load->stop = true;
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    return r;
}

int RunControlLoad(double seconds) {
    pf::Machine machine(OneCard(pf::ClockMode::RealTime));
    if (!Boot(machine)) return 1;
    std::printf("Real-time clock, %.1f s at 192 frames and 48 kHz: alone, then while a program's thread sets the "
                "master level and mute, the line-input and the digital-input source as fast as it can\n",
                seconds);
    PrintSpinFloor(192.0 / 48000, std::min(seconds, 5.0));
    PrintHeader();
    // The same session without the load first: what the host alone costs it.
    PrintRow(ControlLoadSession(machine, seconds, nullptr));
    pf::ResetExecutionTimes();  // the loaded session's figures, not the boot's
    ControlLoad load;
    const AsioSessionReport r = ControlLoadSession(machine, seconds, &load);
    PrintRow(r);
    const double sets = double(load.requests.load());
    std::printf("Control requests during the loaded session: %.0f (%.0f per second, %lld refused)\n", sets,
                r.wallSeconds > 0 ? sets / r.wallSeconds : 0.0, load.refused.load());
    // The longest the card's driver kept the machine's processor from its threads meanwhile, in the
    // layer's measure (machine time: here the host's clock, host preemptions included).
    const pf::DriverExecutionTimes driver = pf::ExecutionTimesOf("QV1724ht");
    std::printf("The card driver's longest stretch at DISPATCH_LEVEL or above %.0f us, ISR %.0f us, DPC %.0f us "
                "(aim: under 500 us)\n",
                double(driver.longestElevated) / 10, double(driver.longestIsr) / 10, double(driver.longestDpc) / 10);
    machine.Stop();
    const bool heldUp = r.periods < static_cast<long long>(seconds * 48000 / 192 * 0.9);
    if (heldUp) std::printf("The session fell behind: %lld periods in %.1f s\n", r.periods, seconds);
    return r.ok && r.periodsMissed == 0 && !heldUp && load.refused == 0 ? 0 : 1;
}

int RunVirtual(double seconds) {
    // On one core, as the target is set: the machine's threads, created from here on, inherit it.
    const int cpu = sched_getcpu();
    PinTo(cpu);
    pf::Machine machine(OneCard(pf::ClockMode::Virtual));
    if (!Boot(machine)) return 1;
    AsioSessionOptions options;
    options.bufferSize = 256;
    options.sampleRate = 48000;
    options.seconds = seconds;
    const AsioSessionReport r = RunAsioSession(machine, options);
    std::printf("Virtual clock, %ld outputs, %.0f Hz, %ld frames, %.1f simulated seconds, on CPU %d alone\n",
                r.outputChannels, r.sampleRate, r.bufferSize, seconds, cpu);
    PrintHeader();
    PrintRow(r);
    std::printf("Simulated seconds per wall second: %.1f (%.2f s simulated in %.2f s)\n",
                r.wallSeconds > 0 ? r.machineSeconds / r.wallSeconds : 0.0, r.machineSeconds, r.wallSeconds);
    machine.Stop();
    return r.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    if (!o.error.empty()) {
        std::fprintf(stderr, "asio_round_trip: %s\n", o.error.c_str());
        return 2;
    }
    switch (o.mode) {
    case Options::Mode::Long: return RunTable({192}, {96000}, o.seconds > 0 ? o.seconds : 60);
    case Options::Mode::Virtual: return RunVirtual(o.seconds > 0 ? o.seconds : 20);
    case Options::Mode::ControlLoad: return RunControlLoad(o.seconds > 0 ? o.seconds : 5);
    case Options::Mode::Table: break;
    }
    return RunTable({}, {44100, 48000, 96000}, o.seconds > 0 ? o.seconds : 2);
}
