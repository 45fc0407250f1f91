/*
 * Builds, runs and stops one simulated PC. The constructor sets up the registry hive first, from
 * the folder's file when that loads. It then sets up the C: drive, the kernel and its system. When
 * cards are given, it adds the PCI bus, a card clock, and one attached card model with its Enum
 * device node per slot. Drivers load through LoadDriver; LoadCardDriver also runs Plug and Play on
 * every slot. PullCard, ReinsertCard and RemoveCardDevices change slots later. Stop tears all this
 * down in reverse, saves the hive and clears the process-wide kernel, hive and drive root; the
 * destructor calls it.
 */
#include "pf/machine.h"

#include <unistd.h>

#include <cstdio>
#include <atomic>

#include "pf/attached_card.h"
#include "pf/shared_line_device.h"
#include "pf/bugcheck.h"
#include "pf/device_nodes.h"
#include "pf/machine_hooks.h"
#include "pf/pci_bus.h"
#include "pf/drive.h"
#include "pf/plug_and_play.h"
#include "pf/process.h"
#include "registry_hive.h"

namespace pf {

std::string ProgramFolder() {
    char path[4096];
    // readlink does not terminate its result, so one byte is kept for the NUL added below. A
    // failure gives the current folder ".".
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    return std::filesystem::path(path).parent_path().string();
}

Machine::Machine(MachineOptions options) : options_(std::move(options)) {
    // The bus decodes at most four slots (pf/pci_bus.h), so more cards stop the machine at once.
    if (options_.cards.size() > 4) BugCheck(MANUALLY_INITIATED_CRASH, "a machine has at most four card slots");
    hive_ = std::make_unique<RegistryHive>();
    if (!options_.folder.empty()) {
        std::filesystem::create_directories(options_.folder);
        if (std::filesystem::exists(RegistryFile())) LoadRegistryFile();
    }
    // LoadRegistryFile may swap in a fresh hive, so the hive is made current only after it.
    SetCurrentHive(hive_.get());
    SetUpDrive();
    ResetProcesses();
    // The kernel is made only after the hive and drive are current and the process table is reset.
    kernel_ = std::make_unique<Kernel>(KernelOptions{options_.clock, "main", options_.watchdog, options_.clockTick});
    SetCurrentKernel(kernel_.get());
    // The hive's clock reads the kernel's scheduler, so it can only be set once the kernel exists:
    // registry times are the boot's system time plus the scheduler's time.
    hive_->SetClock([this] { return LONGLONG(Kernel::kBootSystemTime + kernel_->Sched().Now()); });
    kernel_->Io().SetModuleFolder(options_.moduleFolder.empty() ? ProgramFolder() : options_.moduleFolder);
    SetUpSystem();
    if (!options_.cards.empty()) {
        bus_ = std::make_unique<PciBus>(kernel_->Io(), options_.cards.size());
        cards_.resize(options_.cards.size());
        cardClock_ = std::make_unique<CardClock>(kernel_->Sched());
        for (std::size_t slot = 0; slot < cards_.size(); ++slot) {
            cards_[slot].pdo = bus_->Pdo(slot);
            card::CardOptions model = options_.cards[slot].model;
            // The model's edition always comes from CardOptions::edition, overriding whatever the
            // model options held.
            model.edition = card::Edition(options_.cards[slot].edition);
            model.capturesInHugePages = options_.clock == ClockMode::Virtual;
            cardModels_.push_back(std::make_unique<AttachedCard>(*kernel_, slot, model, *cardClock_));
            // The instance path and device node use the model's subsystem ids, so they follow its
            // edition.
            bus_->SetInstancePath(slot, CardInstancePath(slot, CardModel(slot).SubsystemId(), CardModel(slot).SubsystemVendorId()));
            WriteCardDeviceNode(*hive_, slot, CardModel(slot).SubsystemId(), CardModel(slot).SubsystemVendorId());
        }
    }
}

// A registry file that does not load (damaged, cut short, empty) does not stop the boot: it is kept
// aside under a new name for a look, and the machine boots with a fresh hive, saying so. Nothing of
// the bad file is taken, so no setting is half-read or invented.
void Machine::LoadRegistryFile() {
    const std::filesystem::path file = RegistryFile();
    std::string error;
    // A file that loads keeps the hive as filled; in every other case the file's contents go
    // unused.
    if (NT_SUCCESS(hive_->LoadFromFile(file, &error))) return;
    std::filesystem::path aside = file;
    aside += ".bad";
    // The first free name wins: registry.reg.bad, then registry.reg.bad2, registry.reg.bad3 and so
    // on.
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = file;
        aside += ".bad" + std::to_string(n);
    }
    std::error_code ec;
    // A failed rename is reported in the notice but does not stop the boot.
    std::filesystem::rename(file, aside, ec);
    registryNotice_ = "the registry file " + file.string() + " does not load (" + error + "); " +
                      (ec ? "it could not be renamed (" + ec.message() + ")" : "it is kept as " + aside.string()) +
                      ", and the machine boots with a fresh registry";
    std::fprintf(stderr, "%s\n", registryNotice_.c_str());
    // The old hive is replaced whole, so nothing the failed load may have put into it remains.
    hive_ = std::make_unique<RegistryHive>();
}

