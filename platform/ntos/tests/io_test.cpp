// The I/O path from a user program to a driver and back: held requests pend until completed or
// cancelled (by CancelIo and by the end of the issuing thread, exactly once under races), buffered
// copy-back rules, neither-buffered probing, access bits, and the I/O manager's checks.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "pf/machine.h"
#include "testsupport/held_request_driver.h"
#include "windows.h"

namespace {

using namespace testsupport;

// Each test gets a fresh machine: gtest constructs the fixture, which builds the machine member,
// before it calls SetUp, so the driver is always loaded into a running machine. The machine is
// destroyed with the fixture after every test.
class IoTest : public testing::Test {
protected:
    void SetUp() override {
        // The threadsafe style runs a death test's statement in a freshly started copy of the test
        // binary, where the fixture and its machine are built anew. A plain fork would copy only
        // the calling thread and none of the machine's threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_EQ(machine.LoadDriver(HeldRequestDriverEntry, u"PfTest"), STATUS_SUCCESS);
    }
    // Read and write access is the default, so IOCTL_TEST_WRITE_ACCESS passes unless a test asks
    // for less. Share mode 0 and OPEN_EXISTING mean only an existing device opens. Passing
    // FILE_FLAG_OVERLAPPED makes the handle asynchronous.
    HANDLE Open(DWORD flags = 0, DWORD access = GENERIC_READ | GENERIC_WRITE) {
        return CreateFileA("\\\\.\\PfTest", access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    }
    // Opens its own synchronous handle, so the call blocks until the driver answers, and returns
    // the count the driver writes into n. EXPECT rather than ASSERT is used because gtest's ASSERT
    // macros only work in functions returning void.
    ULONG CompleteHeld() {
        HANDLE h = Open();
        ULONG n = 0;
        DWORD bytes = 0;
        EXPECT_TRUE(DeviceIoControl(h, IOCTL_TEST_COMPLETE_HELD, nullptr, 0, &n, sizeof n, &bytes, nullptr));
        CloseHandle(h);
        return n;
    }
    pf::Machine machine{{}};
};

TEST_F(IoTest, HeldRequestPendsUntilTheDriverCompletesIt) {
    HANDLE h = Open(FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    OVERLAPPED ov{};
    // The event starts signalled, so the 100 ms timeout below fails only if issuing the request
    // reset it. If the issue left it set, the wait would return at once.
    ov.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // issue resets it
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 100), WAIT_TIMEOUT);
    DWORD bytes;
    // With bWait FALSE the call reports ERROR_IO_INCOMPLETE for a pending request instead of
    // blocking.
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_INCOMPLETE));

    // Exactly one request is held at this point, so the driver reports completing 1.
    EXPECT_EQ(CompleteHeld(), 1u);
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0);
    // The event is already signalled, so waiting with TRUE returns at once.
    EXPECT_TRUE(GetOverlappedResult(h, &ov, &bytes, TRUE));
    CloseHandle(ov.hEvent);
    CloseHandle(h);
}

