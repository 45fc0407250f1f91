// The processes of the machine and the binding of threads to them (kernel32's process model).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ntos/ke.h"
#include "pf/process.h"
#include "pf/thread.h"

namespace pf {

struct Process {
    DWORD id = kFirstProcessId;
    bool program = false;  // false for the machine's first process
    std::u16string image;
    std::u16string commandLine;
    std::string commandLineAnsi;

    std::mutex lock;
    std::u16string currentFolder = u"C:\\";
    std::vector<SimThread*> threads;  // its threads but the main one, while they run
    SimThread* mainThread = nullptr;
    std::string failure;
    std::int64_t startTicks = 0;
    std::atomic<bool> shutdownEnabled{false};  // its token's shutdown privilege is enabled  // the machine clock at its start (the run-time library's clock)

    KEVENT ended{};        // notification: set when the process has ended
    KEVENT terminating{};  // notification: set to end the process's threads
    std::atomic<DWORD> exitCode{259};
    std::atomic<bool> hasEnded{false};
};

// The calling thread's process (the first process for threads of no program).
Process& CurrentProcess();
std::shared_ptr<Process> CurrentProcessShared();
// A thread that CreateThread starts belongs to its creator's process: the creator adds it (so the
// process's end waits for it even before it runs), the thread binds itself to the process when it
// starts and leaves it when it ends.
void AddProcessThread(Process& process, SimThread* thread);
void JoinProcess(const std::shared_ptr<Process>& process);
void LeaveProcess();
// True once the calling thread runs its process's end: its waits no longer end it.
bool ThreadIsEndingItsProcess();

// Starts a program's process (CreateProcess checked the file); the handles' objects are returned.
std::shared_ptr<Process> StartProcess(const std::u16string& image, const std::u16string& commandLine,
                                      const std::u16string& currentFolder, SimThread** mainThread);
// Sets the exit code (when none is set yet) and ends the process's threads at their next wait.
void TerminateProcessThreads(Process& process, DWORD exitCode);

// Frees what the process allocated from its heap (HeapAlloc, GlobalAlloc, LocalAlloc).
void FreeProcessMemory(DWORD processId);

// A new machine's namespace of named objects is empty (handles a test kept keep their objects).
void ResetNamespace();

// Thrown by ProgramFault inside a program.
struct ProgramFailure {
    std::string message;
};
// What ends a program's thread abnormally (an exception it did not catch) ends its process, with
// the report; `code` is the exit code.
void FailProcess(Process& process, const std::string& what, DWORD code);
// The exit code of a process that an unhandled C++ exception ended.
inline constexpr DWORD kCppExceptionCode = 0xE06D7363;

}  // namespace pf
