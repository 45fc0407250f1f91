// DirectSound across the machine's programs: one card engine for all of them, so that a program
// that writes the primary buffer takes the card from another's buffers, and the private property
// set's module freed under a live object is seen.
#include "dsound_fixture.h"
#include "pf/dsound_switches.h"
#include "testsupport/program_runs.h"
#include "winbase.h"

namespace dstest {
namespace {

constexpr char16_t kProgram[] = u"C:\\Program Files\\DsTest\\DsTest.exe";

class DirectSoundProgramTest : public DirectSoundTest {
protected:
    void SetUp() override {
        DirectSoundTest::SetUp();
        ASSERT_TRUE(machine->InstallModuleFile("libpf_dsound_test_program.so", kProgram));
        ready = CreateEventW(nullptr, TRUE, FALSE, u"DsReady");
        done = CreateEventW(nullptr, TRUE, FALSE, u"DsDone");
    }
    HANDLE Start(const std::u16string& step) {
        HANDLE process = testsupport::StartProgram(kProgram, step + u" DsReady DsDone");
        EXPECT_NE(process, nullptr);
        EXPECT_EQ(WaitForSingleObject(ready, 5000), DWORD(WAIT_OBJECT_0));
        return process;
    }
    DWORD Finish(HANDLE process) {
        SetEvent(done);
        return testsupport::FinishProgram(process, 5000);
    }

    HANDLE ready = nullptr, done = nullptr;
};

TEST_F(DirectSoundProgramTest, AnotherProgramWritingThePrimaryBufferLosesThisOnesBuffersUntilItLetsGo) {
    IDirectSound* ds = Create();
    IDirectSoundBuffer* buffer = MonoBuffer(ds, MonoFormat(SPEAKER_FRONT_LEFT), 4800);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    HANDLE program = Start(u"writeprimary");
    DWORD status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DWORD(DSBSTATUS_BUFFERLOST));
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(Finish(program), 0u);
    EXPECT_EQ(buffer->Restore(), DS_OK);
    EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
    buffer->Release();
    ds->Release();
}

TEST_F(DirectSoundProgramTest, FreeingTheModuleUnderALivePropertySetIsCounted) {
    const std::size_t before = pf::dsound::FreedWhilePrivateObjectsAlive();
    HANDLE program = Start(u"private");
    EXPECT_EQ(pf::dsound::FreedWhilePrivateObjectsAlive(), before + 1);
    EXPECT_EQ(Finish(program), 0u);
}

}  // namespace
}  // namespace dstest
