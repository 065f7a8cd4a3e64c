// FNT and FONT fonts from the FNT and FONT blocks: the header's values on the statement line and
// a glyph on each member line, from its picture, or clear from the line's switches alone.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/picture_io.h"
#include "cli/report.h"
#include "gfxkit/formats/fnt.h"
#include "gfxkit/formats/font.h"

namespace gfxkit {

namespace {

// What a FNT block's statement leaves out: one pixel after each glyph, four for a blank, no
// extra line height.
constexpr uint8_t kDefaultSpacing = 1, kDefaultBlankAdvance = 4, kDefaultLineExtra = 0;

// A word that is a number of 0..most.
bool wordNumber(std::string_view word, uint32_t most, uint32_t& number) {
  if (word.empty()) return false;
  const ParsedInt n = parseInt(word);
  if (!n.ok() || n.value < 0 || uint32_t(n.value) > most) return false;
  number = uint32_t(n.value);
  return true;
}

// The value of the line's switch of this letter when it is there ("/H=8"), a number of 0..most;
// a value that is none is a syntax error ("Bad height value: 300"), false then.
bool switchNumber(PackerContext& ctx, const ArgList& args, std::string_view line, char letter,
                  std::string_view what, uint32_t most, uint32_t& number, bool* given = nullptr) {
  const std::optional<std::string> value = switchValue(args, line, letter);
  if (!value) return true;
  if (!wordNumber(*value, most, number)) {
    reportSyntax(ctx, "Bad " + std::string(what) + " value: " + *value);
    return false;
  }
  if (given) *given = true;
  return true;
}

// "/U=" and hexadecimal digits, two for each of the unused header bytes from the first on; the
// bytes not given are 0.
bool unusedBytes(std::string_view value, std::array<uint8_t, fnt::kUnusedSize>& bytes) {
  if (value.size() % 2 != 0 || value.size() > 2 * bytes.size()) return false;
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (size_t i = 0; i < value.size(); i += 2) {
    const int high = digit(value[i]), low = digit(value[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i / 2] = uint8_t(high * 16 + low);
  }
  return true;
}

// A glyph's member line: its words, and its picture when it names one. A line of no picture
// gives its glyph by its switch alone (FNT /W=#, FONT /A=#); without it, it is a picture line
// that lacks its picture's name.
struct GlyphLine {
  ArgList args;
  std::string text;
  bool hasPicture = false;
  Picture picture;
  std::string pictureName;  // as the console shows it
};

// Reads the next glyph line, and its picture: a FNT's keeps its colours (converted with the line's
// L and S switches to its .PAL palette when it names one), a FONT's becomes a two-colour picture.
[[nodiscard]] Status readGlyphLine(PackerContext& ctx, ScriptReader& makefile, char alone, bool fnt,
                                   GlyphLine& line) {
  if (!readMemberLine(ctx, makefile, line.text, false)) return failLine(ctx);
  splitArgs(ctx, line.text, line.args);
  line.hasPicture = !line.args.file(1).empty() || !line.args.has(alone);
  if (!line.hasPicture) return kOk;
  DataFile input;
  if (readInputPicture(ctx, line.args.file(1), input, line.picture) != kOk) return failLine(ctx);
  (void)input.close();
  line.pictureName = fileNameOf(input);
  if (fnt) {
    PaletteConversionSettings settings = ctx.conversion;
    settings.allowLight = line.args.has('L');
    settings.solid = line.args.has('S');
    settings.excludeTransparent = false;
    return convertToPalette(ctx, line.picture, input, line.args.file(2), ".pal", settings) == kOk
               ? kOk
               : failLine(ctx);
  }
  Picture glyph = twoColourPicture(line.picture);
  if (glyph.pixels.size() != size_t(line.picture.width) * line.picture.height) {
    CodecResult lowMemory = CodecResult::fail(CodecError::LowMemory);
    lowMemory.needed = uint32_t(line.picture.width) * line.picture.height;
    ctx.console.text(Severity::Error, "Error: " + errorMessage(lowMemory));
    return failLine(ctx);
  }
  line.picture = std::move(glyph);
  return kOk;
}

// The glyphs' pixels all held at once stay within what the run gives one picture.
class GlyphMemory {
 public:
  explicit GlyphMemory(PackerContext& ctx) : ctx_(ctx) {}
  // A picture of width x height for a glyph, every pixel clear.
  [[nodiscard]] Status size(Picture& picture, uint16_t width, uint16_t height) {
    DecodeLimits left = decodeLimits(ctx_);
    left.maxPictureBytes = left.maxPictureBytes > held_ ? left.maxPictureBytes - held_ : 0;
    return take(sizePicture(picture, width, height, left), picture);
  }
  // A glyph read from a picture file.
  [[nodiscard]] Status hold(const Picture& picture) {
    DecodeLimits left = decodeLimits(ctx_);
    left.maxPictureBytes = left.maxPictureBytes > held_ ? left.maxPictureBytes - held_ : 0;
    return take(checkPictureSize(picture.width, picture.height, left), picture);
  }

 private:
  Status take(const CodecResult& result, const Picture& picture) {
    if (!result.ok()) {
      ctx_.console.text(Severity::Error, "Error: " + errorMessage(result));
      return failLine(ctx_);
    }
    held_ += picture.pixels.size();
    return kOk;
  }
  PackerContext& ctx_;
  uint64_t held_ = 0;
};

// The glyph size of a block's statement, or of its first picture when the statement gives none.
struct GlyphSize {
  uint32_t width = 0, height = 0;
  bool widthKnown = false, heightKnown = false;
};

void reportGlyphSize(PackerContext& ctx, const GlyphLine& line, std::string_view what) {
  ctx.console.text(Severity::Error,
                   "Error: " + line.pictureName + " is " + std::to_string(line.picture.width) + " x " +
                       std::to_string(line.picture.height) + " pixels, " + std::string(what));
}

// The font's "Writing" line and the warnings of what the game would misread, then its bytes;
// refused when the glyphs do not make a font (fault).
template <class Encode>
[[nodiscard]] Status writeFont(PackerContext& ctx, Block& block, std::string_view fault, size_t glyphs,
                               const GameWarnings& warnings, Encode encode) {
  if (!fault.empty()) {
    ctx.console.text(Severity::Error, "Error: " + std::string(fault));
    return failLine(ctx);
  }
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(block.output) + ": " + std::to_string(glyphs) +
                   (glyphs == 1 ? " glyph" : " glyphs"));
  for (const GameWarning& warning : warnings) reportFileWarning(ctx, warning.text, fileNameOf(block.output));
  (void)encode(block.output);
  return checkWrite(ctx, block.output) == kOk ? kOk : failLine(ctx);
}

}  // namespace

Status runFntBlock(PackerContext& ctx, Block& block) {
  const ArgList& args = block.args;
  uint32_t first = 0, last = 0;
  if (!wordNumber(args.file(3), UINT8_MAX, first)) {
    reportSyntax(ctx, "Bad first character: " + args.file(3));
    return kFail;
  }
  if (!wordNumber(args.file(4), UINT8_MAX, last)) {
    reportSyntax(ctx, "Bad last character: " + args.file(4));
    return kFail;
  }
  GlyphSize size;
  uint32_t spacing = kDefaultSpacing, blank = kDefaultBlankAdvance, extra = kDefaultLineExtra;
  uint32_t version = fnt::kVersion;
  FntFile fnt;
  if (!switchNumber(ctx, args, block.line, 'H', "height", UINT8_MAX, size.height, &size.heightKnown) ||
      !switchNumber(ctx, args, block.line, 'S', "spacing", UINT8_MAX, spacing) ||
      !switchNumber(ctx, args, block.line, 'B', "blank advance", UINT8_MAX, blank) ||
      !switchNumber(ctx, args, block.line, 'E', "line extra", UINT8_MAX, extra) ||
      !switchNumber(ctx, args, block.line, 'V', "version", UINT8_MAX, version))
    return kFail;
  if (const std::optional<std::string> unused = switchValue(args, block.line, 'U');
      unused && !unusedBytes(*unused, fnt.unused)) {
    reportSyntax(ctx, "Bad unused bytes value: " + *unused);
    return kFail;
  }
  fnt.version = uint8_t(version);
  fnt.spacing = uint8_t(spacing);
  fnt.blankAdvance = uint8_t(blank);
  fnt.lineExtra = uint8_t(extra);
  fnt.first = uint8_t(first);
  fnt.last = uint8_t(last);
  if (createBlockOutput(ctx, block, args.file(2), ".fnt") != kOk) return failLine(ctx);

  const size_t count = last >= first ? last - first + 1 : 0;
  ctx.blockLines.expected = count;
  GlyphMemory memory(ctx);
  // The glyphs given by /W alone get their pixels once the font's height is known: their widths.
  std::vector<std::pair<size_t, uint32_t>> clear;
  for (size_t i = 0; i < count; ++i) {
    GlyphLine line;
    if (readGlyphLine(ctx, block.makefile, 'W', true, line) != kOk) return kFail;
    fnt.glyphs.emplace_back();
    if (!line.hasPicture) {
      uint32_t width = 0;
      if (!switchNumber(ctx, line.args, line.text, 'W', "glyph width", UINT8_MAX, width)) return kFail;
      clear.emplace_back(i, width);
      continue;
    }
    if (line.args.has('W')) {
      reportSyntax(ctx, "A glyph line gives a picture or a width, not both");
      return kFail;
    }
    if (line.picture.height > UINT8_MAX) {
      reportGlyphSize(ctx, line, "higher than a glyph's 255");
      return failLine(ctx);
    }
    if (!size.heightKnown) {
      size.height = line.picture.height;
      size.heightKnown = true;
    }
    if (line.picture.height != size.height) {
      reportGlyphSize(ctx, line, "not " + std::to_string(size.height) + " high as the font's glyphs");
      return failLine(ctx);
    }
    if (line.picture.width > UINT8_MAX) {
      reportGlyphSize(ctx, line, "wider than a glyph's 255");
      return failLine(ctx);
    }
    if (memory.hold(line.picture) != kOk) return kFail;
    fnt.glyphs.back() = std::move(line.picture);
  }
  fnt.height = uint8_t(size.height);
  for (const auto& [i, width] : clear)
    if (memory.size(fnt.glyphs[i], uint16_t(width), fnt.height) != kOk) return kFail;
  return writeFont(ctx, block, fntFileFault(fnt), count, fntWarnings(fnt),
                   [&fnt](ByteSink& sink) { return encodeFntFile(sink, fnt); });
}

Status runFontBlock(PackerContext& ctx, Block& block) {
  const ArgList& args = block.args;
  uint32_t first = 0, count = 0;
  if (!wordNumber(args.file(3), UINT16_MAX, first)) {
    reportSyntax(ctx, "Bad first character: " + args.file(3));
    return kFail;
  }
  if (!wordNumber(args.file(4), UINT16_MAX, count)) {
    reportSyntax(ctx, "Bad number of characters: " + args.file(4));
    return kFail;
  }
  GlyphSize size;
  uint32_t baseline = 0, colourFlag = 0;
  if (!switchNumber(ctx, args, block.line, 'W', "width", UINT16_MAX, size.width, &size.widthKnown) ||
      !switchNumber(ctx, args, block.line, 'H', "height", UINT16_MAX, size.height, &size.heightKnown) ||
      !switchNumber(ctx, args, block.line, 'B', "baseline", UINT16_MAX, baseline) ||
      !switchNumber(ctx, args, block.line, 'C', "colour flag", UINT16_MAX, colourFlag))
    return kFail;
  FontFile font;
  font.first = uint16_t(first);
  font.baseline = uint16_t(baseline);
  font.colourFlag = uint16_t(colourFlag);
  if (createBlockOutput(ctx, block, args.file(2), ".fon") != kOk) return failLine(ctx);

  ctx.blockLines.expected = count;
  GlyphMemory memory(ctx);
  std::vector<size_t> clear;  // the glyphs given by /A alone: clear once the font's size is known
  for (size_t i = 0; i < count; ++i) {
    GlyphLine line;
    if (readGlyphLine(ctx, block.makefile, 'A', false, line) != kOk) return kFail;
    FontGlyph& glyph = font.glyphs.emplace_back();
    uint32_t advance = 0;
    bool advanceGiven = false;
    if (!switchNumber(ctx, line.args, line.text, 'A', "advance", UINT8_MAX, advance, &advanceGiven))
      return kFail;
    if (!line.hasPicture) {
      clear.push_back(i);
      glyph.advance = uint8_t(advance);
      continue;
    }
    const Picture& p = line.picture;
    if (!size.widthKnown || !size.heightKnown) {
      if (!size.widthKnown) size.width = p.width;
      if (!size.heightKnown) size.height = p.height;
      size.widthKnown = size.heightKnown = true;
    }
    if (p.width != size.width || p.height != size.height) {
      reportGlyphSize(ctx, line,
                      "not " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                          " as the font's glyphs");
      return failLine(ctx);
    }
    if (!advanceGiven) {
      // Without /A the game moves on one pixel past the glyph's rightmost set pixel.
      for (unsigned y = 0; y < p.height; ++y)
        for (unsigned x = advance; x < p.width; ++x)
          if (p.row(y)[x] != 0) advance = x + 1;
      advance = std::min<uint32_t>(advance, UINT8_MAX);
    }
    glyph.advance = uint8_t(advance);
    if (memory.hold(p) != kOk) return kFail;
    glyph.picture = std::move(line.picture);
  }
  font.width = uint16_t(size.width);
  font.height = uint16_t(size.height);
  for (const size_t i : clear)
    if (memory.size(font.glyphs[i].picture, font.width, font.height) != kOk) return kFail;
  return writeFont(ctx, block, fontFileFault(font), count, fontWarnings(font),
                   [&font](ByteSink& sink) { return encodeFontFile(sink, font); });
}

}  // namespace gfxkit
