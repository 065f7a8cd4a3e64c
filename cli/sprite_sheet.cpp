/*
 * Turns sheet and file-name patterns into cell names and pictures, and lays out finished cells as
 * the tables of a WAX. The pattern functions share one walk over the text, so they agree on what
 * counts as a number and what is plain text. The parsers hand back an error text, empty on
 * success, and leave their output untouched on a fault. Nothing is kept between calls; the last
 * step consumes the pictures it is given.
 */
#include "cli/sprite_sheet.h"

#include <cstring>

#include "lib/core/text.h"
#include "lib/formats/cell/layout.h"
#include "lib/formats/wax/layout.h"

namespace gfxkit {

namespace {

// A number of the pattern: {view} or {frame}, perhaps with a digit count, at text[at].
struct PatternNumber {
  bool found = false;
  bool view = false;
  // A number longer than this is written whole, not cut.
  unsigned digits = 0;  // 0: as many as the number has
  size_t length = 0;    // of the whole {...}
};

PatternNumber patternNumberAt(std::string_view text, size_t at) {
  PatternNumber n;
  if (text[at] != '{') return n;
  const size_t close = text.find('}', at);
  if (close == std::string_view::npos) return n;
  std::string word = upperCase(text.substr(at + 1, close - at - 1));
  // One digit at most is taken off, so {view12} leaves VIEW1 and {view0} stays as it is; neither
  // is a number, and both remain plain text.
  if (!word.empty() && word.back() >= '1' && word.back() <= '9') {
    n.digits = unsigned(word.back() - '0');
    word.pop_back();
  }
  if (word != "VIEW" && word != "FRAME") return n;
  n.found = true;
  n.view = word == "VIEW";
  n.length = close - at + 1;
  return n;
}

// Calls take(number) for each number of the pattern and keep(text) for the text between them.
template <class Take, class Keep>
void walkPattern(std::string_view pattern, Take take, Keep keep) {
  size_t plain = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const PatternNumber n = patternNumberAt(pattern, i);
    if (!n.found) continue;
    keep(pattern.substr(plain, i - plain));
    take(n);
    // Stops on the closing brace, since the loop's own step moves past it. In a{view2}b the number
    // starts at 1 with length 7, so i becomes 7 and the plain text resumes at 8.
    i += n.length - 1;
    plain = i + 1;
  }
  keep(pattern.substr(plain));
}

bool patternNames(std::string_view pattern, bool view) {
  bool named = false;
  walkPattern(
      pattern, [&](const PatternNumber& n) { named = named || n.view == view; }, [](std::string_view) {});
  return named;
}

}  // namespace

unsigned sheetViewOfSlot(unsigned views, size_t slot) {
  if (views == 1) return 0;
  if (views == wax::kViews) return unsigned(wax::viewOfSlot(slot));
  return unsigned(slot);
}

std::string parseSheetCounts(std::string_view viewsText, std::string_view framesText, SheetCounts& counts) {
  const ParsedInt views = parseInt(viewsText);
  if (!views.ok() || views.value < 0 || !sheetViewsAllowed(uint32_t(views.value)))
    return "Views must be 1, 8 or 32: " + std::string(viewsText);
  const ParsedInt frames = parseInt(framesText);
  if (!frames.ok() || frames.value < 1 || frames.value > int32_t(sheet::kMaxFrames))
    return "Frames must be 1 to " + std::to_string(sheet::kMaxFrames) + ": " + std::string(framesText);
  // Stored only once both texts have passed, so a bad frame count does not leave a new view count
  // behind.
  counts.views = unsigned(views.value);
  counts.frames = unsigned(frames.value);
  return {};
}

std::string parseSheetRate(std::string_view text, uint32_t& rate) {
  const ParsedInt r = parseInt(text);
  if (!r.ok() || r.value < 0 || r.value > 255) return "Frame rate must be 0 to 255: " + std::string(text);
  rate = uint32_t(r.value);
  return {};
}

bool isSheetPattern(std::string_view name) { return patternNames(name, true) || patternNames(name, false); }
bool patternNamesViews(std::string_view pattern) { return patternNames(pattern, true); }
bool patternNamesFrames(std::string_view pattern) { return patternNames(pattern, false); }

std::string patternCellName(std::string_view pattern, unsigned view, unsigned frame) {
  std::string name;
  walkPattern(
      pattern,
      [&](const PatternNumber& n) {
        std::string digits = std::to_string(n.view ? view : frame);
        // With {view2}, view 5 gives 05.
        if (digits.size() < n.digits) digits.insert(0, n.digits - digits.size(), '0');
        name += digits;
      },
      [&](std::string_view text) { name += text; });
  return name;
}

std::string patternWithoutNumbers(std::string_view pattern) {
  std::string name;
  walkPattern(
      pattern, [](const PatternNumber&) {}, [&](std::string_view text) { name += text; });
  return name;
}

bool cutSheetCell(const Picture& sheet, unsigned x0, unsigned y0, unsigned w, unsigned h, Picture& cell) {
  cell = Picture{};
  cell.width = uint16_t(w);
  cell.height = uint16_t(h);
  cell.palette = sheet.palette;
  if (!cell.allocateToOverwrite()) return false;
  // Copies one byte a pixel. The loop fills w bytes in each of the h rows, so the cell needs no
  // clearing first.
  for (unsigned y = 0; y < h; ++y) std::memcpy(cell.topRow(y), sheet.topRow(y0 + y) + x0, w);
  return true;
}

WaxFile sheetWax(std::vector<SheetEntry> entries) {
  WaxFile file;
  for (SheetEntry& e : entries) {
    WaxEntry entry{.ww = e.ww, .wh = e.wh, .fr = e.fr};
    // Taken before this entry's sequences are added, so the slots point at ones pushed further
    // down. After an entry of 8 views, a following entry of 1 view has 8 in every slot.
    const int32_t firstSeq = int32_t(file.seqs.size());
    for (size_t slot = 0; slot < kWaxSlots; ++slot)
      entry.seqs[slot] = firstSeq + int32_t(sheetViewOfSlot(e.views, slot));
    file.entries.push_back(entry);
    for (unsigned v = 0; v < e.views; ++v) {
      WaxSequence seq;
      for (unsigned f = 0; f < e.frames; ++f) {
        // The cells must number at least views times frames: with 4 frames a view, view 2 frame 1
        // is cell 9.
        Picture& picture = e.cells[size_t(v) * e.frames + f];
        // The index is the size before the push, as for the cell below. The frame count must not
        // exceed the sequence's slots, which are not checked here.
        seq.frames[f] = int32_t(file.frames.size());
        file.frames.push_back({.x = e.x.value_or(cell::defaultX(picture.width)),
                               .y = e.y.value_or(cell::defaultY(picture.height)),
                               .flip = 0,
                               .cell = int32_t(file.cells.size())});
        // The picture is moved only after the frame has read its width and height for the default
        // offsets.
        file.cells.push_back({.picture = std::move(picture), .compressed = e.compressed});
      }
      file.seqs.push_back(seq);
    }
  }
  return file;
}

}  // namespace gfxkit
