// A palette file as File1: written again in the form File2's extension names (PLT, PAL, ACT or
// GIMP), or shown as a swatch picture, 16 x 16 squares with colour i at row i div 16 and column
// i mod 16. A PLT's range and colour cycles go to a PLT as they are, and through a GIMP palette
// as comment lines after its header, which GIMP keeps and which bring them back.
#include <optional>
#include <string>
#include <vector>

#include "cli/dump/dumper.h"
#include "cli/names.h"
#include "cli/palette_file.h"
#include "cli/picture_io.h"
#include "cli/report.h"
#include "gfxkit/formats/plt.h"

namespace gfxkit {

namespace {

constexpr unsigned kSquare = 8;  // pixels a side of one colour's square

constexpr std::string_view kRangeComment = "# PLT colours ";
constexpr std::string_view kCycleComment = "# PLT cycle rate ";

std::string pltComments(const PltFile& plt) {
  std::string text;
  if (plt.first != 0 || plt.last != 255)
    text += std::string(kRangeComment) + std::to_string(plt.first) + " to " + std::to_string(plt.last) + "\n";
  for (const PaletteCycle& c : plt.cycles)
    text += std::string(kCycleComment) + std::to_string(c.rate) + " colours " + std::to_string(c.low) +
            " to " + std::to_string(c.high) + "\n";
  return text;
}

// The whole number at the start of text, at most `most`; the text after it is left.
std::optional<unsigned> takeNumber(std::string_view& text, unsigned most) {
  size_t i = 0;
  unsigned n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    n = n * 10 + unsigned(text[i++] - '0');
    if (n > most) return std::nullopt;
  }
  if (i == 0) return std::nullopt;
  text.remove_prefix(i);
  return n;
}

// "A to B" of two colour indices, the whole of text.
bool takeRange(std::string_view text, uint8_t& low, uint8_t& high) {
  const std::optional<unsigned> a = takeNumber(text, 255);
  if (!a || !text.starts_with(" to ")) return false;
  text.remove_prefix(4);
  const std::optional<unsigned> b = takeNumber(text, 255);
  if (!b || !text.empty()) return false;
  low = uint8_t(*a);
  high = uint8_t(*b);
  return true;
}

// The range and cycles the comments of a GIMP palette name (none: the whole range, no cycles).
PltFile pltOfGimpComments(std::string_view text, const Palette& palette) {
  PltFile plt;
  plt.palette = palette;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    uint8_t low = 0, high = 0;
    if (line.starts_with(kRangeComment)) {
      if (takeRange(line.substr(kRangeComment.size()), low, high) && low <= high) {
        plt.first = low;
        plt.last = high;
      }
    } else if (line.starts_with(kCycleComment) && plt.cycles.size() < plt::kMostCycles) {
      std::string_view rest = line.substr(kCycleComment.size());
      const std::optional<unsigned> rate = takeNumber(rest, 65535);
      if (rate && rest.starts_with(" colours ") && takeRange(rest.substr(9), low, high))
        plt.cycles.push_back({uint16_t(*rate), low, high});
    }
  }
  return plt;
}

// What a PLT holds besides its colours, from a source PLT or a GIMP palette that names it.
std::optional<PltFile> pltOfSource(DumperContext& ctx, std::string_view source, const Palette& palette) {
  const std::string ext = lowerCase(extensionOf(source));
  if (ext != ".plt" && ext != ".gpl") return std::nullopt;
  DataFile file;
  if (openInput(ctx, file, source, ".pal") != kOk) return std::nullopt;
  std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(sizeOf(file), kPaletteFileMax)));
  bytes.resize(file.read(0, bytes));
  if (ext == ".gpl")
    return pltOfGimpComments({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, palette);
  Decoded<PltFile> plt = decodePltFile(bytes);
  if (!plt.ok()) return std::nullopt;
  return std::move(plt.value);
}

void encodePaletteAs(DumperContext& ctx, DataFile& output, const Palette& palette, const std::string& ext,
                     const std::optional<PltFile>& source) {
  PltFile plt;
  if (source)
    plt = *source;
  else
    plt.palette = palette;
  if (ext == ".plt") {
    reportGameWarnings(ctx, pltWarnings(plt), fileNameOf(output));
    if (!encodePltFile(output, plt)) encodePlt(output, palette);
  } else if (ext == ".act") {
    encodeAct(output, palette);
  } else if (ext == ".gpl") {
    VectorSink sink;
    encodeGimpPalette(sink, palette);
    std::string text(sink.bytes().begin(), sink.bytes().end());
    // After the header's "#" line, before the colours.
    const size_t header = text.find("\n#\n");
    if (header != std::string::npos) text.insert(header + 3, pltComments(plt));
    output.write(text.data(), text.size());
  } else {
    encodePal(output, palette);
  }
}

}  // namespace

bool isPaletteFileName(std::string_view name) {
  const std::string ext = lowerCase(extensionOf(name));
  return ext == ".pal" || ext == ".plt" || ext == ".act" || ext == ".gpl";
}

Picture paletteSwatch(const Palette& palette) {
  Picture p;
  p.width = p.height = uint16_t(16 * kSquare);
  if (!p.allocate()) return Picture{};
  p.palette = palette;
  for (unsigned y = 0; y < p.height; ++y)
    for (unsigned x = 0; x < p.width; ++x) p.topRow(y)[x] = uint8_t(y / kSquare * 16 + x / kSquare);
  return p;
}

FlowEnd unpackPalette(DumperContext& ctx, DataFile& input) {
  Palette palette = defaultPalette();
  const std::string& source = ctx.command.file(1);
  if (loadPalette(ctx, source, ".pal", palette, PaletteLoader::Dumper) != kOk) return FlowEnd::Failed;
  const std::string name = ctx.outputName.empty() ? baseNameOf(source) : ctx.outputName;
  if (isPaletteFileName(name)) {
    if (!ctx.convertPictures) return FlowEnd::Done;
    const std::optional<PltFile> plt = pltOfSource(ctx, source, palette);
    DataFile output;
    if (createOutputOfKind(ctx, output, name, "", FileKind::Palette) != kOk) return FlowEnd::Failed;
    ctx.console.line("Writing " + fileNameOf(output));
    encodePaletteAs(ctx, output, palette, lowerCase(extensionOf(name)), plt);
    return closeOutput(ctx, output) == kOk ? FlowEnd::Done : FlowEnd::Failed;
  }
  const Picture swatch = paletteSwatch(palette);
  if (swatch.pixels.empty()) {
    ctx.console.error("Low memory");
    return FlowEnd::Failed;
  }
  if (showIfWanted(ctx, swatch) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  if (!ctx.convertPictures) return FlowEnd::Done;
  return savePictureAs(ctx, input, name, swatch) == kOk ? FlowEnd::Done : FlowEnd::Failed;
}

}  // namespace gfxkit
