// Micro-benchmarks of the loops that decide how fast a whole game's art converts: the PCX row
// coder and decoder, the sprite column coder and decoder, the BM column transpose (writer and
// reader), the DELT span packer and the mapping of true-colour pictures to a palette. Pixels come from a
// deterministic generator with the runs, gradients and noise of real art, so the coders meet both their run
// and their literal paths.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/datafile.h"
#include "cli/dump/dumper.h"
#include "cli/pack/packer.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/cell.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/palette.h"
#include "gfxkit/picture.h"
#include "gfxkit/pictures/pcx.h"

namespace {

using namespace gfxkit;
namespace fs = std::filesystem;

// A small linear congruential generator: the same pixels on every machine and every run.
struct Lcg {
  uint32_t state = 1995;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
  uint32_t below(uint32_t n) { return (next() >> 8) % n; }
};

// Flat runs, gradients and noise in stretches of 1 to 96 pixels; zeroFraction of the runs are
// colour 0, the transparent colour of sprites and DELTs.
std::vector<uint8_t> artBytes(size_t n, unsigned zeroPercent, uint32_t seed) {
  Lcg rng{seed};
  std::vector<uint8_t> out;
  out.reserve(n + 96);
  while (out.size() < n) {
    const unsigned kind = rng.below(100);
    const unsigned len = 1 + rng.below(96);
    if (kind < zeroPercent) {
      out.insert(out.end(), len, 0);
    } else if (kind < 45 + zeroPercent / 2) {
      out.insert(out.end(), len, uint8_t(1 + rng.below(255)));
    } else if (kind < 75) {
      const unsigned start = rng.below(256);
      for (unsigned k = 0; k < len; ++k) out.push_back(uint8_t(start + k));
    } else {
      for (unsigned k = 0; k < len; ++k) out.push_back(uint8_t(rng.below(256)));
    }
  }
  out.resize(n);
  return out;
}

Picture artPicture(unsigned width, unsigned height) {
  Picture picture;
  picture.width = uint16_t(width);
  picture.height = uint16_t(height);
  // Allocated as the readers do, on big pages where the system gives them: with small pages
  // every row of a tall strip is a miss of the address cache, which the programs do not pay.
  (void)picture.allocate();
  const std::vector<uint8_t> art = artBytes(picture.pixels.size(), 0, 7);
  std::copy(art.begin(), art.end(), picture.pixels.begin());
  return picture;
}

// A scratch folder for the benchmarks that go through files, removed when the program ends.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("gfxkit_micro_" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};
Scratch& scratch() {
  static Scratch s;
  return s;
}

void BM_PcxEncodeRow(benchmark::State& state) {
  const size_t width = size_t(state.range(0));
  const std::vector<uint8_t> rows = artBytes(width * 64, 0, 11);
  std::vector<uint8_t> coded(2 * width + 1);
  size_t r = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(encodePcxRow(rows.data() + r * width, width, coded.data()));
    r = (r + 1) % 64;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(width));
}
BENCHMARK(BM_PcxEncodeRow)->Arg(320)->Arg(4096);

void BM_PcxDecodePicture(benchmark::State& state) {
  const unsigned side = unsigned(state.range(0));
  std::ostringstream console;
  ToolContext ctx(console, scratch().dir);
  {
    const Picture picture = artPicture(side, side);
    DataFile out;
    if (createOutput(ctx, out, "DECODE.PCX", ".pcx") != kOk) {
      state.SkipWithError("cannot write the PCX");
      return;
    }
    encodePcx(out, picture);
    if (out.close() != 0 || out.failed()) {
      state.SkipWithError("cannot write the PCX");
      return;
    }
  }
  Picture picture;
  for (auto _ : state) {
    DataFile in;
    if (openInput(ctx, in, "DECODE.PCX", ".pcx") != kOk || !decodePcx(in, {}, picture).ok()) {
      state.SkipWithError("cannot read the PCX");
      return;
    }
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_PcxDecodePicture)->Arg(1024)->Unit(benchmark::kMillisecond);

// Sprite columns: a third of the runs are transparent.
void BM_ColumnEncode(benchmark::State& state) {
  const size_t height = size_t(state.range(0));
  const std::vector<uint8_t> columns = artBytes(height * 64, 33, 13);
  std::vector<uint8_t> coded(maxCodedColumn(height));
  size_t c = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(encodeColumn(columns.data() + c * height, height, coded.data()));
    c = (c + 1) % 64;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(height));
}
BENCHMARK(BM_ColumnEncode)->Arg(64)->Arg(4096);

