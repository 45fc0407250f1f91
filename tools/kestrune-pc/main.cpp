// kestrune-pc: boots a simulated PC with its cards, loads the adapter driver, reports what it did,
// and runs an ASIO session with a test signal through the first card.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "asio_report.h"
#include "card_report.h"
#include "desktop_session.h"
#include "execution_report.h"
#include "mixer_autostart.h"
#include "options.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/portcls_state.h"
#include "program_report.h"
#include "dsound_test.h"
#include "tour.h"
#include "wave_playback.h"
#include "windows.h"
#include "x11_screen.h"

namespace {

const char* EditionName(USHORT edition) {
    switch (edition) {
    case 0x5A23: return "Kestrune 5.1 Dravo";
    case 0x5A21: return "Kestrune 7.1 Lumo";
    case 0x5A2F: return "Kestrune Tessaly";
    default: return "unknown edition";
    }
}

// The ASIO session on a thread of its own, so that programs start while it plays.
struct AsioSessionThread {
    pf::Machine* machine;
    AsioSessionOptions options;
    bool ok = false;
    static DWORD WINAPI Run(LPVOID self) {
        auto& s = *static_cast<AsioSessionThread*>(self);
        s.ok = RunAndReportAsioSession(*s.machine, s.options);
        return 0;
    }
};
constexpr DWORD kSessionLead = 500;  // ms of machine time the session plays before programs start

}  // namespace

