// SHEET: a WAX from sheets of views x frames cells, or from a picture a cell named by a pattern,
// in one makefile statement or on the command line. Every picture is read before the WAX is
// created: a fault leaves nothing written.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/messages.h"
#include "cli/names.h"
#include "cli/palette_file.h"
#include "cli/picture_io.h"
#include "cli/report.h"
#include "cli/script.h"
#include "cli/sprite_pack/sprpack.h"
#include "cli/sprite_sheet.h"

namespace gfxkit {
namespace {

// One entry as its makefile line or the command line gives it.
struct SheetSource {
  std::string name;   // the picture or the pattern, a DOS name
  std::string typed;  // the same as typed, for the names of a pattern's cells
  SheetCounts counts;
  uint32_t fr = wax::kDefaultFr;
  int32_t ww = wax::kDefaultWw, wh = wax::kDefaultWh;
  std::optional<int32_t> x, y;
  int32_t compressed = 1;
  bool convert = false;
  PaletteConversionSettings settings;
  uint16_t line = 0;  // of the makefile; 0 on the command line
  // The grid of the entry's picture, and its first row there (pictures named more than once
  // hold their entries' rows one after the other).
  unsigned columns = 0, rows = 0, firstRow = 0;
};

struct SheetJob {
  std::string output;
  std::string palette;  // empty: none
  uint16_t paletteLine = 0;
  std::vector<SheetSource> sources;
  bool makefile = false;
  uint16_t line = 0;  // the statement's
};

// While it lives, messages name this line of the makefile (none on the command line).
class AtLine {
 public:
  AtLine(ToolContext& ctx, uint16_t line) : ctx_(ctx), saved_(ctx.lineNumber) {
    if (line != 0) ctx.lineNumber = line;
  }
  ~AtLine() { ctx_.lineNumber = saved_; }
  AtLine(const AtLine&) = delete;
  AtLine& operator=(const AtLine&) = delete;

