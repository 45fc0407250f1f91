// Register access, the GPIO shadow and the buses behind the lines: what each operation puts on the
// port bus, and well-formed traffic while a dispatch-level reader and the interrupt routine share
// the lines with passive-level writers.
#include <cstring>
#include <functional>

#include "hardware_fixture.h"
#include "pf/port_space.h"
#include "pf/thread.h"

namespace hwtest {
namespace {

using pf::card::PortAccess;

class HardwareBusTest : public HardwareTest {
protected:
    std::vector<PortAccess> Writes() {
        std::vector<PortAccess> writes;
        for (const PortAccess& a : rig.card.Ports().Entries())
            if (a.write) writes.push_back(a);
        return writes;
    }

    CardRig rig{Edition::Tessaly, kCtrlBaseA, kMtBaseA};
};

TEST_F(HardwareBusTest, WriteGpioChangesOnlyTheMaskedLinesAndWritesBothDataRegisters) {
    // Sets all 24 lines (mask 0x00FFFFFF) to a known latch, so the second write's expected
    // register values follow from the driver's shadow alone.
    rig.hw->WriteGpio(0x00A5F0F0, 0x00FFFFFF);
    rig.ClearLogs();
    const ULONG callsBefore = rig.adapter.sync.calls;
    rig.hw->WriteGpio(0x40000, 0x40000);
    const std::vector<PortAccess> expected = {{Bank::Controller, 0x14, 2, true, 0xF0F0},
                                              {Bank::Controller, 0x1E, 1, true, 0xA5 | 0x04}};
    // The log holds exactly the two writes and no read, so the new values come from the shadow,
    // not from reading the port back.
    EXPECT_EQ(rig.card.Ports().Entries(), expected);  // nothing read back
    EXPECT_EQ(rig.card.Lines().Latch(), 0x00A5F0F0u | 0x40000);
    // The whole masked write counts as a single CallSynchronizedRoutine.
    EXPECT_EQ(rig.adapter.sync.calls, callsBefore + 1);  // one step under the interrupt lock

    rig.hw->WriteGpioFromIsr(0, 0x2000);  // the interrupt routine's own path takes no lock again
    EXPECT_EQ(rig.adapter.sync.calls, callsBefore + 1);
    EXPECT_EQ(rig.card.Lines().Latch(), (0x00A5F0F0u | 0x40000) & ~0x2000u);
}

TEST_F(HardwareBusTest, ModifyRegisterReadsOnceAndWritesByMode) {
    struct Case {
        // The low nibble of mode is the access width. In these cases mode 0x01 turns before 0xFF
        // with bits 0x3F into 0xC0 (bits cleared), and 0x11 turns 0x01 with bits 0x1A into 0x1B
        // (bits set). MODIFY_PULSE adds a second write of the old value, and MODIFY_LOCKED adds
        // one adapter lock.
        ULONG bank, offset, bits, mode;
        ULONG before;
        std::vector<ULONG> written;
        bool locked;
    };
    const Case cases[] = {
        {2, 0x2C, 0x3F, 0x01, 0xFF, {0xC0}, false},
        {2, 0x2C, 0x3F, 0x01 | MODIFY_PULSE, 0xFF, {0xC0, 0xFF}, false},
        {2, 0x2C, 0x1A, 0x11, 0x01, {0x1B}, false},
        {2, 0x3C, 0x000F, 0x02 | MODIFY_LOCKED, 0xA00F, {0xA000}, true},
        {2, 0x2C, 0x10000, 0x14, 0x1, {0x10001}, false},
        {1, 0x07, 0x80, 0x11 | MODIFY_LOCKED, 0x03, {0x83}, true},
    };
    for (const Case& c : cases) {
        // Seeds the register at the case's width. The & 0xF strips the flags, so only the width is
        // passed.
        rig.hw->WriteRegister(c.bank, c.offset, c.before, c.mode & 0xF);
        rig.ClearLogs();
        // Snapshot so that only the locks ModifyRegister itself takes are counted.
        const ULONG locks = rig.adapter.locks;
        rig.hw->ModifyRegister(c.bank, c.offset, c.bits, c.mode);
        std::vector<ULONG> written;
        ULONG reads = 0;
        // Every access must hit the case's offset at its width, so ModifyRegister touches no
        // neighbouring register.
        for (const PortAccess& a : rig.card.Ports().Entries()) {
            EXPECT_EQ(a.offset, c.offset);
            EXPECT_EQ(a.width, c.mode & 0xF);
            if (a.write) written.push_back(a.value);
            else ++reads;
        }
        // Exactly one read shows the pulse write reuses the value already read instead of reading
        // again.
        EXPECT_EQ(reads, 1u) << "mode " << c.mode;
        EXPECT_EQ(written, c.written) << "mode " << c.mode;
        EXPECT_EQ(rig.adapter.locks - locks, c.locked ? 1u : 0u) << "mode " << c.mode;
    }
}

TEST_F(HardwareBusTest, OtherBanksAndWidthsTouchNoPort) {
    // Bank 3 and width 3 are outside what the driver maps. The reads below use bank 0 and width 8
    // and must return 0.
    rig.hw->WriteRegister(3, 0x01, 0xFF, 1);
    rig.hw->WriteRegister(2, 0x01, 0xFF, 3);
    EXPECT_EQ(rig.hw->ReadRegister(0, 0x01, 1), 0u);
    EXPECT_EQ(rig.hw->ReadRegister(1, 0x01, 8), 0u);
    EXPECT_TRUE(rig.card.Ports().Entries().empty());
    // Also checks that nothing fell through to unmapped port space in the simulated kernel.
    EXPECT_EQ(pf::CurrentKernel().Ports().UnmappedReads() + pf::CurrentKernel().Ports().UnmappedWrites(), 0u);
}

TEST_F(HardwareBusTest, TwoWireTransactionsReportAcknowledgeAndLeaveBufferOnNoAnswer) {
    // Started before the logs are cleared, so the start-up traffic is not among the five
    // transactions counted below.
    rig.Start();
    rig.ClearLogs();
    const UCHAR data[2] = {1, 0x0B};
    EXPECT_TRUE(rig.hw->TwWrite(0x40, data, 2, 30));
    EXPECT_FALSE(rig.hw->TwWrite(0x44, data, 2, 30));  // nobody at 0x44
    const UCHAR badRegister[2] = {9, 0};
    // A device that answers can still refuse a data byte. This counts as a failed write and is
    // logged as NoAck.
    EXPECT_FALSE(rig.hw->TwWrite(0x40, badRegister, 2, 30));  // the expander refuses register 9

    // Queues 0x5C for the device at 0x32 to return on its next read.
    rig.card.InjectRemoteCommand(0x5C);
    UCHAR byte = 0;
    // TwRead returns the byte count on success. The read at 0x34 below returns 0xFF and leaves the
    // caller's buffer untouched.
    EXPECT_EQ(rig.hw->TwRead(0x32, &byte, 1, 50), 1);
    EXPECT_EQ(byte, 0x5C);
    byte = 0x77;
    EXPECT_EQ(rig.hw->TwRead(0x34, &byte, 1, 50), 0xFF);
    EXPECT_EQ(byte, 0x77);

    const auto& log = rig.card.TwoWire().Log();
    // The log holds three writes and then two reads, in call order.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_TRUE(log[0].WellFormed());
    EXPECT_EQ(log[0].data, (std::vector<std::uint8_t>{1, 0x0B}));
    EXPECT_EQ(log[1].faults, pf::card::TwoWireFault::NoAck);
    EXPECT_EQ(log[2].faults, pf::card::TwoWireFault::NoAck);
    EXPECT_TRUE(log[3].WellFormed() && log[3].IsRead());
    EXPECT_EQ(log[4].faults, pf::card::TwoWireFault::NoAck);
    // Register 1 keeps 0x0B from the first write. The refused write did not change the expander.
    EXPECT_EQ(rig.card.Expander().Register(1), 0x0B);
}

TEST_F(HardwareBusTest, ReadRemoteByteKeepsTheCommandAndReenablesTheEventLine) {
    rig.Start();
    rig.card.InjectRemoteCommand(0x21);
    EXPECT_TRUE(rig.card.LineHigh(14));  // the event
    rig.hw->WriteGpioFromIsr(0, 1u << 13);  // as the interrupt routine answers it
    EXPECT_FALSE(rig.card.LineHigh(14));
    rig.hw->ReadRemoteByte();
    EXPECT_EQ(rig.hw->m_bRemoteCmd, 0x21);
    EXPECT_TRUE(rig.card.LineHigh(13));
    EXPECT_FALSE(rig.card.LineHigh(14));  // nothing more waits
}

// Each serial frame is whole on the lines, yet holds neither the adapter's spin lock nor the
// interrupt-sync lock across its stalls: every synchronized call is one GPIO write, so the
// interrupt routine and every thread of the processor wait at most one register access for it.
TEST_F(HardwareBusTest, SerialWritesAreWholeFramesThatHoldNoSpinLockAcrossTheirStalls) {
    rig.Start();
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<bool()> arrived;
    };
    // Each case pairs one serial write with a predicate that checks the device received exactly
    // that write.
    const Case cases[] = {
        {"codec", [&] { rig.hw->CodecWrite(27, 0x155); },
         [&] { return rig.CodecWrites() == std::vector<std::pair<unsigned, unsigned>>{{27, 0x155}}; }},
        {"receiver", [&] { rig.hw->ReceiverWrite(6, 0xA5, FALSE); },
         [&] { return rig.card.Receiver().Writes() == std::vector<pf::card::SpdifReceiver::RegisterWrite>{{6, 0xA5}}; }},
        {"AC'97 latch", [&] { rig.hw->Ac97Write(0x16, 0x1F1F); },
         [&] { return rig.card.Ac97().Writes() == std::vector<pf::card::Ac97Codec::RegisterWrite>{{0x16, 0x1F1F}}; }},
        {"I/O expander", [&] { rig.hw->UpdateIoExpander(); },
         [&] { return rig.card.Expander().Writes().size() == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.ClearLogs();
        const ULONG calls = rig.adapter.sync.calls, locks = rig.adapter.locks;
        c.write();
        ULONG gpioWrites = 0;
        // Counts writes to the line data register at 0x14, the same register WriteGpio wrote in
        // the first test.
        for (const PortAccess& a : Writes()) gpioWrites += a.bank == Bank::Controller && a.offset == 0x14;
        EXPECT_GT(gpioWrites, 8u);
        // Equality means one synchronized call per GPIO write: no call spans several writes and no
        // write happens outside a call.
        EXPECT_EQ(rig.adapter.sync.calls - calls, gpioWrites);
        // No adapter spin lock is taken at all, so none can be held across a stall.
        EXPECT_EQ(rig.adapter.locks, locks);
        rig.ExpectBusesWellFormed();
        EXPECT_TRUE(c.arrived());
    }
}

// --- Sharing the lines ---

struct RemoteReader {
    // Hardware the reader thread calls; the thread reads this many bytes and appends each one to
    // got, in order.
    CCardHardware* hw;
    int reads;
    std::vector<UCHAR> got;
};

TEST_F(HardwareBusTest, BusesStayWellFormedWithTheRemoteReaderAndTheInterruptRoutine) {
    rig.Start();
    rig.ClearLogs();
    // All 40 commands are queued before the threads start. The writers then run 24 rounds against
    // them.
    constexpr int kCommands = 40, kRounds = 24;
    std::vector<UCHAR> commands;
    for (int i = 0; i < kCommands; ++i) {
        // Distinct bytes 0x80 to 0xA7, so a lost, repeated or reordered read is visible in the
        // comparison.
        commands.push_back(UCHAR(0x80 + i));
        rig.card.InjectRemoteCommand(commands.back());
    }

    auto& sched = pf::CurrentKernel().Sched();
    RemoteReader reader{rig.hw, kCommands, {}};
    pf::SimThread* remote = sched.StartThread("remote reader", true, [&reader] {
        // As the poll thread reads each remote byte, at PASSIVE_LEVEL.
        for (int i = 0; i < reader.reads; ++i) {
            reader.hw->ReadRemoteByte();
            // Read in the same thread right after ReadRemoteByte, before any other command can
            // replace it.
            reader.got.push_back(reader.hw->m_bRemoteCmd);
        }
    });
    // Set by the main thread once its rounds are done; it ends the interrupt loop.
    std::atomic<bool> writersDone{false};
    pf::SimThread* isr = sched.StartThread("interrupt routine", true, [&] {
        // The interrupt routine's answer to each remote event: line 13 low.
        auto answer = [](IInterruptSync*, PVOID context) -> NTSTATUS {
            static_cast<CCardHardware*>(context)->WriteGpioFromIsr(0, 1u << 13);
            return STATUS_SUCCESS;
        };
        while (!writersDone) {
            // Each pass runs answer under the interrupt sync lock, so it interleaves with the
            // writers' synchronized GPIO writes.
            rig.adapter.sync.CallSynchronizedRoutine(answer, rig.hw);
            // A stall between passes leaves the lines free for the other threads.
            KeStallExecutionProcessor(7);
        }
    });

    std::vector<std::pair<unsigned, unsigned>> codec;
    std::vector<pf::card::Ac97Codec::RegisterWrite> ac97;
    std::vector<pf::card::SpdifReceiver::RegisterWrite> receiver;
    for (int i = 0; i < kRounds; ++i) {
        // Registers cycle 0 to 9 with values 0x180 + i, so each write differs and order can be
        // checked.
        rig.hw->CodecWrite(UCHAR(i % 10), USHORT(0x180 + i));
        codec.emplace_back(i % 10, 0x180 + i);
        rig.hw->Ac97Write(0x10, USHORT(0x0101 * i));
        ac97.push_back({0x10, USHORT(0x0101 * i)});
        rig.hw->ReceiverWrite(1, UCHAR(i), FALSE);
        receiver.push_back({1, UCHAR(i)});
        // The expander check below expects four expander writes per round.
        rig.hw->SetLineInSource(ULONG(i % 3));  // two expander writes
    }
    writersDone = true;
    // The interrupt thread ends once writersDone is set, and the reader ends after its 40 reads.
    for (pf::SimThread* t : {remote, isr})
        ASSERT_EQ(KeWaitForSingleObject(static_cast<KTHREAD*>(t), Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);

    rig.ExpectBusesWellFormed();
    EXPECT_EQ(reader.got, commands);
    EXPECT_EQ(rig.card.Remote().CommandsRead(), commands);
    // Every passive-level write arrived, in order; the codec's writes of the record source
    // change that SetLineInSource makes are among them.
    std::vector<std::pair<unsigned, unsigned>> plain;
    // Keeps only registers below 10, the ones the loop wrote, and drops the codec writes that
    // SetLineInSource causes.
    for (auto w : rig.CodecWrites())
        if (w.first < 10) plain.push_back(w);
    EXPECT_EQ(plain, codec);
    EXPECT_EQ(rig.card.Ac97().Writes(), ac97);
    EXPECT_EQ(rig.card.Receiver().Writes(), receiver);
    EXPECT_EQ(rig.card.Expander().Writes().size(), 4u * kRounds);
    // The low-word shadow plus the high byte shifted by 16 must equal the card's latch, so no
    // concurrent read-modify-write lost an update.
    EXPECT_EQ(rig.hw->m_wGpioShadow | rig.hw->m_bGpioShadowHigh << 16, rig.card.Lines().Latch());
}

}  // namespace
}  // namespace hwtest