card::Card& Machine::CardModel(std::size_t slot) { return cardModels_.at(slot)->Model(); }

std::u16string Machine::CardNodePath(std::size_t slot) {
    // This is the same path WriteCardDeviceNode creates, rebuilt from the model's ids on each
    // call.
    return u"SYSTEM\\CurrentControlSet\\Enum\\" +
           CardInstancePath(slot, CardModel(slot).SubsystemId(), CardModel(slot).SubsystemVendorId());
}

namespace {
std::filesystem::path TemporaryDriveFolder() {
    // The process id and a counter shared by all machines of the process keep different machines'
    // drives apart, even when they run at once.
    static std::atomic<unsigned> next{0};
    return std::filesystem::temp_directory_path() /
           ("kestrune-drive-" + std::to_string(getpid()) + "-" + std::to_string(next++));
}
}  // namespace

void Machine::SetUpDrive() {
    // Without a folder the drive is temporary and Stop removes it; with a folder it is the
    // folder's "C" and stays.
    temporaryDrive_ = options_.folder.empty();
    drive_ = temporaryDrive_ ? TemporaryDriveFolder() : options_.folder / "C";
    // The folders every Windows installation has.
    for (const char* folder : {"WINDOWS/system32/drivers", "Program Files"})
        std::filesystem::create_directories(drive_ / folder);
    SetDriveRoot(drive_);
}

bool Machine::InstallModuleFile(const std::string& moduleFile, const std::u16string& windowsPath) {
    const std::filesystem::path source = std::filesystem::path(kernel_->Io().ModuleFolder()) / moduleFile;
    std::u16string full;
    // Returns false when the module is not in the module folder or FullWindowsPath rejects the
    // path.
    if (!std::filesystem::exists(source) || FullWindowsPath(windowsPath, u"C:\\", &full) != 0) return false;
    const std::filesystem::path target = HostPath(full);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // Overwrites an existing target; any failure of the copy returns false.
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
}

// Stop does nothing when it has already run.
Machine::~Machine() { Stop(); }

std::filesystem::path Machine::RegistryFile() const {
    return options_.folder.empty() ? std::filesystem::path() : options_.folder / "registry.reg";
}

namespace {
void EnsureServiceKey(RegistryHive& hive, const std::u16string& service) {
    RegKey key;
    // Creates the service key when it is missing. The result is not checked, so a failure lets the
    // load go on without the key.
    hive.CreateKey(nullptr, u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + service, KEY_ALL_ACCESS, &key);
}
}  // namespace

NTSTATUS Machine::LoadDriver(const std::string& moduleName, const std::u16string& serviceName) {
    EnsureServiceKey(*hive_, serviceName);
    PDRIVER_OBJECT driver = nullptr;
    NTSTATUS status = kernel_->Io().LoadDriver(moduleName, serviceName, &driver);
    // Only a successful load is kept for unloading and recorded in driverLoads_, in load order.
    // Its card flag stays false until StartCards marks the card driver.
    if (NT_SUCCESS(status)) drivers_.push_back(driver);
    if (NT_SUCCESS(status)) driverLoads_.push_back({moduleName, nullptr, serviceName});
    return status;
}

