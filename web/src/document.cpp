/*
 * Decodes one file of a given kind into a Document and describes it as JSON. Each decoder's result
 * goes through noteResult or its equivalent, the decoded value is moved into the Document, and the
 * entries in pictures then point into that stored value. describe runs last, because it reads the
 * messages, the pictures and the fields of the kind at hand. The JSON carries raw addresses of
 * pixels and palettes, so it is usable only while the Document lives and those buffers are not
 * resized.
 */
#include "web/src/document.h"

#include <array>

#include "gfxkit/formats/gob.h"
#include "gfxkit/formats/lfd.h"
#include "gfxkit/pictures/format.h"
#include "web/src/json.h"

namespace gfxkit::web {

// Only the byte budget is replaced; the other limits keep the library's defaults.
DecodeLimits pageLimits() {
  DecodeLimits limits;
  limits.maxPictureBytes = kMaxFileBytes;
  return limits;
}

// Appends to lines without clearing them, so a caller can gather several results. Warnings come
// before the error, and a result that failed can yield both.
void reportLines(const CodecResult& result, const std::string& name, std::vector<ConsoleLine>& lines) {
  std::string warning;
  Severity severity = Severity::Warning;
  switch (result.warning) {
    case CodecWarning::None:
      break;
    case CodecWarning::PcxBadLine:
      warning = "Warning, bad data in file " + name;
      break;
    case CodecWarning::ColumnLength:
      warning = "Warning: collumn length mismatch " + name;
      break;
    case CodecWarning::SuspiciousSpan:
      warning = "Error: Suspicious data, may lock up file: " + name;
      severity = Severity::Error;
      break;
    case CodecWarning::PartialPalette:
      warning = "Warning: Not a full pallette " + name;
      break;
    case CodecWarning::FilmVersion:
      warning = "Warning: Possibly corrupted FILM " + name;
      break;
  }
  // The same text is repeated once for each time the warning was met: three bad PCX lines give
  // three equal messages. An empty text means no warning to print, whatever the count.
  for (uint32_t i = 0; i < result.warnings && !warning.empty(); ++i) lines.push_back({severity, warning});
  if (result.ok()) return;
  // This message is printed as it stands, without the "Error:" prefix and the file name that the
  // others get.
  if (result.error == CodecError::BmpCompressed)
    lines.push_back({Severity::Error, errorMessage(result)});
  else
    lines.push_back({Severity::Error, "Error: " + errorMessage(result) + " file: " + name});
}

namespace {

// A failure is recorded twice: the bare message in doc.error, and the console form with the file
// name in doc.messages.
void noteResult(Document& doc, const CodecResult& result) {
  if (!result.ok()) doc.error = errorMessage(result);
  reportLines(result, doc.name, doc.messages);
}

// Writes addresses instead of pixel data, so nothing is copied into the text. A null "stored"
// means there is no mask, and a null "rgba" means the picture is indexed.
void describePictures(Json& json, const Document& doc) {
  json.key("pictures").openArray();
  for (const Shown& shown : doc.pictures) {
    json.open()
        .field("width", int64_t(shown.picture->width))
        .field("height", int64_t(shown.picture->height))
        .key("pixels")
        .pointer(shown.picture->pixels.data())
        .key("stored")
        .pointer(shown.stored && !shown.stored->empty() ? shown.stored->data() : nullptr)
        .field("zeroTransparent", shown.zeroTransparent)
        .key("rgba")
        .pointer(shown.picture->trueColour ? shown.picture->rgba.data() : nullptr)
        .close();
  }
  json.closeArray();
}

// Pixels a DELT stores in the background colour are lost when it is packed again (the packer
// takes that colour as transparent): gfxdump's warning, with a colour no stored pixel has.
void warnStoredBackground(Document& doc, std::span<const DeltFile* const> delts, uint8_t background) {
  // One table for all the DELTs given, so for an ANIM the suggested colour is free in every
  // member, not just in the one that uses the background colour.
  std::array<bool, 256> stored{};
  for (const DeltFile* d : delts)
    for (size_t i = 0; i < d->stored.size() && i < d->picture.pixels.size(); ++i)
      if (d->stored[i]) stored[d->picture.pixels[i]] = true;
  if (!stored[background]) return;
  std::string what = "Stored pixels of colour " + std::to_string(background) + " are lost on packing; ";
  // Finds the lowest unused colour. With background 0 and stored colours 0, 1, 2 and 5, the search
  // stops at 3 and the message suggests /0=3. Reaching 256 means no colour is left to suggest.
  unsigned free = 0;
  while (free < stored.size() && stored[free]) ++free;
  what += free == stored.size() ? "every colour is stored" : "dump and pack with /0=" + std::to_string(free);
  doc.messages.push_back({Severity::Warning, "Warning: " + what + " file: " + doc.name});
}

// Members are listed by offset and size only; their bytes are not copied. To decode one, the
// caller slices its own copy of the archive, as the native timer does.
void decodeArchive(Document& doc, std::span<const uint8_t> bytes) {
  SpanSource source(bytes);
  if (doc.kind == Kind::Gob) {
    Decoded<GobArchive> gob = openGob(source);
    noteResult(doc, gob.result);
    for (const GobMember& m : gob->members()) doc.members.push_back({m.name, {}, m.offset, m.size});
  } else {
    Decoded<LfdArchive> lfd = openLfd(source);
    noteResult(doc, lfd.result);
    for (const LfdMember& m : lfd->members()) doc.members.push_back({m.name, m.type, m.offset, m.size});
  }
}

void decodeWax(Document& doc, std::span<const uint8_t> bytes) {
  Decoded<WaxFile> wax = decodeWaxFile(bytes, pageLimits());
  noteResult(doc, wax.result);
  doc.wax = std::move(wax.value);
  // One picture is added per cell, in cell order, so position i in pictures matches position i in
  // the "cells" array that describeWax writes.
  for (const Cell& cell : doc.wax.cells) doc.pictures.push_back({&cell.picture, nullptr, true});
}

// "seqs" appears at two levels: inside an entry it lists that entry's numbers, and at the top it
// is an array of frame lists, one per sequence. The cells give only their compressed value here,
// as their pixels are described under "pictures".
void describeWax(Json& json, const WaxFile& wax) {
  json.key("entries").openArray();
  for (const WaxEntry& e : wax.entries) {
    json.open().field("fr", int64_t(e.fr)).field("ww", int64_t(e.ww)).field("wh", int64_t(e.wh));
    json.key("seqs").openArray();
    for (int32_t s : e.seqs) json.value(int64_t(s));
    json.closeArray().close();
  }
  json.closeArray().key("seqs").openArray();
  for (const WaxSequence& s : wax.seqs) {
    json.openArray();
    for (int32_t f : s.frames) json.value(int64_t(f));
    json.closeArray();
  }
  json.closeArray().key("frames").openArray();
  for (const WaxFrame& f : wax.frames)
    json.open()
        .field("x", int64_t(f.x))
        .field("y", int64_t(f.y))
        .field("flip", int64_t(f.flip))
        .field("cell", int64_t(f.cell))
        .close();
  json.closeArray().key("cells").openArray();
  for (const Cell& c : wax.cells) json.value(int64_t(c.compressed));
  json.closeArray();
}

// Runs for failed files too: the common fields are always written, and the fields of the kind then
// show whatever the decoder left in the Document.
void describe(Document& doc) {
  Json json;
  json.open().field("kind", int64_t(doc.kind)).field("error", std::string_view(doc.error));
  json.key("messages").openArray();
  for (const ConsoleLine& line : doc.messages)
    json.open().field("severity", int64_t(line.severity)).field("text", std::string_view(line.text)).close();
  json.closeArray();
  describePictures(json, doc);
  switch (doc.kind) {
    case Kind::Gob:
    case Kind::Lfd:
      json.key("members").openArray();
      for (const Member& m : doc.members)
        json.open()
            .field("name", std::string_view(m.name))
            .field("type", std::string_view(m.type))
            .field("offset", int64_t(m.offset))
            .field("size", int64_t(m.size))
            .close();
      json.closeArray();
      break;
    case Kind::Bm:
      json.field("multiple", doc.bm.multiple)
          .field("frameRate", int64_t(doc.bm.frameRate))
          .field("switch", doc.bm.isSwitch())
          .field("compression", int64_t(doc.bm.compression));
      json.key("transparency").openArray();
      for (const BmFrame& f : doc.bm.frames) json.value(int64_t(f.transparency));
      json.closeArray();
      break;
    case Kind::Fme:
      json.field("xshift", int64_t(doc.fme.xshift))
          .field("yshift", int64_t(doc.fme.yshift))
          .field("flip", int64_t(doc.fme.flip))
          .field("compressed", int64_t(doc.fme.cell.compressed));
      break;
    case Kind::Wax:
      describeWax(json, doc.wax);
      break;
    case Kind::Delt:
      // The key is left out when the DELT has no placement, so the script has to test for it.
      if (doc.delt.placement) {
        const DeltRect& r = *doc.delt.placement;
        json.key("placement").openArray();
        json.value(int64_t(r.left)).value(int64_t(r.top)).value(int64_t(r.right)).value(int64_t(r.bottom));
        json.closeArray();
      }
      break;
    case Kind::Film:
      json.key("lines").openArray();
      // Without a header no script lines are made, but "lines" is still written as an empty array.
      if (doc.film.haveHeader)
        for (const std::string& line : filmScriptLines(doc.film)) json.value(std::string_view(line));
      json.closeArray();
      break;
    case Kind::Palette:
    case Kind::PltPalette:
      json.field("form", int64_t(doc.palette.form)).key("rgb").pointer(doc.palette.palette.rgb.data());
      break;
    case Kind::Colormap:
      json.key("tables").pointer(doc.colormap.tables.data());
      break;
    case Kind::Picture:
      // A picture that failed to decode is not in pictures, so the "palette" key is then missing.
      if (!doc.pictures.empty()) json.key("palette").pointer(doc.pictures[0].picture->palette.rgb.data());
      break;
    default:
      break;
  }
  doc.json = json.close().take();
}

}  // namespace

// The Document is built on the heap and handed over by pointer because its pictures point into its
// own members. Copying a Document would leave the copy's pictures pointing at the first one's
// data.
std::unique_ptr<Document> decodeDocument(Kind kind, std::span<const uint8_t> bytes, const std::string& name,
                                         uint8_t background) {
  auto doc = std::make_unique<Document>();
  doc->kind = kind;
  doc->name = name;
  // Shared by the DELT and ANIM cases, so both fill unstored pixels with the same background and
  // obey the same limits.
  DeltOptions delt;
  delt.background = background;
  delt.limits = pageLimits();
  switch (kind) {
    case Kind::Gob:
    case Kind::Lfd:
      decodeArchive(*doc, bytes);
      break;
    case Kind::Bm: {
      Decoded<BmFile> bm = decodeBmFile(bytes, pageLimits());
      noteResult(*doc, bm.result);
      doc->bm = std::move(bm.value);
      for (const BmFrame& f : doc->bm.frames)
        doc->pictures.push_back({&f.picture, nullptr, (f.transparency & bm::kTransparentBit) != 0});
      break;
    }
    case Kind::Fme: {
      Decoded<FmeFile> fme = decodeFmeFile(bytes, pageLimits());
      noteResult(*doc, fme.result);
      doc->fme = std::move(fme.value);
      // The address is taken from doc->fme after the move; the local fme ends with this block, and
      // a pointer into it would dangle.
      if (fme.ok()) doc->pictures.push_back({&doc->fme.cell.picture, nullptr, true});
      break;
    }
    case Kind::Wax:
      decodeWax(*doc, bytes);
      break;
    case Kind::Delt: {
      Decoded<DeltFile> d = decodeDeltFile(bytes, delt);
      noteResult(*doc, d.result);
      doc->delt = std::move(d.value);
      if (d.ok()) {
        // zeroTransparent stays false because the stored mask tells which pixels show the
        // background; colour 0 may be a real pixel here.
        doc->pictures.push_back({&doc->delt.picture, &doc->delt.stored, false});
        const DeltFile* one[] = {&doc->delt};
        warnStoredBackground(*doc, one, background);
      }
      break;
    }
    case Kind::Anim: {
      Decoded<AnimFile> a = decodeAnimFile(bytes, delt);
      noteResult(*doc, a.result);
      doc->anim = std::move(a.value);
      std::vector<const DeltFile*> members;
      // Members present in the value are shown even if the result reports an error, while the
      // background warning is given only for an ANIM that read whole.
      for (const DeltFile& m : doc->anim.members) {
        doc->pictures.push_back({&m.picture, &m.stored, false});
        members.push_back(&m);
      }
      if (a.ok()) warnStoredBackground(*doc, members, background);
      break;
    }
    case Kind::Film: {
      Decoded<FilmRead> film = decodeFilmFile(bytes);
      noteResult(*doc, film.result);
      doc->film = std::move(film.value);
      break;
    }
    case Kind::Palette:
    case Kind::PltPalette: {
      PaletteReadOptions options;
      options.namedPlt = kind == Kind::PltPalette;
      options.partialPlt = true;  // as gfxdump reads a PLT
      Decoded<PaletteFile> palette = decodePaletteFile(bytes, options);
      noteResult(*doc, palette.result);
      doc->palette = palette.value;
      break;
    }
    case Kind::Colormap: {
      // ColormapResult carries its own message, so noteResult does not apply. The failure sets
      // doc.error as usual, but its console line has Warning severity.
      const ColormapResult result = decodeColormap(bytes, doc->colormap);
      if (!result.ok) {
        doc->error = result.message;
        doc->messages.push_back({Severity::Warning, result.message + ": " + name});
      }
      break;
    }
    case Kind::Picture: {
      Decoded<Picture> picture = decodePicture(bytes, pageLimits());
      noteResult(*doc, picture.result);
      // Kept as the only picture of a BM of one frame, so that it is shown and saved as one.
      doc->bm.frames.push_back({std::move(picture.value), bm::kOpaque});
      // The pointer is taken after push_back, once the picture has its final place in the frames.
      // The frame is added even on failure, but is then not shown.
      if (picture.ok()) doc->pictures.push_back({&doc->bm.frames[0].picture, nullptr, false});
      break;
    }
    case Kind::Other:
      break;
  }
  // Must stay after the switch: the text is built once, and later changes to the Document would
  // not reach it.
  describe(*doc);
  return doc;
}

}  // namespace gfxkit::web
