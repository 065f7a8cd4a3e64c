/*
 * Turns codec results and game-compatibility findings into console lines. reportResult prints the
 * warnings first, then maps the error to a message and a Status. Warnings alone never change that
 * status, so a result with warnings but no error still returns kOk.
 */
#include "cli/report.h"

#include <string>

#include "cli/messages.h"
#include "lib/formats/cell/layout.h"

namespace gfxkit {

namespace {

void reportWarning(ToolContext& ctx, CodecWarning warning, const DataFile& file) {
  switch (warning) {
    case CodecWarning::None:
      return;
    case CodecWarning::PcxBadLine:
      return ctx.console.warning("Warning, bad data in file " + file.shownName());
    case CodecWarning::ColumnLength:
      return ctx.console.warning("Warning: collumn length mismatch " + file.shownName());
    case CodecWarning::SuspiciousSpan:
      return reportFileError(ctx, "Suspicious data, may lock up", file);
      // The DOS console leaves the line open: the run goes on with the palette as far as it goes.
    case CodecWarning::PartialPalette:
      if (!ctx.dos()) return ctx.console.warning("Warning: Not a full pallette " + file.shownName());
      return ctx.console.text(Severity::Warning, "Warning: Not a full pallette " + file.shownName());
    case CodecWarning::FilmVersion:
      return ctx.console.warning("Warning: Possibly corrupted FILM " + file.shownName());
  }
}

}  // namespace

void reportWarnings(ToolContext& ctx, const CodecResult& result, const DataFile& file) {
  // A result carries one kind of warning and a count, so three bad lines print the same message
  // three times.
  for (uint32_t i = 0; i < result.warnings; ++i) reportWarning(ctx, result.warning, file);
}

Status reportResult(ToolContext& ctx, const CodecResult& result, const DataFile& file) {
  reportWarnings(ctx, result, file);
  switch (result.error) {
    case CodecError::None:
      return kOk;
    case CodecError::BmpCompressed:  // a line of its own, as the original had it
      ctx.console.text(Severity::Error, errorMessage(result));
      break;
    case CodecError::TooLarge:
      reportFileError(ctx, errorMessage(result) + " (GFXKIT_MAX_PIXELS)", file);
      break;
    default:
      reportFileError(ctx, errorMessage(result), file);
      break;
  }
  // Reached for every error, whichever message form was used above, and never for a successful
  // result.
  hintAboutInput(ctx, file);
  return kFail;
}

void reportFileWarning(ToolContext& ctx, std::string_view what, std::string_view name) {
  ctx.console.warning("Warning: " + std::string(what) + " file: " + std::string(name));
}

void reportGameWarnings(ToolContext& ctx, const GameWarnings& warnings, std::string_view name) {
  for (const GameWarning& w : warnings) reportFileWarning(ctx, w.text, name);
}

// The two checks are independent, so a cell can get both warnings. With compressed 2 and a height
// above the limit both lines appear; with compressed 1 only the height matters, and with 0 neither
// applies. A height equal to the limit passes. The value is printed as signed, so 0xFFFFFFFF reads
// C=-1.
void warnCellForm(ToolContext& ctx, uint32_t compressed, unsigned height, std::string_view name) {
  if (compressed > 1)
    reportFileWarning(ctx, "C=" + std::to_string(int32_t(compressed)) + " is read as plain by the game",
                      name);
  if (compressed != 0 && height > cell::kGameColumnLimit)
    reportFileWarning(ctx, "Coded column taller than 1024 pixels", name);
}

}  // namespace gfxkit