NTSTATUS Machine::LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName) {
    EnsureServiceKey(*hive_, serviceName);
    PDRIVER_OBJECT driver = nullptr;
    NTSTATUS status = kernel_->Io().LoadDriver(entry, serviceName, &driver);
    if (NT_SUCCESS(status)) drivers_.push_back(driver);
    if (NT_SUCCESS(status)) driverLoads_.push_back({{}, entry, serviceName});
    return status;
}

NTSTATUS Machine::LoadCardDriver(const std::string& moduleName, const std::u16string& serviceName) {
    // A second card driver stops the machine. UnloadDrivers clears cardDriver_, after which a card
    // driver may load again.
    if (cardDriver_) BugCheck(MANUALLY_INITIATED_CRASH, "the cards have a driver already");
    return StartCards(LoadDriver(moduleName, serviceName));
}

NTSTATUS Machine::LoadCardDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName) {
    if (cardDriver_) BugCheck(MANUALLY_INITIATED_CRASH, "the cards have a driver already");
    return StartCards(LoadDriver(entry, serviceName));
}

// The card's upper filters, as its device node names them ("UpperFilters"): each service's driver,
// loaded with the first card that names it (its module is the service's image file's name) and
// unloaded with the other drivers. A filter that does not load stops the card's start, as Plug and
// Play fails a device whose filter is missing.
NTSTATUS Machine::UpperFilters(std::size_t slot, std::vector<PDRIVER_OBJECT>* filters) {
    RegKey node, service;
    RegValue names, image;
    if (!NT_SUCCESS(hive_->OpenKey(RegRoot::LocalMachine, CardNodePath(slot), KEY_READ, &node)) ||
        !NT_SUCCESS(hive_->QueryValue(node, u"UpperFilters", &names)) || names.type != REG_MULTI_SZ)
        return STATUS_SUCCESS;
    const auto* text = reinterpret_cast<const char16_t*>(names.data.data());
    const std::size_t chars = names.data.size() / sizeof(char16_t);
    // The value is walked as NUL-separated names until an empty name or its end: "a\0b\0\0" gives
    // a, then b.
    for (std::size_t at = 0; at < chars && text[at];) {
        const std::u16string name(text + at);
        at += name.size() + 1;
        // Looked up by lower-case name, so a filter already loaded for an earlier card is reused,
        // not loaded again.
        auto loaded = upperFilters_.find(Lower(name));
        if (loaded == upperFilters_.end()) {
            // A service without an ImagePath string fails the card with
            // STATUS_OBJECT_NAME_NOT_FOUND. A node without an UpperFilters list, by contrast, just
            // starts with no filters.
            if (!NT_SUCCESS(hive_->OpenKey(RegRoot::LocalMachine, u"SYSTEM\\CurrentControlSet\\Services\\" + name, KEY_READ,
                                           &service)) ||
                !NT_SUCCESS(hive_->QueryValue(service, u"ImagePath", &image)) || image.type != REG_SZ)
                return STATUS_OBJECT_NAME_NOT_FOUND;
            std::u16string file(reinterpret_cast<const char16_t*>(image.data.data()), image.data.size() / sizeof(char16_t));
            while (!file.empty() && file.back() == 0) file.pop_back();
            file = file.substr(file.find_last_of(u'\\') + 1);
            // The module name is the image's file name up to its first dot:
            // "system32\drivers\Filt.sys" gives "Filt".
            file = file.substr(0, file.find(u'.'));
            PDRIVER_OBJECT driver = nullptr;
            const NTSTATUS status = kernel_->Io().LoadDriver(ToU8(file), name, &driver);
            if (!NT_SUCCESS(status)) return status;
            // Kept in drivers_, so UnloadDrivers unloads it with the other drivers.
            drivers_.push_back(driver);
            loaded = upperFilters_.emplace(Lower(name), driver).first;
        }
        filters->push_back(loaded->second);
    }
    return STATUS_SUCCESS;
}