 private:
  ToolContext& ctx_;
  uint16_t saved_;
};

// A fault of the statement's words: a syntax line in a makefile, an error line on the command line.
void sheetFault(SpritePackerContext& ctx, const SheetJob& job, std::string_view text) {
  if (job.makefile)
    reportSyntax(ctx, text);
  else
    ctx.console.error("Error: " + std::string(text));
}

// After a file's error line: the makefile's line number.
void afterFileError(SpritePackerContext& ctx, const SheetJob& job) {
  if (job.makefile) reportLine(ctx);
}

// The file words of a split line from index `from` on.
std::vector<std::string> wordsFrom(const ArgList& args, size_t from) {
  std::vector<std::string> words;
  for (size_t i = from; i < ArgList::kMaxFiles; ++i)
    if (!args.files[i].empty()) words.push_back(args.files[i]);
  for (size_t start = 0; start < args.extraFiles.size();) {
    size_t end = args.extraFiles.find(' ', start);
    if (end == std::string::npos) end = args.extraFiles.size();
    if (end > start) words.push_back(args.extraFiles.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Views, frames, the rate when given, then the fields; the fault, else empty.
std::string parseEntryWords(const std::vector<std::string>& words, SheetSource& s) {
  const std::string none;
  const std::string& views = !words.empty() ? words[0] : none;
  const std::string& frames = words.size() > 1 ? words[1] : none;
  if (std::string fault = parseSheetCounts(views, frames, s.counts); !fault.empty()) return fault;
  size_t i = 2;
  if (i < words.size() && words[i].find('=') == std::string::npos) {
    if (std::string fault = parseSheetRate(words[i], s.fr); !fault.empty()) return fault;
    ++i;
  }
  for (; i < words.size(); ++i) {
    std::string key, value;
    if (!splitAssignment(words[i], key, value)) return "Invalid statement: " + words[i];
    const ParsedInt n = parseInt(value);
    const bool number = n.ok() && !value.empty();
    if (key != "X" && key != "Y" && key != "C" && key != "PAL" && key != "WW" && key != "WH")
      return "Invalid field: " + key;
    if (!number || (key == "PAL" && (n.value < 0 || n.value > 3))) return "Invalid number: " + words[i];
    if (key == "X") s.x = n.value;
    if (key == "Y") s.y = n.value;
    if (key == "C") s.compressed = n.value;
    if (key == "WW") s.ww = n.value;
    if (key == "WH") s.wh = n.value;
    if (key == "PAL") {
      s.convert = true;
      s.settings = cellConversion(n.value);
    }
  }
  return {};
}

// Takes the entry into the job; the fault when the WAX cannot hold it or its pattern cannot name
// its cells.
std::string addSource(const ToolContext& ctx, SheetJob& job, SheetSource s) {
  const bool pattern = isSheetPattern(s.name);
  const std::string& shown = ctx.dos() ? s.name : s.typed;
  if (pattern && s.counts.views > 1 && !patternNamesViews(s.name))
    return "The pattern names no {view} for " + std::to_string(s.counts.views) + " views: " + shown;
  if (pattern && s.counts.frames > 1 && !patternNamesFrames(s.name))
    return "The pattern names no {frame} for " + std::to_string(s.counts.frames) + " frames: " + shown;
  size_t seqs = s.counts.views, cells = size_t(s.counts.views) * s.counts.frames;
  for (const SheetSource& o : job.sources) {
    seqs += o.counts.views;
    cells += size_t(o.counts.views) * o.counts.frames;
  }
  if (job.sources.size() >= sheet::kMaxEntries)
    return "Too many entries: a WAX holds " + std::to_string(sheet::kMaxEntries);
  if (seqs > kMaxDefs)
    return "Too many views: " + std::to_string(seqs) + ", a WAX holds " + std::to_string(kMaxDefs);
  if (cells > kMaxDefs)
    return "Too many cells: " + std::to_string(cells) + ", a WAX holds " + std::to_string(kMaxDefs);
  job.sources.push_back(std::move(s));
  return {};
}

// The entry whose source is word `from` of the split line; false after its fault.
bool takeEntry(SpritePackerContext& ctx, SheetJob& job, const ArgList& args, size_t from) {
  SheetSource s;
  s.name = args.files[from];
  s.typed = args.typedFiles[from];
  s.line = ctx.lineNumber;
  std::string fault = args.switches.empty() ? parseEntryWords(wordsFrom(args, from + 1), s)
                                            : "Invalid field: /" + args.switches.substr(0, 1);
  if (fault.empty()) fault = addSource(ctx, job, std::move(s));
  if (fault.empty()) return true;
  sheetFault(ctx, job, fault);
  return false;
}

// Each picture's grid: as many columns as its entries' longest rows have frames, as many rows
// as their views together.
void planGrids(SheetJob& job) {
  for (SheetSource& s : job.sources) {
    if (isSheetPattern(s.name)) continue;
    s.columns = s.rows = 0;
    for (const SheetSource& o : job.sources) {
      if (&o == &s) s.firstRow = s.rows;
      if (upperCase(o.name) != upperCase(s.name)) continue;
      s.columns = std::max(s.columns, o.counts.frames);
      s.rows += o.counts.views;
    }
  }
}

std::string counted(unsigned n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string viewsAndFrames(const SheetCounts& c) {
  return counted(c.views, "view") + " x " + counted(c.frames, "frame");
}

// Reads one picture of an entry, mapped to the target when the entry asks for it.
[[nodiscard]] Status readSheetPicture(SpritePackerContext& ctx, const SheetJob& job, const SheetSource& s,
                                      const std::string& name, const Palette& target, Picture& picture,
                                      std::string& shown) {
  DataFile in;
  if (openInput(ctx, in, name, ".bmp") != kOk) {
    afterFileError(ctx, job);
    return kFail;
  }
  const Status read = readPicture(ctx, in, picture, false);
  (void)in.close();
  shown = fileNameOf(in);
  if (read != kOk) {
    afterFileError(ctx, job);
    return kFail;
  }
  if (picture.trueColour && !s.convert) {
    reportTrueColourWithoutPalette(ctx, in);
    afterFileError(ctx, job);
    return kFail;
  }
  if (s.convert) convertPicture(ctx, picture, target, s.settings);
  return kOk;
}

// The entry's cells cut from its picture; shown is the picture's name as messages show it, size
// the cells' size.
[[nodiscard]] Status readSheetCells(SpritePackerContext& ctx, const SheetJob& job, const SheetSource& s,
                                    const Palette& target, SheetEntry& entry, std::string& shown,
                                    std::string& size) {
  if (!ctx.dos()) ctx.lineNames.assign(1, s.typed);
  Picture picture;
  if (readSheetPicture(ctx, job, s, s.name, target, picture, shown) != kOk) return kFail;
  const unsigned w = picture.width / s.columns, h = picture.height / s.rows;
  if (w == 0 || h == 0 || picture.width % s.columns != 0 || picture.height % s.rows != 0) {
    ctx.console.error("Error: " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                      " pixels do not divide into " + counted(s.columns, "frame") + " x " +
                      counted(s.rows, "view") + " file: " + shown);
    afterFileError(ctx, job);
    return kFail;
  }
  for (unsigned v = 0; v < s.counts.views; ++v)
    for (unsigned f = 0; f < s.counts.frames; ++f) {
      Picture cell;
      if (!cutSheetCell(picture, f * w, (s.firstRow + v) * h, w, h, cell)) {
        ctx.console.error("Error: Low memory file: " + shown);
        afterFileError(ctx, job);
        return kFail;
      }
      entry.cells.push_back(std::move(cell));
    }
  size = " of " + std::to_string(w) + " x " + std::to_string(h);
  return kOk;
}

// The entry's cells, a picture each; size is said when they all have one.
[[nodiscard]] Status readPatternCells(SpritePackerContext& ctx, const SheetJob& job, const SheetSource& s,
                                      const Palette& target, SheetEntry& entry, std::string& shown,
                                      std::string& size) {
  for (unsigned v = 0; v < s.counts.views; ++v)
    for (unsigned f = 0; f < s.counts.frames; ++f) {
      if (!ctx.dos()) ctx.lineNames.assign(1, patternCellName(s.typed, v, f));
      Picture cell;
      std::string cellName;
      if (readSheetPicture(ctx, job, s, patternCellName(s.name, v, f), target, cell, cellName) != kOk)
        return kFail;
      entry.cells.push_back(std::move(cell));
    }
  if (!ctx.dos()) ctx.lineNames.assign(1, s.typed);
  shown = shownName(ctx, composeName(ctx.dirs.inDir, s.name, ".bmp"));
  const Picture& first = entry.cells.front();
  const bool oneSize = std::all_of(entry.cells.begin(), entry.cells.end(), [&](const Picture& c) {
    return c.width == first.width && c.height == first.height;
  });
  if (oneSize) size = " of " + std::to_string(first.width) + " x " + std::to_string(first.height);
  return kOk;
}

[[nodiscard]] Status buildSheetWax(SpritePackerContext& ctx, SheetJob& job) {
  Palette target = defaultPalette();
  if (!job.palette.empty()) {
    const AtLine at(ctx, job.paletteLine);
    if (loadPalette(ctx, job.palette, ".pal", target, PaletteLoader::SpritePacker) != kOk) {
      // As the WAX block's PAL line: in a makefile the block goes on with the built-in palette.
      if (!job.makefile) return kFail;
      if (ctx.console.lineOpen()) reportLine(ctx);
      target = defaultPalette();
    }
  }
  planGrids(job);
  std::vector<SheetEntry> entries;
  for (size_t k = 0; k < job.sources.size(); ++k) {
    const SheetSource& s = job.sources[k];
    const AtLine at(ctx, s.line);
    SheetEntry e;
    e.views = s.counts.views;
    e.frames = s.counts.frames;
    e.fr = s.fr;
    e.ww = s.ww;
    e.wh = s.wh;
    e.x = s.x;
    e.y = s.y;
    e.compressed = uint32_t(s.compressed);
    std::string shown, size;
    const Status read = isSheetPattern(s.name) ? readPatternCells(ctx, job, s, target, e, shown, size)
                                               : readSheetCells(ctx, job, s, target, e, shown, size);
    if (read != kOk) return kFail;
    unsigned tallest = 0;
    for (const Picture& c : e.cells) tallest = std::max<unsigned>(tallest, c.height);
    warnCellForm(ctx, e.compressed, tallest, shown);
    ctx.console.line("Entry " + std::to_string(k) + ": " + shown + ", " + viewsAndFrames(s.counts) + size +
                     ", framerate=" + std::to_string(e.fr));
    entries.push_back(std::move(e));
  }
  std::vector<WaxEntrySize> sizes;
  for (const SheetEntry& e : entries) sizes.push_back({e.ww, e.wh});
  const WaxFile file = sheetWax(std::move(entries));
  const AtLine at(ctx, job.line);
  const std::vector<uint8_t> bytes = encodeWaxFile(file);
  if (bytes.empty()) {
    sheetFault(ctx, job, waxFileFault(file));
    return kFail;
  }
  DataFile out;
  if (createOutput(ctx, out, job.output, ".wax") != kOk) {
    afterFileError(ctx, job);
    return kFail;
  }
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(out));
  // Sprites the game cannot show as meant; the file is written all the same.
  warnWaxEntrySizes(ctx, sizes, fileNameOf(out));
  reportGameWarnings(ctx, waxWarnings(file), fileNameOf(out));
  writeChecked(out, bytes.data(), bytes.size());
  return closeOutput(ctx, out);
}

// The name of the WAX made from file1 alone: its base name; a pattern's without its numbers
// and the separators left at its end (trooper_v{view}_f{frame}.png gives trooper).
std::string outputNamedAfter(std::string_view input) {
  if (!isSheetPattern(input)) return baseNameOf(input);
  std::string base = baseNameOf(patternWithoutNumbers(input));
  while (!base.empty() && (base.back() == '_' || base.back() == '-' || base.back() == ' ')) base.pop_back();
  return base;
}

}  // namespace

void runSheetStatement(SpritePackerContext& ctx, const ArgList& args) {
  SheetJob job;
  job.makefile = true;
  job.line = ctx.lineNumber;
  job.output = args.files[1];
  bool ok = true;
  if (job.output.empty()) {
    ctx.console.text(Severity::Error, msg::kEmptyName);
    reportLine(ctx);
    ok = false;
  }
  if (ok && !args.switches.empty()) {
    sheetFault(ctx, job, "Invalid field: /" + args.switches.substr(0, 1));
    ok = false;
  }
  if (ok && !args.files[2].empty()) ok = takeEntry(ctx, job, args, 2);
  while (ok && !ctx.makefile.atEnd()) {
    std::string line;
    readBlockLine(ctx, ctx.makefile, line, false);
    if (!ctx.dos() && isStatementLine(line)) {
      // The next statement without an empty line before it: said, and run next.
      ctx.makefile.unread();
      --ctx.lineNumber;
      (void)expectBlockEnd(ctx, ctx.makefile, kUncounted);
      break;
    }
    ArgList entry;
    ctx.dashIsSwitch = false;
    splitArgs(ctx, line, entry);
    ctx.dashIsSwitch = true;
    if (entry.fileWords == 0 && entry.switches.empty()) break;  // the block's end
    if (upperCase(entry.files[0]) == "PAL" && entry.switches.empty()) {
      job.palette = entry.files[1];
      job.paletteLine = ctx.lineNumber;
    } else {
      ok = takeEntry(ctx, job, entry, 0);
    }
  }
  if (!ok) {
    skipBlock(ctx, ctx.makefile);
    return;
  }
  if (job.sources.empty()) {
    const AtLine at(ctx, job.line);
    reportSyntax(ctx, "SHEET names no picture");
    return;
  }
  (void)buildSheetWax(ctx, job);
}

void runSheetCommand(SpritePackerContext& ctx, const ArgList& args, std::string_view line) {
  SheetJob job;
  SheetSource s;
  s.name = args.files[0];
  s.typed = args.typedFiles[0];
  // A count left out is 1, the rate the WAX entry's default.
  auto value = [&](char letter, std::string_view absent) {
    return args.has(letter) ? switchValue(args, line, letter).value_or(std::string()) : std::string(absent);
  };
  std::string fault = parseSheetCounts(value('V', "1"), value('F', "1"), s.counts);
  if (fault.empty() && args.has('R')) fault = parseSheetRate(value('R', ""), s.fr);
  ArgumentRoles roles = resolvePaletteArgument(args);
  if (roles.output == baseNameOf(s.name)) roles.output = outputNamedAfter(s.name);
  job.output = roles.output;
  job.palette = roles.palette;
  // A palette converts every cell as PAL=1 does: colour 0 stays the transparent one.
  s.convert = !job.palette.empty();
  s.settings = cellConversion(1);
  if (fault.empty()) fault = addSource(ctx, job, std::move(s));
  if (!fault.empty()) {
    sheetFault(ctx, job, fault);
    return;
  }
  warnCutOutputName(ctx, args, roles);
  (void)buildSheetWax(ctx, job);
}

}  // namespace gfxkit