TEST_F(IoTest, CancelIoAndTheEndOfTheThreadCancelHeldRequests) {
    HANDLE h = Open(FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The result is not checked here, because the previous test already established that a held
    // request pends. CancelIo then ends it.
    DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov);
    ASSERT_TRUE(CancelIo(h));
    DWORD bytes;
    // Waits until the cancellation ends the request. It then fails with ERROR_OPERATION_ABORTED
    // rather than succeeding.
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &bytes, TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_OPERATION_ABORTED));

    // A thread that ends with a request still held: the request is cancelled as the thread ends.
    struct Issue {
        HANDLE file;
        OVERLAPPED ov;
    };
    // Kept on the heap and freed only after the thread has ended and its event has been checked.
    // The OVERLAPPED must stay valid until the request ends, and that happens as the thread ends.
    // The lambda captures nothing, so it converts to the function pointer CreateThread needs.
    auto* issue = new Issue{h, {}};
    issue->ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* i = static_cast<Issue*>(p);
        DeviceIoControl(i->file, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &i->ov);
        return 0;
    }, issue, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    // The event is signalled by the time the thread's handle is, so the cancellation finished as
    // part of the thread ending.
    EXPECT_EQ(WaitForSingleObject(issue->ov.hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(NTSTATUS(issue->ov.Internal), STATUS_CANCELLED);
    // Two cancellations so far: one by CancelIo and one by the thread's end. Nothing is left held.
    EXPECT_EQ(HeldRequestDriverCounts().cancelled, 2u);
    EXPECT_EQ(HeldRequestDriverCounts().held, 0u);
    CloseHandle(issue->ov.hEvent);
    delete issue;
    CloseHandle(thread);
    CloseHandle(ov.hEvent);
    CloseHandle(h);
}

// Issuer threads hold requests while the main thread completes them and each issuer cancels its
// own at once: every request ends exactly once, either completed or cancelled, whether the driver
// takes the cancel routine under the cancel spin lock or (every other round) with
// IoSetCancelRoutine alone.
TEST_F(IoTest, CompletionRacingCancellationEndsEachRequestExactlyOnce) {

    // 200 rounds of 4 issuers make 800 requests, which the counts below must account for exactly
    // once each.
    constexpr int kRounds = 200;
    constexpr int kIssuers = 4;
    // finished is touched only by its issuer's thread, and rounds never overlap, so finished
    // equals the round number. For example, in round 3 finished is 3: the issuer calls CancelIo,
    // and the completer sends the LOCKLESS code. In round 2 there is no CancelIo and the code is
    // IOCTL_TEST_COMPLETE_HELD.
    struct Issuer {
        HANDLE file;
        int finished = 0;
    };
    std::vector<Issuer> issuers(kIssuers);
    for (auto& i : issuers) i.file = Open(FILE_FLAG_OVERLAPPED);
    HANDLE completer = Open();
    for (int round = 0; round < kRounds; ++round) {
        std::vector<HANDLE> threads;
        for (auto& issuer : issuers) {
            threads.push_back(CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
                auto* i = static_cast<Issuer*>(p);
                OVERLAPPED ov{};
                ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
                // Waits only if the request actually pends. A request refused or finished at once
                // is still counted as a finished round.
                if (!DeviceIoControl(i->file, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov) &&
                    GetLastError() == ERROR_IO_PENDING) {
                    if (i->finished % 2) CancelIo(i->file);
                    DWORD bytes;
                    // Waits with TRUE until the request ends, whether completion or cancellation
                    // wins.
                    GetOverlappedResult(i->file, &ov, &bytes, TRUE);
                }
                ++i->finished;
                CloseHandle(ov.hEvent);
                return 0;
            }, &issuer, 0, nullptr));
        }
        ULONG n;
        DWORD bytes;
        // A request held after one complete command is caught by the next pass. Threads of even
        // rounds do not cancel, so they end only once completed, which is why the loop repeats.
        // The wait for all threads times out after 1 ms and returns WAIT_OBJECT_0 only when all
        // have ended.
        while (true) {
            DeviceIoControl(completer, round % 2 ? IOCTL_TEST_COMPLETE_HELD_LOCKLESS : IOCTL_TEST_COMPLETE_HELD,
                            nullptr, 0, &n, sizeof n, &bytes, nullptr);
            if (WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, 1) == WAIT_OBJECT_0) break;
        }
        for (HANDLE t : threads) CloseHandle(t);
    }
    auto counts = HeldRequestDriverCounts();
    // Every one of the 800 requests counted once, completed or cancelled. Nothing still held and
    // no IRP left alive.
    EXPECT_EQ(counts.completed + counts.cancelled, ULONG(kRounds * kIssuers));
    EXPECT_EQ(counts.held, 0u);
    EXPECT_EQ(machine.Io().LiveIrpCount(), 0u);
    for (auto& i : issuers) CloseHandle(i.file);
    CloseHandle(completer);
}

// status and information are what the driver is told to answer with. bytesCopied is how many
// leading bytes of the output should hold the driver's 0xAB.
struct CopyBackCase {
    NTSTATUS status;
    ULONG information;
    BOOL succeeds;
    DWORD error;
    DWORD bytesCopied;
};

