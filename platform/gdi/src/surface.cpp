/*
 * Holds a width-by-height grid of 32-bit pixels, with negative sizes clamped to zero. Pixel reads
 * with a bounds check, and Resize keeps the pixels that fit in both the old and new sizes.
 */
#include <algorithm>

#include "pf/gdi_surface.h"

namespace pf::gdi {

Surface::Surface(int width, int height) : Surface(width, height, false) {}

Surface::Surface(int width, int height, bool bottomUp)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), bottomUp_(bottomUp),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)) {}

DWORD Surface::Pixel(int x, int y) const {
    // Coordinates outside the surface read as 0 rather than touching the buffer.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return Row(y)[x];
}

void Surface::Resize(int width, int height) {
    // The new surface keeps the same orientation and starts zeroed. Only the common block is
    // copied, so 4×4 resized to 2×6 keeps a 2×4 block and the two new rows stay zero.
    Surface resized(width, height, bottomUp_);
    int w = std::min(width_, resized.width_), h = std::min(height_, resized.height_);
    for (int y = 0; y < h; ++y) std::copy(Row(y), Row(y) + w, resized.Row(y));
    width_ = resized.width_;
    height_ = resized.height_;
    pixels_ = std::move(resized.pixels_);
}

}  // namespace pf::gdi
