#include "cli/report.h"

#include <string>

#include "cli/messages.h"
#include "lib/formats/cell/layout.h"
#include "lib/formats/delt/layout.h"

namespace gfxkit {

namespace {

// The what of the standard error line for an error, or nothing for one with a line of its own.
std::string_view errorText(CodecError error) {
  switch (error) {
    case CodecError::None:
    case CodecError::LowMemory:
    case CodecError::BmpCompressed:
      return {};
    case CodecError::ReadFault:
      return msg::kReadFault;
    case CodecError::NotBmp:
      return "Not a BMP";
    case CodecError::NotBmp256:
      return "Not a 256 color BMP";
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
    case CodecError::TooWide:
    case CodecError::TooTall:
    case CodecError::TooLarge:
      return {};
  }
  return {};
}

void reportWarning(ToolContext& ctx, CodecWarning warning, const DataFile& file) {
  switch (warning) {
    case CodecWarning::None:
      return;
    case CodecWarning::PcxBadLine:
      return ctx.console.line("Warning, bad data in file " + file.name());
    case CodecWarning::ColumnLength:
      return ctx.console.line("Warning: collumn length mismatch " + file.name());
    case CodecWarning::SuspiciousSpan:
      return reportFileError(ctx, "Suspicious data, may lock up", file);
    // The line stays open: the run goes on with the palette as far as it goes.
    case CodecWarning::PartialPalette:
      return ctx.console.text("Warning: Not a full pallette " + file.name());
    case CodecWarning::FilmVersion:
      return ctx.console.line("Warning: Possibly corrupted FILM " + file.name());
  }
}

}  // namespace

void reportWarnings(ToolContext& ctx, const CodecResult& result, const DataFile& file) {
  for (uint32_t i = 0; i < result.warnings; ++i) reportWarning(ctx, result.warning, file);
}

Status reportResult(ToolContext& ctx, const CodecResult& result, const DataFile& file) {
  reportWarnings(ctx, result, file);
  switch (result.error) {
    case CodecError::None:
      return kOk;
    case CodecError::LowMemory:
      reportFileError(ctx, "Low memory: " + std::to_string(result.needed / 1024) + " Kb needed", file);
      break;
    case CodecError::BmpCompressed:
      ctx.console.text("Compressed BMP not supported");
      break;
    case CodecError::TooWide:
      reportFileError(ctx, "Picture wider than " + std::to_string(delt::kMaxWidth) + " pixels", file);
      break;
    case CodecError::TooTall:
      reportFileError(ctx, "Picture taller than " + std::to_string(delt::kMaxHeight) + " lines", file);
      break;
    case CodecError::TooLarge:
      reportFileError(ctx,
                      "Picture of " + std::to_string(result.needed) + " pixels, more than " +
                          std::to_string(ctx.maxPixels) + " (GFXKIT_MAX_PIXELS)",
                      file);
      break;
    default:
      reportFileError(ctx, errorText(result.error), file);
      break;
  }
  hintAboutInput(ctx, file);
  return kFail;
}

void reportFileWarning(ToolContext& ctx, std::string_view what, std::string_view name) {
  ctx.console.line("Warning: " + std::string(what) + " file: " + std::string(name));
}

void warnCellForm(ToolContext& ctx, uint32_t compressed, unsigned height, std::string_view name) {
  if (compressed > 1)
    reportFileWarning(ctx, "C=" + std::to_string(int32_t(compressed)) + " is read as plain by the game",
                      name);
  if (compressed != 0 && height > cell::kGameColumnLimit)
    reportFileWarning(ctx, "Coded column taller than 1024 pixels", name);
}

}  // namespace gfxkit