TEST_F(IoTest, BufferedCopyBackFollowsTheStatus) {
    const CopyBackCase cases[] = {
        {STATUS_SUCCESS, 6, TRUE, 0, 6},
        {STATUS_BUFFER_OVERFLOW, 4, FALSE, ERROR_MORE_DATA, 4},   // a warning copies back
        {STATUS_INVALID_PARAMETER, 6, FALSE, ERROR_INVALID_PARAMETER, 0},  // an error copies nothing
    };
    HANDLE h = Open();
    for (const auto& c : cases) {
        // IOCTL_TEST_STATUS reads its answer from these two ULONGs: the status to return and the
        // byte count to report.
        ULONG in[2] = {ULONG(c.status), c.information};
        UCHAR out[8];
        // The 0x11 fill tells bytes that were never copied back apart from the driver's 0xAB.
        std::memset(out, 0x11, sizeof out);
        DWORD bytes = 0xFFFF;
        BOOL ok = DeviceIoControl(h, IOCTL_TEST_STATUS, in, sizeof in, out, sizeof out, &bytes, nullptr);
        EXPECT_EQ(ok, c.succeeds) << std::hex << c.status;
        // GetLastError is meaningful only after a failure.
        if (!ok) {
            EXPECT_EQ(GetLastError(), c.error) << std::hex << c.status;
        }
        // With STATUS_BUFFER_OVERFLOW and 4, out[0..3] must be 0xAB and out[4..7] keep 0x11. With
        // STATUS_INVALID_PARAMETER, all 8 keep 0x11.
        for (DWORD i = 0; i < sizeof out; ++i) EXPECT_EQ(out[i], i < c.bytesCopied ? 0xAB : 0x11) << i;
    }
    CloseHandle(h);
}

// The system buffer is not zeroed past the input: a driver that reports bytes it never wrote
// hands back the pattern that stands for another request's leftovers.
TEST_F(IoTest, BytesADriverReportsButNeverWroteAreNotZeros) {
    HANDLE h = Open();
    const UCHAR in[3] = {1, 2, 3};
    UCHAR out[8] = {};
    DWORD bytes = 0;
    // const_cast only because DeviceIoControl takes a non-const input pointer.
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_TEST_REPORT_UNWRITTEN, const_cast<UCHAR*>(in), sizeof in, out, sizeof out,
                                &bytes, nullptr));
    ASSERT_EQ(bytes, sizeof out);
    // Three input bytes come back as 1, 2 and 3. The five reported but unwritten bytes hold
    // kStaleSystemBufferByte.
    for (DWORD i = 0; i < sizeof out; ++i) EXPECT_EQ(out[i], i < sizeof in ? in[i] : pf::kStaleSystemBufferByte) << i;
    CloseHandle(h);
}

// METHOD_OUT_DIRECT and METHOD_IN_DIRECT: the output buffer reaches the driver through an MDL,
// written (read) in place; an IN_DIRECT buffer needs only to be readable.
TEST_F(IoTest, DirectRequestsDescribeTheOutputBufferWithAnMdl) {
    HANDLE h = Open();
    // Checking the first and the last byte shows the fill reached both pages through the MDL.
    auto* buffer = static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), 0, 6000));  // spans a page boundary
    UCHAR fill = 0x3C;
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_TEST_DIRECT_FILL, &fill, 1, buffer, 6000, &bytes, nullptr));
    EXPECT_EQ(bytes, 6000u);
    EXPECT_EQ(buffer[0], 0x3C);
    EXPECT_EQ(buffer[5999], 0x3C);

    // 0 + 1 + … + 15 = 120. The driver reports the sum as the transferred byte count.
    for (int i = 0; i < 16; ++i) buffer[i] = UCHAR(i);
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_TEST_DIRECT_SUM, nullptr, 0, buffer, 16, &bytes, nullptr));
    EXPECT_EQ(bytes, 120u);
    // A freshly committed read-only page reads as zeros, so the IN_DIRECT sum succeeds with 0. The
    // same page is then refused for OUT_DIRECT.
    auto* readOnly = VirtualAlloc(nullptr, 16, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_TEST_DIRECT_SUM, nullptr, 0, readOnly, 16, &bytes, nullptr));
    EXPECT_EQ(bytes, 0u);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_DIRECT_FILL, &fill, 1, readOnly, 16, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS)) << "an OUT_DIRECT buffer must be writable";
    VirtualFree(readOnly, 0, MEM_RELEASE);
    HeapFree(GetProcessHeap(), 0, buffer);
    CloseHandle(h);
}

