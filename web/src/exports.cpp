// The functions the page's script calls in the WebAssembly module. Bytes go in through memory
// the script allocates (malloc) and fills; descriptions come back as JSON text, and bytes made
// here (a file to save) wait in one output buffer until the next call that makes some.
#include <emscripten/emscripten.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "gfxkit/makefiles.h"
#include "gfxkit/pictures/format.h"
#include "lib/core/text.h"
#include "web/src/convert.h"
#include "web/src/document.h"
#include "web/src/json.h"

namespace {

using gfxkit::web::Document;

struct State {
  std::map<int, std::unique_ptr<Document>> documents;
  int next = 1;
  std::vector<uint8_t> output;
  std::string text;  // the last JSON answer, valid until the next call
};

State& state() {
  static State* const s = new State;
  return *s;
}

const char* answer(std::string text) {
  state().text = std::move(text);
  return state().text.c_str();
}

gfxkit::Picture* pictureOf(int doc, int index) {
  auto it = state().documents.find(doc);
  if (it == state().documents.end() || index < 0 || size_t(index) >= it->second->pictures.size())
    return nullptr;
  return const_cast<gfxkit::Picture*>(it->second->pictures[size_t(index)].picture);
}

}  // namespace

extern "C" {

// Decodes size bytes at bytes as a file of kind (gfxkit::web::Kind) named name (as the
// programs name it in their messages); the document's number,
// whose description gk_describe gives. The bytes may go once this returns.
EMSCRIPTEN_KEEPALIVE int gk_decode(int kind, const uint8_t* bytes, size_t size, int background,
                                   const char* name) {
  State& s = state();
  const int id = s.next++;
  s.documents[id] =
      gfxkit::web::decodeDocument(gfxkit::web::Kind(kind), {bytes, size}, name, uint8_t(background));
  return id;
}

EMSCRIPTEN_KEEPALIVE const char* gk_describe(int doc) {
  auto it = state().documents.find(doc);
  return it == state().documents.end() ? "null" : it->second->json.c_str();
}

EMSCRIPTEN_KEEPALIVE void gk_release(int doc) { state().documents.erase(doc); }

EMSCRIPTEN_KEEPALIVE uint8_t* gk_output() { return state().output.data(); }
EMSCRIPTEN_KEEPALIVE size_t gk_output_size() { return state().output.size(); }

// The picture as a 256-colour BMP in the palette (768 bytes of 8-bit colours), as gfxdump saves
// one; the bytes in the output. False when the picture cannot be written.
EMSCRIPTEN_KEEPALIVE int gk_encode_bmp(int doc, int index, const uint8_t* palette) {
  gfxkit::Picture* picture = pictureOf(doc, index);
  if (!picture) return 0;
  gfxkit::Picture copy = *picture;
  std::memcpy(copy.palette.rgb.data(), palette, copy.palette.rgb.size());
  state().output = gfxkit::encodePicture(copy, gfxkit::PictureType::Bmp);
  return !state().output.empty();
}

// What gfxdump /m (sprdump /m for a WAX) writes for the document named input (upper case, as on
// the programs' command line): {pictures, makefile, lines}; for a GOB or LFD the members' file
// names in folder. Null for a document of another kind.
EMSCRIPTEN_KEEPALIVE const char* gk_dump_files(int doc, const char* input, const char* folder) {
  using namespace gfxkit;
  auto it = state().documents.find(doc);
  if (it == state().documents.end()) return "null";
  const web::Document& d = *it->second;
  DumpCommand command;
  command.input = input;
  DumpFiles files;
  switch (d.kind) {
    case web::Kind::Bm:
      files = bmDumpFiles(d.bm, command);
      break;
    case web::Kind::Fme:
      files = fmeDumpFiles(d.fme, command);
      break;
    case web::Kind::Delt:
      files = deltDumpFiles(command);
      break;
    case web::Kind::Anim:
      files = animDumpFiles(d.anim, command);
      break;
    case web::Kind::Wax:
      files = waxDumpFiles(d.wax, command);
      break;
    case web::Kind::Gob: {
      std::vector<GobMember> members;
      for (const web::Member& m : d.members) members.push_back({m.name, uint32_t(m.offset), m.size});
      files = gobDumpFiles(members, input, folder);
      break;
    }
    case web::Kind::Lfd: {
      std::vector<LfdMember> members;
      for (const web::Member& m : d.members) members.push_back({m.type, m.name, m.size, m.offset});
      files = lfdDumpFiles(members, input, folder);
      break;
    }
    default:
      return "null";
  }
  web::Json json;
  json.open().field("makefile", std::string_view(files.makefile)).key("pictures").openArray();
  for (const std::string& name : files.pictures) json.value(std::string_view(name));
  json.closeArray().key("lines").openArray();
  for (const std::string& line : files.lines) json.value(std::string_view(line));
  return answer(json.closeArray().close().take());
}

// The texts of the errors the page's own PNG reader meets, as the programs print them; TooLarge
// with the picture's pixels and the limit.
EMSCRIPTEN_KEEPALIVE const char* gk_png_messages(uint32_t pixels, uint32_t limit) {
  using gfxkit::CodecError;
  gfxkit::web::Json json;
  json.open();
  const std::pair<const char*, CodecError> errors[] = {
      {"ReadFault", CodecError::ReadFault},   {"NotPng", CodecError::NotPng},
      {"DamagedPng", CodecError::DamagedPng}, {"PictureTooBig", CodecError::PictureTooBig},
      {"TooLarge", CodecError::TooLarge},     {"LowMemory", CodecError::LowMemory},
      {"NotPicture", CodecError::NotPicture},
  };
  for (const auto& [name, error] : errors) {
    gfxkit::CodecResult result = gfxkit::CodecResult::fail(error);
    result.needed = pixels;
    result.limit = limit;
    json.field(name, std::string_view(gfxkit::errorMessage(result)));
  }
  return answer(json.close().take());
}

// The built-in default palette (768 bytes), as the programs show a picture without a palette.
EMSCRIPTEN_KEEPALIVE const uint8_t* gk_default_palette() { return gfxkit::defaultPalette().rgb.data(); }

// The most pixels a picture may have, as in the programs.
EMSCRIPTEN_KEEPALIVE uint32_t gk_max_pixels() { return uint32_t(gfxkit::web::pageLimits().maxPixels); }

// The picture formats of this build: extension, makefile word, whether it has the codec.
EMSCRIPTEN_KEEPALIVE const char* gk_formats() {
  gfxkit::web::Json json;
  json.openArray();
  for (const gfxkit::PictureFormat& f : gfxkit::pictureFormats())
    json.open()
        .field("extension", f.extension)
        .field("word", f.makefileWord)
        .field("available", f.available)
        .close();
  return answer(json.closeArray().take());
}

// Converts a picture to a game file as gfxpack does. The picture is a file of the library's
// picture formats (form 0: size bytes), or pixels the page decoded itself, top row first:
// form 1 width x height indices followed by a 768-byte palette, form 2 width x height RGBA.
// palette: the game palette to map to (768 bytes), or null. The file's bytes go to the output;
// the answer holds the lines gfxpack prints (severity 0 information, 1 warning, 2 error).
EMSCRIPTEN_KEEPALIVE const char* gk_convert(const uint8_t* bytes, size_t size, int form, int width,
                                            int height, const uint8_t* palette, int output, int transparency,
                                            int compression, int plainCell, int solid, int allowLight,
                                            int background, const char* inputName, const char* outputName) {
  using namespace gfxkit;
  web::ConvertRequest request;
  request.output = web::Output(output);
  request.inputName = inputName;
  request.outputName = outputName;
  request.havePalette = palette != nullptr;
  if (palette) std::memcpy(request.palette.rgb.data(), palette, request.palette.rgb.size());
  request.transparency = uint8_t(transparency);
  request.compression = uint8_t(compression);
  request.plainCell = plainCell != 0;
  request.solid = solid != 0;
  request.allowLight = allowLight != 0;
  request.background = uint8_t(background);

  web::ConvertResult result;
  Picture picture;
  bool ok = true;
  if (form == 0) {
    // The reader's warnings (a bad PCX line) and errors, as gfxpack prints them while reading.
    Decoded<Picture> decoded = decodePicture({bytes, size}, web::pageLimits());
    web::reportLines(decoded.result, inputName, result.lines);
    ok = decoded.ok();
    picture = std::move(decoded.value);
  } else {
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    CodecResult sized = CodecResult::fail(CodecError::NotPicture);
    const uint64_t needed = form == 2 ? 4 * pixels : pixels + 768;
    if (width > 0 && height > 0 && width <= 65535 && height <= 65535 && size >= needed)
      sized = form == 2 ? sizeTrueColourPicture(picture, uint16_t(width), uint16_t(height), web::pageLimits())
                        : sizePicture(picture, uint16_t(width), uint16_t(height), web::pageLimits());
    if (!sized.ok()) {
      result.lines.push_back({web::Severity::Error, "Error: " + errorMessage(sized) + " file: " + inputName});
      ok = false;
    } else {
      const size_t rowBytes = size_t(width) * (form == 2 ? 4 : 1);
      uint8_t* into = form == 2 ? picture.rgba.data() : picture.pixels.data();
      // The page's rows come top row first; the picture's bottom row first.
      for (int y = 0; y < height; ++y)
        std::memcpy(into + size_t(height - 1 - y) * rowBytes, bytes + size_t(y) * rowBytes, rowBytes);
      if (form == 1) std::memcpy(picture.palette.rgb.data(), bytes + pixels, picture.palette.rgb.size());
    }
  }
  if (ok) {
    web::ConvertResult converted = web::convertPicture(picture, request);
    result.lines.insert(result.lines.end(), converted.lines.begin(), converted.lines.end());
    result.bytes = std::move(converted.bytes);
  }
  state().output = std::move(result.bytes);
  web::Json json;
  json.open().key("lines").openArray();
  for (const web::ConsoleLine& line : result.lines)
    json.open().field("severity", int64_t(line.severity)).field("text", std::string_view(line.text)).close();
  return answer(json.closeArray().close().take());
}

}  // extern "C"
