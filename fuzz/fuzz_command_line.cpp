// Whole runs of the four programs from their command line: the argument joining, the switch
// parsing and the command-line flows, on a folder holding a random small picture and the game
// files the suite makes of it (BM, FME, DELT, ANIM and WAX: each writer sees random pictures).
//   byte 0: the program (low 2 bits); bytes 1-2: the picture's width and height (1 to 64);
//   then width x height pixel bytes; the rest: the arguments, separated by NUL bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/dosnames.h"
#include "cli/dump/dumper.h"
#include "cli/pack/packer.h"
#include "cli/sprite_dump/sprdump.h"
#include "cli/sprite_pack/sprpack.h"
#include "fuzzkit.h"
#include "gfxkit/byteio.h"
#include "gfxkit/pictures/bmp.h"

namespace {

constexpr uint64_t kLimit = uint64_t(4) << 20;

template <class Context, class Run>
void runProgram(const std::string& tail, Run run) {
  std::ostringstream console;
  Context ctx(console, fuzzkit::scratchDir());
  ctx.pictureLimit = kLimit;
  ctx.maxPixels = kLimit;
  run(ctx, tail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const unsigned program = data[0] & 3;
  const unsigned width = 1 + data[1] % 64, height = 1 + data[2] % 64;
  size_t at = 3;
  gfxkit::Picture picture;
  picture.width = uint16_t(width);
  picture.height = uint16_t(height);
  if (!picture.allocate()) return 0;
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = at < size ? data[at++] : uint8_t(i * 7);
  for (unsigned i = 0; i < 256; ++i) {
    picture.palette.rgb[i * 3] = uint8_t(i);
    picture.palette.rgb[i * 3 + 1] = uint8_t(255 - i);
    picture.palette.rgb[i * 3 + 2] = uint8_t(i * 3);
  }
  std::vector<std::string> args(1);
  for (; at < size; ++at) {
    const char c = char(data[at]);
    if (c == '\0') {
      args.emplace_back();
    } else {
      args.back() += c;
    }
  }
  // Names stay inside the scratch folder.
  for (const std::string& a : args)
    if (a.find("..") != std::string::npos || a.find('\\') != std::string::npos ||
        (!a.empty() && a[0] == '/' && a.find('/', 1) != std::string::npos))
      return 0;
  if (args.size() > 8) return 0;

  fuzzkit::clearScratch();
  gfxkit::VectorSink bmp;
  gfxkit::encodeBmp(bmp, picture);
  fuzzkit::writeInput("a.bmp", bmp.bytes().data(), bmp.bytes().size());
  // The game files of the picture, for the dumpers to read.
  runProgram<gfxkit::PackerContext>(" a.bmp a.bm", gfxkit::runGfxpack);
  runProgram<gfxkit::PackerContext>(" /f a.bmp a.fme", gfxkit::runGfxpack);
  runProgram<gfxkit::PackerContext>(" /d a.bmp a.dlt", gfxkit::runGfxpack);
  const std::string sprite =
      "WAX A\r\nWAXES 1\r\n0: SEQ8=0,0,0,0,0,0,0,0\r\nSEQS 1\r\n0: FRAMES=0\r\nFRAMES 1\r\n0: CELL=0\r\n"
      "CELLS 1\r\n0: BMP=a.bmp\r\n\r\n";
  fuzzkit::writeInput("sprite.txt", reinterpret_cast<const uint8_t*>(sprite.data()), sprite.size());
  runProgram<gfxkit::SpritePackerContext>(" sprite.txt", gfxkit::runSprpack);
  const std::string anim = "ANIM a.anm 2\r\na.bmp\r\na.bmp /s\r\n\r\n";
  fuzzkit::writeInput("anim.txt", reinterpret_cast<const uint8_t*>(anim.data()), anim.size());
  runProgram<gfxkit::PackerContext>(" anim.txt", gfxkit::runGfxpack);

  const std::string tail = gfxkit::joinCommandTail(args);
  switch (program) {
    case 0:
      runProgram<gfxkit::PackerContext>(tail, gfxkit::runGfxpack);
      break;
    case 1:
      runProgram<gfxkit::DumperContext>(tail, gfxkit::runGfxdump);
      break;
    case 2:
      runProgram<gfxkit::SpritePackerContext>(tail, gfxkit::runSprpack);
      break;
    default:
      runProgram<gfxkit::SpriteDumperContext>(tail, gfxkit::runSprdump);
      break;
  }
  return 0;
}
