// The process model: processes, their threads, their end.
#include <cstdio>
#include <exception>

#include "module_loader.h"
#include "pf/ansi.h"
#include "pf/bugcheck.h"
#include "pf/dispatcher.h"
#include "pf/drive.h"
#include "pf/io_manager.h"
#include "pf/kernel.h"
#include "pf/process_hooks.h"
#include "shellapi.h"
#include "process_table.h"
#include "user_handles.h"
#include "winbase.h"

namespace pf {
namespace {

// The first process stands for threads of no program. It keeps the default id and program=false,
// and is built again by ResetProcesses.
std::shared_ptr<Process> MakeFirstProcess() {
    auto first = std::make_shared<Process>();
    KeInitializeEvent(&first->ended, NotificationEvent, FALSE);
    KeInitializeEvent(&first->terminating, NotificationEvent, FALSE);
    first->image = u"C:\\WINDOWS\\system32\\host.exe";
    return first;
}

// The lock guards started and nextId. Ended processes stay in started until ResetProcesses, so
// ProcessRecords can still report their exit codes.
struct ProcessTable {
    std::mutex lock;
    std::shared_ptr<Process> first = MakeFirstProcess();
    std::vector<std::shared_ptr<Process>> started;
    DWORD nextId = 0x100;
};

ProcessTable& Table() {
    static ProcessTable table;
    return table;
}

// Null on threads of no program, which CurrentProcess then maps to the first process.
thread_local std::shared_ptr<Process> t_process;
thread_local bool t_ending = false;

// Windows' lpCmdLine: the command line after the program's name and the blanks that follow it.
std::u16string ArgumentsOf(const std::u16string& commandLine) {
    // For example, "\"C:\\a b\\p.exe\"  x y" skips past the closing quote and the two blanks,
    // giving "x y"; "p.exe\t-v" gives "-v"; a quote that is never closed gives "".
    std::size_t i = 0;
    if (!commandLine.empty() && commandLine[0] == u'"') {
        i = commandLine.find(u'"', 1);
        i = i == std::u16string::npos ? commandLine.size() : i + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != u' ' && commandLine[i] != u'\t') ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == u' ' || commandLine[i] == u'\t')) ++i;
    return commandLine.substr(i);
}

using WideEntry = int (*)(HINSTANCE, HINSTANCE, LPWSTR, int);
using AnsiEntry = int (*)(HINSTANCE, HINSTANCE, LPSTR, int);

// wWinMain is preferred when the module exports both entries. A failure is only recorded in
// process.failure with a status returned; ProcessMain reports it.
DWORD RunProgram(Process& process) {
    std::string error;
    HMODULE module = LoadProgramModule(HostPath(process.image), process.image, &error);
    if (!module) {
        process.failure = error;
        return DWORD(STATUS_DLL_NOT_FOUND);
    }
    if (auto wide = reinterpret_cast<WideEntry>(ModuleSymbol(module, "wWinMain"))) {
        std::u16string arguments = ArgumentsOf(process.commandLine);
        return DWORD(wide(module, nullptr, arguments.data(), SW_SHOWNORMAL));
    }
    if (auto ansi = reinterpret_cast<AnsiEntry>(ModuleSymbol(module, "WinMain"))) {
        std::string arguments = WideToAnsi(ArgumentsOf(process.commandLine));
        return DWORD(ansi(module, nullptr, arguments.data(), SW_SHOWNORMAL));
    }
    process.failure = "the program has no WinMain or wWinMain";
    return DWORD(STATUS_ENTRYPOINT_NOT_FOUND);
}

void Report(Process& process, const std::string& what) {
    {
        std::lock_guard lk(process.lock);
        process.failure = what;
    }
    std::fprintf(stderr, "*** the program %s (process %u) ended: %s\n", ToU8(process.image).c_str(),
                 unsigned(process.id), what.c_str());
}