void Machine::AddAndStartCard(std::size_t slot) {
    CardSlot& card = cards_[slot];
    PCM_RESOURCE_LIST resources = bus_->Resources(slot);
    std::vector<PDRIVER_OBJECT> filters;
    // Filters load on this thread before the Plug and Play work starts. A load failure is carried
    // in and fails the card after its driver's AddDevice has run.
    const NTSTATUS filterStatus = UpperFilters(slot, &filters);
    kernel_->Io().RunAsSystem("Plug and Play", [&] {
        PDRIVER_ADD_DEVICE addDevice = cardDriver_->DriverExtension->AddDevice;
        // A driver without AddDevice gets STATUS_NOT_SUPPORTED and leaves the card unstarted.
        card.addStatus = addDevice ? addDevice(cardDriver_, card.pdo) : STATUS_NOT_SUPPORTED;
        if (!NT_SUCCESS(card.addStatus)) return;
        if (!card.pdo->AttachedDevice)
            BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "AddDevice succeeded without attaching a device to the card");
        // Taken before the filters attach, so it is the card driver's own device, which becomes
        // fdo.
        PDEVICE_OBJECT functionDevice = card.pdo->AttachedDevice;
        // The upper filters attach above the card's driver, in the order the node lists them.
        for (PDRIVER_OBJECT filter : filters) {
            if (!NT_SUCCESS(filterStatus)) break;
            PDRIVER_ADD_DEVICE filterAdd = filter->DriverExtension->AddDevice;
            // A filter without AddDevice is passed over as a success.
            const NTSTATUS status = filterAdd ? filterAdd(filter, card.pdo) : STATUS_SUCCESS;
            if (!NT_SUCCESS(status)) {
                card.addStatus = status;
                break;
            }
        }
        // The filter load failure is recorded only when every AddDevice succeeded, so the first
        // failure is the one kept.
        if (NT_SUCCESS(card.addStatus) && !NT_SUCCESS(filterStatus)) card.addStatus = filterStatus;
        if (!NT_SUCCESS(card.addStatus)) {
            // Whatever did attach is torn down, leaving the slot with no device so a reinsert can
            // start over.
            SendPnpRequest(card.pdo, IRP_MN_REMOVE_DEVICE);
            return;
        }
        // The same list goes as both raw and translated, because the bus makes them equal.
        card.startStatus = SendPnpRequest(card.pdo, IRP_MN_START_DEVICE, resources, resources);
        if (NT_SUCCESS(card.startStatus)) {
            card.fdo = functionDevice;
            card.started = true;
        } else {
            // On a failed start the card is removed at once; started stays false and fdo is left
            // as it was.
            SendPnpRequest(card.pdo, IRP_MN_REMOVE_DEVICE);
        }
    });
}

NTSTATUS Machine::StartCards(NTSTATUS entryStatus) {
    // A failed DriverEntry leaves cardDriver_ unset, so no card is touched and LoadCardDriver may
    // be called again.
    if (!NT_SUCCESS(entryStatus)) return entryStatus;
    // LoadDriver has just pushed the card driver onto drivers_ and driverLoads_, so the last entry
    // of each is the card driver.
    cardDriver_ = drivers_.back();
    driverLoads_.back().card = true;
    for (std::size_t slot = 0; slot < cards_.size(); ++slot) AddAndStartCard(slot);
    // The arrived cards' device nodes changed; the desktop's windows hear of it.
    for (const CardSlot& card : cards_)
        if (card.started) {
            // The hooks run once, however many cards started.
            RunDeviceNodesChangedHooks();
            break;
        }
    return entryStatus;
}

void Machine::RemoveCardDevices() {
    for (std::size_t slot = 0; slot < cards_.size(); ++slot) {
        CardSlot& card = cards_[slot];
        // Slots with no device, such as cards that failed or were already removed, are skipped.
        if (!card.pdo->AttachedDevice) continue;
        kernel_->Io().RunAsSystem("Plug and Play", [&] { SendPnpRequest(card.pdo, IRP_MN_REMOVE_DEVICE); });
        if (card.pdo->AttachedDevice)
            BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION,
                     "the card in slot " + std::to_string(slot + 1) + " still has a device after IRP_MN_REMOVE_DEVICE");
        // Also clears the state of a pulled card; its deferred removal then finds nothing attached
        // and returns.
        card.fdo = nullptr;
        card.started = false;
    }
}

