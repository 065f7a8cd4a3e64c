#include "cli/contact_sheet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/names.h"

namespace gfxkit {

namespace {

constexpr uint64_t kLargestSide = 65535;  // a Picture's width and height are 16-bit

}  // namespace

ContactSheetResult checkContactSheetSize(uint64_t width, uint64_t height, uint64_t maxPixels) {
  if (width > kLargestSide || height > kLargestSide || width * height > maxPixels)
    return {false,
            "Contact sheet too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels"};
  return {true, {}};
}

ContactSheetResult planContactSheet(std::span<const PictureSize> sizes, uint64_t maxPixels,
                                    ContactSheetLayout& layout) {
  const uint64_t gap = ContactSheetLayout::kGap;
  uint64_t boxW = 0, boxH = 0;
  bool anyPixels = false;
  for (const PictureSize& s : sizes) {
    boxW = std::max<uint64_t>(boxW, s.width);
    boxH = std::max<uint64_t>(boxH, s.height);
    anyPixels = anyPixels || (s.width > 0 && s.height > 0);
  }
  if (!anyPixels) return {false, std::string(kNoContactSheetPicture)};

  const uint64_t n = sizes.size();
  uint64_t columns = 1, rows = n, width = 0, height = 0;
  for (;; ++columns) {
    rows = (n + columns - 1) / columns;
    width = columns * boxW + (columns - 1) * gap;
    height = rows * boxH + (rows - 1) * gap;
    if (width >= height || columns == n) break;
  }
  if (ContactSheetResult fits = checkContactSheetSize(width, height, maxPixels); !fits.ok) return fits;

  layout.count = sizes.size();
  layout.columns = unsigned(columns);
  layout.rows = unsigned(rows);
  layout.boxWidth = unsigned(boxW);
  layout.boxHeight = unsigned(boxH);
  layout.width = unsigned(width);
  layout.height = unsigned(height);
  return {true, {}};
}

bool startContactSheet(Picture& sheet, const ContactSheetLayout& layout, const Palette& palette) {
  sheet.width = uint16_t(layout.width);
  sheet.height = uint16_t(layout.height);
  sheet.palette = palette;
  return sheet.allocate();
}

void placeOnContactSheet(Picture& sheet, const ContactSheetLayout& layout, size_t i, const Picture& picture) {
  if (i >= layout.count) return;
  const unsigned x0 = layout.boxX(i), y0 = layout.boxY(i);
  // The layout leaves each box room for the largest picture; a picture that does not match it
  // (another layout's) is cut to its box rather than written past the sheet.
  const unsigned w = std::min<unsigned>(picture.width, layout.boxWidth);
  const unsigned h = std::min<unsigned>(picture.height, layout.boxHeight);
  if (x0 + w > sheet.width || y0 + h > sheet.height) return;
  for (unsigned y = 0; y < h; ++y) std::memcpy(sheet.topRow(y0 + y) + x0, picture.topRow(y), w);
}

ContactSheetResult composeContactSheet(std::span<const Picture> pictures, const Palette& palette,
                                       uint64_t maxPixels, Picture& sheet) {
  std::vector<PictureSize> sizes;
  sizes.reserve(pictures.size());
  for (const Picture& p : pictures) sizes.push_back({p.width, p.height});
  ContactSheetLayout layout;
  ContactSheetResult result = planContactSheet(sizes, maxPixels, layout);
  if (!result.ok) return result;
  if (!startContactSheet(sheet, layout, palette))
    return {false,
            "Low memory: " + std::to_string(uint64_t(layout.width) * layout.height / 1024) + " Kb needed"};
  for (size_t i = 0; i < pictures.size(); ++i) placeOnContactSheet(sheet, layout, i, pictures[i]);
  return result;
}

std::string contactSheetName(const ArgList& args) {
  const std::string& second = args.file(2);
  const std::string ext = lowerCase(extensionOf(second));
  // A second name that is the palette names no output (as in resolvePaletteArgument).
  if (!second.empty() && (!args.file(3).empty() || (ext != ".pal" && ext != ".plt"))) return second;
  return baseNameOf(args.file(1)).substr(0, 6) + "cs";
}

}  // namespace gfxkit
