#pragma once
// A contact sheet: every picture of a file on one picture, in file order, row by row. Each
// picture gets a box of the largest width and the largest height among them and sits at its own
// size in the box's top-left corner; boxes are kGap pixels apart. Everything that is not a
// picture is colour 0. The column count is the smallest one for which the sheet is at least as
// wide as it is high (landscape, like the screen it is looked at on, and roughly square); all
// pictures in one row when no count makes it so.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gfxkit/palette.h"
#include "gfxkit/picture.h"

namespace gfxkit {

struct ArgList;

struct ContactSheetLayout {
  static constexpr unsigned kGap = 2;

  size_t count = 0;  // pictures laid out
  unsigned columns = 0, rows = 0;
  unsigned boxWidth = 0, boxHeight = 0;
  unsigned width = 0, height = 0;  // the whole sheet

  // The top-left corner of box i, x from the left and y from the top.
  unsigned boxX(size_t i) const { return unsigned(i % columns) * (boxWidth + kGap); }
  unsigned boxY(size_t i) const { return unsigned(i / columns) * (boxHeight + kGap); }
};

struct PictureSize {
  uint16_t width = 0, height = 0;
};

struct ContactSheetResult {
  bool ok = false;
  std::string message;  // why there is no sheet; empty when ok
};

inline constexpr std::string_view kNoContactSheetPicture = "No picture to put on a contact sheet";

// A sheet of this size fits: at most 65535 pixels a side (a picture's sides are 16-bit) and at
// most maxPixels pixels; else "Contact sheet too large" with its size.
[[nodiscard]] ContactSheetResult checkContactSheetSize(uint64_t width, uint64_t height, uint64_t maxPixels);

// Lays out pictures of these sizes. Fails, before anything is allocated, when there is no
// picture with pixels, when the sheet would be wider or higher than a picture can be (65535),
// or when it would hold more than maxPixels pixels.
[[nodiscard]] ContactSheetResult planContactSheet(std::span<const PictureSize> sizes, uint64_t maxPixels,
                                                  ContactSheetLayout& layout);

// Sizes sheet for the layout: every pixel colour 0, the given palette. False when the memory
// cannot be had.
[[nodiscard]] bool startContactSheet(Picture& sheet, const ContactSheetLayout& layout,
                                     const Palette& palette);
// Copies picture i of the layout into its box (for flows that decode one picture at a time).
void placeOnContactSheet(Picture& sheet, const ContactSheetLayout& layout, size_t i, const Picture& picture);

// The whole sheet of these pictures at once, in the given palette. On failure sheet is untouched.
[[nodiscard]] ContactSheetResult composeContactSheet(std::span<const Picture> pictures,
                                                     const Palette& palette, uint64_t maxPixels,
                                                     Picture& sheet);

// The name the dumpers' /C gives the sheet: File2 when it names the output, else the input's base
// name cut to six characters and "cs".
std::string contactSheetName(const ArgList& args);

}  // namespace gfxkit
