// Pictures in the forms paint programs save: PNG of every colour type and depth and the BMP
// forms beyond the classic one, each made at test time by Pillow or ImageMagick (or built here
// where neither writes the form), read to the same indices or colours.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfxkit/pictures/png.h"
#include "lib/core/bytes.h"
#include "support/testkit.h"

namespace {

// Checks that pictures saved in many PNG and BMP forms read to known pixels. Small formulas give
// the index, colour, alpha and grey expected at each point, and the Python script repeats them, so
// a change to a formula or to the size must be made in both places. Files from Pillow and
// ImageMagick are compared with the formulas by checkPicture, while the BMP forms built by bmpOf
// carry their expected pixels in a table. The remaining tests cover PNG with and without the
// library, round trips, damaged files, the choice of format by content or name, and the memory
// limit.
constexpr unsigned kW = 7, kH = 5;

// Red alone tells the colours apart for every index below 32, since 8 * 31 + 1 is 249 and does not
// wrap; green and blue do wrap. Index 29 gives (233, 70, 105).
std::array<uint8_t, 3> colourOf(unsigned i) {
  return {uint8_t(8 * i + 1), uint8_t((20 * i + 2) % 256), uint8_t((30 * i + 3) % 256)};
}
// Counts pixels along the rows from the top and wraps at the number of colours. The picture has 35
// pixels, so with 30 colours the pixel (2, 4) is number 30 and takes index 0 again.
unsigned indexAt(unsigned x, unsigned y, unsigned colours) { return (x + kW * y) % colours; }
// The values run along diagonals, and hold both extremes as well as 127 and 128, the two sides of
// the middle.
uint8_t alphaAt(unsigned x, unsigned y) {
  constexpr uint8_t kAlpha[5] = {255, 0, 127, 128, 200};
  return kAlpha[(x + y) % 5];
}
// The largest value is 6 * 30 + 4 * 7 = 208, so nothing wraps at this picture size. The script
// multiplies it by 257 for 16 bits, which puts the same byte in both halves.
uint8_t greyAt(unsigned x, unsigned y) { return uint8_t((x * 30 + y * 7) % 256); }

// The script that makes the pictures: the same patterns as above.
const char* const kMakePictures = R"PY(
import subprocess, sys
from PIL import Image
W, H = 7, 5
def colour(i): return (8 * i + 1, (20 * i + 2) % 256, (30 * i + 3) % 256)
def alpha(x, y): return [255, 0, 127, 128, 200][(x + y) % 5]
def grey(x, y): return (x * 30 + y * 7) % 256
def indexed(n):
    im = Image.new('P', (W, H))
    im.putpalette([c for i in range(n) for c in colour(i)])
    im.putdata([(x + W * y) % n for y in range(H) for x in range(W)])
    return im
rgb = Image.new('RGB', (W, H)); rgb.putdata([colour((x + W * y) % 30) for y in range(H) for x in range(W)])
rgba = Image.new('RGBA', (W, H))
rgba.putdata([colour((x + W * y) % 30) + (alpha(x, y),) for y in range(H) for x in range(W)])
l = Image.new('L', (W, H)); l.putdata([grey(x, y) for y in range(H) for x in range(W)])
la = Image.new('LA', (W, H)); la.putdata([(grey(x, y), alpha(x, y)) for y in range(H) for x in range(W)])
i16 = Image.new('I;16', (W, H)); i16.putdata([grey(x, y) * 257 for y in range(H) for x in range(W)])
for n, bits in ((2, 1), (4, 2), (16, 4), (30, 8)): indexed(n).save('pil_p%d.png' % bits)
indexed(30).save('pil_p_trns.png', transparency=3)
rgb.save('pil_rgb.png'); rgba.save('pil_rgba.png'); l.save('pil_l.png'); la.save('pil_la.png')
i16.save('pil_i16.png')
rgb.save('pil_rgb.bmp'); rgba.save('pil_rgba.bmp'); l.save('pil_l.bmp')
def im(*args): subprocess.run(['convert'] + list(args), check=True)
im('pil_rgb.png', '-interlace', 'PNG', 'PNG24:im_rgb_interlaced.png')
im('pil_p8.png', '-interlace', 'PNG', 'PNG8:im_p8_interlaced.png')
im('pil_p2.png', '-interlace', 'PNG', 'im_p2_interlaced.png')
im('pil_rgb.png', '-depth', '16', 'PNG48:im_rgb48.png')
im('pil_rgba.png', '-depth', '16', 'PNG64:im_rgba64.png')
im('pil_p1.png', '-type', 'Palette', '-colors', '2', 'BMP3:im_1.bmp')
im('pil_p4.png', '-type', 'Palette', '-compress', 'none', 'BMP3:im_4.bmp')
im('pil_p8.png', '-type', 'Palette', '-compress', 'RLE', 'BMP3:im_rle8.bmp')
im('pil_p8.png', '-type', 'Palette', 'BMP2:im_core8.bmp')
im('pil_rgb.png', '-type', 'TrueColor', 'BMP2:im_core24.bmp')
im('pil_rgb.png', '-type', 'TrueColor', 'BMP3:im_rgb24.bmp')
im('pil_rgb.png', '-type', 'TrueColor', 'BMP:im_rgb24_v5.bmp')
im('pil_rgba.png', '-type', 'TrueColorAlpha', 'BMP:im_argb32.bmp')
im('pil_rgb.png', '-define', 'bmp:subtype=RGB565', 'BMP:im_565.bmp')
im('pil_rgb.png', '-define', 'bmp:subtype=RGB555', 'BMP:im_555.bmp')
im('pil_rgba.png', '-define', 'bmp:subtype=ARGB4444', 'BMP:im_4444.bmp')
)PY";

