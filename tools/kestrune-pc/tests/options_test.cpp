// The machine folder of the command line: a folder name it can use, or a clear refusal.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "options.h"

namespace {

// A missing folder is created with its parents, and an existing directory is accepted. A regular
// file, a path below a file, and a device are refused, and each refusal's error text contains the
// path. Success must leave the error empty.
TEST(MachineFolderTest, OnlyAFolderIsTakenAsTheMachinesFolder) {
    // The pid in the name keeps concurrent test processes apart. remove_all first clears anything
    // left by an earlier run with the same pid.
    const auto base = std::filesystem::temp_directory_path() / ("kestrune-pc-options-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    // A plain file standing where a folder is expected, for the refusal cases.
    std::ofstream(base / "a-file") << "x";
    struct Case {
        std::filesystem::path folder;
        bool usable;
    } cases[] = {
        {base / "new" / "machine", true},  // created
        {base, true},                      // exists
        {base / "a-file", false},
        {base / "a-file" / "below", false},
        {"/dev/null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        std::string error;
        EXPECT_EQ(PrepareMachineFolder(c.folder, &error), c.usable);
        EXPECT_EQ(error.empty(), c.usable);
        if (!c.usable) {
            EXPECT_NE(error.find(c.folder.string()), std::string::npos) << error;
        }
    }
    // The first case created both "new" and "machine", since neither existed before.
    EXPECT_TRUE(std::filesystem::is_directory(base / "new" / "machine"));
    std::filesystem::remove_all(base);

    // An empty value counts as no folder name, and the error names the option that lacks it.
    EXPECT_EQ(ParseOptions({"--folder", ""}).error, "--folder needs a folder name");
    EXPECT_EQ(ParseOptions({"--screenshot", ""}).error, "--screenshot needs a folder name");
    EXPECT_EQ(ParseOptions({"--screenshot", "shots"}).screenshots, std::filesystem::path("shots"));
}

// With no arguments the machine is XP with an administrator and no programs to start. An unknown
// --os or --user value is an error, and so is an empty or missing --start value. Each --start adds
// one program, even a value with spaces or quotes.
TEST(SessionOptionsTest, TheSystemTheUserAndTheProgramsToStartAreTaken) {
    struct Case {
        std::vector<std::string> args;
        pf::WindowsVersion windows;
        pf::UserRights user;
        std::size_t starts;
        bool error;
    } cases[] = {
        {{}, pf::WindowsVersion::Xp, pf::UserRights::Administrator, 0, false},
        {{"--os", "xp64", "--user", "standard"}, pf::WindowsVersion::Xp64, pf::UserRights::Standard, 0, false},
        {{"--os", "vista"}, pf::WindowsVersion::Vista, pf::UserRights::Administrator, 0, false},
        {{"--os", "vista64", "--start", "a.exe -x", "--start", "\"C:\\b c\\d.exe\""}, pf::WindowsVersion::Vista64,
         pf::UserRights::Administrator, 2, false},
        {{"--os", "win7"}, pf::WindowsVersion::Xp, pf::UserRights::Administrator, 0, true},
        {{"--user", "root"}, pf::WindowsVersion::Xp, pf::UserRights::Administrator, 0, true},
        {{"--start", ""}, pf::WindowsVersion::Xp, pf::UserRights::Administrator, 0, true},
        {{"--start"}, pf::WindowsVersion::Xp, pf::UserRights::Administrator, 0, true},
    };
    for (const Case& c : cases) {
        const PcOptions options = ParseOptions(c.args);
        // The last argument labels the case in failure output; an empty argument list is labelled
        // "(none)".
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        EXPECT_EQ(!options.error.empty(), c.error) << options.error;
        // After an expected error the other fields are not compared.
        if (c.error) continue;
        EXPECT_EQ(options.machine.windows, c.windows);
        EXPECT_EQ(options.machine.user, c.user);
        EXPECT_EQ(options.starts.size(), c.starts);
    }
    // Each option must appear in the help text.
    for (const char* option : {"--os", "--user", "--start"}) EXPECT_NE(HelpText().find(option), std::string::npos);
}

// The user's screen runs on the real-time clock only.
TEST(SessionOptionsTest, TheDesktopIsShownOnTheRealTimeClock) {
    // --desktop sets the clock to real time, and --desktop together with --virtual is an error.
    const PcOptions shown = ParseOptions({"--desktop", "--start", "KestruneAsioCpl.exe"});
    EXPECT_TRUE(shown.error.empty()) << shown.error;
    EXPECT_TRUE(shown.desktop);
    EXPECT_EQ(shown.machine.clock, pf::ClockMode::RealTime);
    EXPECT_FALSE(ParseOptions({}).desktop);
    EXPECT_FALSE(ParseOptions({"--desktop", "--virtual"}).error.empty());
    EXPECT_NE(HelpText().find("--desktop"), std::string::npos);
}

// A timed screen closes by itself; the time is a positive number and goes with the screen.
TEST(SessionOptionsTest, TheScreenMayCloseByItselfAfterSomeSeconds) {
    // The value must be a positive number with nothing after it. Zero, negatives, letters, a unit
    // suffix and an empty value are all errors. Without --desktop the option is refused, and when
    // it is not given the time is 0.
    const PcOptions timed = ParseOptions({"--desktop", "--desktop-seconds", "2.5"});
    EXPECT_TRUE(timed.error.empty()) << timed.error;
    EXPECT_DOUBLE_EQ(timed.desktopSeconds, 2.5);
    EXPECT_EQ(ParseOptions({"--desktop"}).desktopSeconds, 0);
    for (const char* bad : {"0", "-1", "x", "3s", ""})
        EXPECT_FALSE(ParseOptions({"--desktop", "--desktop-seconds", bad}).error.empty()) << bad;
    EXPECT_FALSE(ParseOptions({"--desktop-seconds", "5"}).error.empty());
    EXPECT_NE(HelpText().find("--desktop-seconds"), std::string::npos);
}

// --tour needs a non-empty folder and turns the ASIO session off.
TEST(SessionOptionsTest, TheTourTakesAFolderAndPlaysNoSession) {
    const PcOptions tour = ParseOptions({"--tour", "pictures"});
    EXPECT_TRUE(tour.error.empty()) << tour.error;
    EXPECT_EQ(tour.tour, std::filesystem::path("pictures"));
    EXPECT_FALSE(tour.asioSession);
    EXPECT_FALSE(ParseOptions({"--tour"}).error.empty());
    EXPECT_FALSE(ParseOptions({"--tour", ""}).error.empty());
}

}  // namespace
