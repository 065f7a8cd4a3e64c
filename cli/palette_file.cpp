#include "cli/palette_file.h"

#include <algorithm>
#include <vector>

#include "cli/datafile.h"
#include "cli/file_kind.h"
#include "cli/messages.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/picture.h"

namespace gfxkit {

namespace {
constexpr size_t kTextPaletteMax = size_t(64) << 10;
}  // namespace

Status loadPalette(ToolContext& ctx, std::string_view name, std::string_view defaultExt, Palette& destination,
                   PaletteLoader loader) {
  const std::string ext = lowerCase(extensionOf(name));
  const bool plt =
      loader != PaletteLoader::SpritePacker && (ext == ".plt" || (defaultExt == ".plt" && ext != ".pal"));
  DataFile file;
  const bool paletteDir = loader == PaletteLoader::Packer || loader == PaletteLoader::SpritePacker;
  Status opened =
      paletteDir ? openPalette(ctx, file, name, defaultExt) : openInput(ctx, file, name, defaultExt);
  if (opened != kOk) return kFail;
  // A palette is small: read as far as the largest form goes (a text palette of 256 named
  // colours; a binary form is read no further than it goes).
  std::vector<uint8_t> bytes(kTextPaletteMax);
  bytes.resize(file.read(0, bytes));
  const bool readFailed = file.failed();
  (void)file.close();
  if (readFailed) return reportResult(ctx, CodecResult::fail(CodecError::ReadFault), file);
  // A file of a kind the suite knows (a BM, a picture...) is never a palette, nor are bytes above
  // 63 in a PAL, whose components are 6-bit: a palette named in the wrong place is refused, not
  // read as colours.
  const bool sixBitPal = bytes.size() >= kPalSize && std::all_of(bytes.begin(), bytes.begin() + kPalSize,
                                                                 [](uint8_t b) { return b <= 63; });
  const FileKind kind = kindOfContent({bytes.data(), std::min<size_t>(bytes.size(), 16)}, "");
  if (!sixBitPal && (kind == FileKind::GameFile || kind == FileKind::Picture)) {
    reportFileError(ctx, msg::kNotPalette, file);
    return kFail;
  }
  const PaletteForm form = paletteFormOf(bytes, plt);
  if (form == PaletteForm::Pal && !sixBitPal) {
    if (bytes.size() < kPalSize && std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b <= 63; }))
      return reportResult(ctx, CodecResult::fail(CodecError::ReadFault), file);
    reportFileError(ctx, msg::kNotPalette, file);
    return kFail;
  }
  if (form == PaletteForm::Jasc || form == PaletteForm::Gimp || form == PaletteForm::NotPalette) {
    Palette read;
    const bool ok = form == PaletteForm::Jasc   ? decodeJascPal(bytes, read)
                    : form == PaletteForm::Gimp ? decodeGimpPalette(bytes, read)
                                                : false;
    if (readFailed) return reportResult(ctx, CodecResult::fail(CodecError::ReadFault), file);
    if (!ok) {
      reportFileError(ctx, msg::kNotPalette, file);
      return kFail;
    }
    destination = read;
    return kOk;
  }
  if (form == PaletteForm::Act) {
    if (readFailed || !decodeAct(bytes, destination).ok()) return kFail;
    return kOk;
  }
  bytes.resize(std::min(bytes.size(), plt ? kPltMaxSize : kPalSize));
  if (!plt) {
    // A PAL that cannot be read whole is refused without a line of its own.
    Palette read;
    if (readFailed || !decodePal(bytes, read).ok()) return kFail;
    destination = read;
    return kOk;
  }
  CodecResult result = decodePlt(bytes, destination, loader == PaletteLoader::Dumper);
  if (result.ok() && readFailed) result.error = CodecError::ReadFault;
  return reportResult(ctx, result, file);
}

void convertPicture(ToolContext& ctx, Picture& picture, const Palette& target,
                    const PaletteConversionSettings& settings, uint8_t transparent) {
  ctx.console.text("Converting palette...");
  if (picture.trueColour)
    mapTrueColour(picture, target, settings, transparent);
  else
    remapPicture(picture, target, settings);
  ctx.console.endLine();
}

void reportTrueColourWithoutPalette(ToolContext& ctx, const DataFile& file) {
  reportFileError(ctx, msg::kTrueColourNoPalette, file);
}

}  // namespace gfxkit