// Returns the first interpreter that can import PIL, or an empty string when neither can, which
// the caller takes as a reason to skip. The python3 found on the path may lack the module while
// the one in /usr/bin has it.
std::string pythonWithPil() {
  for (const char* py : {"python3", "/usr/bin/python3"}) {
    const std::string cmd = std::string(py) + " -c 'import PIL' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return {};
}

bool haveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

enum class Expect {
  Indices,    // the indices and palette as drawn
  Colours,    // the colours as drawn, the indices as the writer chose them
  Rgb,        // true colour, opaque
  Rgba,       // true colour with the alpha pattern
  Grey,       // true colour, grey, opaque
  GreyAlpha,  // grey with the alpha pattern
  Rgb5,       // true colour in 5 or 6 bits a channel
  Rgba4,      // true colour in 4 bits a channel, with the alpha pattern in 4 bits
};

struct Form {
  const char* file;
  Expect expect;
  // What the file is: a PNG's bit depth, colour type and interlace method; a BMP's header
  // size, bits per pixel and compression.
  std::array<unsigned, 3> form;
  // Used only for the indexed expectations; the true colour pictures are compared with the
  // 30-colour pattern whatever stands here.
  unsigned colours = 30;  // the indexed pattern's colours
};

// Reads the fields straight from the file, without the reader under test. In a PNG the 8-byte
// signature, the chunk's length and type and the two sizes put the depth at byte 24. In a BMP the
// info header starts at 14; the 12-byte one has 16-bit sizes, so its bit count is at 24 rather
// than 28. The last field read ends at byte 34, and a shorter file gives three zeros, which match
// none of the listed forms.
std::array<unsigned, 3> formOf(const std::vector<uint8_t>& b, bool png) {
  if (b.size() < 34) return {};
  if (png) return {b[24], b[25], b[28]};
  const unsigned info = gfxkit::load32(b.data() + 14);
  if (info == 12) return {info, gfxkit::load16(b.data() + 24), 0};
  return {info, gfxkit::load16(b.data() + 28), gfxkit::load32(b.data() + 30)};
}

// Compares each pixel with the pattern for the form's expectation. A failed ASSERT leaves only
// this function, so the caller goes on to its next file.
void checkPicture(const gfxkit::Picture& p, const Form& f) {
  ASSERT_EQ(p.width, kW);
  ASSERT_EQ(p.height, kH);
  const bool indexed = f.expect == Expect::Indices || f.expect == Expect::Colours;
  ASSERT_EQ(p.trueColour, !indexed);
  for (unsigned y = 0; y < kH; ++y)
    for (unsigned x = 0; x < kW; ++x) {
      SCOPED_TRACE(::testing::Message() << x << ',' << y);
      const unsigned i = indexAt(x, y, f.colours);
      if (indexed) {
        const uint8_t index = p.topRow(y)[x];
        // A writer may reorder its palette, so for Colours the index itself is not compared, only
        // the colour it leads to.
        if (f.expect == Expect::Indices) {
          EXPECT_EQ(index, i);
        }
        const uint8_t* c = p.palette.entry(index);
        EXPECT_EQ((std::array<uint8_t, 3>{c[0], c[1], c[2]}), colourOf(i));
        continue;
      }
      // The RGBA rows are stored bottom row first, so y counted from the top has to be turned
      // over: (2, 1) is pixel (5 - 1 - 1) * 7 + 2 = 23, at byte 92.
      const uint8_t* c = p.rgba.data() + (size_t(kH - 1 - y) * kW + x) * 4;
      const std::array<uint8_t, 4> got{c[0], c[1], c[2], c[3]};
      const auto rgb = colourOf(indexAt(x, y, 30));
      const uint8_t g = greyAt(x, y);
      switch (f.expect) {
        case Expect::Rgb:
          EXPECT_EQ(got, (std::array<uint8_t, 4>{rgb[0], rgb[1], rgb[2], 255}));
          break;
        case Expect::Rgba:
          EXPECT_EQ(got[3], alphaAt(x, y));
          // Under an alpha of 0 the colour cannot be seen, so there only the alpha has to match.
          if (got[3] != 0) {
            EXPECT_EQ(got, (std::array<uint8_t, 4>{rgb[0], rgb[1], rgb[2], alphaAt(x, y)}));
          }
          break;
        case Expect::Grey:
          EXPECT_EQ(got, (std::array<uint8_t, 4>{g, g, g, 255}));
          break;
        case Expect::GreyAlpha:
          EXPECT_EQ(got, (std::array<uint8_t, 4>{g, g, g, alphaAt(x, y)}));
          break;
        case Expect::Rgb5:
        case Expect::Rgba4: {
          // One step of the coarser scale is allowed: 4 bits give levels 255 / 15 = 17 apart, and
          // 5 bits give levels a little over 8 apart. That covers a writer that rounds as well as
          // one that cuts the low bits.
          const int slack = f.expect == Expect::Rgb5 ? 8 : 17;
          for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(got[k] - rgb[k]), slack) << k;
          if (f.expect == Expect::Rgb5) {
            EXPECT_EQ(got[3], 255);
          } else {
            EXPECT_LE(std::abs(got[3] - alphaAt(x, y)), slack);
          }
          break;
        }
        // The two indexed expectations never get here, since the loop has already gone on to the
        // next pixel for them.
        default:
          break;
      }
    }
  if (f.expect == Expect::Indices)
    for (unsigned i = 0; i < f.colours; ++i) {
      const uint8_t* c = p.palette.entry(i);
      EXPECT_EQ((std::array<uint8_t, 3>{c[0], c[1], c[2]}), colourOf(i)) << i;
    }
}

