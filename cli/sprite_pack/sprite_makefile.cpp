// The sprite makefile: top-level statements, the WAX block and its four sections.
#include <limits>
#include <string>
#include <string_view>

#include "cli/args.h"
#include "cli/names.h"
#include "cli/palette_file.h"
#include "cli/rebuild.h"
#include "cli/sprite_pack/sprpack.h"
#include "lib/formats/wax/layout.h"

namespace gfxkit {
namespace {

// The order matters: isGfxpackSequence takes every value from Simple on as a GFXPACK sequence, so
// a keyword this packer handles itself must stand before Simple. None is a word lookupKeyword does
// not know, Empty a line without a word.
enum class Keyword {
  None,
  Empty,
  Set,
  Indir,
  Outdir,
  Paldir,
  Wax,
  Pal,
  Message,
  Waxes,
  Seqs,
  Frames,
  Cells,
  Seq8,
  Seq32,
  Fr,
  Ww,
  Wh,
  Cell,
  X,
  Y,
  Flip,
  Picture,
  C,
  Sheet,
  // GFXPACK's sequences, named only to send the user there.
  Simple,
  Switch,
  Animated,
  Frame,
  Anim,
  Delt,
  Lfd,
  Film,
};

// One spelling and the keyword it stands for. The name must be in upper case, because
// lookupKeyword compares it with the upper-cased word.
struct KeywordName {
  std::string_view name;
  Keyword keyword;
};

// Picture has no row here, since lookupKeyword finds it through the picture formats. A keyword
// added to the enum without a row comes back as None.
constexpr KeywordName kKeywords[] = {
    {"SET", Keyword::Set},
    {"INDIR", Keyword::Indir},
    {"OUTDIR", Keyword::Outdir},
    {"PALDIR", Keyword::Paldir},
    {"WAX", Keyword::Wax},
    {"PAL", Keyword::Pal},
    {"MESSAGE", Keyword::Message},
    {"WAXES", Keyword::Waxes},
    {"SEQS", Keyword::Seqs},
    {"FRAMES", Keyword::Frames},
    {"CELLS", Keyword::Cells},
    {"SEQ8", Keyword::Seq8},
    {"SEQ32", Keyword::Seq32},
    {"FR", Keyword::Fr},
    {"WW", Keyword::Ww},
    {"WH", Keyword::Wh},
    {"CELL", Keyword::Cell},
    {"X", Keyword::X},
    {"Y", Keyword::Y},
    {"FLIP", Keyword::Flip},
    {"C", Keyword::C},
    {"SHEET", Keyword::Sheet},
    {"SIMPLE", Keyword::Simple},
    {"SWITCH", Keyword::Switch},
    {"ANIMATED", Keyword::Animated},
    {"FRAME", Keyword::Frame},
    {"ANIM", Keyword::Anim},
    {"DELT", Keyword::Delt},
    {"LFD", Keyword::Lfd},
    {"FILM", Keyword::Film},
};

// The tests run in this order: no word, a picture format, then the table. A format word therefore
// wins over a table row of the same spelling. The same lookup serves statements, section lines and
// field names, so each caller has to refuse the keywords that do not belong in its place.
Keyword lookupKeyword(std::string_view word) {
  if (word.empty()) return Keyword::Empty;
  // A cell's picture field is named by its format: BMP=, PCX=.
  if (pictureFormatByWord(word)) return Keyword::Picture;
  std::string upper = upperCase(word);
  for (const KeywordName& k : kKeywords)
    if (k.name == upper) return k.keyword;
  return Keyword::None;
}

bool isGfxpackSequence(Keyword k) { return k >= Keyword::Simple; }

// A number in lo..hi, or nothing.
bool numberInRange(std::string_view text, int64_t lo, int64_t hi, int32_t& value) {
  // The bounds are 64 bits wide so that the limits of an unsigned 32-bit field fit unchanged. On
  // failure value is not written, and the caller's number stays as it was.
  ParsedInt p = parseInt(text);
  if (!p.ok() || p.value < lo || p.value > hi) return false;
  value = p.value;
  return true;
}

// The words of one entry line after its label.
class EntryWords {
 public:
  explicit EntryWords(std::string line) : line_(std::move(line)) {}
  // Each call goes on from the column where the last one stopped. readFields takes an empty word
  // as the end of the line.
  std::string next() {
    size_t after = 0;
    std::string word = nextWord(line_, column_, after);
    column_ = after;
    return word;
  }

