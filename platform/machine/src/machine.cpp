#include "pf/machine.h"

#include <unistd.h>

#include "pf/bugcheck.h"
#include "registry_hive.h"

namespace pf {

std::string ProgramFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    return std::filesystem::path(path).parent_path().string();
}

Machine::Machine(MachineOptions options) : options_(std::move(options)) {
    if (options_.cards.size() > 4) BugCheck(MANUALLY_INITIATED_CRASH, "a machine has at most four card slots");
    hive_ = std::make_unique<RegistryHive>();
    if (!options_.folder.empty()) {
        std::filesystem::create_directories(options_.folder);
        if (std::filesystem::exists(RegistryFile())) {
            std::string error;
            if (!NT_SUCCESS(hive_->LoadFromFile(RegistryFile(), &error)))
                BugCheck(MANUALLY_INITIATED_CRASH, "the machine's registry file does not load: " + error);
        }
    }
    SetCurrentHive(hive_.get());
    kernel_ = std::make_unique<Kernel>(KernelOptions{options_.clock, "main"});
    SetCurrentKernel(kernel_.get());
    hive_->SetClock([this] { return LONGLONG(Kernel::kBootSystemTime + kernel_->Sched().Now()); });
    kernel_->Io().SetModuleFolder(options_.moduleFolder.empty() ? ProgramFolder() : options_.moduleFolder);
}

Machine::~Machine() { Stop(); }

std::filesystem::path Machine::RegistryFile() const {
    return options_.folder.empty() ? std::filesystem::path() : options_.folder / "registry.reg";
}

namespace {
void EnsureServiceKey(RegistryHive& hive, const std::u16string& service) {
    RegKey key;
    hive.CreateKey(nullptr, u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + service, KEY_ALL_ACCESS, &key);
}
}  // namespace

NTSTATUS Machine::LoadDriver(const std::string& moduleName, const std::u16string& serviceName) {
    EnsureServiceKey(*hive_, serviceName);
    PDRIVER_OBJECT driver = nullptr;
    NTSTATUS status = kernel_->Io().LoadDriver(moduleName, serviceName, &driver);
    if (NT_SUCCESS(status)) drivers_.push_back(driver);
    return status;
}

NTSTATUS Machine::LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName) {
    EnsureServiceKey(*hive_, serviceName);
    PDRIVER_OBJECT driver = nullptr;
    NTSTATUS status = kernel_->Io().LoadDriver(entry, serviceName, &driver);
    if (NT_SUCCESS(status)) drivers_.push_back(driver);
    return status;
}

void Machine::UnloadDrivers() {
    while (!drivers_.empty()) {
        PDRIVER_OBJECT driver = drivers_.back();
        drivers_.pop_back();
        kernel_->Io().UnloadDriver(driver);
    }
}

NTSTATUS Machine::SaveRegistry() {
    if (options_.folder.empty()) return STATUS_SUCCESS;
    return hive_->SaveToFile(RegistryFile());
}

void Machine::Stop() {
    if (stopped_) return;
    stopped_ = true;
    UnloadDrivers();
    kernel_->Shutdown();
    kernel_->Sched().WaitForOtherThreads();
    kernel_->Sched().DetachCurrentThread();
    SaveRegistry();
    kernel_.reset();
    SetCurrentKernel(nullptr);
    SetCurrentHive(nullptr);
    hive_.reset();
}

}  // namespace pf