// Runs on the process's main thread once its entry has returned or its thread was ended.
void EndProcess(Process& process, DWORD exitCode) {
    // Set first, so the waits below are not cut short by the terminating event and ProgramFault
    // bugchecks instead of throwing.
    t_ending = true;
    DWORD expected = STILL_ACTIVE;
    // Keeps a code set earlier by TerminateProcessThreads. For example, TerminateProcess with 5
    // followed by an entry returning 0 leaves the exit code at 5.
    process.exitCode.compare_exchange_strong(expected, exitCode);
    KeSetEvent(&process.terminating, 0, FALSE);
    // The front thread is read under the lock but waited for outside it, because an ending thread
    // takes the same lock in LeaveProcess. Erasing afterwards covers a thread that never removed
    // itself; erasing an absent pointer does nothing.
    for (;;) {  // its other threads end at their next wait
        SimThread* other = nullptr;
        {
            std::lock_guard lk(process.lock);
            if (!process.threads.empty()) other = process.threads.front();
        }
        if (!other) break;
        DISPATCHER_HEADER* header = &other->Header;
        WaitForObjects(1, &header, WaitAny, nullptr, "the end of its process's thread " + other->Name());
        std::lock_guard lk(process.lock);
        std::erase(process.threads, other);
    }
    // Cleanup runs before hasEnded and ended are set, so anyone waiting on ended sees the process
    // only once its modules, handles and memory are gone.
    CurrentKernel().Io().ThreadEnding(Scheduler::Current());
    RunProcessEndHooks(process.id);
    UnloadProcessModules(process.id);
    UserHandles::Instance().CloseProcessHandles(process.id);
    FreeProcessMemory(process.id);
    process.hasEnded = true;
    KeSetEvent(&process.ended, 0, FALSE);
}

void ProcessMain(const std::shared_ptr<Process>& process) {
    t_process = process;
    DWORD code = 0;
    try {
        code = RunProgram(*process);
        // RunProgram returns normally when the image or entry is missing, so its recorded failure
        // is reported here.
        if (!process->failure.empty()) Report(*process, process->failure);  // it did not start
    } catch (const ProcessExit& exit) {
        code = exit.code;
    } catch (const ThreadExit&) {
        // ThreadExit reaches the main thread only after TerminateProcessThreads, which has already
        // stored the code.
        code = process->exitCode;  // terminated: the code is already set
    } catch (const ProgramFailure& failure) {
        Report(*process, "a layer check failed: " + failure.message);
        code = DWORD(STATUS_ASSERTION_FAILURE);
    } catch (const std::exception& e) {
        Report(*process, std::string("an unhandled C++ exception: ") + e.what());
        code = kCppExceptionCode;
    } catch (...) {
        Report(*process, "an unhandled C++ exception");
        code = kCppExceptionCode;
    }
    EndProcess(*process, code);
    t_process.reset();
    t_ending = false;
}

}  // namespace

Process& CurrentProcess() { return t_process ? *t_process : *Table().first; }

std::shared_ptr<Process> CurrentProcessShared() { return t_process ? t_process : Table().first; }

void AddProcessThread(Process& process, SimThread* thread) {
    // Threads of the first process are not tracked, so no process end waits for them.
    if (!process.program) return;  // a thread that has ended already is waited for at once
    std::lock_guard lk(process.lock);
    process.threads.push_back(thread);
}

void JoinProcess(const std::shared_ptr<Process>& process) {
    if (process->program) t_process = process;
}

void LeaveProcess() {
    if (!t_process) return;
    {
        std::lock_guard lk(t_process->lock);
        // Removing itself here keeps EndProcess from waiting on a thread that has already left.
        std::erase(t_process->threads, Scheduler::Current());
    }
    t_process.reset();
}

// Threads with no program process also count as ending, so their waits are never ended by a
// process's termination.
bool ThreadIsEndingItsProcess() { return t_ending || !t_process; }

std::shared_ptr<Process> StartProcess(const std::u16string& image, const std::u16string& commandLine,
                                      const std::u16string& currentFolder, SimThread** mainThread) {
    auto process = std::make_shared<Process>();
    process->program = true;
    process->image = image;
    process->commandLine = commandLine;
    process->commandLineAnsi = WideToAnsi(commandLine);
    process->currentFolder = currentFolder;
    process->startTicks = CurrentKernel().Sched().Now();
    KeInitializeEvent(&process->ended, NotificationEvent, FALSE);
    KeInitializeEvent(&process->terminating, NotificationEvent, FALSE);
    {
        ProcessTable& table = Table();
        std::lock_guard lk(table.lock);
        // Ids are handed out under the table lock as 0x100, 0x104, 0x108 and so on, and are never
        // reused until ResetProcesses.
        process->id = table.nextId;
        table.nextId += 4;
        table.started.push_back(process);
    }
    // When the image has no backslash, npos + 1 wraps to 0 and the whole image becomes the name.
    const std::u16string name = image.substr(image.find_last_of(u'\\') + 1);
    process->mainThread = CurrentKernel().Sched().StartThread(ToU8(name) + " (process " + std::to_string(process->id) + ")",
                                                               false, [process] { ProcessMain(process); });
    *mainThread = process->mainThread;
    return process;
}

