/*
 * Carries pictures, palettes and codec results between C++ and numpy. On the way out a picture
 * moves to the heap, a capsule takes ownership of it, and the arrays are views into its buffers
 * that keep the capsule alive. On the way in the shape is checked first and the bytes are then
 * copied, so the picture shares no memory with the array. Rows are stored bottom first, so the way
 * out uses a negative row step and the way in reverses the rows. Callers hold the interpreter
 * lock, since Python objects are made and read here.
 */
#include "python/arrays.h"

#include <cstring>
#include <memory>

namespace gfxkit::python {

ByteView::ByteView(const py::handle& object) {
  // A failed request leaves a Python exception set, which this rethrows. As the constructor then
  // does not finish, the destructor does not run, and no buffer is released that was not obtained.
  if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
}

ByteView::~ByteView() { PyBuffer_Release(&view_); }

namespace {

// The capsule deletes the picture when its last reference goes; arrays given it as their base each
// hold one.
py::capsule ownerOf(Picture* picture) {
  return py::capsule(picture, [](void* p) { delete static_cast<Picture*>(p); });
}

// The rows of a (height, width[, depth]) array into the picture's buffer, bottom row first.
void copyRows(const py::array_t<uint8_t>& source, uint8_t* dest, size_t rowBytes) {
  // The caller has checked the shape, and dest must have room for height * rowBytes bytes, where
  // rowBytes is width times depth.
  const ssize_t height = source.shape(0);
  const ssize_t rowStride = source.strides(0);
  const auto* base = static_cast<const uint8_t*>(source.data());
  // Only the bytes within a row need to be adjacent for memcpy; the step between rows may be
  // anything, even negative, because each row is copied by itself.
  const bool packed = source.ndim() == 2 ? source.strides(1) == 1
                                         : source.strides(2) == 1 && source.strides(1) == source.shape(2);
  for (ssize_t y = 0; y < height; ++y) {
    // With 3 rows, source row 0 goes to dest + 2 * rowBytes and row 2 to dest itself.
    uint8_t* out = dest + size_t(height - 1 - y) * rowBytes;
    const uint8_t* row = base + y * rowStride;
    if (packed) {
      std::memcpy(out, row, rowBytes);
      continue;
    }
    if (source.ndim() == 2) {
      for (size_t x = 0; x < rowBytes; ++x) out[x] = row[ssize_t(x) * source.strides(1)];
      continue;
    }
    const size_t depth = size_t(source.shape(2));
    for (size_t x = 0; x < rowBytes / depth; ++x)
      for (size_t c = 0; c < depth; ++c)
        out[x * depth + c] = row[ssize_t(x) * source.strides(1) + ssize_t(c) * source.strides(2)];
  }
}

// Must run before the sizes are narrowed to uint16_t: a width of 65536 would otherwise become 0.
void checkSize(ssize_t height, ssize_t width) {
  if (height > 0xFFFF || width > 0xFFFF)
    throw py::value_error("a picture holds at most 65535 x 65535 pixels, not " + std::to_string(width) +
                          " x " + std::to_string(height));
}

}  // namespace

py::array pixelsOf(Picture&& picture) {
  auto* held = new Picture(std::move(picture));
  py::capsule owner = ownerOf(held);
  const ssize_t width = held->width, height = held->height;
  // A buffer that does not match the stated size gives an empty (0, 0) array, as a view over it
  // could reach past its end.
  if (held->pixels.size() != size_t(width) * size_t(height))
    return py::array_t<uint8_t>(std::vector<ssize_t>{0, 0});
  // Handled apart because height - 1 below would wrap for a height of 0.
  if (width == 0 || height == 0) return py::array_t<uint8_t>(std::vector<ssize_t>{height, width});
  uint8_t* top = held->pixels.data() + size_t(height - 1) * size_t(width);
  // For width 4 and height 3, top is at byte 8 and the row step is -4, so rows 0, 1 and 2 start at
  // bytes 8, 4 and 0.
  return py::array_t<uint8_t>({height, width}, {-width, ssize_t(1)}, top, owner);
}

py::tuple pixelsAndColoursOf(Picture&& picture) {
  auto* held = new Picture(std::move(picture));
  py::capsule owner = ownerOf(held);
  const ssize_t width = held->width, height = held->height;
  const bool whole = width > 0 && height > 0 && held->pixels.size() == size_t(width) * size_t(height);
  py::array pixels =
      whole ? py::array_t<uint8_t>({height, width}, {-width, ssize_t(1)},
                                   held->pixels.data() + size_t(height - 1) * size_t(width), owner)
            : py::array_t<uint8_t>(std::vector<ssize_t>{0, 0});
  py::object colours = py::none();
  // Both arrays name the same owner, so the picture lives until the later of the two is gone. The
  // colours need a whole picture and four bytes for each pixel, else they are None.
  if (held->trueColour && whole && held->rgba.size() >= size_t(width) * size_t(height) * 4)
    colours = py::array_t<uint8_t>({height, width, ssize_t(4)}, {-4 * width, ssize_t(4), ssize_t(1)},
                                   held->rgba.data() + size_t(height - 1) * size_t(width) * 4, owner);
  return py::make_tuple(pixels, paletteArray(held->palette), colours);
}

Picture pictureOf(const py::array_t<uint8_t>& pixels) {
  if (pixels.ndim() != 2) throw py::value_error("pixels must be a (height, width) array");
  checkSize(pixels.shape(0), pixels.shape(1));
  Picture picture;
  picture.width = uint16_t(pixels.shape(1));
  picture.height = uint16_t(pixels.shape(0));
  // pybind11 turns bad_alloc into Python's MemoryError.
  if (!picture.allocateToOverwrite()) throw std::bad_alloc();
  if (!picture.pixels.empty()) copyRows(pixels, picture.pixels.data(), picture.width);
  return picture;
}

Picture trueColourPictureOf(const py::array_t<uint8_t>& colours) {
  if (colours.ndim() != 3 || (colours.shape(2) != 3 && colours.shape(2) != 4))
    throw py::value_error("true colour must be a (height, width, 3) or (height, width, 4) array");
  checkSize(colours.shape(0), colours.shape(1));
  Picture picture;
  picture.width = uint16_t(colours.shape(1));
  picture.height = uint16_t(colours.shape(0));
  picture.trueColour = true;
  const size_t count = size_t(picture.width) * picture.height;
  if (!picture.allocate()) throw std::bad_alloc();
  picture.rgba.resize(count * 4);
  if (count == 0) return picture;
  if (colours.shape(2) == 4) {
    copyRows(colours, picture.rgba.data(), size_t(picture.width) * 4);
    return picture;
  }
  // copyRows keeps the depth of its source, so three-byte pixels are turned bottom first here and
  // widened afterwards: pixel 2 goes from bytes 6 to 8 of rgb to bytes 8 to 10 of rgba, with its
  // alpha at 11.
  std::vector<uint8_t> rgb(count * 3);
  copyRows(colours, rgb.data(), size_t(picture.width) * 3);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&picture.rgba[i * 4], &rgb[i * 3], 3);
    picture.rgba[i * 4 + 3] = 255;
  }
  return picture;
}

