// kestrune-pc --tour DIR: every screen of the control panels as a picture, for anyone without a
// display: each page of the mixer's sheet for the machine's edition, its colour-scheme editor, and
// the ASIO control panel, each saved as a PNG of its window once it has painted.
#pragma once

#include <filesystem>
#include <vector>

namespace pf {
class Machine;
}

struct TourScreen {
    std::filesystem::path file;
    int width = 0, height = 0;  // the window's size when it was saved
};

// Opens each screen in turn as a person would (clicks on the sheet's tabs and the Misc page's
// colour button, the programs started from their installed paths) and saves it in `folder`.
// Returns the screens saved; a panel that is not installed is said and left out.
std::vector<TourScreen> RunTour(pf::Machine& machine, const std::filesystem::path& folder);