void FailProcess(Process& process, const std::string& what, DWORD code) {
    {
        std::lock_guard lk(process.lock);
        // Only the first failure is reported and terminates; a process that already has a failure
        // keeps its first report and exit code.
        if (!process.failure.empty()) return;
    }
    Report(process, what);
    TerminateProcessThreads(process, code);
}

// Returns without waiting; the threads end at their next wait, and the main thread then runs
// EndProcess.
void TerminateProcessThreads(Process& process, DWORD exitCode) {
    DWORD expected = STILL_ACTIVE;
    process.exitCode.compare_exchange_strong(expected, exitCode);
    KeSetEvent(&process.terminating, 0, FALSE);
}

std::vector<ProcessRecord> ProcessRecords() {
    ProcessTable& table = Table();
    std::lock_guard lk(table.lock);
    std::vector<ProcessRecord> records;
    for (const auto& p : table.started) {
        std::lock_guard plk(p->lock);
        // The exit code is shown only once the process has ended; until then the record says
        // STILL_ACTIVE, even if a termination code is already stored.
        records.push_back({p->id, p->image, p->commandLine, p->hasEnded.load(),
                           p->hasEnded ? p->exitCode.load() : DWORD(STILL_ACTIVE), p->failure});
    }
    return records;
}

std::size_t RunningProcessCount() {
    std::size_t running = 0;
    for (const auto& record : ProcessRecords()) running += record.ended ? 0 : 1;
    return running;
}

// Processes still running are dropped from the table but are not ended; EndAllProcesses does that.
void ResetProcesses() {
    ProcessTable& table = Table();
    std::lock_guard lk(table.lock);
    table.started.clear();
    table.first = MakeFirstProcess();
    table.nextId = 0x100;
    ResetNamespace();
}

void EndAllProcesses(DWORD exitCode) {
    std::vector<std::shared_ptr<Process>> running;
    {
        ProcessTable& table = Table();
        std::lock_guard lk(table.lock);
        for (const auto& p : table.started)
            if (!p->hasEnded) running.push_back(p);
    }
    // Every process is signalled before any is waited for, so they all wind down at the same time.
    for (const auto& p : running) TerminateProcessThreads(*p, exitCode);
    for (const auto& p : running) {
        DISPATCHER_HEADER* header = &p->ended.Header;
        WaitForObjects(1, &header, WaitAny, nullptr, "the end of process " + std::to_string(p->id));
    }
}

bool TerminateProcessById(DWORD processId, DWORD exitCode) {
    std::shared_ptr<Process> found;
    {
        ProcessTable& table = Table();
        std::lock_guard lk(table.lock);
        for (const auto& p : table.started)
            if (p->id == processId && !p->hasEnded) found = p;
    }
    if (!found) return false;
    TerminateProcessThreads(*found, exitCode);
    return true;
}

void CloseFirstProcessHandles() {
    if (Scheduler::Current()) CurrentKernel().Io().ThreadEnding(Scheduler::Current());
    UserHandles::Instance().CloseProcessHandles(kFirstProcessId);
}

void ProgramFault(const std::string& message) {
    // Inside a program the throw unwinds to ProcessMain, which reports it and ends only that
    // process; on other threads, or during a process's end, it bugchecks.
    if (t_process && !t_ending) throw ProgramFailure{message};
    BugCheck(MANUALLY_INITIATED_CRASH, message);
}

}  // namespace pf

using pf::CurrentProcess;

void ExitProcess(UINT exitCode) {
    pf::Process& process = CurrentProcess();
    if (!process.program) pf::BugCheck(MANUALLY_INITIATED_CRASH, "ExitProcess called outside a program");
    // The main thread unwinds to ProcessMain with its code. Any other thread stores the code,
    // signals the process's end and throws to end only itself.
    if (pf::Scheduler::Current() == process.mainThread) throw pf::ProcessExit{exitCode};
    pf::TerminateProcessThreads(process, exitCode);
    throw pf::ThreadExit{NTSTATUS(exitCode)};
}

DWORD GetCurrentProcessId() { return CurrentProcess().id; }

// Returns a pointer into the process's own string, which stays valid while the Process object
// lives.
LPWSTR GetCommandLineW() { return CurrentProcess().commandLine.data(); }
LPSTR GetCommandLineA() { return CurrentProcess().commandLineAnsi.data(); }