int main(int argc, char** argv) {
    PcOptions options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "kestrune-pc: %s (see --help)\n", options.error.c_str());
        return 2;
    }

    if (std::string error; options.desktop && !X11Screen::DisplayAvailable(&error)) {
        std::fprintf(stderr, "kestrune-pc: --desktop needs a display: %s\n", error.c_str());
        return 2;
    }
    const auto folder = std::filesystem::absolute(options.machine.folder);
    options.machine.folder = folder;
    if (std::string error; !PrepareMachineFolder(folder, &error)) {
        std::fprintf(stderr, "kestrune-pc: %s\n", error.c_str());
        return 2;
    }
    std::printf("Booting a simulated PC (%s clock, %s, %s user), machine folder %s\n",
                options.machine.clock == pf::ClockMode::Virtual ? "virtual" : "real-time",
                SystemName(options.machine.windows), options.machine.user == pf::UserRights::Standard ? "standard" : "admin",
                folder.string().c_str());
    pf::Machine machine(options.machine);
    for (std::size_t i = 0; i < options.machine.cards.size(); ++i)
        std::printf("  PCI slot %zu: card 1412:1724, EEPROM subsystem id %04X (%s)\n", i + 1,
                    machine.CardModel(i).SubsystemId(), EditionName(machine.CardModel(i).SubsystemId()));
    if (options.machine.cards.empty()) std::printf("  no cards\n");

    int exitCode = 0;
    // The setup's files first, so that the cards start with the filters it installs.
    std::printf("Installed %zu of the product's %zu files\n", pf::Install(machine), pf::InstallationTable().size());
    // The mixer control panel starts at logon from its autostart, into the tray; a tour starts it
    // itself to show its pages.
    if (options.tour.empty())
        if (const std::string command = RegisterMixerAutostart(); !command.empty())
            std::printf("The mixer control panel starts at logon into the tray: Run value \"QVK7Mixer\" = %s\n",
                        command.c_str());
    const std::string driverModule = "QV1724ht";
    const auto modulePath = std::filesystem::path(machine.Io().ModuleFolder()) / ("lib" + driverModule + ".so");
    const bool driverLoaded = std::filesystem::exists(modulePath);
    if (driverLoaded) {
        NTSTATUS status = machine.LoadCardDriver(driverModule, u"QV1724ht");
        std::printf("Driver %s: DriverEntry returned 0x%08X\n", driverModule.c_str(), ULONG(status));
        for (std::size_t slot = 0; slot < machine.CardCount(); ++slot) {
            const pf::CardSlot& card = machine.Card(slot);
            std::printf("  slot %zu: start 0x%08X%s\n", slot + 1, ULONG(card.startStatus),
                        card.started ? "" : " (not started)");
            pf::portcls::AdapterDeviceInfo info;
            if (!card.started || !pf::portcls::DescribeAdapterDevice(card.fdo, &info)) continue;
            for (const auto& name : info.subdevices) std::printf("    subdevice %s\n", pf::ToU8(name).c_str());
        }
        ReportCardsThroughControlDevice();
        InstallAndReportAsioDriver();
    } else {
        std::printf("Driver %s: not built yet (no %s), nothing loaded\n", driverModule.c_str(),
                    modulePath.filename().string().c_str());
    }
    // The programs start while the ASIO session plays: a control panel started here sees it play,
    // and its screenshot shows it over the running session.
    const bool withCards = driverLoaded && !options.machine.cards.empty();
    options.asio.wavFolder = folder;
    // On the user's screen the cards play until the window closes, with nothing written to disk.
    HANDLE stopSession = nullptr;
    if (options.desktop) {
        stopSession = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        options.asio.stop = stopSession;
        options.asio.seconds = 3600;
        options.asio.wavFolder.clear();
    }
    AsioSessionThread session{&machine, options.asio};
    HANDLE sessionThread = nullptr;
    if (options.asioSession && withCards) {
        sessionThread = CreateThread(nullptr, 0, AsioSessionThread::Run, &session, 0, nullptr);
        if (!options.starts.empty()) Sleep(kSessionLead);
    }
    StartPrograms(machine, options.starts, options.screenshots);
    if (!options.tour.empty() && RunTour(machine, std::filesystem::absolute(options.tour)).empty()) exitCode = 1;
    DesktopRun desktop;
    if (options.desktop) {
        desktop = RunDesktop(machine, nullptr, nullptr, options.desktopSeconds);
        if (!desktop.opened) {
            std::fprintf(stderr, "kestrune-pc: --desktop: %s\n", desktop.error.c_str());
            exitCode = 2;
        }
        std::printf("The screen was shown %llu times\n", desktop.frames);
        if (const UpdateDelays d = SummarizeUpdates(desktop); d.count)
            std::printf("  a change reached the window in %.1f ms (median), %.1f ms at worst; %zu of %zu updates "
                        "took longer than one 60 Hz frame\n",
                        d.median, d.worst, d.overOneFrame, d.count);
        SetEvent(stopSession);
    }
    if (sessionThread) {
        WaitForSingleObject(sessionThread, INFINITE);
        CloseHandle(sessionThread);
        if (!session.ok) exitCode = 1;
    }
    if (options.wavePlayback && withCards &&
        !RunAndReportWavePlayback(machine, {options.asio.seconds, unsigned(options.asio.sampleRate), folder}))
        exitCode = 1;
    if (options.dsoundTest && withCards && !RunAndReportDirectSoundTest(machine, {folder})) exitCode = 1;
    if (stopSession) CloseHandle(stopSession);
    // A program that shut the machine down has stopped it already.
    const bool stopped = options.desktop ? desktop.machineStopped : WaitForPrograms(machine, options.asio.seconds);
    if (!stopped) {
        for (const auto& name : machine.Io().DeviceNames()) std::printf("  device %s\n", pf::ToU8(name).c_str());
        for (const auto& name : machine.Io().LinkNames()) std::printf("  link   %s\n", pf::ToU8(name).c_str());
        ReportExecutionTimes();
        std::printf("Shutting down after %.3f s of machine time\n",
                    double(machine.Kern().Sched().Now()) / pf::kTicksPerSecond);
    }
    const NTSTATUS saved = machine.Stop();
    ReportProcesses();
    if (!NT_SUCCESS(saved)) {
        std::fprintf(stderr, "kestrune-pc: the registry could not be saved in %s (0x%08X)\n",
                     (folder / "registry.reg").string().c_str(), ULONG(saved));
        return 1;
    }
    std::printf("Registry kept in %s\n", (folder / "registry.reg").string().c_str());
    return exitCode;
}
