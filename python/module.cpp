// gfxkit._gfxkit: the library's whole-file codecs over Python buffers and numpy arrays. Decoders
// return (error name or None, message, warning message or None, warnings, value) and never
// raise for a bad file; the package above turns that into its exceptions and objects. Encoders
// return (fault text, bytes): an empty fault and the file's bytes, or the reason and None.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gfxkit/colormap.h"
#include "gfxkit/file_type.h"
#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/cmp.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/formats/film.h"
#include "gfxkit/formats/fme.h"
#include "gfxkit/formats/fnt.h"
#include "gfxkit/formats/font.h"
#include "gfxkit/formats/gob.h"
#include "gfxkit/formats/lfd.h"
#include "gfxkit/formats/plt.h"
#include "gfxkit/formats/wax.h"
#include "gfxkit/limits.h"
#include "gfxkit/palette.h"
#include "gfxkit/pictures/format.h"
#include "python/arrays.h"

namespace gfxkit::python {

namespace {

using Array = py::array_t<uint8_t>;

DecodeLimits limitsOf(uint64_t maxBytes, uint64_t maxPixels) { return {maxBytes, maxPixels}; }

// Names and texts of the files are bytes of no set encoding: each byte is the character of that
// code (Latin-1) both ways, so that every name comes back as it was stored.
py::str textOf(std::string_view text) {
  // Latin-1 gives each of the 256 byte values a character, so no name is refused: byte 0xE9
  // becomes the character of code 0xE9.
  PyObject* str = PyUnicode_DecodeLatin1(text.data(), ssize_t(text.size()), nullptr);
  if (!str) throw py::error_already_set();
  // The call above returned a new reference; steal hands it to the py::str without counting it
  // twice.
  return py::reinterpret_steal<py::str>(str);
}

// The reverse of textOf. The result has one byte for each character, zero bytes included, since
// the length is taken from the object and not from a terminator.
std::string textFrom(const py::handle& text) {
  PyObject* bytes = PyUnicode_AsLatin1String(text.ptr());
  if (!bytes) {
    // The codec's own exception is still pending and has to be cleared before another is raised in
    // its place. An object that is not a str ends here too, with the same ValueError.
    PyErr_Clear();
    throw py::value_error("a name or script holds only characters of codes 0 to 255");
  }
  std::string out(PyBytes_AS_STRING(bytes), size_t(PyBytes_GET_SIZE(bytes)));
  // The pointer read above belongs to this object, so the reference is dropped only after the
  // bytes are copied to out.
  Py_DECREF(bytes);
  return out;
}

py::list textsOf(const std::vector<std::string>& lines) {
  py::list out;
  for (const std::string& line : lines) out.append(textOf(line));
  return out;
}

// Copies the bytes, so the result does not depend on the vector or sink they came from.
py::bytes bytesOf(std::span<const uint8_t> bytes) {
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> bytesFrom(const py::bytes& bytes) {
  const std::string_view view = bytes;
  return {view.begin(), view.end()};
}

// The texts of the game's limits a file goes past, a line each.
py::list warningTexts(const GameWarnings& warnings) {
  py::list out;
  for (const GameWarning& w : warnings) out.append(textOf(w.text));
  return out;
}

// The two-item answer of the encoders that have a separate fault check. An empty fault means
// success, so even a file of no bytes is told apart from a refusal by None.
py::tuple encoded(std::string_view fault, const std::vector<uint8_t>& bytes) {
  if (!fault.empty()) return py::make_tuple(std::string(fault), py::none());
  return py::make_tuple(std::string(), bytesOf(bytes));
}

// An encoder's CodecResult as (error name or None, message, bytes or None).
py::tuple encodedResult(const CodecResult& result, VectorSink& sink) {
  // Here success is None in the first item, not an empty string as in encoded, and on failure
  // whatever the sink has already taken is left out.
  if (!result.ok())
    return py::make_tuple(std::string(errorName(result.error)), errorMessage(result), py::none());
  return py::make_tuple(py::none(), std::string(), bytesOf(sink.bytes()));
}

// A (height, width) array of 0 and 1 in the order of the picture's rows, bottom first, as the
// library keeps DELT masks: a view with rows from the top, over a buffer of its own.
py::array maskOf(std::vector<uint8_t>&& stored, uint16_t width, uint16_t height) {
  // Also the way out for a mask that is absent: an empty vector does not match a picture with
  // pixels and gives a (0, 0) array. Past this test height - 1 cannot wrap.
  if (stored.size() != size_t(width) * height || width == 0 || height == 0)
    return Array(std::vector<ssize_t>{0, 0});
  // The vector moves to the heap and the capsule deletes it, so the mask does not depend on the
  // picture's lifetime. For width 3 and height 2 the view starts at byte 3 and steps back by 3 for
  // row 1.
  auto* held = new std::vector<uint8_t>(std::move(stored));
  py::capsule owner(held, [](void* p) { delete static_cast<std::vector<uint8_t>*>(p); });
  return Array({ssize_t(height), ssize_t(width)}, {-ssize_t(width), ssize_t(1)},
               held->data() + size_t(height - 1) * width, owner);
}

// The reverse of maskOf: any value other than 0 is stored as 1 and the rows are turned bottom
// first. In a picture 3 wide and 2 high, element (0, 1) goes to index (2 - 1 - 0) * 3 + 1 = 4. The
// exact shape is required, so a caller leaves a mask out with None and not with an empty array.
std::vector<uint8_t> storedOf(const Array& mask, uint16_t width, uint16_t height) {
  if (mask.ndim() != 2 || mask.shape(0) != height || mask.shape(1) != width)
    throw py::value_error("stored must be a (height, width) array of the picture's size");
  std::vector<uint8_t> stored(size_t(width) * height);
  auto view = mask.unchecked<2>();
  for (ssize_t y = 0; y < height; ++y)
    for (ssize_t x = 0; x < width; ++x) stored[size_t(height - 1 - y) * width + size_t(x)] = view(y, x) != 0;
  return stored;
}

py::object placementOf(const std::optional<DeltRect>& rect) {
  if (!rect) return py::none();
  return py::make_tuple(rect->left, rect->top, rect->right, rect->bottom);
}

// The tuple's order (pixels, placement, background, stored) is the one encodeAnim reads back, so
// the two must change together.
py::tuple deltValue(DeltFile&& file) {
  // The size is read before the picture is moved away in the last statement, as the mask needs it.
  const uint16_t width = file.picture.width, height = file.picture.height;
  py::object placement = placementOf(file.placement);
  py::array mask = maskOf(std::move(file.stored), width, height);
  return py::make_tuple(pixelsOf(std::move(file.picture)), placement, file.background, mask);
}

DeltFile deltOf(const Array& pixels, const py::object& placement, uint8_t background,
                const py::object& stored) {
  DeltFile file;
  file.picture = pictureOf(pixels);
  file.background = background;
  if (!placement.is_none()) {
    // The cast wants exactly four values, each from 0 to 65535, in the order placementOf gives:
    // left, top, right, bottom.
    const auto rect = placement.cast<std::array<uint16_t, 4>>();
    file.placement = DeltRect{rect[0], rect[1], rect[2], rect[3]};
  }
  // Comes after the picture is set, because the mask is checked against that picture's size. None
  // leaves file.stored empty.
  if (!stored.is_none())
    file.stored = storedOf(stored.cast<Array>(), file.picture.width, file.picture.height);
  return file;
}

py::dict filmValue(const FilmRead& film) {
  py::list blocks;
  for (const FilmBlock& block : film.script.blocks) {
    py::list records;
    for (const FilmRecord& r : block.records) {
      // The third item tells the two forms of a record apart: bytes, even empty ones, for the byte
      // form and None for a record of numbers. filmOf decides by the same test.
      py::object data = r.byteForm ? py::object(bytesOf(r.bytes)) : py::object(py::none());
      records.append(py::make_tuple(r.opcode, r.params, data));
    }
    blocks.append(py::make_tuple(textOf(block.type), textOf(block.name), block.code, records));
  }
  py::dict d;
  d["version"] = film.script.version;
  d["length"] = film.script.length;
  d["blocks"] = blocks;
  d["end_type"] = textOf(film.script.endType);
  d["end_name"] = textOf(film.script.endName);
  // These two flags say what the reader found. filmOf does not read them; filmLines takes them
  // from the dict itself.
  d["have_header"] = film.haveHeader;
  d["have_end"] = film.haveEnd;
  return d;
}

// Rebuilds a script from the dict of filmValue. A missing key or a number outside its type's
// range, such as 40000 for the signed 16-bit length, raises instead of being cut to fit.
FilmScript filmOf(const py::dict& d) {
  FilmScript script;
  script.version = d["version"].cast<uint16_t>();
  script.length = d["length"].cast<int16_t>();
  script.endType = textFrom(d["end_type"]);
  script.endName = textFrom(d["end_name"]);
  for (const py::handle b : d["blocks"]) {
    const auto block = b.cast<py::tuple>();
    // The reference stays good for this turn of the loop, since script.blocks grows again only at
    // the next one; the same holds for rec below.
    FilmBlock& out = script.blocks.emplace_back();
    out.type = textFrom(block[0]);
    out.name = textFrom(block[1]);
    out.code = block[2].cast<uint16_t>();
    for (const py::handle r : block[3]) {
      const auto record = r.cast<py::tuple>();
      FilmRecord& rec = out.records.emplace_back();
      rec.opcode = record[0].cast<uint16_t>();
      // When the third item is present it wins and the params are not looked at.
      if (!record[2].is_none()) {
        rec.byteForm = true;
        // pybind11 gives a bytes object to std::string unchanged, zero bytes included, so no text
        // encoding comes into it.
        const std::string data = record[2].cast<std::string>();
        rec.bytes.assign(data.begin(), data.end());
      } else {
        rec.params = record[1].cast<std::vector<int16_t>>();
      }
    }
  }
  return script;
}

// NotPalette gives an empty string, which is also what Python gets from decode_palette and
// palette_form for it.
std::string_view formName(PaletteForm form) {
  switch (form) {
    case PaletteForm::Pal:
      return "PAL";
    case PaletteForm::Plt:
      return "PLT";
    case PaletteForm::Act:
      return "ACT";
    case PaletteForm::Jasc:
      return "JASC";
    case PaletteForm::Gimp:
      return "GIMP";
    case PaletteForm::NotPalette:
      break;
  }
  return "";
}

// Searches the names formName gives, so the two cannot disagree about spelling. The match is
// exact: "pal" is refused, and so is an empty name. A form added to formName must be added to this
// list too before it can be asked for.
PaletteForm formOf(std::string_view name) {
  for (PaletteForm f :
       {PaletteForm::Pal, PaletteForm::Plt, PaletteForm::Act, PaletteForm::Jasc, PaletteForm::Gimp})
    if (formName(f) == name) return f;
  throw py::value_error("no palette form " + std::string(name) + " (PAL, PLT, ACT, JASC or GIMP)");
}

PaletteConversionSettings settingsOf(bool solid, bool light, bool excludeTransparent, uint8_t background) {
  return {.solid = solid,
          .allowLight = light,
          .excludeTransparent = excludeTransparent,
          .backgroundIndex = background};
}

std::string_view pictureTypeName(PictureType type) {
  switch (type) {
    case PictureType::Bmp:
      return "bmp";
    case PictureType::Pcx:
      return "pcx";
    case PictureType::Png:
      return "png";
  }
  return "";
}

// Looks the name up through pictureTypeName, in lower case as spelled there; "PNG" raises
// ValueError.
PictureType pictureTypeOf(std::string_view name) {
  for (PictureType t : {PictureType::Bmp, PictureType::Pcx, PictureType::Png})
    if (pictureTypeName(t) == name) return t;
  throw py::value_error("no picture format " + std::string(name) + " (bmp, pcx or png)");
}

// The pattern of the decoders that take limits: hold the buffer, decode without the interpreter
// lock, then build Python objects with the lock held again. A bad file is reported in the first
// item of the outcome; an object without a usable buffer raises.
py::tuple decodeBm(const py::handle& data, uint64_t maxBytes, uint64_t maxPixels) {
  // Declared outside the unlocked block on purpose: releasing a buffer needs the interpreter lock,
  // and the bytes must stay held until decoding ends.
  ByteView view(data);
  Decoded<BmFile> bm;
  {
    // Other Python threads run while this lives, so nothing inside the block may touch a Python
    // object; view.bytes() reads only plain fields.
    py::gil_scoped_release unlocked;
    bm = decodeBmFile(view.bytes(), limitsOf(maxBytes, maxPixels));
  }
  py::list frames;
  // Each picture is moved into the array that will own it, so bm's frames hold nothing to rely on
  // afterwards.
  for (BmFrame& f : bm->frames) frames.append(py::make_tuple(pixelsOf(std::move(f.picture)), f.transparency));
  py::object secondSize = py::none();
  if (bm->secondSize) secondSize = py::make_tuple(bm->secondSize->width, bm->secondSize->height);
  return outcome(bm.result, py::make_tuple(bm->multiple, bm->compression, bm->frameRate, bm->negativeCount,
                                           frames, secondSize));
}

py::tuple encodeBm(bool multiple, uint8_t compression, uint8_t frameRate, int16_t negativeCount,
                   const py::list& frames, const py::object& secondSize) {
  BmFile file;
  file.multiple = multiple;
  file.compression = compression;
  file.frameRate = frameRate;
  file.negativeCount = negativeCount;
  // None leaves the optional size unset; otherwise exactly two values from 0 to 65535, width
  // first, as decodeBm gives them.
  if (!secondSize.is_none()) {
    const auto size = secondSize.cast<std::array<uint16_t, 2>>();
    file.secondSize = BmSize{size[0], size[1]};
  }
  for (const py::handle f : frames) {
    const auto frame = f.cast<py::tuple>();
    // pictureOf copies each array, so the encoding below, which runs without the interpreter lock,
    // reads no numpy memory that another thread might change.
    file.frames.push_back({pictureOf(frame[0].cast<Array>()), frame[1].cast<uint8_t>()});
  }
  // The check comes before the encoder, so encodeBmFile is reached only with a file that has no
  // fault. The reason is returned, not raised, while an array of a wrong shape has already raised
  // in pictureOf.
  if (const std::string_view fault = bmFileFault(file); !fault.empty()) return encoded(fault, {});
  std::vector<uint8_t> bytes;
  {
    py::gil_scoped_release unlocked;
    bytes = encodeBmFile(file);
  }
  return encoded({}, bytes);
}

py::tuple decodeFme(const py::handle& data, uint64_t maxBytes, uint64_t maxPixels) {
  ByteView view(data);
  Decoded<FmeFile> fme;
  {
    py::gil_scoped_release unlocked;
    fme = decodeFmeFile(view.bytes(), limitsOf(maxBytes, maxPixels));
  }
  // Taken out first because the order in which the arguments below are evaluated is not fixed, and
  // one of them moves the picture out of the same cell.
  const uint32_t compressed = fme->cell.compressed;
  return outcome(fme.result, py::make_tuple(pixelsOf(std::move(fme->cell.picture)), compressed, fme->xshift,
                                            fme->yshift, fme->flip));
}

// The inner braces fill the cell (picture, then compressed) and the rest follow in the struct's
// order, so a field added to either struct shifts the values here and in fmeWarningTexts.
py::tuple encodeFme(const Array& pixels, uint32_t compressed, int32_t xshift, int32_t yshift, int32_t flip) {
  const FmeFile file{{pictureOf(pixels), compressed}, xshift, yshift, flip};
  if (const std::string_view fault = fmeFileFault(file); !fault.empty()) return encoded(fault, {});
  return encoded({}, encodeFmeFile(file));
}

// Asks for warnings without the fault check of encodeFme, so a caller that needs both asks for
// both.
py::list fmeWarningTexts(const Array& pixels, uint32_t compressed, int32_t xshift, int32_t yshift,
                         int32_t flip) {
  return warningTexts(fmeWarnings({{pictureOf(pixels), compressed}, xshift, yshift, flip}));
}

py::tuple decodeWax(const py::handle& data, uint64_t maxBytes, uint64_t maxPixels) {
  ByteView view(data);
  Decoded<WaxFile> wax;
  {
    py::gil_scoped_release unlocked;
    wax = decodeWaxFile(view.bytes(), limitsOf(maxBytes, maxPixels));
  }
  // The file's four tables stay four flat lists. The numbers in an entry's seqs, a sequence's
  // frames and a frame's cell go out as they are, neither followed nor checked here.
  py::list entries, seqs, frames, cells;
  for (const WaxEntry& e : wax->entries) entries.append(py::make_tuple(e.ww, e.wh, e.fr, e.seqs));
  for (const WaxSequence& s : wax->seqs) seqs.append(s.frames);
  for (const WaxFrame& f : wax->frames) frames.append(py::make_tuple(f.x, f.y, f.flip, f.cell));
  // Moves the pictures out of the cells; the other three lists are already built and do not use
  // them.
  for (Cell& c : wax->cells) cells.append(py::make_tuple(pixelsOf(std::move(c.picture)), c.compressed));
  return outcome(wax.result, py::make_tuple(entries, seqs, frames, cells));
}

// Reads the lists in the shape decodeWax gives them. Both encodeWax and waxWarningTexts build
// their file here, so what is warned about is what would be written.
WaxFile waxOf(const py::list& entries, const py::list& seqs, const py::list& frames, const py::list& cells) {
  WaxFile file;
  for (const py::handle e : entries) {
    const auto t = e.cast<py::tuple>();
    // The third value is unsigned, so a negative one fails the cast, while the first two may be
    // negative, as may all four values of a frame below.
    file.entries.push_back(
        {t[0].cast<int32_t>(), t[1].cast<int32_t>(), t[2].cast<uint32_t>(), t[3].cast<WaxSlots>()});
  }
  for (const py::handle s : seqs) file.seqs.push_back({s.cast<WaxSlots>()});
  for (const py::handle f : frames) {
    const auto t = f.cast<py::tuple>();
    file.frames.push_back(
        {t[0].cast<int32_t>(), t[1].cast<int32_t>(), t[2].cast<int32_t>(), t[3].cast<int32_t>()});
  }
  for (const py::handle c : cells) {
    const auto t = c.cast<py::tuple>();
    file.cells.push_back({pictureOf(t[0].cast<Array>()), t[1].cast<uint32_t>()});
  }
  return file;
}

py::tuple encodeWax(const py::list& entries, const py::list& seqs, const py::list& frames,
                    const py::list& cells) {
  const WaxFile file = waxOf(entries, seqs, frames, cells);
  // Any disagreement between the four lists is left to this check, as waxOf looks only at types
  // and at the shape of the pictures.
  if (const std::string_view fault = waxFileFault(file); !fault.empty()) return encoded(fault, {});
  return encoded({}, encodeWaxFile(file));
}

py::list waxWarningTexts(const py::list& entries, const py::list& seqs, const py::list& frames,
                         const py::list& cells) {
  return warningTexts(waxWarnings(waxOf(entries, seqs, frames, cells)));
}

py::tuple decodeFnt(const py::handle& data, uint64_t maxBytes, uint64_t maxPixels) {
  ByteView view(data);
  Decoded<FntFile> fnt;
  {
    py::gil_scoped_release unlocked;
    fnt = decodeFntFile(view.bytes(), limitsOf(maxBytes, maxPixels));
  }
  // Names the decoded file once; the glyph loop moves the pictures out of it, and the values used
  // after that are the other fields.
  FntFile& f = *fnt;
  py::list glyphs;
  for (Picture& glyph : f.glyphs) glyphs.append(pixelsOf(std::move(glyph)));
  // The first seven values are the header in the very order fntOf takes it, so Python can pass
  // that slice straight back.
  return outcome(fnt.result, py::make_tuple(f.version, f.height, f.spacing, f.blankAdvance, f.lineExtra,
                                            f.first, f.last, bytesOf(f.unused), glyphs, bytesOf(f.trailing)));
}

FntFile fntOf(const py::tuple& header, const py::bytes& unused, const py::list& glyphs,
              const py::bytes& trailing) {
  // Tested first because the values are then taken by position, and a longer tuple would otherwise
  // lose its tail without a word.
  if (header.size() != 7) throw py::value_error("a FNT's header is 7 values");
  FntFile f;
  f.version = header[0].cast<uint8_t>();
  f.height = header[1].cast<uint8_t>();
  f.spacing = header[2].cast<uint8_t>();
  f.blankAdvance = header[3].cast<uint8_t>();
  f.lineExtra = header[4].cast<uint8_t>();
  f.first = header[5].cast<uint8_t>();
  f.last = header[6].cast<uint8_t>();
  const std::string_view stored = unused;
  // std::copy below writes as many bytes as it is given and knows nothing of the room in f.unused,
  // so the length has to be settled before it.
  if (stored.size() != fnt::kUnusedSize) throw py::value_error("a FNT's unused bytes are 22 bytes");
  std::copy(stored.begin(), stored.end(), f.unused.begin());
  // Each glyph is a two-dimensional array of its own, checked by pictureOf; whether the glyphs fit
  // the first and last codes is left to fntFileFault.
  for (const py::handle glyph : glyphs) f.glyphs.push_back(pictureOf(glyph.cast<Array>()));
  f.trailing = bytesFrom(trailing);
  return f;
}

py::tuple encodeFnt(const py::tuple& header, const py::bytes& unused, const py::list& glyphs,
                    const py::bytes& trailing) {
  const FntFile file = fntOf(header, unused, glyphs, trailing);
  // Without this test a header that does not agree with its glyphs would go straight to the
  // encoder.
  if (const std::string_view fault = fntFileFault(file); !fault.empty()) return encoded(fault, {});
  return encoded({}, encodeFntFile(file));
}

py::list fntWarningTexts(const py::tuple& header, const py::bytes& unused, const py::list& glyphs,
                         const py::bytes& trailing) {
  // Goes through fntOf like the encoder, so a malformed header raises here as well instead of
  // giving a warning.
  return warningTexts(fntWarnings(fntOf(header, unused, glyphs, trailing)));
}

py::tuple decodeFont(const py::handle& data, uint64_t maxBytes, uint64_t maxPixels) {
  ByteView view(data);
  Decoded<FontFile> font;
  {
    py::gil_scoped_release unlocked;
    font = decodeFontFile(view.bytes(), limitsOf(maxBytes, maxPixels));
  }
  FontFile& f = *font;
  py::list glyphs;
  for (FontGlyph& glyph : f.glyphs)
    glyphs.append(py::make_tuple(glyph.advance, pixelsOf(std::move(glyph.picture))));
  return outcome(font.result, py::make_tuple(f.first, f.width, f.height, f.baseline, f.colourFlag, glyphs,
                                             bytesOf(f.trailing)));
}

FontFile fontOf(const py::tuple& header, const py::list& glyphs, const py::bytes& trailing) {
  // The five values are first, width, height, baseline and colourFlag, as decodeFont lists them;
  // each must fit 16 bits.
  if (header.size() != 5) throw py::value_error("a FONT's header is 5 values");
  FontFile f;
  f.first = header[0].cast<uint16_t>();
  f.width = header[1].cast<uint16_t>();
  f.height = header[2].cast<uint16_t>();
  f.baseline = header[3].cast<uint16_t>();
  f.colourFlag = header[4].cast<uint16_t>();
  for (const py::handle g : glyphs) {
    const auto glyph = g.cast<py::tuple>();
    // The advance is a single byte, so 256 fails the cast and is not wrapped to 0.
    f.glyphs.push_back({glyph[0].cast<uint8_t>(), pictureOf(glyph[1].cast<Array>())});
  }
  f.trailing = bytesFrom(trailing);
  return f;
}

py::tuple encodeFont(const py::tuple& header, const py::list& glyphs, const py::bytes& trailing) {
  const FontFile file = fontOf(header, glyphs, trailing);
  if (const std::string_view fault = fontFileFault(file); !fault.empty()) return encoded(fault, {});
  return encoded({}, encodeFontFile(file));
}

py::list fontWarningTexts(const py::tuple& header, const py::list& glyphs, const py::bytes& trailing) {
  // The same file as encodeFont would build, but not tested for faults.
  return warningTexts(fontWarnings(fontOf(header, glyphs, trailing)));
}

// A glyph of indices ((height, width)) or of true colour ((height, width, 3 or 4)): 0 clear, 1 set.
Array twoColour(const Array& art) {
  // Three dimensions go the true-colour way; everything else goes to pictureOf, which raises
  // unless there are two. Both make a copy, so the caller's array is not changed.
  const Picture picture = art.ndim() == 3 ? trueColourPictureOf(art) : pictureOf(art);
  Picture glyph = twoColourPicture(picture);
  // A result of another size is taken as a lack of memory and reaches Python as MemoryError, so
  // the caller never gets a glyph that does not match its art.
  if (glyph.width != picture.width || glyph.height != picture.height) throw std::bad_alloc();
  return pixelsOf(std::move(glyph));
}

py::tuple decodeDelt(const py::handle& data, uint8_t background, uint64_t maxBytes, uint64_t maxPixels) {
  ByteView view(data);
  Decoded<DeltFile> delt;
  {
    py::gil_scoped_release unlocked;
    // The background index goes to the decoder with the limits, and comes back as part of the
    // value through deltValue.
    delt = decodeDeltFile(view.bytes(), {background, limitsOf(maxBytes, maxPixels)});
  }
  return outcome(delt.result, deltValue(std::move(*delt)));
}

py::tuple encodeDelt(const Array& pixels, const py::object& placement, uint8_t background,
                     const py::object& stored) {
  // Wrong shapes raise here, before a byte is written. Faults in the content come from the
  // encoder's own result, so the answer has three items and not the two of encodeBm.
  const DeltFile file = deltOf(pixels, placement, background, stored);
  VectorSink sink;
  const CodecResult result = encodeDeltFile(sink, file);
  return encodedResult(result, sink);
}

py::tuple decodeAnim(const py::handle& data, uint8_t background, uint64_t maxBytes, uint64_t maxPixels) {
  ByteView view(data);
  Decoded<AnimFile> anim;
  {
    py::gil_scoped_release unlocked;
    anim = decodeAnimFile(view.bytes(), {background, limitsOf(maxBytes, maxPixels)});
  }
  py::list members;
  // Every member has the same four-part form as a single DELT, so Python needs one way to read
  // both.
  for (DeltFile& m : anim->members) members.append(deltValue(std::move(m)));
  return outcome(anim.result, members);
}

py::tuple encodeAnim(const py::list& members) {
  AnimFile anim;
  for (const py::handle m : members) {
    const auto t = m.cast<py::tuple>();
    // Members are turned into pictures one after the other; the first with a wrong shape raises
    // and nothing is encoded.
    anim.members.push_back(deltOf(t[0].cast<Array>(), t[1], t[2].cast<uint8_t>(), t[3]));
  }
  VectorSink sink;
  const CodecResult result = encodeAnimFile(sink, anim);
  return encodedResult(result, sink);
}

py::tuple decodeFilm(const py::handle& data) {
  ByteView view(data);
  // Takes no limits and keeps the interpreter lock throughout, unlike the picture decoders.
  const Decoded<FilmRead> film = decodeFilmFile(view.bytes());
  return outcome(film.result, filmValue(*film));
}

py::tuple encodeFilm(const py::dict& script) {
  VectorSink sink;
  // The temporary script lives until the end of this statement, which is long enough for the
  // encoder to read it; the sink holds the bytes afterwards.
  const CodecResult result = encodeFilmFile(sink, filmOf(script));
  return encodedResult(result, sink);
}

py::list filmLines(const py::dict& script) {
  FilmRead film;
  film.script = filmOf(script);
  // Needed here though not by encodeFilm, so a dict made by hand for the encoder must gain these
  // two keys before its lines can be listed.
  film.haveHeader = script["have_header"].cast<bool>();
  film.haveEnd = script["have_end"].cast<bool>();
  return textsOf(filmScriptLines(film));
}

// (error message or None, its line, the script, the lines taken, the random words' state after).
py::tuple compileFilm(const py::str& text, uint32_t seed) {
  // The text is turned back to one byte for each character first, so a character above code 255
  // raises ValueError before compiling starts.
  FilmCompiled film = compileFilmScript(textFrom(text), seed);
  // A compiled script is presented as having both its header and its end, which lets filmLines
  // list it like one read from a file.
  FilmRead read{std::move(film.script), true, true};
  // On an error the script as far as it was made, the lines taken and the state are still
  // returned, so both tuples have five items in the same places.
  if (film.error)
    return py::make_tuple(textOf(film.error->message), film.error->line, filmValue(read), film.lines, seed);
  return py::make_tuple(py::none(), 0, filmValue(read), film.lines, seed);
}

// The bytes of an open file, read where they are asked for: an archive's directory is read
// without the members' bytes. A file cut short since it was opened reads short, which the
// readers take for the end of the bytes.
class FileSource final : public ByteSource {
 public:
  // Borrows the descriptor: it is not closed here, so the caller keeps it open while the source is
  // in use. When fstat fails, or reports no size as it does for a pipe, size_ stays 0 and the
  // source counts as empty.
  explicit FileSource(int fd) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) size_ = uint64_t(st.st_size);
  }
  uint64_t size() const override { return size_; }
  // Returns the number of bytes read, which is less than asked at the end of the file or after an
  // error; failed() tells the two apart.
  size_t read(uint64_t offset, std::span<uint8_t> dest) override {
    size_t got = 0;
    while (got < dest.size()) {
      // pread leaves the descriptor's own position alone, so a Python file object over it is not
      // disturbed. A short read is carried on: after 6 of 10 bytes the next call asks for 4 at
      // offset + 6.
      const ssize_t n = pread(fd_, dest.data() + got, dest.size() - got, off_t(offset + got));
      // A signal that interrupts the call is no failure; the same piece is asked for again.
      if (n < 0 && errno == EINTR) continue;
      // Once set, the flag stays set for the life of the source, so an error in an early read can
      // still be seen after later ones succeed.
      if (n < 0) failed_ = true;
      if (n <= 0) break;
      got += size_t(n);
    }
    return got;
  }
  std::span<const uint8_t> view(uint64_t offset, size_t count) override {
    // Cut to what the file has: with a size of 100, 20 bytes from 90 give 10 and any from 100 on
    // give none. Testing the offset first keeps the subtraction from wrapping, and the cut keeps a
    // false count from claiming a huge buffer.
    room_.resize(offset >= size_ ? 0 : size_t(std::min<uint64_t>(count, size_ - offset)));
    // The span points into room_ and is good only until the next view, which reuses it. Its length
    // is what was really read, so bytes that a shortened file no longer has are not shown.
    return {room_.data(), read(offset, room_)};
  }
  bool failed() const override { return failed_; }

