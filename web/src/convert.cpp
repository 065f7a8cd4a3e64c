/*
 * Turns a decoded picture into the bytes of one BM, FME or DELT and collects the console lines
 * that go with it. The steps run in a fixed order: choose the palette rules for the output, map
 * the picture, then encode it into a memory sink. Both refusals, a true colour picture without a
 * palette and a DELT that fails its check, return early, so the lines explain why the bytes are
 * empty.
 */
#include "web/src/convert.h"

#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/formats/fme.h"
#include "lib/core/text.h"
#include "lib/formats/cell/layout.h"

namespace gfxkit::web {

namespace {

// Holds a reference, so the lines land in the result being built and are kept on the early
// returns.
struct Console {
  ConvertResult& out;
  void line(Severity severity, std::string text) { out.lines.push_back({severity, std::move(text)}); }
  void fileWarning(const std::string& what, const std::string& name) {
    line(Severity::Warning, "Warning: " + what + " file: " + name);
  }
  void fileError(const std::string& what, const std::string& name) {
    line(Severity::Error, "Error: " + what + " file: " + name);
  }
};

}  // namespace

ConvertResult convertPicture(Picture& picture, const ConvertRequest& request) {
  ConvertResult result;
  Console console{result};
  const std::string& input = request.inputName;
  const std::string& output = request.outputName;
  // The settings of gfxpack's command line: a BM or FME takes /s and /l; a DELT the LFD rules
  // (light colours allowed, /s keeps opaque pixels off the transparent colour).
  PaletteConversionSettings settings;
  uint8_t transparent = 0;
  if (request.output == Output::Delt) {
    settings.allowLight = true;
    settings.excludeTransparent = request.solid;
    settings.backgroundIndex = request.background;
    // mapToPalette and encodeDelt get the same index, so the mapping and the encoder agree on
    // which colour is transparent.
    transparent = request.background;
  } else {
    settings.solid = request.solid;
    settings.allowLight = request.allowLight;
  }
  // Without a game palette an indexed picture keeps its own indices and goes straight to the
  // encoder.
  if (request.havePalette) {
    console.line(Severity::Info, "Converting palette...");
    mapToPalette(picture, request.palette, settings, transparent);
  } else if (picture.trueColour) {
    console.fileError("True color picture needs a game palette; name one for the", input);
    return result;
  }
  VectorSink sink;
  switch (request.output) {
    case Output::Bm: {
      BmWriteFlags flags;
      flags.transparency = request.transparency;
      flags.compression = request.compression;
      console.line(Severity::Info,
                   "Writing " + output + ":" +
                       ((flags.transparency & bm::kTransparentBit) != 0 ? " Transparent" : " Simple"));
      encodeBm(sink, picture, flags);
      break;
    }
    case Output::Fme: {
      FmeParams params;
      params.compressed = request.plainCell ? 0 : 1;
      params.xshift = cell::defaultX(picture.width);
      params.yshift = cell::defaultY(picture.height);
      console.line(Severity::Info,
                   "Writing " + output + ":" + (params.compressed != 0 ? " Compressed" : " Uncompressed"));
      // Only the compressed form is checked, and the file is still written after the warning.
      if (params.compressed != 0 && picture.height > cell::kGameColumnLimit)
        console.fileWarning("Coded column taller than 1024 pixels", output);
      encodeFme(sink, picture, params);
      break;
    }
    case Output::Delt: {
      // Checked before the "Writing" line, so a refused picture leaves neither that line nor any
      // bytes.
      if (const CodecResult check = checkDeltPicture(picture); !check.ok()) {
        console.fileError(errorMessage(check), input);
        return result;
      }
      console.line(Severity::Info, "Writing " + output);
      encodeDelt(sink, picture, request.background);
      break;
    }
  }
  result.bytes = sink.take();
  return result;
}

}  // namespace gfxkit::web
