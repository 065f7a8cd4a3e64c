// FNT and FONT fonts into pictures, one for each glyph named by its character's code, and the
// FNT or FONT block that rebuilds the font. The preview shows a line of text set in the font
// before the glyphs.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/dump/dumper.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/fnt.h"
#include "gfxkit/formats/font.h"
#include "lib/core/bytes.h"
#include "lib/formats/font/layout.h"

namespace gfxkit {

namespace {

constexpr std::string_view kSampleText = "The quick brown fox 0123456789";

// A FNT uses at most its header and 256 glyphs of 255 x 255 pixels, each after its width byte.
constexpr uint64_t kFntMostBytes = fnt::kHeaderSize + 256 * (1 + 255 * 255);
// The header, width and advance bytes of a font, beyond its pixels, at the most.
constexpr uint64_t kFontOverhead = font::kHeaderSize + 65536;

std::string hexByte(uint8_t byte) {
  static const char kHex[] = "0123456789ABCDEF";
  return {kHex[byte >> 4], kHex[byte & 15]};
}

// The bytes of the font that its decoder reads: those a FONT's header announces, or all a FNT
// can use (what lies beyond them only counts as trailing bytes). Refused as Low memory when they
// are more than the run's picture memory could turn into glyphs.
Status readFontBytes(DumperContext& ctx, DataFile& input, bool isFnt, std::vector<uint8_t>& bytes) {
  const uint64_t size = sizeOf(input);
  uint64_t wanted = kFntMostBytes;
  if (!isFnt) {
    uint8_t header[font::kHeaderSize] = {};
    wanted = font::kHeaderSize;
    if (input.read(0, header) == sizeof header) {
      const uint64_t count = load16(header + font::kCount);
      wanted += count + count * fontRowBytes(load16(header + font::kWidth)) * load16(header + font::kHeight);
    }
  }
  const uint64_t length = std::min(size, wanted);
  if (length > kFontOverhead && length - kFontOverhead > decodeLimits(ctx).maxPictureBytes) {
    CodecResult tooMuch = CodecResult::fail(CodecError::LowMemory);
    tooMuch.needed = uint32_t(std::min<uint64_t>(length, UINT32_MAX));
    return reportResult(ctx, tooMuch, input);
  }
  bytes.resize(size_t(length));
  if (input.read(0, bytes) != bytes.size())
    return reportResult(ctx, CodecResult::fail(CodecError::ReadFault), input);
  return kOk;
}

// The index of the palette's colour that stands out most from colour 0 (the largest sum of the
// channel differences, the lowest index of a tie): the colour FONT glyphs are set in.
uint8_t inkColour(const Palette& palette) {
  const uint8_t* clear = palette.entry(0);
  unsigned best = 1, bestDistance = 0;
  for (unsigned i = 1; i < 256; ++i) {
    const uint8_t* c = palette.entry(i);
    const unsigned d =
        unsigned(std::abs(c[0] - clear[0]) + std::abs(c[1] - clear[1]) + std::abs(c[2] - clear[2]));
    if (d > bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return uint8_t(best);
}

// A glyph of the font as the dump writes it: its picture (none when it has no pixels) and the
// switches its makefile line carries.
struct GlyphOut {
  unsigned code = 0;
  const Picture* picture = nullptr;
  std::string switches;  // " /a=5"
};

// Names the glyphs' pictures by their characters' codes. Codes past 999 shorten the stem, and a
// stem that ends in digits can then spell a name that another code has (ab1 + 000 is ab + 1000):
// such a glyph takes the first number past the font's codes that spells a name nobody has.
class GlyphNamer {
 public:
  GlyphNamer(std::string stem, std::string ext, unsigned firstCode, unsigned lastCode)
      : stem_(std::move(stem)),
        ext_(std::move(ext)),
        first_(firstCode),
        last_(lastCode),
        spare_(lastCode + 1) {}

  std::string next(unsigned code) {
    std::string name = numberedName(stem_, code, ext_);
    if (taken_.insert(lowerCase(name)).second) return name;
    if (natural_.empty())
      for (unsigned c = first_; c <= last_; ++c) natural_.insert(lowerCase(numberedName(stem_, c, ext_)));
    do {
      name = numberedName(stem_, spare_++, ext_);
    } while (natural_.count(lowerCase(name)) != 0 || !taken_.insert(lowerCase(name)).second);
    return name;
  }

 private:
  std::string stem_, ext_;
  unsigned first_, last_, spare_;
  std::unordered_set<std::string> natural_, taken_;
};

// A glyph's makefile line: its picture and the palette it is in (FNT), its switches, and the
// character it stands for as a comment.
std::string glyphLine(const std::string& pictureName, std::string_view paletteWord, const GlyphOut& glyph) {
  std::string line;
  if (glyph.picture) {
    line = shortNameOf(pictureName);
    if (!paletteWord.empty()) line += " " + shortNameOf(paletteWord);
    line += glyph.switches;
  } else {
    line = glyph.switches.substr(1);
  }
  if (glyph.code > ' ' && glyph.code < 0x7F) line += "  # " + std::string(1, char(glyph.code));
  return line;
}

// What a character of the text line is in the font: a glyph to draw (none: only an advance)
// and how far the next one goes on.
struct TextGlyph {
  const Picture* picture = nullptr;
  unsigned advance = 0;
};

// The text line set in the font on a picture of the glyphs' palette, colour 0 around and under
// the glyphs (their colour 0 lets what is under it show). Nothing when it has no pixels.
template <class Lookup>
Picture textLine(DumperContext& ctx, const Palette& palette, unsigned height, Lookup glyphOf) {
  std::vector<std::pair<unsigned, const Picture*>> placed;
  unsigned x = 0, width = 0;
  for (const char c : kSampleText) {
    const TextGlyph g = glyphOf(uint8_t(c));
    if (g.picture) {
      placed.emplace_back(x, g.picture);
      width = std::max(width, x + g.picture->width);
    }
    x += g.advance;
    width = std::max(width, x);
  }
  Picture line;
  line.palette = palette;
  if (height == 0 || width == 0 ||
      !sizePicture(line, uint16_t(std::min(width, 65535u)), uint16_t(height), decodeLimits(ctx)).ok())
    return Picture{};
  for (const auto& [at, glyph] : placed)
    for (unsigned y = 0; y < height; ++y) {
      const uint8_t* from = glyph->topRow(y);
      uint8_t* to = line.topRow(y);
      for (unsigned gx = 0; gx < glyph->width && at + gx < line.width; ++gx)
        if (from[gx] != 0) to[at + gx] = from[gx];
    }
  return line;
}

bool previewing(const DumperContext& ctx) { return ctx.showPictures && ctx.preview; }

FlowEnd showTextLine(DumperContext& ctx, const Picture& line) {
  if (line.pixels.empty()) return FlowEnd::Done;
  const ShownPicture shown(line, ctx.command.file(1), "text line");
  return ctx.preview->show(shown) == PreviewResult::EndProgram ? FlowEnd::EndProgram : FlowEnd::Done;
}

// A character the font lacks is looked for in upper case (many game fonts have no small letters).
template <class Has>
unsigned shownCharacter(unsigned c, Has has) {
  if (!has(c) && c >= 'a' && c <= 'z' && has(c - 'a' + 'A')) return c - 'a' + 'A';
  return c;
}

// The glyphs' pictures, the makefile and its lines: the statement, a line for each glyph and the
// block's empty line.
FlowEnd dumpGlyphs(DumperContext& ctx, DataFile& input, const std::string& statement,
                   const std::vector<GlyphOut>& glyphs, std::string_view paletteWord) {
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    writeMakefileLine(ctx, statement);
  }
  const unsigned first = glyphs.empty() ? 0 : glyphs.front().code;
  const unsigned last = glyphs.empty() ? 0 : glyphs.back().code;
  GlyphNamer namer(cellStem(ctx.outputName), ctx.outputExt, first, last);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const GlyphOut& glyph = glyphs[i];
    std::string name;
    if (glyph.picture) {
      name = namer.next(glyph.code);
      if (showIfWanted(ctx, *glyph.picture, "character " + std::to_string(glyph.code)) == FlowEnd::EndProgram)
        return FlowEnd::EndProgram;
      if (ctx.convertPictures && savePictureAs(ctx, input, name, *glyph.picture) != kOk)
        return FlowEnd::Failed;
    }
    writeMakefileLine(ctx, glyphLine(name, paletteWord, glyph));
  }
  writeMakefileLine(ctx, "");
  return FlowEnd::Done;
}

void warnTrailing(DumperContext& ctx, uint64_t trailing, const DataFile& input) {
  if (trailing == 0) return;
  reportFileWarning(
      ctx, std::to_string(trailing) + (trailing == 1 ? " byte" : " bytes") + " after the last glyph not kept",
      fileNameOf(input));
}

FlowEnd unpackFnt(DumperContext& ctx, DataFile& input, std::vector<uint8_t>& bytes) {
  Decoded<FntFile> decoded = decodeFntFile(bytes, decodeLimits(ctx));
  if (reportResult(ctx, decoded.result, input) != kOk) return FlowEnd::Failed;
  FntFile& fnt = *decoded;
  const uint64_t used = bytes.size() - fnt.trailing.size();
  std::vector<uint8_t>().swap(bytes);
  for (const GameWarning& warning : fntWarnings(fnt)) reportFileWarning(ctx, warning.text, fileNameOf(input));
  warnTrailing(ctx, sizeOf(input) - used, input);

  const Palette palette = loadPictureOutputPalette(ctx, ".pal");
  std::vector<GlyphOut> glyphs;
  for (size_t i = 0; i < fnt.glyphs.size(); ++i) {
    Picture& picture = fnt.glyphs[i];
    picture.palette = palette;
    GlyphOut out{.code = fnt.first + unsigned(i), .picture = nullptr, .switches = {}};
    if (picture.pixels.empty())
      out.switches = " /w=" + std::to_string(picture.width);
    else
      out.picture = &picture;
    glyphs.push_back(std::move(out));
  }

  if (previewing(ctx)) {
    auto has = [&fnt](unsigned c) { return c >= fnt.first && c <= fnt.last; };
    const Picture line = textLine(ctx, palette, fnt.height, [&](unsigned c) {
      if (c <= ' ') return TextGlyph{nullptr, fnt.blankAdvance};
      c = shownCharacter(c, has);
      if (!has(c)) return TextGlyph{nullptr, fnt.blankAdvance};
      const Picture& glyph = fnt.glyphs[c - fnt.first];
      return TextGlyph{glyph.pixels.empty() ? nullptr : &glyph, unsigned(glyph.width) + fnt.spacing};
    });
    if (showTextLine(ctx, line) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  }

  std::string statement = "FNT " + shortNameOf(ctx.command.file(1)) + " " + std::to_string(fnt.first) + " " +
                          std::to_string(fnt.last) + " /h=" + std::to_string(fnt.height) +
                          " /s=" + std::to_string(fnt.spacing) + " /b=" + std::to_string(fnt.blankAdvance) +
                          " /e=" + std::to_string(fnt.lineExtra);
  if (fnt.version != fnt::kVersion) statement += " /v=$" + hexByte(fnt.version);
  size_t unused = fnt.unused.size();
  while (unused > 0 && fnt.unused[unused - 1] == 0) --unused;
  if (unused != 0) {
    statement += " /u=";
    for (size_t i = 0; i < unused; ++i) statement += hexByte(fnt.unused[i]);
  }
  return dumpGlyphs(ctx, input, statement, glyphs,
                    ctx.makefileNamesPalette ? ctx.paletteName : std::string());
}

FlowEnd unpackFontMember(DumperContext& ctx, DataFile& input, std::vector<uint8_t>& bytes) {
  Decoded<FontFile> decoded = decodeFontFile(bytes, decodeLimits(ctx));
  if (reportResult(ctx, decoded.result, input) != kOk) return FlowEnd::Failed;
  FontFile& font = *decoded;
  const uint64_t used = bytes.size() - font.trailing.size();
  for (const GameWarning& warning : fontWarnings(font))
    reportFileWarning(ctx, warning.text, fileNameOf(input));
  // Rows of a width that is no multiple of 8 end in bits that no pixel holds.
  if (font.width % font::kWidthStep != 0) {
    FontFile again = font;
    again.trailing.clear();
    const std::vector<uint8_t> rebuilt = encodeFontFile(again);
    if (rebuilt.size() != used || !std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin()))
      reportFileWarning(ctx, "Bits past the glyph width not kept", fileNameOf(input));
  }
  std::vector<uint8_t>().swap(bytes);
  warnTrailing(ctx, sizeOf(input) - used, input);

  // The glyphs' clear pixels are the palette's colour 0 and their set pixels its colour that
  // stands out most from it; without a palette black and white.
  Palette palette = loadPictureOutputPalette(ctx, ".pal");
  if (ctx.paletteName.empty()) palette = twoColourPalette();
  const uint8_t ink = inkColour(palette);
  std::vector<GlyphOut> glyphs;
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    FontGlyph& glyph = font.glyphs[i];
    glyph.picture.palette = palette;
    for (uint8_t& p : glyph.picture.pixels) p = p != 0 ? ink : 0;
    GlyphOut out{.code = font.first + unsigned(i),
                 .picture = nullptr,
                 .switches = " /a=" + std::to_string(glyph.advance)};
    if (!glyph.picture.pixels.empty()) out.picture = &glyph.picture;
    glyphs.push_back(std::move(out));
  }