 private:
  int fd_;
  uint64_t size_ = 0;
  bool failed_ = false;
  // One buffer for all views, so a walk through a directory does not allocate for each entry once
  // it has grown.
  std::vector<uint8_t> room_;
};

// Shared by the buffer and the file entry points, which differ only in the source they pass.
py::tuple lfdMembersOf(ByteSource& source) {
  const Decoded<LfdArchive> lfd = openLfd(source);
  py::list members;
  for (const LfdMember& m : lfd->members())
    members.append(py::make_tuple(textOf(m.type), textOf(m.name), m.size, m.offset));
  return outcome(lfd.result, members);
}

// (the members' (name, offset, size), the byte after "GOB").
py::tuple gobMembersOf(ByteSource& source) {
  // Lists where the members lie without handing over their bytes; Python cuts those out by offset
  // and size.
  const Decoded<GobArchive> gob = openGob(source);
  py::list members;
  for (const GobMember& m : gob->members()) members.append(py::make_tuple(textOf(m.name), m.offset, m.size));
  return outcome(gob.result, py::make_tuple(members, gob->magicByte()));
}

// The warnings of a GOB whose byte after "GOB" is magicByte: an archive of no members with it,
// opened as any GOB is.
py::list gobWarningTexts(uint8_t magicByte) {
  VectorSink sink;
  // A byte the encoder will not write gives no warnings rather than an error.
  if (!encodeGobFile(sink, {}, magicByte).ok()) return py::list();
  // The source reads the sink's own bytes, so the sink has to outlive it and must take no more
  // writes; being declared first, it is destroyed last.
  SpanSource source(sink.bytes());
  const Decoded<GobArchive> gob = openGob(source);
  return gob ? warningTexts(gobWarnings(*gob)) : py::list();
}

py::tuple lfdMembersInFile(int fd) {
  // The source lasts for this call only, so the tuple returned does not depend on the descriptor
  // staying open.
  FileSource source(fd);
  return lfdMembersOf(source);
}

py::tuple gobMembersInFile(int fd) {
  FileSource source(fd);
  return gobMembersOf(source);
}

py::tuple lfdMembers(const py::handle& data) {
  // Declared before the source that reads its bytes, and so released after it.
  ByteView view(data);
  SpanSource source(view.bytes());
  return lfdMembersOf(source);
}

py::tuple encodeLfd(const py::list& members) {
  std::vector<std::string> types, names;
  // Each py::bytes holds a reference, so the bytes that the entries point at stay alive until the
  // encoder is done.
  std::vector<py::bytes> held;
  std::vector<LfdMemberBytes> entries;
  types.reserve(members.size());
  names.reserve(members.size());
  for (const py::handle m : members) {
    const auto t = m.cast<py::tuple>();
    types.push_back(textFrom(t[0]));
    names.push_back(textFrom(t[1]));
    held.push_back(t[2].cast<py::bytes>());
  }
  // A second pass on purpose: the entries refer to the elements of the vectors filled above, and a
  // string that moves when its vector grows would leave a reference to its text dangling.
  for (size_t i = 0; i < held.size(); ++i) {
    const std::string_view bytes = held[i];
    entries.push_back({types[i], names[i], {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}});
  }
  VectorSink sink;
  const CodecResult result = encodeLfdFile(sink, entries);
  return encodedResult(result, sink);
}

py::tuple gobMembers(const py::handle& data) {
  ByteView view(data);
  SpanSource source(view.bytes());
  return gobMembersOf(source);
}

py::tuple encodeGob(const py::list& members, uint8_t magicByte) {
  std::vector<std::string> names;
  std::vector<py::bytes> held;
  std::vector<GobMemberBytes> entries;
  // Saves growing the vector; the references taken in the second loop rely on the names being
  // complete by then, not on this.
  names.reserve(members.size());
  for (const py::handle m : members) {
    const auto t = m.cast<py::tuple>();
    names.push_back(textFrom(t[0]));
    held.push_back(t[1].cast<py::bytes>());
  }
  for (size_t i = 0; i < held.size(); ++i) {
    const std::string_view bytes = held[i];
    entries.push_back({names[i], {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}});
  }
  VectorSink sink;
  CodecResult result;
  {
    // The encoder works from the names, from bytes objects that held keeps alive and that cannot
    // change, and from the sink, so the lock can be let go.
    py::gil_scoped_release unlocked;
    result = encodeGobFile(sink, entries, magicByte);
  }
  return encodedResult(result, sink);
}

py::tuple decodePictureFile(const py::handle& data, uint64_t maxBytes, uint64_t maxPixels) {
  ByteView view(data);
  // Told from the content before decoding, so the format's name is known even when decoding fails.
  // It is null when no format matches, which becomes an empty name below.
  const PictureFormat* format = pictureFormatOf(view.bytes());
  Decoded<Picture> picture;
  {
    py::gil_scoped_release unlocked;
    picture = decodePicture(view.bytes(), limitsOf(maxBytes, maxPixels));
  }
  // Read before the picture is moved away in the next line.
  const bool trueColour = picture->trueColour;
  py::tuple arrays = pixelsAndColoursOf(std::move(*picture));
  const std::string name = format ? std::string(pictureTypeName(format->type)) : std::string();
  // For a true-colour picture this can still be None, when pixelsAndColoursOf found the picture
  // not whole or its colour buffer too small.
  py::object colours = trueColour ? py::object(arrays[2]) : py::object(py::none());
  return outcome(picture.result, py::make_tuple(name, arrays[0], arrays[1], colours));
}

py::tuple encodePictureFile(const Array& pixels, const Array& palette, const std::string& type) {
  Picture picture = pictureOf(pixels);
  picture.palette = paletteOf(palette);
  // An unknown format name raises ValueError, whereas a picture that the chosen format cannot hold
  // is returned as a fault by the next line.
  const PictureType t = pictureTypeOf(type);
  // The check takes the type as well as the picture, so it has to be repeated for each format a
  // picture is saved in.
  if (const std::string_view fault = pictureFault(picture, t); !fault.empty()) return encoded(fault, {});
  std::vector<uint8_t> bytes;
  {
    py::gil_scoped_release unlocked;
    bytes = encodePicture(picture, t);
  }
  return encoded({}, bytes);
}

py::tuple decodePalette(const py::handle& data, bool namedPlt, bool partialPlt, const Array& base) {
  ByteView view(data);
  // The base is converted whatever the two flags say, so it must be a (256, 3) array in every
  // call.
  PaletteReadOptions options{.namedPlt = namedPlt, .partialPlt = partialPlt, .base = paletteOf(base)};
  const Decoded<PaletteFile> file = decodePaletteFile(view.bytes(), options);
  // The palette goes out even when the form's name is empty; the error item says whether to use
  // it.
  return outcome(file.result, py::make_tuple(std::string(formName(file->form)), paletteArray(file->palette)));
}

py::bytes encodePalette(const std::string& form, const Array& colours) {
  // Answers with bare bytes, as there is no fault check here: a wrong form name or a palette of
  // another shape raises ValueError.
  return bytesOf(encodePaletteFile({formOf(form), paletteOf(colours)}));
}

std::string paletteForm(const py::handle& data, const std::string& extension) {
  ByteView view(data);
  // An empty string means that neither the bytes nor the extension led to a palette form.
  return std::string(formName(paletteFormOfFile(view.bytes(), extension)));
}

py::tuple decodePlt(const py::handle& data) {
  ByteView view(data);
  const Decoded<PltFile> plt = decodePltFile(view.bytes());
  py::list cycles;
  for (const PaletteCycle& c : plt->cycles) cycles.append(py::make_tuple(c.rate, c.low, c.high));
  // The palette is the full 256 colours whatever first and last say, and pltOf wants the same full
  // array back.
  return outcome(plt.result, py::make_tuple(plt->first, plt->last, paletteArray(plt->palette), plt->hasCount,
                                            cycles, bytesOf(plt->trailing)));
}

PltFile pltOf(uint8_t first, uint8_t last, const Array& colours, bool hasCount, const py::list& cycles,
              const py::bytes& trailing) {
  PltFile f;
  f.first = first;
  f.last = last;
  f.palette = paletteOf(colours);
  f.hasCount = hasCount;
  for (const py::handle c : cycles) {
    const auto cycle = c.cast<py::tuple>();
    // A cycle is (rate, low, high) as decodePlt lists it; the rate has 16 bits and the two ends 8
    // bits each, and a larger number fails the cast.
    f.cycles.push_back({cycle[0].cast<uint16_t>(), cycle[1].cast<uint8_t>(), cycle[2].cast<uint8_t>()});
  }
  f.trailing = bytesFrom(trailing);
  return f;
}

py::tuple encodePlt(uint8_t first, uint8_t last, const Array& colours, bool hasCount, const py::list& cycles,
                    const py::bytes& trailing) {
  const PltFile file = pltOf(first, last, colours, hasCount, cycles, trailing);
  // The range, the cycles and the trailing bytes are judged together here; pltOf only converts
  // them.
  if (const std::string_view fault = pltFileFault(file); !fault.empty()) return encoded(fault, {});
  return encoded({}, encodePltFile(file));
}

py::list pltWarningTexts(uint8_t first, uint8_t last, const Array& colours, bool hasCount,
                         const py::list& cycles, const py::bytes& trailing, bool menu) {
  // The menu flag is not part of the file, so it goes to the warnings alone and encodePlt has no
  // such argument.
  return warningTexts(pltWarnings(pltOf(first, last, colours, hasCount, cycles, trailing), menu));
}

// (message or None, tables (32, 256), trailing bytes).
py::tuple decodeColormapFile(const py::handle& data) {
  ByteView view(data);
  // On the heap because the array returned is a view into it. The capsule takes it over in the
  // next statement, before decoding, so it is freed on every later way out.
  auto* colormap = new Colormap;
  py::capsule owner(colormap, [](void* p) { delete static_cast<Colormap*>(p); });
  const ColormapResult result = decodeColormap(view.bytes(), *colormap);
  py::object message = result.ok ? py::object(py::none()) : py::object(py::str(result.message));
  // One view over all the tables: element (2, 5) is byte 2 * kTableSize + 5 from the first, which
  // relies on the tables lying one after another with no gap. It is returned along with the
  // message even on failure.
  Array tables({ssize_t(Colormap::kLevels), ssize_t(Colormap::kTableSize)},
               {ssize_t(Colormap::kTableSize), ssize_t(1)}, colormap->tables[0].data(), owner);
  return py::make_tuple(message, tables, bytesOf(colormap->trailing));
}

py::bytes encodeColormapFile(const Array& tables, const py::bytes& trailing) {
  // Must precede unchecked below, which does no bounds tests of its own.
  if (tables.ndim() != 2 || tables.shape(0) != Colormap::kLevels || tables.shape(1) != Colormap::kTableSize)
    throw py::value_error("a colormap's tables are a (32, 256) array");
  Colormap colormap;
  auto view = tables.unchecked<2>();
  // Copied element by element, so sliced or transposed arrays with any strides are read correctly.
  for (size_t level = 0; level < Colormap::kLevels; ++level)
    for (size_t i = 0; i < Colormap::kTableSize; ++i)
      colormap.tables[level][i] = view(ssize_t(level), ssize_t(i));
  const std::string_view rest = trailing;
  colormap.trailing.assign(rest.begin(), rest.end());
  return bytesOf(encodeColormap(colormap));
}

// (tables (32, 256), ramp (128,)) over one CmpFile that the arrays keep.
py::tuple cmpArrays(CmpFile&& file) {
  // Tables and ramp are views into this one object and each holds the capsule, so either may be
  // kept without the other. The trailing bytes are copied.
  auto* held = new CmpFile(std::move(file));
  py::capsule owner(held, [](void* p) { delete static_cast<CmpFile*>(p); });
  Array tables({ssize_t(cmp::kLevels), ssize_t(cmp::kTableSize)}, {ssize_t(cmp::kTableSize), ssize_t(1)},
               held->tables[0].data(), owner);
  Array ramp({ssize_t(cmp::kRampSize)}, {ssize_t(1)}, held->ramp.data(), owner);
  return py::make_tuple(tables, ramp, bytesOf(held->trailing));
}

py::tuple decodeCmp(const py::handle& data) {
  ByteView view(data);
  Decoded<CmpFile> cmp = decodeCmpFile(view.bytes());
  // A failed read gives None as its value, so there are no arrays to take for a colormap by
  // mistake.
  if (!cmp) return outcome(cmp.result, py::none());
  return outcome(cmp.result, cmpArrays(std::move(*cmp)));
}

// The colormap generateCmp makes for the palette, with the whole CMP in model's bytes as its
// model (None: without one): the outcome of reading the model, and (tables, ramp, trailing).
py::tuple generateCmpFile(const Array& palette, const py::object& model) {
  const Palette colours = paletteOf(palette);
  // An empty CodecResult stands for success. This comes before the ByteView, which would raise for
  // None.
  if (model.is_none()) return outcome({}, cmpArrays(generateCmp(colours)));
  ByteView view(model);
  const Decoded<CmpFile> read = decodeCmpFile(view.bytes());
  // A model that cannot be read stops the work with the model's own error; it does not fall back
  // to generating without one.
  if (!read) return outcome(read.result, py::none());
  // generateCmp gets a pointer to the model in read, which lives to the end of the function.
  return outcome({}, cmpArrays(generateCmp(colours, &*read)));
}

py::tuple cmpWarningTexts(const py::handle& data) {
  ByteView view(data);
  const Decoded<CmpFile> cmp = decodeCmpFile(view.bytes());
  // Reads a whole file, unlike the other warning functions that take its parts, so it answers with
  // an outcome and an empty list when the file is bad.
  return outcome(cmp.result, cmp ? warningTexts(cmpWarnings(*cmp)) : py::list());
}

Array mapColourArray(const Array& colours, const Array& palette, bool solid, bool light,
                     bool excludeTransparent, uint8_t background, uint8_t transparent) {
  // Tested before the palette is converted, so a wrong colour array is the first thing reported;
  // the number of channels is left to trueColourPictureOf.
  if (colours.ndim() != 3) throw py::value_error("colours must be a (height, width, 3 or 4) array");
  const Palette target = paletteOf(palette);
  Picture picture = trueColourPictureOf(colours);
  {
    // Both the palette and the picture are copies by now, so the mapping can run without the lock
    // while other threads change the arrays.
    py::gil_scoped_release unlocked;
    mapTrueColour(picture, target, settingsOf(solid, light, excludeTransparent, background), transparent);
  }
  // The mapping worked on the picture in place, and its index buffer becomes the result.
  return pixelsOf(std::move(picture));
}

Array remapArray(const Array& pixels, const Array& source, const Array& target, bool solid, bool light,
                 bool excludeTransparent, uint8_t background) {
  Picture picture = pictureOf(pixels);
  // The picture has to carry the source palette before remapPicture runs, since only the target is
  // passed to it.
  picture.palette = paletteOf(source);
  remapPicture(picture, paletteOf(target), settingsOf(solid, light, excludeTransparent, background));
  return pixelsOf(std::move(picture));
}

Array conversionMapArray(const Array& source, const Array& target, bool solid, bool light,
                         bool excludeTransparent, uint8_t background) {
  // The map for all 256 indices at once, from the same palettes and settings remapArray takes.
  const std::array<uint8_t, 256> map = conversionMap(
      paletteOf(source), paletteOf(target), settingsOf(solid, light, excludeTransparent, background));
  // A new array of one dimension, filled by copy because map is a local.
  Array out(ssize_t(256));
  std::memcpy(out.mutable_data(), map.data(), map.size());
  return out;
}

std::string fileType(const py::handle& data, const std::string& extension) {
  ByteView view(data);
  return std::string(fileTypeName(fileTypeOf(view.bytes(), extension)));
}

}  // namespace

}  // namespace gfxkit::python