 private:
  std::string line_;
  size_t column_ = 1;
};

// What the shared readers need to know of a section. With tagged set, the number before the colon
// is a tag that other sections refer to; without it the label is only checked for its colon.
struct Section {
  std::string_view name;  // WAXES, SEQS, FRAMES, CELLS as the messages spell it
  bool tagged;
};

// sectionCount knows the WAXES section by the address of this constant, so pass these objects
// themselves by reference: a copy would lose the entry slot limit.
constexpr Section kWaxesSection{"WAXES", false}, kSeqsSection{"SEQS", true}, kFramesSection{"FRAMES", true},
    kCellsSection{"CELLS", true};

// The count of a section line: 0..limit.
[[nodiscard]] Status sectionCount(SpritePackerContext& ctx, const Section& section, const std::string& text,
                                  size_t& count) {
  ParsedInt n = parseInt(text);
  if (!n.ok() || n.value < 0) {
    reportSyntax(ctx, "Wrong number of " + std::string(section.name) + ": " + text);
    return kFail;
  }
  // A WAXES count has two limits. One above kMaxDefs is refused with kMaxDefs in the message, as
  // in the other sections; one that passes kMaxDefs but is above wax::kSlots is refused with the
  // slot count. A count equal to the limit is accepted, and so is 0, which leaves the section
  // empty.
  size_t limit = kMaxDefs;
  // The header has only 32 entry slots.
  if (&section == &kWaxesSection && size_t(n.value) <= kMaxDefs) limit = wax::kSlots;
  if (size_t(n.value) > limit) {
    reportSyntax(ctx, "too many " + std::string(section.name) + ". limit - " + std::to_string(limit));
    return kFail;
  }
  count = size_t(n.value);
  return kOk;
}

// Reads the next entry line and its label; for tagged sections the tag is entered in map.
[[nodiscard]] Status readEntryLabel(SpritePackerContext& ctx, const Section& section, TagMap* map,
                                    size_t index, EntryWords& words) {
  std::string line;
  readBlockLine(ctx, ctx.makefile, line, true);
  if (!ctx.dos()) slashesAreSeparators(ctx, line);
  // The caller's words are replaced by those of the new line. Once the label is taken from them
  // here, the caller's next call to next() gives the first field.
  words = EntryWords(line);
  std::string label = words.next();
  if (label.empty() || label.back() != ':') {
    reportSyntax(ctx, "The " + std::string(section.name) + " entry must begin with #:");
    return kFail;
  }
  // WAXES entries stop here: they are known by their order, so the text before the colon is not
  // read as a number and map may be null.
  if (!section.tagged) return kOk;
  std::string tagText = label.substr(0, label.size() - 1);
  ParsedInt tag = parseInt(tagText);
  if (!tag.ok()) {
    reportSyntax(ctx, "Invalid tag: " + tagText);
    return kFail;
  }
  // The same range as parseTagList accepts, so a tag that can be declared can also be named in a
  // list.
  if (tag.value < 0 || tag.value > 254) {
    reportSyntax(ctx, "Tag must be in range 0..254");
    return kFail;
  }
  // The caller empties the map before its section, so a tag clashes only within one section: SEQS
  // and FRAMES may both have a tag 5.
  if (map->index[size_t(tag.value)] != kNoTag) {
    reportSyntax(ctx, "Duplicate tag: " + tagText);
    return kFail;
  }
  // The map leads from the tag to the entry's position. If the third line of a section is labelled
  // 7:, index[7] becomes 2. The tag is entered before the fields are read; a fault in them fails
  // the whole section.
  map->index[size_t(tag.value)] = uint8_t(index);
  return kOk;
}

// Splits a field word; reports a word without "=".
[[nodiscard]] Status fieldOf(SpritePackerContext& ctx, const std::string& word, std::string& key,
                             std::string& value) {
  if (!splitAssignment(word, key, value)) {
    reportSyntax(ctx, "Invalid statement: " + word);
    return kFail;
  }
  return kOk;
}

// Reports a tag list outcome; kFail when it fails the section.
[[nodiscard]] Status reportTagList(SpritePackerContext& ctx, TagListOutcome outcome, std::string_view field,
                                   bool tooFewFails, size_t wanted) {
  std::string f(field);
  // TooFew is a fault for SEQ8= and SEQ32= but not for FRAMES=, as tooFewFails says. Extra is only
  // a warning, because the wanted slots have all been filled by then.
  switch (outcome) {
    case TagListOutcome::Complete:
      return kOk;
    case TagListOutcome::TooFew:
      if (!tooFewFails) return kOk;
      reportSyntax(ctx, f + "= must have " + std::to_string(wanted) + " entries");
      return kFail;
    case TagListOutcome::Extra:
      reportWarning(ctx, "Extra characters in " + f + "=");
      return kOk;
    case TagListOutcome::BadNumber:
      reportSyntax(ctx, "Bad characters in " + f + "=");
      return kFail;
    case TagListOutcome::TagTooBig:
      reportSyntax(ctx, "tags must be <255");
      return kFail;
  }
  return kFail;
}

// A field whose bad number is reported and leaves the default: any value of the field's type.
template <class T>
bool numberField(SpritePackerContext& ctx, const std::string& value, std::string_view name, T& field) {
  // The limits come from T, so one template serves fields of different widths and signs. A bad
  // number leaves whatever the field holds, which may be from an earlier word of the same line:
  // X=5 X=abc keeps 5.
  int32_t n = 0;
  if (numberInRange(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), n)) {
    field = T(n);
    return true;
  }
  reportSyntax(ctx, "Invalid number in " + std::string(name) + "=");
  return false;
}

// What take made of a field. Taken also covers a bad number that was reported but does not fail
// the entry. Failed means take has already printed the message; for Unknown readFields prints it.
enum class Field { Taken, Failed, Unknown };

// Every field word of an entry line to take(keyword, value); an entry needs one field at least.
template <class Take>
[[nodiscard]] Status readFields(SpritePackerContext& ctx, EntryWords& words, Take take) {
  std::string word = words.next();
  if (word.empty()) {
    reportSyntax(ctx, "Invalid statement: ");
    return kFail;
  }
  // Fields are handled from left to right and may be repeated, in which case the later one is
  // applied over the earlier. The first word that is not taken ends the line and fails the
  // section.
  for (; !word.empty(); word = words.next()) {
    std::string key, value;
    if (fieldOf(ctx, word, key, value) != kOk) return kFail;
    Field f = take(lookupKeyword(key), key, value);
    if (f == Field::Unknown) reportSyntax(ctx, "Invalid field: " + key);
    if (f != Field::Taken) return kFail;
  }
  return kOk;
}

// Fills the block's entries, one for each line, in makefile order. The sequence tags are kept as
// written and not looked up here: SEQS may come after WAXES, so its map may still be empty.
[[nodiscard]] Status readWaxesSection(SpritePackerContext& ctx, WaxJob& job, size_t count) {
  auto& entries = job.block.entries;
  entries.clear();
  for (size_t k = 0; k < count; ++k) {
    EntryWords words{""};
    if (readEntryLabel(ctx, kWaxesSection, nullptr, k, words) != kOk) return kFail;
    WaxesEntryDef entry;
    bool haveSeq = false;
    Status fields =
        readFields(ctx, words, [&](Keyword k, const std::string& /*key*/, const std::string& value) {
          switch (k) {
            case Keyword::Seq8: {
              uint8_t views[wax::kViews];
              TagListOutcome outcome = parseTagList(value, wax::kViews, views);
              if (reportTagList(ctx, outcome, "SEQ8", true, wax::kViews) != kOk) return Field::Failed;
              // SEQ8 gives one tag a view, and the tag is repeated in the four slots that viewSlot
              // names for that view. The list is read into views first because its items do not
              // match the slots one to one.
              for (size_t v = 0; v < wax::kViews; ++v)
                for (size_t i = 0; i < 4; ++i) entry.seqTags[wax::viewSlot(v, i)] = views[v];
              haveSeq = true;
              return Field::Taken;
            }
            case Keyword::Seq32: {
              // SEQ32 names every slot itself, so the list goes straight into the entry. A list
              // that fails may have filled some slots already, but the entry is then never stored.
              TagListOutcome outcome = parseTagList(value, wax::kSlots, entry.seqTags.data());
              if (reportTagList(ctx, outcome, "SEQ32", true, wax::kSlots) != kOk) return Field::Failed;
              haveSeq = true;
              return Field::Taken;
            }
            case Keyword::Fr:
              (void)numberField(ctx, value, "fr", entry.fr);
              return Field::Taken;
            case Keyword::Ww:
              (void)numberField(ctx, value, "ww", entry.ww);
              return Field::Taken;
            case Keyword::Wh:
              (void)numberField(ctx, value, "wh", entry.wh);
              return Field::Taken;
            default:
              return Field::Unknown;
          }
        });
    if (fields != kOk) return kFail;
    // fr, ww and wh can be left out, but an entry without SEQ8= or SEQ32= would have no tags of
    // its own to store.
    if (!haveSeq) {
      reportSyntax(ctx, "No SEQ#= encountered");
      return kFail;
    }
    entries.push_back(entry);
  }
  return kOk;
}

// Each line gives one sequence as a list of frame tags. Like the sequence tags in WAXES, they are
// only stored here, so FRAMES may be read before or after this section.
[[nodiscard]] Status readSeqsSection(SpritePackerContext& ctx, WaxJob& job, size_t count) {
  auto& seqs = job.block.seqs;
  seqs.clear();
  job.block.seqMap = TagMap{};
  for (size_t k = 0; k < count; ++k) {
    EntryWords words{""};
    if (readEntryLabel(ctx, kSeqsSection, &job.block.seqMap, k, words) != kOk) return kFail;
    std::string word = words.next();
    std::string key, value;
    // Exactly one field; the rest of the line is not looked at.
    if (!splitAssignment(word, key, value) || lookupKeyword(key) != Keyword::Frames) {
      reportSyntax(ctx, "Invalid statement: " + word);
      return kFail;
    }
    SeqDef seq;
    // A short list is allowed: FRAMES=3,4 sets slots 0 and 1 and leaves the others as SeqDef sets
    // them up. From a list that is too long the first wax::kSlots tags are kept, with a warning.
    TagListOutcome outcome = parseTagList(value, wax::kSlots, seq.frameTags.data());
    if (reportTagList(ctx, outcome, "FRAMES", false, wax::kSlots) != kOk) return kFail;
    seqs.push_back(seq);
  }
  return kOk;
}

// Each line gives one frame, which must name its cell by tag. The cell is not looked up here,
// since CELLS can only come after this section.
[[nodiscard]] Status readFramesSection(SpritePackerContext& ctx, WaxJob& job, size_t count) {
  auto& frames = job.block.frames;
  frames.clear();
  job.block.frameMap = TagMap{};
  for (size_t k = 0; k < count; ++k) {
    EntryWords words{""};
    if (readEntryLabel(ctx, kFramesSection, &job.block.frameMap, k, words) != kOk) return kFail;
    FrameDef frame;
    bool haveCell = false;
    Status fields =
        readFields(ctx, words, [&](Keyword k, const std::string& /*key*/, const std::string& value) {
          int32_t n = 0;
          switch (k) {
            case Keyword::Cell:
              // Unlike X, Y and FLIP, a bad CELL number fails the section: it is a reference and
              // has no default to fall back on.
              if (!numberInRange(value, 0, 254, n)) {
                reportSyntax(ctx, "Invalid number in CELL=");
                return Field::Failed;
              }
              frame.cellTag = uint8_t(n);
              haveCell = true;
              return Field::Taken;
            case Keyword::X:
              // haveX is set only after a good number, so a frame whose X= was refused counts as
              // one without X unless another X= on the line was good. Y works the same way.
              if (numberField(ctx, value, "XSHIFT", frame.x)) frame.haveX = true;
              return Field::Taken;
            case Keyword::Y:
              if (numberField(ctx, value, "YSHIFT", frame.y)) frame.haveY = true;
              return Field::Taken;
            case Keyword::Flip:
              (void)numberField(ctx, value, "FLIP", frame.flip);
              return Field::Taken;
            default:
              return Field::Unknown;
          }
        });
    if (fields != kOk) return kFail;
    if (!haveCell) {
      reportSyntax(ctx, "No CELL= encountered");
      return kFail;
    }
    frames.push_back(frame);
  }
  return kOk;
}

// Reads the cell lines and packs each picture as soon as its line is complete, so a fault in a
// later line comes when earlier cells are already packed. buildWax then deletes the output. The
// records in front are written by writeWaxRecords once this section has succeeded.
[[nodiscard]] Status readCellsSection(SpritePackerContext& ctx, WaxJob& job, size_t count) {
  WaxBlock& b = job.block;
  b.cells.clear();
  b.cellMap = TagMap{};
  // The records in front of the cells are all counted by now: their room comes first.
  job.output.fill(firstCellOffset(b));
  for (size_t k = 0; k < count; ++k) {
    EntryWords words{""};
    if (readEntryLabel(ctx, kCellsSection, &b.cellMap, k, words) != kOk) return kFail;
    // A new source for each line, so C= and PAL= hold for their own cell and do not carry over to
    // the next.
    CellSource source;
    bool havePicture = false;
    Status fields = readFields(ctx, words, [&](Keyword k, const std::string& key, const std::string& value) {
      switch (k) {
        case Keyword::Picture:
          source.fileName = value.substr(0, ArgList::kMaxWord);
          source.format = pictureFormatByWord(key);
          havePicture = true;
          return Field::Taken;
        case Keyword::C:
          (void)numberField(ctx, value, "C", source.compressed);
          return Field::Taken;
        case Keyword::Pal: {
          // A bad PAL= is reported but does not fail the cell. Because convert is cleared first,
          // it also undoes a good PAL= earlier on the same line, and the cell is packed without
          // conversion.
          ParsedInt pal = parseInt(value);
          source.convert = false;
          if (!pal.ok()) {
            reportSyntax(ctx, "Invalid number in PAL=");
          } else if (pal.value < 0 || pal.value > 3) {
            reportWarning(ctx, "Invalid value in PAL=");
          } else {
            source.convert = true;
            source.settings = cellConversion(pal.value);
          }
          return Field::Taken;
        }
        default:
          return Field::Unknown;
      }
    });
    if (fields != kOk) return kFail;
    if (!havePicture) {
      reportSyntax(ctx, "No BMP=  or PCX= encountered");
      return kFail;
    }
    // The element is added before the call, so that cells already has an entry at index k when
    // packWaxCell is given k.
    b.cells.emplace_back();
    if (packWaxCell(ctx, job, source, k) != kOk) return kFail;
  }
  return kOk;
}

// A PAL line's palette, from the palette directory when one is set (as GFXPACK opens its
// palettes), otherwise from the input directory; every file is read as PAL.
[[nodiscard]] Status loadTargetPalette(SpritePackerContext& ctx, WaxJob& job, const std::string& name) {
  return loadPalette(ctx, name, ".pal", job.block.target, PaletteLoader::SpritePacker);
}

// WAXES, SEQS or FRAMES: each is read once, with the count of its section line.
[[nodiscard]] Status readFirstSection(SpritePackerContext& ctx, WaxJob& job, bool& seen,
                                      const Section& section, const std::string& countText,
                                      Status (*reader)(SpritePackerContext&, WaxJob&, size_t)) {
  // seen is set only after the reader has succeeded, so a true flag means the section was read to
  // its end. The CELLS branch of readWaxBlock relies on that.
  if (seen) {
    reportSyntax(ctx, "Duplicate " + std::string(section.name) + " section");
    return kFail;
  }
  size_t count = 0;
  if (sectionCount(ctx, section, countText, count) != kOk || reader(ctx, job, count) != kOk) return kFail;
  seen = true;
  return kOk;
}

// The WAX block after its WAX line, with the output already created.
[[nodiscard]] Status readWaxBlock(SpritePackerContext& ctx, WaxJob& job) {
  // WAXES, SEQS and FRAMES may come in any order, with PAL lines between them. The loop can
  // succeed only through CELLS, which must be last and returns from there. Any other line, an
  // empty one included, ends the block as an unrecognized keyword.
  WaxBlock& b = job.block;
  for (;;) {
    std::string line;
    readBlockLine(ctx, ctx.makefile, line, false);
    ArgList args;
    splitArgs(ctx, line, args);
    const std::string& countText = args.files[1];
    size_t count = 0;
    switch (lookupKeyword(args.files[0])) {
      case Keyword::Waxes:
        if (readFirstSection(ctx, job, b.haveWaxes, kWaxesSection, countText, readWaxesSection) != kOk)
          return kFail;
        break;
      case Keyword::Seqs:
        if (readFirstSection(ctx, job, b.haveSeqs, kSeqsSection, countText, readSeqsSection) != kOk)
          return kFail;
        break;
      case Keyword::Frames:
        if (readFirstSection(ctx, job, b.haveFrames, kFramesSection, countText, readFramesSection) != kOk)
          return kFail;
        break;
      case Keyword::Cells:
        // The cells start behind the records of the other three sections, and their offset can be
        // worked out only when all three counts are known. An empty section counts as read.
        if (!(b.haveWaxes && b.haveSeqs && b.haveFrames)) {
          reportSyntax(ctx, "Cells section must be last section in WAX");
          return kFail;
        }
        if (sectionCount(ctx, kCellsSection, countText, count) != kOk) return kFail;
        if (readCellsSection(ctx, job, count) != kOk) return kFail;
        return writeWaxRecords(ctx, job);
      case Keyword::Pal:
        // A palette that fails to load does not fail the block. The built-in one takes its place,
        // even when an earlier PAL line had loaded well. A PAL line without a name changes
        // nothing.
        if (!args.files[1].empty() && loadTargetPalette(ctx, job, args.files[1]) != kOk) {
          if (ctx.console.lineOpen()) reportLine(ctx);
          b.target = defaultPalette();
        }
        break;
      default:
        reportSyntax(ctx, "Unrecognized keyword");
        return kFail;
    }
  }
}

}  // namespace