py::array_t<uint8_t> paletteArray(const Palette& palette) {
  // A fresh array with a copy, so it may outlive the palette and be written to.
  py::array_t<uint8_t> colours({ssize_t(256), ssize_t(3)});
  std::memcpy(colours.mutable_data(), palette.rgb.data(), palette.rgb.size());
  return colours;
}

Palette paletteOf(const py::array_t<uint8_t>& colours) {
  if (colours.ndim() != 2 || colours.shape(0) != 256 || colours.shape(1) != 3)
    throw py::value_error("a palette is a (256, 3) array of 8-bit values");
  Palette palette;
  // unchecked skips the bounds tests, which the shape test above makes up for, yet still follows
  // the array's strides.
  auto view = colours.unchecked<2>();
  for (ssize_t i = 0; i < 256; ++i)
    for (ssize_t c = 0; c < 3; ++c) palette.rgb[size_t(i * 3 + c)] = view(i, c);
  return palette;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new error without a name. The views returned refer to literals and stay valid.
std::string_view errorName(CodecError error) {
  switch (error) {
    case CodecError::None:
      return "None";
    case CodecError::ReadFault:
      return "ReadFault";
    case CodecError::LowMemory:
      return "LowMemory";
    case CodecError::NotBmp:
      return "NotBmp";
    case CodecError::NotBmp256:
      return "NotBmp256";
    case CodecError::BmpCompressed:
      return "BmpCompressed";
    case CodecError::PcxVersion:
      return "PcxVersion";
    case CodecError::PcxNot256:
      return "PcxNot256";
    case CodecError::PcxNoPalette:
      return "PcxNoPalette";
    case CodecError::PltNotFull:
      return "PltNotFull";
    case CodecError::NotBm:
      return "NotBm";
    case CodecError::BmCompressed:
      return "BmCompressed";
    case CodecError::DamagedCell:
      return "DamagedCell";
    case CodecError::OutOfBounds:
      return "OutOfBounds";
    case CodecError::BadData:
      return "BadData";
    case CodecError::TooWide:
      return "TooWide";
    case CodecError::TooTall:
      return "TooTall";
    case CodecError::TooLarge:
      return "TooLarge";
    case CodecError::UnexpectedEof:
      return "UnexpectedEof";
    case CodecError::NotGob:
      return "NotGob";
    case CodecError::DamagedGob:
      return "DamagedGob";
    case CodecError::NotPng:
      return "NotPng";
    case CodecError::DamagedPng:
      return "DamagedPng";
    case CodecError::NoPng:
      return "NoPng";
    case CodecError::PictureTooBig:
      return "PictureTooBig";
    case CodecError::NotPalette:
      return "NotPalette";
    case CodecError::NotPicture:
      return "NotPicture";
    case CodecError::BadMemberName:
      return "BadMemberName";
    case CodecError::SizeOverflow:
      return "SizeOverflow";
    case CodecError::DamagedLfd:
      return "DamagedLfd";
    case CodecError::DamagedBmp:
      return "DamagedBmp";
    case CodecError::DamagedAnim:
      return "DamagedAnim";
    case CodecError::NotFnt:
      return "NotFnt";
    case CodecError::FntRange:
      return "FntRange";
    case CodecError::GlyphsCut:
      return "GlyphsCut";
    case CodecError::PltRange:
      return "PltRange";
    case CodecError::CmpShort:
      return "CmpShort";
  }
  return "Unknown";
}

// The value is passed on even when there is an error, and the message is filled in either way; a
// caller tells success by the first item being None.
py::tuple outcome(const CodecResult& result, py::object value) {
  py::object error =
      result.ok() ? py::object(py::none()) : py::object(py::str(std::string(errorName(result.error))));
  py::object warning = result.warnings == 0
                           ? py::object(py::none())
                           : py::object(py::str(std::string(warningMessage(result.warning))));
  return py::make_tuple(error, errorMessage(result), warning, result.warnings, std::move(value));
}

}  // namespace gfxkit::python
