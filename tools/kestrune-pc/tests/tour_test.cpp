// The tour: one picture per screen, each of its window's size and showing the window, not a blank.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <set>
#include <vector>

#include "pf/installation.h"
#include "pf/machine.h"
#include "tour.h"

namespace {

// One 32-bit RGBA word per pixel. Width and height stay 0 when the file cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<png_uint_32> pixels;
};

// Uses libpng's simplified API. The header is read first, the format is set to RGBA before the
// buffer is sized, and a row stride of 0 asks for packed rows. On any failure the size stays 0, so
// the size checks in the test fail.
Picture Read(const std::filesystem::path& file) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.string().c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE counts bytes; four bytes per RGBA pixel gives the number of words.
    picture.pixels.resize(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) return picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    return picture;
}

}  // namespace

// Installs the software on a one-card machine and runs the tour. Each saved file must have a
// unique name, the window size recorded for it, and at least three distinct colours. The ASIO
// panel must come last.
TEST(TourTest, EachScreenIsSavedAtItsWindowsSizeAndShowsMoreThanABackground) {
    const auto folder = std::filesystem::temp_directory_path() / ("kestrune-tour-" + std::to_string(getpid()));
    pf::MachineOptions options;
    options.cards.push_back(pf::CardOptions{});
    pf::Machine machine(options);
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_GT(pf::Install(machine), 0u);
    const std::vector<TourScreen> screens = RunTour(machine, folder);
    ASSERT_FALSE(screens.empty());
    std::set<std::filesystem::path> names;
    for (const TourScreen& screen : screens) {
        SCOPED_TRACE(screen.file.string());
        // insert's second is false when the file name was already taken by an earlier screen.
        EXPECT_TRUE(names.insert(screen.file.filename()).second) << "two screens in one file";
        const Picture picture = Read(screen.file);
        EXPECT_EQ(picture.width, screen.width);
        EXPECT_EQ(picture.height, screen.height);
        const std::set<png_uint_32> colours(picture.pixels.begin(), picture.pixels.end());
        EXPECT_GE(colours.size(), 3u) << "a blank picture";
    }
    EXPECT_EQ(screens.back().file.filename(), "asio-control-panel.png");
    machine.Stop();
    std::filesystem::remove_all(folder);
}
