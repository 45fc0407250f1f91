// The machine folder of the command line: a folder name it can use, or a clear refusal.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "options.h"

namespace {

TEST(MachineFolderTest, OnlyAFolderIsTakenAsTheMachinesFolder) {
    const auto base = std::filesystem::temp_directory_path() / ("kestrune-pc-options-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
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
    EXPECT_TRUE(std::filesystem::is_directory(base / "new" / "machine"));
    std::filesystem::remove_all(base);

    EXPECT_EQ(ParseOptions({"--folder", ""}).error, "--folder needs a folder name");
}

}  // namespace