// The two settings are picked independently by the number: 0 is solid without light, 1 neither, 2
// both, 3 light without solid. Callers check the range 0..3 themselves.
PaletteConversionSettings cellConversion(int32_t pal) {
  PaletteConversionSettings s;
  s.solid = pal == 0 || pal == 2;
  s.allowLight = pal >= 2;
  return s;
}

// Writes each tag to slots as it is read, so after TooFew or a fault the earlier slots are filled
// and the rest untouched. With wanted 3, "1,2,3" is Complete, and "1,2" is TooFew, as the text
// ends at the second item. "1,2,3,4" is Extra, as is "1,2,3,". What follows the last wanted comma
// is not parsed, so bad text there gives Extra and not BadNumber.
TagListOutcome parseTagList(std::string_view value, size_t wanted, uint8_t* slots) {
  size_t pos = 0;
  for (size_t k = 0; k < wanted; ++k) {
    size_t comma = value.find(',', pos);
    // For the last item the count is npos, which makes substr take the rest of the text.
    std::string_view item = value.substr(pos, comma == std::string_view::npos ? comma : comma - pos);
    ParsedInt tag = parseInt(item);
    if (!tag.ok()) return TagListOutcome::BadNumber;
    if (tag.value < 0 || tag.value > 254) return TagListOutcome::TagTooBig;
    slots[k] = uint8_t(tag.value);
    if (comma == std::string_view::npos)
      return k + 1 == wanted ? TagListOutcome::Complete : TagListOutcome::TooFew;
    pos = comma + 1;
  }
  return TagListOutcome::Extra;
}

