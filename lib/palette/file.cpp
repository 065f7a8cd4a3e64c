/*
 * Reads a palette in the form its bytes suggest, writes one in the form it carries, and moves a
 * picture onto another palette. The form noted while decoding later selects the encoder.
 */
#include <algorithm>

#include "gfxkit/palette.h"
#include "gfxkit/picture.h"

namespace gfxkit {

Decoded<PaletteFile> decodePaletteFile(std::span<const uint8_t> bytes, const PaletteReadOptions& options) {
  Decoded<PaletteFile> file;
  // Cut before the form is chosen, since that choice also depends on the size.
  bytes = bytes.first(std::min(bytes.size(), kPaletteFileMax));
  file->form = paletteFormOf(bytes, options.namedPlt);
  switch (file->form) {
    case PaletteForm::Jasc:
      if (!decodeJascPal(bytes, file->palette)) file.result = CodecResult::fail(CodecError::NotPalette);
      break;
    case PaletteForm::Gimp:
      if (!decodeGimpPalette(bytes, file->palette)) file.result = CodecResult::fail(CodecError::NotPalette);
      break;
    case PaletteForm::NotPalette:
      file.result = CodecResult::fail(CodecError::NotPalette);
      break;
    case PaletteForm::Act:
      file.result = decodeAct(bytes, file->palette);
      break;
    case PaletteForm::Pal:
      // Pal is also the fallback form, so bytes of other sizes arrive here: too few end in
      // ReadFault, extra ones are dropped.
      file.result = decodePal(bytes.first(std::min(bytes.size(), kPalSize)), file->palette);
      break;
    case PaletteForm::Plt:
      // A PLT may hold only part of the range: with first 16 and last 31 it overwrites 48 bytes
      // from offset 48, and the other colours stay those of base.
      file->palette = options.base;
      file.result =
          decodePlt(bytes.first(std::min(bytes.size(), kPltMaxSize)), file->palette, options.partialPlt);
      break;
  }
  return file;
}

bool encodePaletteFile(ByteSink& sink, const PaletteFile& file) {
  switch (file.form) {
    case PaletteForm::Pal:
      encodePal(sink, file.palette);
      return true;
    case PaletteForm::Plt:
      encodePlt(sink, file.palette);
      return true;
    case PaletteForm::Act:
      encodeAct(sink, file.palette);
      return true;
    case PaletteForm::Jasc:
      encodeJascPal(sink, file.palette);
      return true;
    case PaletteForm::Gimp:
      encodeGimpPalette(sink, file.palette);
      return true;
    case PaletteForm::NotPalette:
      break;
  }
  return false;
}

std::vector<uint8_t> encodePaletteFile(const PaletteFile& file) {
  VectorSink sink;
  // Empty only for NotPalette, which writes nothing.
  if (!encodePaletteFile(sink, file)) return {};
  return sink.take();
}

void mapToPalette(Picture& picture, const Palette& target, const PaletteConversionSettings& settings,
                  uint8_t transparent) {
  // The transparent index counts only for true colour; indexed pixels go through one 256-entry
  // map.
  if (picture.trueColour)
    mapTrueColour(picture, target, settings, transparent);
  else
    remapPicture(picture, target, settings);
}

}  // namespace gfxkit