void Machine::PullCard(std::size_t slot) {
    CardSlot& card = cards_.at(slot);
    if (!card.pdo->AttachedDevice) return;
    // The surprise removal goes first; the driver keeps its device until the last handle closes.
    kernel_->Io().RunAsSystem("Plug and Play", [&] { SendPnpRequest(card.pdo, IRP_MN_SURPRISE_REMOVAL); });
    card.started = false;
    // Deleting the node's Control key marks the card absent; the rest of the node stays for a
    // reinsert.
    MarkCardDeviceNodeGone(*hive_, slot, CardModel(slot).SubsystemId(), CardModel(slot).SubsystemVendorId());
    // `card` refers into cards_, which is sized only in the constructor, so the reference stays
    // valid for the callback.
    kernel_->Io().WhenStackClosed(card.pdo, "Plug and Play", [this, &card] {
        if (!card.pdo->AttachedDevice) return;  // the machine removed it meanwhile
        SendPnpRequest(card.pdo, IRP_MN_REMOVE_DEVICE);
        card.fdo = nullptr;
    });
    RunDeviceNodesChangedHooks();
}

void Machine::UnloadDrivers() {
    RemoveCardDevices();
    cardDriver_ = nullptr;
    upperFilters_.clear();
    while (!drivers_.empty()) {
        // Taken from the end, so drivers unload in reverse load order, and the filters go before
        // the card driver loaded ahead of them.
        PDRIVER_OBJECT driver = drivers_.back();
        drivers_.pop_back();
        kernel_->Io().UnloadDriver(driver);
    }
}

NTSTATUS Machine::SaveRegistry() {
    // Without a folder nothing is written, and success is returned.
    if (options_.folder.empty()) return STATUS_SUCCESS;
    return hive_->SaveToFile(RegistryFile());
}

SharedLineDevice& Machine::AddSharedLineDevice(std::size_t slot) {
    // Source 0 is the card, so shared devices get 1, 2 and so on, numbered across all slots. For
    // example, the first device added to slot 0 is 1, and a next one added to slot 2 is 2.
    auto device = std::make_unique<SharedLineDevice>(cardModels_.at(slot)->Line(), unsigned(sharedLineDevices_.size() + 1));
    sharedLineDevices_.push_back(std::move(device));
    return *sharedLineDevices_.back();
}

NTSTATUS Machine::Stop() {
    // Only the first call stops the machine. Later calls return success at once, as the destructor
    // does after an explicit Stop.
    if (stopped_) return STATUS_SUCCESS;
    stopped_ = true;
    // Programs end before drivers unload, as at a Windows shutdown.
    EndAllProcesses(kShutdownExitCode);
    CloseFirstProcessHandles();
    sharedLineDevices_.clear();  // their routines leave the line before the drivers' checks at unload
    UnloadDrivers();
    // This comes only after the card devices are removed, because the bus deletes its slot devices
    // and no driver may still be attached.
    if (bus_) bus_->Shutdown();
    // Card models go before the card clock, since each clears its clock pointer as it is
    // destroyed. The clock then cancels whatever is still scheduled.
    cardModels_.clear();
    cardClock_.reset();
    kernel_->Shutdown();
    // Every other simulated thread has ended before the hive and kernel go, so none is left using
    // them.
    kernel_->Sched().WaitForOtherThreads();
    RunMachineStopHooks();  // the desktop goes with the machine
    kernel_->Sched().DetachCurrentThread();
    // Saved once the threads are gone, so the file holds the hive's final state; this status is
    // Stop's result.
    const NTSTATUS saved = SaveRegistry();
    kernel_.reset();
    SetCurrentKernel(nullptr);
    SetCurrentHive(nullptr);
    hive_.reset();
    SetDriveRoot({});
    std::error_code ec;
    // Only a temporary drive is removed, and errors from the removal are ignored.
    if (temporaryDrive_) std::filesystem::remove_all(drive_, ec);
    return saved;
}

}  // namespace pf