// A dispatch routine's answer must agree with what it did to the request.
TEST_F(IoTest, ADispatchAnswerThatDisagreesWithTheRequestIsABugCheck) {
    // Each kind is sent to the driver as a ULONG. Its message is appended to the common prefix of
    // the expected report.
    const struct {
        TestMisanswer kind;
        const char* message;
    } cases[] = {
        {kPendingWithoutMark, "returned STATUS_PENDING without marking the IRP pending"},
        {kMarkedButNotPending, "marked the IRP pending but returned 0x00000000 instead of STATUS_PENDING"},
        {kOtherThanCompleted, "returned 0xC0000001 but its request completed with 0x00000000"},
    };
    for (const auto& c : cases) {
        // Each case runs in its own child, since the bug check ends that process. The doubled
        // backslashes become regex escapes matching single backslashes in \Driver\PfTest.
        EXPECT_DEATH(
            {
                HANDLE h = Open();
                ULONG kind = c.kind;
                DWORD bytes;
                DeviceIoControl(h, IOCTL_TEST_MISANSWER, &kind, sizeof kind, nullptr, 0, &bytes, nullptr);
            },
            std::string("DRIVER_VERIFIER_IOMANAGER_VIOLATION.*IRP_MJ_DEVICE_CONTROL dispatch routine of "
                        "\\\\Driver\\\\PfTest ") + c.message);
    }
}

TEST_F(IoTest, NeitherBufferedRequestsProbeTheUserRange) {
    HANDLE h = Open();
    auto* heap = static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), 0, 16));
    for (int i = 0; i < 16; ++i) heap[i] = UCHAR(i);
    ULONG sum = 0;
    DWORD bytes;
    // The driver probes and reads the 16 heap bytes in place and sums them to 120.
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_TEST_PROBE_SUM, heap, 16, &sum, sizeof sum, &bytes, nullptr));
    EXPECT_EQ(sum, 120u);

    static UCHAR notUserMemory[16];  // a program's static data is not a registered user range here
    struct Case {
        const void* input;
        ULONG length;
    } bad[] = {{heap + 8, 16}, {notUserMemory, 16}, {reinterpret_cast<void*>(0x10), 4}};
    for (const auto& c : bad) {
        EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_PROBE_SUM, const_cast<void*>(c.input), c.length, &sum, sizeof sum,
                                     &bytes, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
    }
    HeapFree(GetProcessHeap(), 0, heap);
    CloseHandle(h);
}

