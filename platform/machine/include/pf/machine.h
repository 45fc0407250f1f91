// One simulated PC: its kernel with the clock, its registry hive (kept as a .reg file in the
// machine's folder), its cards, and the drivers it loads.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/io_manager.h"
#include "card/card.h"
#include "pf/kernel.h"
#include "pf/os_identity.h"
#include "pf/process.h"

namespace pf {

class PciBus;
class AttachedCard;
class SharedLineDevice;
class CardClock;
class RegistryHive;

struct CardOptions {
    USHORT edition = 0x5A21;  // the subsystem id in the card's EEPROM
    card::CardOptions model;  // device faults and the like; its edition is set from `edition`
};

struct MachineOptions {
    std::vector<CardOptions> cards;
    // The machine's folder: "registry.reg" and, in its "C" folder, the files of the machine's C:
    // drive live there. Empty: nothing is kept (the drive is a temporary folder, removed at the end).
    std::filesystem::path folder;
    ClockMode clock = ClockMode::Virtual;
    // Where driver and program modules are loaded from; empty: beside the running program.
    std::string moduleFolder;
    // The operating system and the logged-on user's rights (pf/os_identity.h).
    WindowsVersion windows = WindowsVersion::Xp;
    UserRights user = UserRights::Administrator;
    // The DPC watchdog's limits (pf/dpc_watchdog.h).
    WatchdogLimits watchdog = DefaultWatchdogLimits();
    // Timers and time-outs on the system clock tick (pf/scheduler.h).
    bool clockTick = ClockTickByDefault();
};

// A card in its slot, as Plug and Play left it.
struct CardSlot {
    PDEVICE_OBJECT pdo = nullptr;  // the bus's device for the slot
    // The card driver's device while the card is started (upper filters sit above it).
    PDEVICE_OBJECT fdo = nullptr;
    // STATUS_NO_SUCH_DEVICE until a driver for the cards is loaded.
    NTSTATUS addStatus = STATUS_NO_SUCH_DEVICE;
    NTSTATUS startStatus = STATUS_NO_SUCH_DEVICE;
    bool started = false;
};

class Machine {
public:
    explicit Machine(MachineOptions options);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineOptions& Options() const { return options_; }
    Kernel& Kern() { return *kernel_; }
    IoManager& Io() { return kernel_->Io(); }
    RegistryHive& Registry() { return *hive_; }
    std::filesystem::path RegistryFile() const;
    // What the boot said of a registry file that did not load (it was kept aside and the machine
    // booted with a fresh hive); empty when the file loaded or there was none.
    const std::string& RegistryNotice() const { return registryNotice_; }

    // Loads a driver module (its service key is created when missing) and keeps it loaded until
    // the machine stops.
    NTSTATUS LoadDriver(const std::string& moduleName, const std::u16string& serviceName);
    NTSTATUS LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName);
    const std::vector<PDRIVER_OBJECT>& Drivers() const { return drivers_; }
    // Removes the cards' devices, then unloads every driver with its leak checks.
    void UnloadDrivers();