// The output is created before the block is read because the cells are packed into it on the way.
// Every later fault in the block must therefore delete the file again before returning.
Status buildWax(SpritePackerContext& ctx, std::string_view outputName) {
  WaxJob job;
  job.block.target = defaultPalette();
  if (createOutput(ctx, job.output, outputName, ".wax") != kOk) {
    reportLine(ctx);
    return kFail;
  }
  if (readWaxBlock(ctx, job) != kOk) {
    deleteOutput(ctx, job.output);
    return kFail;
  }
  if (!ctx.dos()) {
    // runSpriteStatements skips to the end of the block while this is false. Here expectBlockEnd
    // deals with the end itself, so the flag is set before either of its outcomes can return. In
    // DOS mode this step is left out, and the caller does the skipping.
    ctx.blockEnded = true;
    if (!expectBlockEnd(ctx, ctx.makefile, kUncounted)) {
      deleteOutput(ctx, job.output);
      return kFail;
    }
  }
  if (closeOutput(ctx, job.output) != kOk) return kFail;
  ctx.console.line("Done.");
  return kOk;
}

namespace {

// Runs the statements one after the other until the makefile ends. A failed statement does not
// stop the run: its result is dropped, the rest of its block is passed over and the next statement
// is read.
void runSpriteStatements(SpritePackerContext& ctx) {
  while (!ctx.makefile.atEnd()) {
    std::string line;
    readScriptLine(ctx, ctx.makefile, line, false);
    ArgList args;
    // Off for this split only, and on again before the statement runs. The lines inside a WAX
    // block are split with it on, while runSheetStatement turns it off itself for its entry lines.
    ctx.dashIsSwitch = false;
    splitArgs(ctx, line, args);
    ctx.dashIsSwitch = true;
    const std::string& keyword = args.files[0];
    Keyword k = lookupKeyword(keyword);
    if (k == Keyword::Empty) continue;
    if (k == Keyword::Set) {
      runSet(ctx, args);
    } else if (k == Keyword::Message) {
      runMessage(ctx, ctx.makefile);
    } else if (k == Keyword::Wax) {
      // Each block is a job: what it read (beyond the makefile) it may not replace itself.
      const size_t runInputs = ctx.jobInputs.size();
      if (ctx.log) ctx.log->beginStep();
      ctx.blockEnded = false;
      (void)buildWax(ctx, args.files[1]);
      ctx.jobInputs.resize(runInputs);
      if (!ctx.blockEnded) skipBlock(ctx, ctx.makefile);
      if (ctx.log) ctx.log->endStep();
    } else if (k == Keyword::Sheet) {
      // The same bracket as for a WAX block: inputs added by this statement are dropped
      // afterwards, those from before it stay. No skip is needed here, because runSheetStatement
      // reads or skips its block itself.
      const size_t runInputs = ctx.jobInputs.size();
      if (ctx.log) ctx.log->beginStep();
      runSheetStatement(ctx, args);
      ctx.jobInputs.resize(runInputs);
      if (ctx.log) ctx.log->endStep();
    } else if (isGfxpackSequence(k)) {
      // The sequence is known but belongs to the other tool. Its block is skipped whole, or its
      // lines would be read as statements and each reported in turn.
      ctx.console.text(Severity::Error, "Use GFXPACK to process " + keyword + " sequence.");
      reportLine(ctx);
      skipBlock(ctx, ctx.makefile);
    } else {
      // The DOS console gave the line number a line of its own.
      ctx.console.text(Severity::Error, "Unrecognized keyword " + (ctx.dos() ? keyword : typedFile(args, 0)));
      if (ctx.dos()) ctx.console.endLine();
      reportLine(ctx);
      skipBlock(ctx, ctx.makefile);
    }
  }
}

}  // namespace

void runSpriteMakefile(SpritePackerContext& ctx) {
  runMakefileUnit(ctx, ctx.makefile, [&] { runSpriteStatements(ctx); });
}

}  // namespace gfxkit
