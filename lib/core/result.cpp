/*
 * Turns the error and warning codes of the codecs into texts. Errors come back as a string of
 * their own, since some carry numbers from the result or a layout; warnings are views of fixed
 * literals, which last for the whole program. In both, None and a value the switch does not name
 * give an empty text.
 */
#include "gfxkit/result.h"

#include "lib/formats/delt/layout.h"

namespace gfxkit {

std::string errorMessage(const CodecResult& result) {
  // There is no default, so a compiler can warn of an error code left without a text.
  switch (result.error) {
    case CodecError::None:
      return {};
    case CodecError::ReadFault:
      return "Read fault";
    case CodecError::LowMemory:
      // Here needed counts bytes, and the division rounds down: 65536 bytes (256 x 256 indices)
      // give 64 Kb, and fewer than 1024 give 0.
      return "Low memory: " + std::to_string(result.needed / 1024) + " Kb needed";
    case CodecError::NotBmp:
      return "Not a BMP";
    case CodecError::NotBmp256:
      return "Not a 256 color BMP";
    case CodecError::BmpCompressed:
      return "Compressed BMP not supported";
    case CodecError::PcxVersion:
      return "Only PCX version 5 is supported";
    case CodecError::PcxNot256:
      return "Not a 256 color PCX";
    case CodecError::PcxNoPalette:
      return "Cannot locate palette";
    case CodecError::PltNotFull:
      return "Not full pallette";
    case CodecError::NotBm:
      return "Not a BM file";
    case CodecError::BmCompressed:
      return "Compressed BM not supported";
    case CodecError::DamagedCell:
      return "Damaged cell";
    case CodecError::OutOfBounds:
      return "Invalid picture - out of bounds";
    case CodecError::BadData:
      return "Bad data";
    case CodecError::TooWide:
      // The bounds in this text and the next come from the DELT layout, so the texts follow when
      // those change.
      return "Picture wider than " + std::to_string(delt::kMaxWidth) + " pixels";
    case CodecError::TooTall:
      return "Picture taller than " + std::to_string(delt::kMaxHeight) + " lines";
    case CodecError::TooLarge:
      // Here needed counts pixels and limit is the bound they passed, so both must be set along
      // with the error, as sizeWith and checkPictureClaim do.
      return "Picture of " + std::to_string(result.needed) + " pixels, more than " +
             std::to_string(result.limit);
    case CodecError::UnexpectedEof:
      return "Unexpected EOF";
    case CodecError::NotGob:
      return "Not a GOB file";
    case CodecError::DamagedGob:
      return "Damaged GOB";
    case CodecError::NotPng:
      return "Not a PNG";
    case CodecError::DamagedPng:
      return "Damaged PNG";
    case CodecError::NoPng:
      return "PNG not supported by this build (no libspng)";
    case CodecError::PictureTooBig:
      return "Picture larger than 65535 x 65535 pixels";
    case CodecError::NotPalette:
      return "Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected)";
    case CodecError::NotPicture:
      return "Not a BMP, PCX or PNG picture";
    case CodecError::BadMemberName:
      return "Invalid member name";
    case CodecError::SizeOverflow:
      return "Too large for the size fields of the file";
    case CodecError::DamagedLfd:
      return "Damaged LFD";
    case CodecError::DamagedBmp:
      return "Damaged BMP";
    case CodecError::DamagedAnim:
      return "Damaged ANIM";
    case CodecError::NotFnt:
      return "Not a FNT file";
    case CodecError::FntRange:
      return "Last character below the first";
    case CodecError::GlyphsCut:
      return "Font shorter than its glyphs";
    case CodecError::PltRange:
      return "Last colour below the first";
    case CodecError::CmpShort:
      // The number is part of the text, unlike the DELT bounds above: a change of the size has to
      // be made here too.
      return "Colormap shorter than 8320 bytes";
  }
  return {};
}

std::string_view warningMessage(CodecWarning warning) {
  switch (warning) {
    case CodecWarning::None:
      return {};
    case CodecWarning::PcxBadLine:
      return "bad data";
    case CodecWarning::ColumnLength:
      return "collumn length mismatch";
    case CodecWarning::SuspiciousSpan:
      return "Suspicious data, may lock up";
    case CodecWarning::PartialPalette:
      return "Not a full pallette";
    case CodecWarning::FilmVersion:
      return "Possibly corrupted FILM";
  }
  return {};
}

}  // namespace gfxkit