    // Loads the driver of the cards and runs Plug and Play for each card in slot order: its
    // AddDevice on the slot's physical device, then IRP_MN_START_DEVICE with the slot's resources
    // (pf/pci_bus.h). A card whose start fails is removed again at once (IRP_MN_REMOVE_DEVICE).
    // Returns what DriverEntry returned; each card's results are in Card().
    NTSTATUS LoadCardDriver(const std::string& moduleName, const std::u16string& serviceName);
    NTSTATUS LoadCardDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName);
    std::size_t CardCount() const { return cards_.size(); }
    const CardSlot& Card(std::size_t slot) const { return cards_.at(slot); }
    PciBus& Bus() { return *bus_; }
    // The card's device node below HKEY_LOCAL_MACHINE ("SYSTEM\CurrentControlSet\Enum\<instance path>").
    std::u16string CardNodePath(std::size_t slot);
    // The card model in the slot: its registers, buses and devices, and the test inputs.
    card::Card& CardModel(std::size_t slot);
    // Sends IRP_MN_REMOVE_DEVICE to every started card, so its driver lets go of the card.
    void RemoveCardDevices();
    // The card is pulled from its slot, as Plug and Play handles it: IRP_MN_SURPRISE_REMOVAL at
    // once, IRP_MN_REMOVE_DEVICE once the last handle opened on the card's devices has closed (at
    // once when none is open, else before that close returns).
    void PullCard(std::size_t slot);
    // A pulled card is put back: started again as at boot (STATUS_DEVICE_BUSY while its removal
    // still waits for a handle to close). Returns the start's status.
    NTSTATUS ReinsertCard(std::size_t slot);
    // Puts a second device on the card's interrupt line (pf/shared_line_device.h); it stays until
    // the machine stops.
    SharedLineDevice& AddSharedLineDevice(std::size_t slot);

    // Writes the registry to its file now (it is also written when the machine stops).
    NTSTATUS SaveRegistry();

    // The host folder that is the machine's C:\ drive.
    const std::filesystem::path& DriveFolder() const { return drive_; }
    // Copies a module of the module folder ("libx.so") onto the drive as `windowsPath`, as a setup
    // program installs a file; the folders are created. False when the module is not there.
    bool InstallModuleFile(const std::string& moduleFile, const std::u16string& windowsPath);

    // Stops the machine: ends the running programs (their handles close, their pending requests
    // are cancelled), unloads the drivers (with their leak checks), waits for every other simulated
    // thread to end and keeps the registry. Returns whether the registry was saved
    // (STATUS_SUCCESS without a folder, and for the calls after the first).
    NTSTATUS Stop();

    // The user logs on: the Run entries of HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER start (the
    // ids of the processes started).
    std::vector<DWORD> LogOn();
    // Restarts the machine: its programs end, its own handles close, the drivers unload, the
    // registry is kept; the drivers load again in their order (the cards' driver starts the cards
    // and reads its settings anew), and the user logs on.
    NTSTATUS Restart();
    // Carries out what a program asked with ExitWindowsEx (pf/shutdown.h): a logoff ends the
    // programs and logs on again, a restart restarts, a shutdown stops the machine. The request's
    // flags, or nothing when none was made.
    std::optional<UINT> ServiceShutdownRequest();

    // The exit code of the programs a shutdown ends.
    static constexpr DWORD kShutdownExitCode = kShutdownEndedCode;

private:
    NTSTATUS StartCards(NTSTATUS entryStatus);
    // Plug and Play for one card: the card driver's AddDevice, its upper filters, the start; the
    // slot records what each step answered.
    void AddAndStartCard(std::size_t slot);
    NTSTATUS UpperFilters(std::size_t slot, std::vector<PDRIVER_OBJECT>* filters);
    void LoadRegistryFile();
    void SetUpDrive();
    void SetUpSystem();

    // How each driver was loaded, for a restart.
    struct DriverLoad {
        std::string module;
        PDRIVER_INITIALIZE entry = nullptr;
        std::u16string service;
        bool card = false;
    };
    std::vector<DriverLoad> driverLoads_;

    MachineOptions options_;
    std::unique_ptr<Kernel> kernel_;
    std::unique_ptr<RegistryHive> hive_;
    std::vector<PDRIVER_OBJECT> drivers_;
    std::unique_ptr<PciBus> bus_;
    std::vector<CardSlot> cards_;
    std::unique_ptr<CardClock> cardClock_;
    std::vector<std::unique_ptr<AttachedCard>> cardModels_;
    std::vector<std::unique_ptr<SharedLineDevice>> sharedLineDevices_;
    PDRIVER_OBJECT cardDriver_ = nullptr;
    std::map<std::u16string, PDRIVER_OBJECT> upperFilters_;  // by lower-case service name
    std::filesystem::path drive_;
    bool temporaryDrive_ = false;
    bool stopped_ = false;
    std::string registryNotice_;
};

// The folder of the running program (where the build puts every module).
std::string ProgramFolder();

}  // namespace pf