TEST(PictureForms, PaintProgramFilesReadToTheirIndicesAndColours) {
  if (!gfxkit::pngAvailable()) GTEST_SKIP() << "built without libspng";
  const std::string python = pythonWithPil();
  if (python.empty() || !haveConvert()) GTEST_SKIP() << "needs python3 with PIL and ImageMagick's convert";
  testkit::TempDir dir;
  testkit::writeText(dir / "make.py", kMakePictures);
  // The script saves into the current folder, hence the cd. It runs convert with check=True, so a
  // failed conversion ends the script with an error and stops the test here.
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + python + " make.py").c_str()), 0);

  // clang-format off
  const Form forms[] = {
      {"pil_p1.png",            Expect::Indices,   {1, 3, 0},   2},
      {"pil_p2.png",            Expect::Indices,   {2, 3, 0},   4},
      {"pil_p4.png",            Expect::Indices,   {4, 3, 0},   16},
      {"pil_p8.png",            Expect::Indices,   {8, 3, 0}},
      {"pil_p_trns.png",        Expect::Indices,   {8, 3, 0}},  // a palette picture's tRNS is not used
      {"im_p8_interlaced.png",  Expect::Colours,   {8, 3, 1}},
      {"im_p2_interlaced.png",  Expect::Colours,   {4, 3, 1},   4},  // packed indices, interlaced
      {"pil_rgb.png",           Expect::Rgb,       {8, 2, 0}},
      {"im_rgb_interlaced.png", Expect::Rgb,       {8, 2, 1}},
      {"im_rgb48.png",          Expect::Rgb,       {16, 2, 0}},
      {"pil_rgba.png",          Expect::Rgba,      {8, 6, 0}},
      {"im_rgba64.png",         Expect::Rgba,      {16, 6, 0}},
      {"pil_l.png",             Expect::Grey,      {8, 0, 0}},
      {"pil_i16.png",           Expect::Grey,      {16, 0, 0}},
      {"pil_la.png",            Expect::GreyAlpha, {8, 4, 0}},
      {"im_1.bmp",              Expect::Colours,   {40, 1, 0},  2},
      {"im_4.bmp",              Expect::Colours,   {40, 4, 0},  16},
      {"im_rle8.bmp",           Expect::Colours,   {40, 8, 1}},
      {"im_core8.bmp",          Expect::Colours,   {12, 8, 0}},
      {"pil_rgb.bmp",           Expect::Rgb,       {40, 24, 0}},
      {"pil_rgba.bmp",          Expect::Rgb,       {40, 32, 0}},  // 32 bits without masks: no alpha
      {"im_core24.bmp",         Expect::Rgb,       {12, 24, 0}},
      {"im_rgb24.bmp",          Expect::Rgb,       {40, 24, 0}},
      {"im_rgb24_v5.bmp",       Expect::Rgb,       {124, 24, 0}},
      {"im_argb32.bmp",         Expect::Rgba,      {124, 32, 3}},
      {"im_565.bmp",            Expect::Rgb5,      {124, 16, 3}},
      {"im_555.bmp",            Expect::Rgb5,      {124, 16, 3}},
      {"im_4444.bmp",           Expect::Rgba4,     {124, 16, 3}},
  };
  // clang-format on
  for (const Form& f : forms) {
    SCOPED_TRACE(f.file);
    // Read under a BMP name: the content decides.
    const std::vector<uint8_t> bytes = testkit::readFile(dir / f.file);
    // Makes sure the tool really wrote the form this row is meant to cover; otherwise a tool that
    // chose another depth or header would leave that form untested with the pixels still matching.
    EXPECT_EQ(formOf(bytes, std::string(f.file).ends_with(".png")), f.form);
    testkit::Reader r("PICTURE.BMP");
    ASSERT_EQ(r.read(bytes), gfxkit::kOk);
    EXPECT_EQ(r.console(), "");
    checkPicture(r.picture, f);
  }
}

}  // namespace

