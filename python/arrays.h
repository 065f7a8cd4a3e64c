#pragma once
// Pictures and palettes between the library and numpy: a decoded picture's pixels become an
// array over the picture's own buffer (rows from the top, so a view with a negative row step
// over the library's bottom-first rows), and arrays become pictures for the encoders.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>
#include <string>

#include "gfxkit/palette.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit::python {

namespace py = pybind11;

// The bytes of an object with the buffer protocol (bytes, bytearray, memoryview, mmap, a numpy
// array), held for as long as this lives; refused unless they lie in one piece.
class ByteView {
 public:
  explicit ByteView(const py::handle& object);
  ~ByteView();
  ByteView(const ByteView&) = delete;
  ByteView& operator=(const ByteView&) = delete;
  std::span<const uint8_t> bytes() const {
    return {static_cast<const uint8_t*>(view_.buf), size_t(view_.len)};
  }

 private:
  Py_buffer view_{};
};

// The picture's pixels as a (height, width) array that owns the picture: row 0 is the top row.
// With rgba, also its colours as a (height, width, 4) array over the same picture.
py::array pixelsOf(Picture&& picture);
py::tuple pixelsAndColoursOf(Picture&& picture);
// A picture of the array's indices ((height, width) uint8, any strides), rows turned bottom first.
Picture pictureOf(const py::array_t<uint8_t>& pixels);
// A true-colour picture of a (height, width, 3 or 4) uint8 array; alpha 255 when there is none.
Picture trueColourPictureOf(const py::array_t<uint8_t>& colours);

py::array_t<uint8_t> paletteArray(const Palette& palette);
// A (256, 3) uint8 array as a palette; ValueError for any other shape.
Palette paletteOf(const py::array_t<uint8_t>& colours);

// The name of an error ("ReadFault"), the way the Python layer picks its exception class.
std::string_view errorName(CodecError error);
// (error name or None, message, warning message or None, warnings, value).
py::tuple outcome(const CodecResult& result, py::object value);

}  // namespace gfxkit::python
