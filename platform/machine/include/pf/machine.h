// One simulated PC: its kernel with the clock, its registry hive (kept as a .reg file in the
// machine's folder), its cards, and the drivers it loads.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pf/io_manager.h"
#include "pf/kernel.h"

namespace pf {

class RegistryHive;

struct CardOptions {
    USHORT edition = 0x5A21;  // the subsystem id in the card's EEPROM
};

struct MachineOptions {
    std::vector<CardOptions> cards;
    // The machine's folder: "registry.reg" and the files of the machine's C: drive live there.
    // Empty: nothing is kept.
    std::filesystem::path folder;
    ClockMode clock = ClockMode::Virtual;
    // Where driver and program modules are loaded from; empty: beside the running program.
    std::string moduleFolder;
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

    // Loads a driver module (its service key is created when missing) and keeps it loaded until
    // the machine stops.
    NTSTATUS LoadDriver(const std::string& moduleName, const std::u16string& serviceName);
    NTSTATUS LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName);
    const std::vector<PDRIVER_OBJECT>& Drivers() const { return drivers_; }
    void UnloadDrivers();

    // Writes the registry to its file now (it is also written when the machine stops).
    NTSTATUS SaveRegistry();

    // Stops the machine: unloads the drivers (with their leak checks), waits for every other
    // simulated thread to end and keeps the registry.
    void Stop();

private:
    MachineOptions options_;
    std::unique_ptr<Kernel> kernel_;
    std::unique_ptr<RegistryHive> hive_;
    std::vector<PDRIVER_OBJECT> drivers_;
    bool stopped_ = false;
};

// The folder of the running program (where the build puts every module).
std::string ProgramFolder();

}  // namespace pf