namespace {

// A BMP of any form, its rows (already coded, in file order) after the header and table.
std::vector<uint8_t> bmpOf(uint32_t infoSize, int32_t width, int32_t height, unsigned bits,
                           uint32_t compression, const std::vector<uint8_t>& table,
                           const std::vector<uint8_t>& rows, const std::vector<uint32_t>& masks = {}) {
  // The info header is built first and whatever follows it second, because the offset of the rows
  // in the file header depends on the size of both.
  testkit::Bytes info;
  if (infoSize == 12) {
    info.u32(12).u16(uint16_t(width)).u16(uint16_t(height)).u16(1).u16(bits);
  } else {
    // A negative height marks rows stored top-down; the cast keeps its two's complement bits, so
    // -2 is written as 0xFFFFFFFE.
    info.u32(infoSize).u32(uint32_t(width)).u32(uint32_t(height)).u16(1).u16(bits).u32(compression);
    info.u32(uint32_t(rows.size())).u32(0).u32(0).u32(0).u32(0);
    // Headers longer than 40 bytes hold the masks inside, from byte 40, and zeros fill the rest.
    // The masks must fit the header, or the subtraction for the fill would wrap: four masks
    // exactly fill a 56-byte header.
    for (size_t i = 0; infoSize > 40 && i < masks.size(); ++i) info.u32(masks[i]);
    info.zeros(infoSize - uint32_t(info.v.size()));
  }
  testkit::Bytes after;
  // With a 40-byte header the masks are not part of it and stand between header and colour table,
  // so they also push the rows further on.
  if (infoSize == 40)
    for (uint32_t m : masks) after.u32(m);
  after.raw(table);
  // For the RLE4 case this is 14 + 40 + 16 * 4 = 118.
  const uint32_t offset = 14 + uint32_t(info.v.size() + after.v.size());
  testkit::Bytes b;
  b.str("BM").u32(offset + uint32_t(rows.size())).u32(0).u32(offset).raw(info.v).raw(after.v).raw(rows);
  return b.v;
}

// Entry i is grey i * 16 cut to a byte, so a table of 256 repeats after every 16 entries. The
// fourth byte of an entry, where there is one, is 0.
std::vector<uint8_t> greyTable(unsigned n, unsigned entrySize = 4) {
  std::vector<uint8_t> t;
  for (unsigned i = 0; i < n; ++i)
    for (unsigned k = 0; k < entrySize; ++k) t.push_back(k < 3 ? uint8_t(i * 16) : 0);
  return t;
}

std::vector<uint8_t> rowsTop(const gfxkit::Picture& p) {
  std::vector<uint8_t> v;
  for (unsigned y = 0; y < p.height; ++y) v.insert(v.end(), p.topRow(y), p.topRow(y) + p.width);
  return v;
}

// Turns the stored bottom-first rows over, so that the result compares directly with tables
// written top row first.
std::vector<uint8_t> rgbaTop(const gfxkit::Picture& p) {
  std::vector<uint8_t> v;
  for (unsigned y = 0; y < p.height; ++y) {
    const uint8_t* row = p.rgba.data() + size_t(p.height - 1 - y) * p.width * 4;
    v.insert(v.end(), row, row + p.width * 4);
  }
  return v;
}

TEST(PictureForms, BmpFormsBuiltByHand) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> indices;  // top row first; empty for true colour
    std::vector<uint8_t> rgba;     // top row first
  };
  // clang-format off
  const Case cases[] = {
      // RLE4, bottom row first: a run of alternating nibbles; three literal pixels; a skip of
      // one pixel, a run of two; the end.
      {"RLE4", bmpOf(40, 4, 3, 4, 2, greyTable(16),
                     {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 0, 2, 0x66, 0, 1}),
       {0, 6, 6, 0, 3, 4, 5, 0, 1, 2, 1, 2}, {}},
      // RLE8 with a skip over a line end, and codes past the right edge dropped.
      {"RLE8", bmpOf(40, 3, 3, 8, 1, greyTable(16), {5, 7, 0, 0, 0, 2, 1, 1, 0, 3, 9, 8, 7, 0, 0, 1}),
       {0, 9, 8, 0, 0, 0, 7, 7, 7}, {}},
      {"1 bit, 12-byte header", bmpOf(12, 9, 2, 1, 0, {0, 0, 0, 255, 255, 255},
                                      {0xA5, 0x80, 0, 0, 0x01, 0x00, 0, 0}),
       {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1}, {}},
      {"4 bits, top-down", bmpOf(40, 3, -2, 4, 0, greyTable(16), {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0}),
       {1, 2, 3, 15, 14, 13}, {}},
      {"24 bits, top-down", bmpOf(40, 2, -2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
       {}, {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}},
      // 16 bits without masks: 5 bits a channel.
      {"16 bits", bmpOf(40, 3, 1, 16, 0, {}, {0xFF, 0x7F, 0x1F, 0x00, 0x21, 0x04, 0, 0}),
       {}, {255, 255, 255, 255, 0, 0, 255, 255, 8, 8, 8, 255}},
      // Bitfields after a 40-byte header, in an unusual order; no alpha mask: opaque.
      {"32 bits, masks after the header", bmpOf(40, 1, 1, 32, 3, {}, {0x11, 0x22, 0x33, 0x44},
                                                {0x000000FF, 0xFF000000, 0x00FF0000}),
       {}, {0x11, 0x44, 0x33, 255}},
      {"32 bits, alpha bitfields", bmpOf(40, 1, 1, 32, 6, {}, {0x11, 0x22, 0x33, 0x44},
                                         {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}),
       {}, {0x33, 0x22, 0x11, 0x44}},
      {"16 bits, 565 in a 56-byte header", bmpOf(56, 1, 1, 16, 3, {}, {0xE0, 0x07, 0, 0}, {0xF800, 0x07E0, 0x1F, 0}),
       {}, {0, 255, 0, 255}},
      {"8 bits, 64-byte OS/2 header", bmpOf(64, 2, 1, 8, 0, greyTable(256), {3, 1, 0, 0}), {3, 1}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::Reader r;
    ASSERT_EQ(r.read(c.bytes), gfxkit::kOk);
    EXPECT_EQ(r.console(), "");
    // An empty list of indices is what marks a case as true colour.
    EXPECT_EQ(r.picture.trueColour, c.indices.empty());
    if (c.indices.empty()) {
      EXPECT_EQ(rgbaTop(r.picture), c.rgba);
    } else {
      EXPECT_EQ(rowsTop(r.picture), c.indices);
      // The table was found: entry 1 is grey 16, or white in the two-colour table.
      const uint32_t info = gfxkit::load32(c.bytes.data() + 14), entrySize = info == 12 ? 3 : 4;
      // The table stores blue, green, red, so red is the third byte of an entry. With a 40-byte
      // header, entry 1 starts at 14 + 40 + 4 = 58 and its red is at 60.
      EXPECT_EQ(r.picture.palette.entry(1)[0], c.bytes[14 + info + entrySize + 2]);
    }
  }
}

// Red rises, green falls and blue goes up in threes, so swapped channels or shifted palette
// entries show up in a comparison.
gfxkit::Picture patternPicture(unsigned w, unsigned h) {
  gfxkit::Picture p =
      testkit::makePicture(w, h, [](unsigned x, unsigned y) { return (x * 7 + y * 13) % 256; });
  for (unsigned i = 0; i < 256; ++i) {
    p.palette.rgb[3 * i] = uint8_t(i);
    p.palette.rgb[3 * i + 1] = uint8_t(255 - i);
    p.palette.rgb[3 * i + 2] = uint8_t(i * 3);
  }
  return p;
}

TEST(PictureForms, PngWithoutTheLibraryIsRefusedWithAReason) {
  // The smallest PNG there is: one grey pixel.
  const std::vector<uint8_t> png = {
      0x89, 'P',  'N',  'G',  '\r', '\n', 0x1A, '\n', 0,    0,    0,    13,  'I',  'H',  'D',  'R',  0,
      0,    0,    1,    0,    0,    0,    1,    8,    0,    0,    0,    0,   0x3A, 0x7E, 0x9B, 0x55, 0,
      0,    0,    10,   'I',  'D',  'A',  'T',  0x78, 0x9C, 0x63, 0x60, 0,   0,    0,    2,    0,    1,
      0x48, 0xAF, 0xA4, 0x71, 0,    0,    0,    0,    'I',  'E',  'N',  'D', 0xAE, 0x42, 0x60, 0x82};
  testkit::Reader r("PIC.BMP");
  if (gfxkit::pngAvailable()) {
    // The single sample is 0, and a grey PNG reads as true colour, so the result is one opaque
    // black pixel.
    ASSERT_EQ(r.read(png), gfxkit::kOk);
    EXPECT_TRUE(r.picture.trueColour);
    EXPECT_EQ(r.picture.rgba, (std::vector<uint8_t>{0, 0, 0, 255}));
  } else {
    EXPECT_EQ(r.read(png), gfxkit::kFail);
    EXPECT_EQ(r.console(), "Error: PNG not supported by this build (no libspng) file: PIC.BMP\n");
  }
}

// First writes and reads back good pictures, then damages one of them in several ways and checks
// the exact message, then tries the three formats under each name, and last the memory limit. The
// later parts all use the 64 x 64 picture encoded after the loop.
TEST(PictureForms, PngRoundTripsAndErrors) {
  if (!gfxkit::pngAvailable()) GTEST_SKIP() << "built without libspng";
  for (unsigned w : {1u, 5u, 320u}) {
    const gfxkit::Picture p = patternPicture(w, 7);
    gfxkit::VectorSink sink;
    ASSERT_TRUE(gfxkit::encodePng(sink, p));
    const std::vector<uint8_t> png = sink.take();
    // An indexed 8-bit PNG with the 256 colours in its PLTE.
    ASSERT_GT(png.size(), 33u + 12 + 768);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 3);
    EXPECT_EQ(gfxkit::load32(png.data() + 33), 0x00030000u);  // a PLTE of 768 bytes, big-endian length
    testkit::Reader r("PIC.PNG");
    ASSERT_EQ(r.read(png), gfxkit::kOk) << w;
    EXPECT_FALSE(r.picture.trueColour);
    EXPECT_EQ(r.picture.width, p.width);
    EXPECT_EQ(r.picture.height, p.height);
    EXPECT_EQ(r.picture.pixels, p.pixels);
    EXPECT_EQ(r.picture.palette, p.palette);
  }
  gfxkit::VectorSink none;
  // A picture with no columns cannot be a PNG, so the encoder has to report failure.
  EXPECT_FALSE(gfxkit::encodePng(none, patternPicture(0, 3)));

  gfxkit::VectorSink sink;
  ASSERT_TRUE(gfxkit::encodePng(sink, patternPicture(64, 64)));
  const std::vector<uint8_t> good = sink.take();
  std::vector<uint8_t> badCrc = good;
  // The signature takes 8 bytes, the chunk's length and type 8 and its data 13, so the checksum
  // starts at byte 29.
  badCrc[29] ^= 1;  // the IHDR checksum
  std::vector<uint8_t> badData = good;
  // IEND takes the last 12 bytes and the checksum of the chunk before it 4 more, so the change
  // lands in that chunk's data and its checksum no longer matches.
  badData[good.size() - 20] ^= 0x55;  // inside the compressed rows
  // 65536 pixels wide, with the header's checksum made right again.
  std::vector<uint8_t> huge = good;
  // Bytes 16 to 19 are the width, high byte first: 0x00010000 is 65536, one more than the largest
  // width accepted.
  huge[16] = 0, huge[17] = 1, huge[18] = 0, huge[19] = 0;
  {
    // The CRC-32 covers the chunk's type and data, bytes 12 to 28, but not its length, and is
    // stored high byte first. Left wrong, it would make the file fail as damaged, like the
    // checksum case, and not for its width.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 12; i < 29; ++i) {
      crc ^= huge[i];
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    for (int k = 0; k < 4; ++k) huge[29 + k] = uint8_t(crc >> (24 - 8 * k));
  }
  struct Case {
    const char* what;
    std::string name;
    std::vector<uint8_t> bytes;
    std::string console;
  };
  // The signature, header and palette take 33 + 12 + 768 = 813 bytes, so the cut at 900 falls
  // after the palette, among the rows.
  const Case cases[] = {
      {"cut", "PIC.PNG", std::vector<uint8_t>(good.begin(), good.begin() + 900),
       "Error: Read fault file: PIC.PNG\n"},
      {"header only", "PIC.PNG", std::vector<uint8_t>(good.begin(), good.begin() + 8),
       "Error: Read fault file: PIC.PNG\n"},
      {"checksum", "PIC.PNG", badCrc, "Error: Damaged PNG file: PIC.PNG\n"},
      {"65536 wide", "PIC.PNG", huge, "Error: Picture larger than 65535 x 65535 pixels file: PIC.PNG\n"},
      {"rows", "PIC.PNG", badData, "Error: Damaged PNG file: PIC.PNG\n"},
      {"not a PNG named .png",
       "PIC.PNG",
       {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0},
       "Error: Not a PNG file: PIC.PNG\n"},
  };
  for (const Case& c : cases) {
    testkit::Reader r(c.name);
    EXPECT_EQ(r.read(c.bytes), gfxkit::kFail) << c.what;
    EXPECT_EQ(r.console(), c.console) << c.what;
  }
  // A PNG is a PNG under any name; a BMP or PCX named .png is read as what it is; otherwise BMP
  // and PCX go by their names as ever.
  for (const char* name : {"PIC.PNG", "PIC.PCX", "PIC.BMP"}) {
    // Each format gets its own reader, so a refused file leaves nothing behind for the next read.
    testkit::Reader bmp(name), pcx(name), png(name);
    const gfxkit::Picture p = patternPicture(5, 3);
    const std::string n = name;
    // Only the name of the other classic format makes a BMP or a PCX fail; under the .PNG name
    // both are recognised by their content.
    EXPECT_EQ(bmp.read(testkit::bmpBytes(p)), n == "PIC.PCX" ? gfxkit::kFail : gfxkit::kOk) << name;
    EXPECT_EQ(pcx.read(testkit::pcxBytes(p)), n == "PIC.BMP" ? gfxkit::kFail : gfxkit::kOk) << name;
    EXPECT_EQ(png.read(good), gfxkit::kOk) << name;
    if (n != "PIC.PCX") {
      EXPECT_EQ(bmp.picture.pixels, p.pixels) << name;
    }
    EXPECT_EQ(png.picture.width, 64) << name;
  }

  testkit::Reader low("PIC.PNG");
  // The picture needs 64 * 64 = 4096 bytes, one more than allowed here, which the message gives as
  // 4 Kb.
  low.ctx.pictureLimit = 4095;
  EXPECT_EQ(low.read(good), gfxkit::kFail);
  EXPECT_EQ(low.console(), "Error: Low memory: 4 Kb needed file: PIC.PNG\n");
}

}  // namespace