  if (previewing(ctx)) {
    auto has = [&font](unsigned c) { return c >= font.first && c - font.first < font.glyphs.size(); };
    const Picture line = textLine(ctx, palette, font.height, [&](unsigned c) {
      c = shownCharacter(c, has);
      if (!has(c)) return TextGlyph{};
      const FontGlyph& glyph = font.glyphs[c - font.first];
      return TextGlyph{glyph.picture.pixels.empty() ? nullptr : &glyph.picture, glyph.advance + 1u};
    });
    if (showTextLine(ctx, line) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  }

  std::string statement = "FONT " + shortNameOf(ctx.command.file(1)) + " " + std::to_string(font.first) +
                          " " + std::to_string(font.glyphs.size()) + " /w=" + std::to_string(font.width) +
                          " /h=" + std::to_string(font.height);
  if (font.baseline != 0) statement += " /b=" + std::to_string(font.baseline);
  if (font.colourFlag != 0) statement += " /c=" + std::to_string(font.colourFlag);
  return dumpGlyphs(ctx, input, statement, glyphs, {});
}

}  // namespace

FlowEnd unpackFont(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".fnt") != kOk) return FlowEnd::Failed;
  // An LFD's FONT members are split into .fon files, and may come as .fnt too; a FNT has its
  // signature.
  uint8_t magic[sizeof fnt::kMagic] = {};
  const bool isFnt = lowerCase(extensionOf(ctx.command.file(1))) == ".fnt" &&
                     input.read(0, magic) == sizeof magic &&
                     std::memcmp(magic, fnt::kMagic, sizeof magic) == 0;
  std::vector<uint8_t> bytes;
  if (readFontBytes(ctx, input, isFnt, bytes) != kOk) return FlowEnd::Failed;
  return isFnt ? unpackFnt(ctx, input, bytes) : unpackFontMember(ctx, input, bytes);
}

}  // namespace gfxkit