// pybind11 pairs each py::arg with a parameter by position, so the names must follow the order of
// the C++ function. They are also keywords for Python callers, which makes renaming one a change
// of the interface.
PYBIND11_MODULE(_gfxkit, m) {
  using namespace gfxkit::python;
  namespace py = pybind11;
  m.doc() = "The codecs of libgfxkit over Python buffers and numpy arrays; use the gfxkit package above it.";
  // The byte limit defaults to the largest 64-bit number, which no file reaches, while the pixel
  // limit defaults to the library's own.
  const uint64_t noBytes = UINT64_MAX, pixels = gfxkit::DecodeLimits::kDefaultMaxPixels;
  m.attr("DEFAULT_MAX_PIXELS") = pixels;
  // Set once, at import: whether this build can handle PNG.
  m.attr("PNG") = gfxkit::pictureFormat(gfxkit::PictureType::Png).available;
  m.def("file_type", &fileType, py::arg("data"), py::arg("extension") = "",
        "The type of a file by its content and its extension: 'BM', 'FME', ..., 'picture', 'unknown'.");
  // Each call makes a new array, so a caller that writes into it does not change the built-in
  // palette.
  m.def(
      "default_palette", [] { return paletteArray(gfxkit::defaultPalette()); },
      "The built-in palette the programs show game pictures in, as a (256, 3) array.");
  m.def("decode_picture", &decodePictureFile, py::arg("data"), py::arg("max_bytes") = noBytes,
        py::arg("max_pixels") = pixels);
  m.def("encode_picture", &encodePictureFile, py::arg("pixels"), py::arg("palette"), py::arg("format"));
  m.def("decode_bm", &decodeBm, py::arg("data"), py::arg("max_bytes") = noBytes,
        py::arg("max_pixels") = pixels);
  m.def("encode_bm", &encodeBm, py::arg("multiple"), py::arg("compression"), py::arg("frame_rate"),
        py::arg("negative_count"), py::arg("frames"), py::arg("second_size") = py::none());
  m.def("decode_fme", &decodeFme, py::arg("data"), py::arg("max_bytes") = noBytes,
        py::arg("max_pixels") = pixels);
  m.def("encode_fme", &encodeFme, py::arg("pixels"), py::arg("compressed"), py::arg("xshift"),
        py::arg("yshift"), py::arg("flip"));
  m.def("fme_warnings", &fmeWarningTexts, py::arg("pixels"), py::arg("compressed"), py::arg("xshift"),
        py::arg("yshift"), py::arg("flip"));
  // Needs the two shifts alone, so they can be checked before there is a picture to build a file
  // from.
  m.def(
      "shift_warnings",
      [](int32_t xshift, int32_t yshift) { return warningTexts(gfxkit::shiftWarnings(xshift, yshift)); },
      py::arg("xshift"), py::arg("yshift"));
  m.def("decode_wax", &decodeWax, py::arg("data"), py::arg("max_bytes") = noBytes,
        py::arg("max_pixels") = pixels);
  m.def("encode_wax", &encodeWax, py::arg("entries"), py::arg("seqs"), py::arg("frames"), py::arg("cells"));
  m.def("wax_warnings", &waxWarningTexts, py::arg("entries"), py::arg("seqs"), py::arg("frames"),
        py::arg("cells"));
  m.def("decode_fnt", &decodeFnt, py::arg("data"), py::arg("max_bytes") = noBytes,
        py::arg("max_pixels") = pixels);
  m.def("encode_fnt", &encodeFnt, py::arg("header"), py::arg("unused"), py::arg("glyphs"),
        py::arg("trailing"));
  m.def("fnt_warnings", &fntWarningTexts, py::arg("header"), py::arg("unused"), py::arg("glyphs"),
        py::arg("trailing"));
  m.def("decode_font", &decodeFont, py::arg("data"), py::arg("max_bytes") = noBytes,
        py::arg("max_pixels") = pixels);
  m.def("encode_font", &encodeFont, py::arg("header"), py::arg("glyphs"), py::arg("trailing"));
  m.def("font_warnings", &fontWarningTexts, py::arg("header"), py::arg("glyphs"), py::arg("trailing"));
  m.def("two_colour", &twoColour, py::arg("art"));
  // The background may be left out when reading, with index 0 as its default, but encode_delt asks
  // for it.
  m.def("decode_delt", &decodeDelt, py::arg("data"), py::arg("background") = 0,
        py::arg("max_bytes") = noBytes, py::arg("max_pixels") = pixels);
  m.def("encode_delt", &encodeDelt, py::arg("pixels"), py::arg("placement"), py::arg("background"),
        py::arg("stored"));
  m.def("decode_anim", &decodeAnim, py::arg("data"), py::arg("background") = 0,
        py::arg("max_bytes") = noBytes, py::arg("max_pixels") = pixels);
  m.def("encode_anim", &encodeAnim, py::arg("members"));
  m.def("decode_film", &decodeFilm, py::arg("data"));
  m.def("encode_film", &encodeFilm, py::arg("script"));
  m.def("film_script_lines", &filmLines, py::arg("script"));
  // The seed defaults to 0, so compiling the same text twice without one starts from the same
  // state; passing the returned state on continues the sequence.
  m.def("compile_film", &compileFilm, py::arg("text"), py::arg("seed") = 0);
  m.def("lfd_members", &lfdMembers, py::arg("data"));
  m.def("encode_lfd", &encodeLfd, py::arg("members"));
  m.def("gob_members", &gobMembers, py::arg("data"));
  // The two functions on files take a descriptor number, not a path or a file object.
  m.def("gob_members_in_file", &gobMembersInFile, py::arg("fd"));
  m.def("lfd_members_in_file", &lfdMembersInFile, py::arg("fd"));
  m.def("encode_gob", &encodeGob, py::arg("members"), py::arg("magic_byte") = gfxkit::gob::kMagicByte);
  m.def("gob_warnings", &gobWarningTexts, py::arg("magic_byte"));
  m.def("decode_palette", &decodePalette, py::arg("data"), py::arg("named_plt"), py::arg("partial_plt"),
        py::arg("base"));
  m.def("encode_palette", &encodePalette, py::arg("form"), py::arg("colours"));
  m.def("palette_form", &paletteForm, py::arg("data"), py::arg("extension") = "");
  m.def("decode_plt", &decodePlt, py::arg("data"));
  m.def("encode_plt", &encodePlt, py::arg("first"), py::arg("last"), py::arg("colours"), py::arg("has_count"),
        py::arg("cycles"), py::arg("trailing"));
  m.def("plt_warnings", &pltWarningTexts, py::arg("first"), py::arg("last"), py::arg("colours"),
        py::arg("has_count"), py::arg("cycles"), py::arg("trailing"), py::arg("menu"));
  m.def("decode_colormap", &decodeColormapFile, py::arg("data"));
  m.def("encode_colormap", &encodeColormapFile, py::arg("tables"), py::arg("trailing"));
  m.def("decode_cmp", &decodeCmp, py::arg("data"));
  // Leaving the model out is the same as passing None: the tables are then made from the palette
  // alone.
  m.def("generate_cmp", &generateCmpFile, py::arg("palette"), py::arg("model") = py::none());
  m.def("cmp_warnings", &cmpWarningTexts, py::arg("data"));
  m.def("map_colours", &mapColourArray, py::arg("colours"), py::arg("palette"), py::arg("solid"),
        py::arg("light"), py::arg("exclude_transparent"), py::arg("background"), py::arg("transparent"));
  m.def("remap", &remapArray, py::arg("pixels"), py::arg("source"), py::arg("target"), py::arg("solid"),
        py::arg("light"), py::arg("exclude_transparent"), py::arg("background"));
  m.def("conversion_map", &conversionMapArray, py::arg("source"), py::arg("target"), py::arg("solid"),
        py::arg("light"), py::arg("exclude_transparent"), py::arg("background"));
}