TEST_F(IoTest, BufferedRequestsWhoseLengthsOverrunTheCallersBuffersFail) {
    HANDLE h = Open();
    // Blocks are allocated at exactly the stated sizes, so any length beyond them runs off the
    // block.
    auto* in = static_cast<ULONG*>(HeapAlloc(GetProcessHeap(), 0, 8));
    in[0] = ULONG(STATUS_SUCCESS);
    in[1] = 8;  // the driver answers 8 bytes of 0xAB
    auto* out = static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), 0, 8));
    auto* shortOut = static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), 0, 4));
    // A committed page that cannot be written, used as an output.
    auto* readOnly = VirtualAlloc(nullptr, 8, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
    // Each case names one buffer problem and whether the request should still succeed. Only the
    // first has both lengths inside their blocks.
    struct Case {
        const char* what;
        void* input;
        DWORD inLength;
        void* output;
        DWORD outLength;
        bool succeeds;
    } cases[] = {
        {"both inside their blocks", in, 8, out, 8, true},
        {"an input length past its block", in, 16, out, 8, false},
        {"an output length past its block", in, 8, shortOut, 8, false},
        {"a read-only output", in, 8, readOnly, 8, false},
        {"no input with a length", nullptr, 8, out, 8, false},
        {"no output with a length", in, 8, nullptr, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs are refilled each case, so a write from an earlier case cannot hide one
        // from this case.
        std::memset(out, 0x11, 8);
        std::memset(shortOut, 0x11, 4);
        DWORD bytes = 0;
        EXPECT_EQ(DeviceIoControl(h, IOCTL_TEST_STATUS, c.input, c.inLength, c.output, c.outLength, &bytes, nullptr) !=
                      FALSE,
                  c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(out[7], 0xAB);
        } else {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
            // In every refused case the 4-byte block keeps its 0x11 fill.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(shortOut[i], 0x11) << "nothing is written into a refused buffer";
        }
    }
    VirtualFree(readOnly, 0, MEM_RELEASE);
    HeapFree(GetProcessHeap(), 0, shortOut);
    HeapFree(GetProcessHeap(), 0, out);
    HeapFree(GetProcessHeap(), 0, in);
    CloseHandle(h);
}

// Buffers that are not mapped as the call needs them: the request fails with ERROR_NOACCESS before
// it reaches the driver, and the machine goes on.
TEST_F(IoTest, BufferedRequestsWithUnmappedBuffersFailWithoutFaulting) {
    HANDLE h = Open();
    // Asks the driver for success with 8 bytes reported.
    ULONG in[2] = {ULONG(STATUS_SUCCESS), 8};
    UCHAR out[8];
    // Allocated and released at once, so the address is known but no longer mapped.
    void* released = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    VirtualFree(released, 0, MEM_RELEASE);
    void* noAccess = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* readOnly = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);  // not a user range
    // An address in the upper, kernel half of the address space, never a user buffer.
    auto* kernelHalf = reinterpret_cast<void*>(ULONG_PTR(0xFFFF800000001000));
    // Runs from the last page of a block into a page that is not mapped.
    auto* pair = static_cast<UCHAR*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // Only the first page of the pair stays mapped. An 8-byte output at offset 4092 ends at 4100,
    // 4 bytes into the hole.
    munmap(pair + 4096, 4096);
    struct Case {
        const char* what;
        void* input;
        void* output;
    } cases[] = {
        {"a released region as input", released, out},
        {"a released region as output", in, released},
        {"an inaccessible page as input", noAccess, out},
        {"an inaccessible page as output", in, noAccess},
        {"a read-only page as output", in, readOnly},
        {"a kernel-half address as input", kernelHalf, out},
        {"a kernel-half address as output", in, kernelHalf},
        {"an output that runs into an unmapped page", in, pair + 4092},
    };
    // An unchanged completed count after the loop shows no refused request reached the driver.
    const ULONG before = HeldRequestDriverCounts().completed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD bytes = 0;
        EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_STATUS, c.input, sizeof in, c.output, sizeof out, &bytes, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
    }
    EXPECT_EQ(HeldRequestDriverCounts().completed, before);
    DWORD bytes = 0;
    // A valid request afterwards still succeeds with 8 bytes, so the refusals left the machine
    // working.
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_TEST_STATUS, in, sizeof in, out, sizeof out, &bytes, nullptr));
    EXPECT_EQ(bytes, 8u);
    // Only the first page of the pair is unmapped here, because the second is already gone.
    munmap(pair, 4096);
    munmap(readOnly, 4096);
    munmap(noAccess, 4096);
    CloseHandle(h);
}

// One thread waits in a request while another closes the handle: the cleanup ends the request, and
// the file object lives until the waiter has finished with it (AddressSanitizer watches the rest).
TEST_F(IoTest, ClosingAHandleWhileAnotherThreadWaitsOnItEndsTheWait) {
    // The waiting thread writes its result and error here. The main thread reads them only after
    // waiting on that thread's handle.
    struct Waiter {
        HANDLE file;
        bool overlapped;
        BOOL ok = TRUE;
        DWORD error = 0;
    };
    // Captures nothing, so it converts to the thread routine pointer CreateThread takes.
    auto waitOn = [](LPVOID p) -> DWORD {
        auto* w = static_cast<Waiter*>(p);
        if (w->overlapped) {
            OVERLAPPED ov{};  // no event: the wait is on the file object itself
            DeviceIoControl(w->file, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov);
            DWORD bytes;
            w->ok = GetOverlappedResult(w->file, &ov, &bytes, TRUE);
        } else {
            DWORD bytes;
            w->ok = DeviceIoControl(w->file, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, &bytes, nullptr);
        }
        w->error = GetLastError();
        return 0;
    };
    for (bool overlapped : {false, true}) {
        SCOPED_TRACE(overlapped ? "overlapped, waiting in GetOverlappedResult" : "synchronous, waiting in DeviceIoControl");
        Waiter w{Open(overlapped ? FILE_FLAG_OVERLAPPED : 0), overlapped};
        HANDLE thread = CreateThread(nullptr, 0, waitOn, &w, 0, nullptr);
        while (HeldRequestDriverCounts().held == 0) Sleep(1);
        // A second request of a synchronous handle waits for the first; it finds the handle closed.
        Waiter queued{w.file, false};
        // A second thread exists only for the synchronous handle. For the overlapped one it stays
        // nullptr, and the check below skips it.
        HANDLE second = overlapped ? nullptr : CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
            auto* q = static_cast<Waiter*>(p);
            DWORD bytes;
            q->ok = DeviceIoControl(q->file, IOCTL_TEST_WRITE_ACCESS, nullptr, 0, nullptr, 0, &bytes, nullptr);
            q->error = GetLastError();
            return 0;
        }, &queued, 0, nullptr);
        // Gives the second request a chance to queue behind the held one before the handle closes.
        Sleep(1);
        // The close happens while the driver still holds the first request. The cleanup has to end
        // it, so the waiter sees ERROR_OPERATION_ABORTED.
        EXPECT_TRUE(CloseHandle(w.file));
        WaitForSingleObject(thread, INFINITE);
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.error, DWORD(ERROR_OPERATION_ABORTED));
        if (second) {
            WaitForSingleObject(second, INFINITE);
            EXPECT_FALSE(queued.ok);
            // The queued request finds the handle already closed.
            EXPECT_EQ(queued.error, DWORD(ERROR_INVALID_HANDLE));
            CloseHandle(second);
        }
        CloseHandle(thread);
    }
    // Both rounds leave no IRP alive, including the queued one.
    EXPECT_EQ(machine.Io().LiveIrpCount(), 0u);
}