void BM_ColumnDecode(benchmark::State& state) {
  const size_t height = size_t(state.range(0));
  const std::vector<uint8_t> columns = artBytes(height * 64, 33, 13);
  std::vector<std::vector<uint8_t>> coded(64);
  for (size_t c = 0; c < 64; ++c) {
    coded[c].resize(maxCodedColumn(height));
    coded[c].resize(encodeColumn(columns.data() + c * height, height, coded[c].data()));
  }
  std::vector<uint8_t> column(std::max(height, kColumnDecodeLimit + 127));
  size_t c = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(decodeColumn(coded[c].data(), coded[c].size(), column.data(), column.size()));
    c = (c + 1) % 64;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(height));
}
BENCHMARK(BM_ColumnDecode)->Arg(64)->Arg(4096);

// The transpose alone, one column at a time: every column of the picture, bottom pixel first.
void BM_BmColumnTranspose(benchmark::State& state) {
  const unsigned side = unsigned(state.range(0));
  const Picture picture = artPicture(side, side);
  std::vector<uint8_t> column(side);
  for (auto _ : state) {
    for (unsigned x = 0; x < side; ++x) {
      extractColumn(picture, x, column.data());
      benchmark::DoNotOptimize(column.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_BmColumnTranspose)->Arg(64)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

// The same work in strips of columns (second argument), turned around in tiles, as the BM and
// cell writers do it.
void BM_BmTiledTranspose(benchmark::State& state) {
  const unsigned side = unsigned(state.range(0));
  const unsigned stripWidth = unsigned(state.range(1));
  const Picture picture = artPicture(side, side);
  std::vector<uint8_t> strip(size_t(stripWidth) * side);
  for (auto _ : state) {
    for (unsigned x = 0; x < side; x += stripWidth) {
      extractColumns(picture, x, std::min(stripWidth, side - x), strip.data());
      benchmark::DoNotOptimize(strip.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_BmTiledTranspose)
    ->Args({64, 64})
    ->Args({1024, 64})
    ->Args({4096, 64})
    ->Args({4096, 256})
    ->Args({4096, 1024})
    ->Unit(benchmark::kMicrosecond);

// The reverse, as the BM and cell readers do it.
void BM_BmTiledStore(benchmark::State& state) {
  const unsigned side = unsigned(state.range(0));
  const unsigned stripWidth = unsigned(state.range(1));
  Picture picture = artPicture(side, side);
  const std::vector<uint8_t> strip = artBytes(size_t(stripWidth) * side, 0, 19);
  for (auto _ : state) {
    for (unsigned x = 0; x < side; x += stripWidth)
      storeColumns(picture, x, std::min(stripWidth, side - x), strip.data());
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_BmTiledStore)
    ->Args({1024, 64})
    ->Args({4096, 64})
    ->Args({4096, 256})
    ->Unit(benchmark::kMicrosecond);

// The BM writer's columns through the file layer (its buffer into the page cache).
void BM_BmWriteColumns(benchmark::State& state) {
  const unsigned side = unsigned(state.range(0));
  const Picture picture = artPicture(side, side);
  std::ostringstream console;
  PackerContext ctx(console, scratch().dir);
  for (auto _ : state) {
    DataFile out;
    if (createOutput(ctx, out, "WRITE.BM", ".bm") != kOk) {
      state.SkipWithError("cannot write the BM");
      return;
    }
    encodeBmColumns(out, picture);
    if (out.close() != 0 || out.failed()) {
      state.SkipWithError("cannot write the BM");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_BmWriteColumns)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// The BM reader: columns from the file back into picture rows.
void BM_BmReadColumns(benchmark::State& state) {
  const unsigned side = unsigned(state.range(0));
  std::ostringstream console;
  {
    PackerContext pack(console, scratch().dir);
    const Picture picture = artPicture(side, side);
    DataFile out;
    if (createOutput(pack, out, "READ.BM", ".bm") != kOk) {
      state.SkipWithError("cannot write the BM");
      return;
    }
    encodeBm(out, picture, BmWriteFlags{});
    if (out.close() != 0 || out.failed()) {
      state.SkipWithError("cannot write the BM");
      return;
    }
  }
  DumperContext ctx(console, scratch().dir);
  for (auto _ : state) {
    if (openInput(ctx, ctx.input, "READ.BM", ".bm") != kOk) {
      state.SkipWithError("cannot open the BM");
      return;
    }
    uint8_t header[bm::kHeaderSize];
    if (!decodeBmHeader(ctx.input, header).ok() || !decodeSingleBm(ctx.input, header, {}, ctx.picture).ok()) {
      state.SkipWithError("cannot read the BM");
      return;
    }
    (void)ctx.input.close();
    benchmark::DoNotOptimize(ctx.picture.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_BmReadColumns)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// DELT lines are spans of up to 320 pixels (the screen width of the briefings).
void BM_DeltSpan(benchmark::State& state) {
  const unsigned n = unsigned(state.range(0));
  const std::vector<uint8_t> spans = artBytes(size_t(n) * 64, 0, 17);
  std::vector<uint8_t> dest(n + n / 127 + 1);
  size_t s = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(packDeltSpan(spans.data() + s * n, n, dest.data()));
    s = (s + 1) % 64;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_DeltSpan)->Arg(32)->Arg(320);

// True-colour pictures of 4096 x 4096 mapped to a palette, on one core. The picture kinds: the
// bench art shown through a ramp palette (a few hundred colours in runs), smooth gradients, noise
// (every pixel a colour of its own) and x * y patterns (bands that grow ever finer).
enum class ColourKind { Art, Gradient, Noise, Product };
enum class PaletteKind { Game, Random, Greys, Equal, Few };

std::vector<uint8_t> colourPicture(ColourKind kind, unsigned side) {
  std::vector<uint8_t> rgba(size_t(side) * side * 4);
  const std::vector<uint8_t> art =
      kind == ColourKind::Art ? artBytes(size_t(side) * side, 0, 23) : std::vector<uint8_t>();
  Lcg rng{29};
  for (unsigned y = 0; y < side; ++y)
    for (unsigned x = 0; x < side; ++x) {
      uint8_t* p = rgba.data() + (size_t(y) * side + x) * 4;
      const size_t i = size_t(y) * side + x;
      switch (kind) {
        case ColourKind::Art:
          p[0] = uint8_t(art[i] * 5);
          p[1] = uint8_t(art[i] * 3);
          p[2] = art[i];
          break;
        case ColourKind::Gradient:
          p[0] = uint8_t(x * 256 / side);
          p[1] = uint8_t(y * 256 / side);
          p[2] = uint8_t((x + y) * 128 / side);
          break;
        case ColourKind::Noise: {
          const uint32_t v = rng.next();
          p[0] = uint8_t(v >> 8);
          p[1] = uint8_t(v >> 16);
          p[2] = uint8_t(v >> 24);
          break;
        }
        case ColourKind::Product: {
          const uint32_t v = x * y;
          p[0] = uint8_t(v);
          p[1] = uint8_t(v >> 8);
          p[2] = uint8_t(v >> 16);
          break;
        }
      }
      p[3] = 255;
    }
  return rgba;
}

Palette benchPalette(PaletteKind kind) {
  Palette palette = defaultPalette();
  Lcg rng{31};
  for (unsigned i = 0; i < 256; ++i) {
    uint8_t* c = palette.entry(i);
    switch (kind) {
      case PaletteKind::Game:
        break;
      case PaletteKind::Random:
        for (int k = 0; k < 3; ++k) c[k] = uint8_t(rng.next() >> 24);
        break;
      case PaletteKind::Greys:
        c[0] = c[1] = c[2] = uint8_t(i);
        break;
      case PaletteKind::Equal:  // 16 colours, each 16 times
        c[0] = uint8_t((i % 4) * 85);
        c[1] = uint8_t((i / 4 % 4) * 85);
        c[2] = uint8_t((i / 16 % 2) * 255);
        break;
      case PaletteKind::Few:  // the candidates 32..255 hold five colours
        if (i >= 32) {
          static const uint8_t five[5][3] = {
              {0, 0, 0}, {255, 255, 255}, {200, 30, 30}, {30, 200, 30}, {30, 30, 200}};
          std::copy_n(five[i % 5], 3, c);
        }
        break;
    }
  }
  return palette;
}

void BM_MapTrueColour(benchmark::State& state) {
  constexpr unsigned kSide = 4096;
  const auto kind = ColourKind(state.range(0));
  // Kept from one case to the next: making a picture takes longer than mapping it.
  static ColourKind madeKind = ColourKind::Art;
  static std::vector<uint8_t> rgba;
  if (rgba.empty() || madeKind != kind) {
    rgba = colourPicture(kind, kSide);
    madeKind = kind;
  }
  const Palette palette = benchPalette(PaletteKind(state.range(1)));
  std::vector<uint8_t> out(size_t(kSide) * kSide, 1);
  for (auto _ : state) {
    mapColours(rgba.data(), out.size(), out.data(), palette, {}, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_MapTrueColour)
    ->ArgNames({"picture", "palette"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