TEST_F(IoTest, AccessBitsOfTheCodeAreCheckedAgainstTheHandle) {
    // A handle without write access: the write bit in the control code is refused before it
    // reaches the driver.
    HANDLE readOnly = Open(0, GENERIC_READ);
    DWORD bytes;
    EXPECT_FALSE(DeviceIoControl(readOnly, IOCTL_TEST_WRITE_ACCESS, nullptr, 0, nullptr, 0, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    HANDLE readWrite = Open();
    EXPECT_TRUE(DeviceIoControl(readWrite, IOCTL_TEST_WRITE_ACCESS, nullptr, 0, nullptr, 0, &bytes, nullptr));
    CloseHandle(readOnly);
    CloseHandle(readWrite);
    // Opening a name no device registered fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(CreateFileA("\\\\.\\NoSuchDevice", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(IoTest, CompletingTwiceAndLeakingPoolAtUnloadAreBugChecks) {
    // Each misuse runs in its own child, since the bug check ends that process.
    EXPECT_DEATH(
        {
            HANDLE h = Open();
            DWORD bytes;
            DeviceIoControl(h, IOCTL_TEST_COMPLETE_TWICE, nullptr, 0, nullptr, 0, &bytes, nullptr);
        },
        "MULTIPLE_IRP_COMPLETE_REQUESTS");
    // The driver allocates a 64-byte block tagged 'Leak' and never frees it, so unloading reports
    // it. The (.|\n)* part lets the match cross the report's line breaks.
    EXPECT_DEATH(
        {
            HANDLE h = Open();
            DWORD bytes;
            DeviceIoControl(h, IOCTL_TEST_LEAK_POOL, nullptr, 0, nullptr, 0, &bytes, nullptr);
            CloseHandle(h);
            machine.UnloadDrivers();
        },
        "DRIVER_VERIFIER_DETECTED_VIOLATION.*without freeing 1 pool blocks(.|\n)*'Leak' 64 bytes");
}

}  // namespace

namespace {

// A driver loaded by module name rather than by entry point. A name with no module behind it gives
// STATUS_DLL_NOT_FOUND.
TEST(DriverLoadingTest, ADriverModuleIsLoadedByNameAndUnloadedCleanly) {
    pf::Machine machine({});
    EXPECT_EQ(machine.LoadDriver("no_such_driver", u"Missing"), STATUS_DLL_NOT_FOUND);
    ASSERT_EQ(machine.LoadDriver("pf_test_driver", u"PfTest"), STATUS_SUCCESS);
    HANDLE h = CreateFileA("\\\\.\\PfTest", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    machine.UnloadDrivers();
    // Unloading removes every device name and link name the driver created.
    EXPECT_TRUE(machine.Io().DeviceNames().empty());
    EXPECT_TRUE(machine.Io().LinkNames().empty());
}

}  // namespace
