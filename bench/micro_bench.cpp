// Micro-benchmarks of every fast path of the library against the plainer code that would run
// without it, at the sizes of the game's art (64 x 64, 256 x 256, 320 x 200), of high-resolution
// replacement art (1024 x 1024) and at 4096 x 4096. A benchmark is named group/variant/content/size;
// bench/micro.sh runs this program from a default and a portable build (GFXKIT_PORTABLE, where
// the vector paths are compiled out) in turns and puts each fast variant beside its plain one.
//
// Groups whose name ends in _mt start helper threads; the others run on the calling thread alone.
// The pictures: "art", drawn 256-colour art (flat shapes, colour ramps and textures of a few
// shades over a background, colour 0 where a sprite or a DELT is transparent), and "noise",
// every pixel drawn at random, the worst case of every coder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#ifdef GFXKIT_HAVE_PNG
#include <spng.h>
#include <zlib.h>
#endif

#include "gfxkit/byteio.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/cell.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/palette.h"
#include "gfxkit/picture.h"
#include "gfxkit/pictures/pcx.h"
#include "gfxkit/pictures/png.h"
#include "lib/pictures/tiers.h"
#include "platform/simd.h"
#include "platform/threads.h"

namespace {

using namespace gfxkit;

// The variant name of the paths that the portable build compiles out.
#ifdef GFXKIT_SSE2
constexpr const char* kVectorName = "sse2";
#else
constexpr const char* kVectorName = "portable";
#endif

struct Size {
  unsigned width, height;
};
constexpr Size kSizes[] = {{64, 64}, {256, 256}, {320, 200}, {1024, 1024}, {4096, 4096}};
// Helpers start only for pictures of a megapixel and more.
constexpr Size kThreadSizes[] = {{1024, 1024}, {4096, 4096}};

std::string sizeName(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

enum class Content { Art, Sprite, Noise };
const char* contentName(Content c) { return c == Content::Noise ? "noise" : "art"; }

// A small linear congruential generator: the same pixels on every machine and every run.
struct Lcg {
  uint32_t state;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
  uint32_t below(uint32_t n) { return (next() >> 8) % n; }
};

// Drawn art: some 60 shapes (rectangles and ellipses) over a background, each flat, a ramp of 16
// shades across it, or a texture of 8 shades of one ramp whose pixels repeat the one before half
// of the time. The shapes' sizes follow the picture's, so that every size looks alike. A sprite's
// background is colour 0, transparent; a wall's is a texture too.
void drawArt(Picture& picture, bool sprite) {
  const unsigned w = picture.width, h = picture.height;
  Lcg rng{1995u + w * 7u + h};
  auto texture = [&](unsigned base, uint8_t& last) {
    if (rng.below(2) == 0) last = uint8_t(base + rng.below(8));
    return last;
  };
  uint8_t last = 40;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) picture.row(y)[x] = sprite ? 0 : texture(40, last);
  const unsigned side = std::max(w, h);
  for (unsigned s = 0; s < 60; ++s) {
    const unsigned kind = rng.below(3), ellipse = rng.below(2);
    const unsigned base = 32 + 16 * rng.below(14);
    const int cx = int(rng.below(w)), cy = int(rng.below(h));
    const int rx = int(1 + side / 32 + rng.below(side / 6 + 1)),
              ry = int(1 + side / 32 + rng.below(side / 6 + 1));
    const uint8_t flat = uint8_t(base + rng.below(16));
    for (int y = std::max(0, cy - ry); y < std::min(int(h), cy + ry); ++y)
      for (int x = std::max(0, cx - rx); x < std::min(int(w), cx + rx); ++x) {
        const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
        if (ellipse && dx * dx + dy * dy > 1.0) continue;
        uint8_t& p = picture.topRow(unsigned(y))[x];
        if (kind == 0)
          p = flat;
        else if (kind == 1)
          p = uint8_t(base + unsigned((x - cx + rx) * 16 / (2 * rx + 1)));
        else
          p = texture(base, last);
      }
  }
}

// The pictures, made once each: making a big one takes longer than coding it.
const Picture& picture(Content content, Size size) {
  static std::map<std::tuple<int, unsigned, unsigned>, Picture> made;
  Picture& p = made[{int(content), size.width, size.height}];
  if (p.pixels.empty()) {
    p.width = uint16_t(size.width);
    p.height = uint16_t(size.height);
    // Allocated as the readers allocate them, on big pages where the system gives them.
    (void)p.allocate();
    p.palette = defaultPalette();
    if (content == Content::Noise) {
      Lcg rng{7};
      for (uint8_t& v : p.pixels) v = uint8_t(rng.next() >> 24);
    } else {
      drawArt(p, content == Content::Sprite);
    }
  }
  return p;
}

std::vector<uint8_t> bytesOf(const std::function<void(ByteSink&)>& write) {
  VectorSink sink;
  write(sink);
  return sink.take();
}

// Bytes made on first use, so that a run of a few benchmarks makes only their inputs.
struct LazyBytes {
  std::function<std::vector<uint8_t>()> make;
  std::vector<uint8_t> bytes;
  bool made = false;
  const std::vector<uint8_t>& get() {
    if (!made) bytes = make(), made = true;
    return bytes;
  }
};
using Bytes = std::shared_ptr<LazyBytes>;
Bytes lazy(std::function<std::vector<uint8_t>()> make) {
  return std::make_shared<LazyBytes>(LazyBytes{std::move(make), {}, false});
}

using Body = std::function<void(benchmark::State&)>;

void add(const std::string& group, const std::string& variant, Content content, Size size, Body body) {
  const std::string name = group + "/" + variant + "/" + contentName(content) + "/" + sizeName(size);
  const int64_t pixels = int64_t(size.width) * size.height;
  benchmark::RegisterBenchmark(name.c_str(),
                               [body, pixels](benchmark::State& state) {
                                 body(state);
                                 state.SetBytesProcessed(int64_t(state.iterations()) * pixels);
                               })
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

// PCX: the line decoders and the row coders, each tier the build and machine run.
const char* decoderName(PcxLineDecoder d) {
  return d == PcxLineDecoder::Avx512 ? "avx512" : d == PcxLineDecoder::Ssse3 ? "ssse3" : "portable";
}
const char* coderName(PcxRowCoder c) {
  return c == PcxRowCoder::Avx512 ? "avx512" : c == PcxRowCoder::Ssse3 ? "ssse3" : "plain";
}

Bytes pcxOf(Content content, Size size) {
  return lazy([=] { return bytesOf([&](ByteSink& s) { encodePcx(s, picture(content, size)); }); });
}

void readPcx(benchmark::State& state, const Bytes& pcx, const PcxOptions& options) {
  const std::vector<uint8_t>& bytes = pcx->get();
  Picture out;
  for (auto _ : state) {
    SpanSource in(bytes);
    if (!decodePcx(in, {}, out, options).ok()) state.SkipWithError("PCX");
    benchmark::DoNotOptimize(out.pixels.data());
  }
}

void addPcx(Content content, Size size) {
  const Bytes pcx = pcxOf(content, size);
  for (const PcxLineDecoder decoder : pcxLineDecoders())
    add("pcx_read", decoderName(decoder), content, size,
        [pcx, decoder](benchmark::State& state) { readPcx(state, pcx, {.decoder = decoder}); });
  for (const PcxRowCoder coder : pcxRowCoders())
    add("pcx_write", coderName(coder), content, size, [content, size, coder](benchmark::State& state) {
      const Picture& p = picture(content, size);
      std::vector<uint8_t> out(2 * size_t(p.width) + 1);
      for (auto _ : state)
        for (unsigned r = 0; r < p.height; ++r)
          benchmark::DoNotOptimize(encodePcxRowWith(coder, p.row(r), p.width, out.data()));
    });
}

#ifdef GFXKIT_HAVE_PNG
// PNG: the reader's own rows (libdeflate whole, or zlib a piece at a time when the limits leave
// no room for the whole rows) against libspng's decoding, for the indexed pictures the programs
// write and for RGB ones; the writers against each other and against one-shot compression of
// the same rows by zlib.
std::vector<uint8_t> rgbPng(const Picture& p) {
  std::vector<uint8_t> rgb(size_t(p.width) * p.height * 3);
  for (unsigned y = 0; y < p.height; ++y)
    for (unsigned x = 0; x < p.width; ++x)
      std::memcpy(&rgb[(size_t(y) * p.width + x) * 3], p.palette.entry(p.topRow(y)[x]), 3);
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = p.width;
  ihdr.height = p.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx, &ihdr);
  std::vector<uint8_t> png;
  if (spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx, &length, &error);
    if (buffer) {
      png.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
      std::free(buffer);
    }
  }
  spng_ctx_free(ctx);
  return png;
}

// held: the bytes of the decoded picture; storedRow: the bytes of a row in the file, with its
// filter byte.
void addPngRead(const std::string& group, Content content, Size size, const Bytes& png, uint64_t held,
                uint64_t storedRow) {
  struct Way {
    const char* name;
    bool plain, streaming;
  };
  std::vector<Way> ways = {{"libspng", true, false}, {"own_zlib", false, true}};
#ifdef GFXKIT_HAVE_LIBDEFLATE
  ways.push_back({"own_libdeflate", false, false});
#endif
  for (const Way& way : ways)
    add(group, way.name, content, size, [png, way, held, storedRow, size](benchmark::State& state) {
      const std::vector<uint8_t>& bytes = png->get();
      // Room for the picture and its rows, less one byte: the rows come a piece at a time.
      const DecodeLimits limits{way.streaming ? held + storedRow * size.height + bytes.size() - 1
                                              : UINT64_MAX};
      Picture out;
      for (auto _ : state) {
        SpanSource in(bytes);
        const CodecResult r = way.plain ? decodePngPlain(in, limits, out) : decodePng(in, limits, out);
        if (!r.ok()) state.SkipWithError("PNG");
        benchmark::DoNotOptimize(out.pixels.data());
      }
    });
}

void addPng(Content content, Size size) {
  const uint64_t pixels = uint64_t(size.width) * size.height;
  addPngRead("png_read", content, size,
             lazy([=] { return bytesOf([&](ByteSink& s) { (void)encodePng(s, picture(content, size)); }); }),
             pixels, size.width + 1);
  addPngRead("png_read_rgb", content, size, lazy([=] { return rgbPng(picture(content, size)); }), 5 * pixels,
             3 * size.width + 1);

  // The writers, each on the same rows: the banded one on two threads, and as encodePng runs it
  // (a band on each processor, at most 16); libspng's; libdeflate's at once.
  const unsigned bands = unsigned(std::clamp<uint64_t>(pixels >> 21, 4, 8));
  add("png_write_mt", "banded", content, size, [content, size, bands](benchmark::State& state) {
    const Picture& p = picture(content, size);
    size_t written = 0;
    for (auto _ : state) {
      VectorSink sink;
      if (!encodePngBanded(sink, p, bands, 2)) state.SkipWithError("PNG");
      benchmark::DoNotOptimize(sink.bytes().data());
      written = sink.bytes().size();
    }
    state.counters["file_bytes"] = double(written);
  });
  const unsigned everyCore = unsigned(std::clamp<uint64_t>(pixels >> 16, 1, std::min(16u, processorCount())));
  add("png_write_mt", "banded_every_core", content, size,
      [content, size, everyCore](benchmark::State& state) {
        const Picture& p = picture(content, size);
        size_t written = 0;
        for (auto _ : state) {
          VectorSink sink;
          if (!encodePngBanded(sink, p, everyCore, everyCore)) state.SkipWithError("PNG");
          benchmark::DoNotOptimize(sink.bytes().data());
          written = sink.bytes().size();
        }
        state.counters["file_bytes"] = double(written);
      });
  add("png_write_mt", "libspng", content, size, [content, size](benchmark::State& state) {
    const Picture& p = picture(content, size);
    size_t written = 0;
    for (auto _ : state) {
      VectorSink sink;
      if (!encodePngPlain(sink, p)) state.SkipWithError("PNG");
      benchmark::DoNotOptimize(sink.bytes().data());
      written = sink.bytes().size();
    }
    state.counters["file_bytes"] = double(written);
  });
  if (pngLibdeflate())
    add("png_write_mt", "whole_libdeflate", content, size, [content, size](benchmark::State& state) {
      const Picture& p = picture(content, size);
      size_t written = 0;
      for (auto _ : state) {
        VectorSink sink;
        if (!encodePngWhole(sink, p)) state.SkipWithError("PNG");
        benchmark::DoNotOptimize(sink.bytes().data());
        written = sink.bytes().size();
      }
      state.counters["file_bytes"] = double(written);
    });
  // The filtered rows (each after its filter byte 0) compressed whole by zlib: the IDAT data
  // alone, the reference for libspng's writer (zlib at level 6 a row at a time).
  const Bytes filtered = lazy([=] {
    const Picture& p = picture(content, size);
    std::vector<uint8_t> rows;
    for (unsigned y = 0; y < p.height; ++y) {
      rows.push_back(0);
      rows.insert(rows.end(), p.topRow(y), p.topRow(y) + p.width);
    }
    return rows;
  });
  add("png_write_mt", "zlib_oneshot", content, size, [filtered](benchmark::State& state) {
    const std::vector<uint8_t>& rows = filtered->get();
    std::vector<uint8_t> out(compressBound(uLong(rows.size())));
    for (auto _ : state) {
      uLongf length = uLongf(out.size());
      if (compress2(out.data(), &length, rows.data(), uLong(rows.size()), 6) != Z_OK)
        state.SkipWithError("zlib");
      benchmark::DoNotOptimize(out.data());
    }
  });
}

#endif

// Sprite cells (FME, WAX): the column coder.
void addCell(Size size) {
  const Bytes columns = lazy([=] {
    const Picture& p = picture(Content::Sprite, size);
    std::vector<uint8_t> c(size_t(p.width) * p.height);
    extractColumns(p, 0, p.width, c.data());
    return c;
  });
  add("cell_write", "plain", Content::Sprite, size, [columns, size](benchmark::State& state) {
    const std::vector<uint8_t>& c = columns->get();
    std::vector<uint8_t> out(maxCodedColumn(size.height));
    for (auto _ : state)
      for (unsigned x = 0; x < size.width; ++x)
        benchmark::DoNotOptimize(encodeColumn(c.data() + size_t(x) * size.height, size.height, out.data()));
  });
}

// DELT: the packet decoder, the line coder (its masks with SSE2 in the default build), and the
// coder's bands on helpers for big pictures. Drawn art is a sprite's, over the transparent
// colour 0.
void addDelt(Content content, Size size, bool threads) {
  const Content drawn = content == Content::Art ? Content::Sprite : content;
  if (!threads) {
    const Bytes delt =
        lazy([=] { return bytesOf([&](ByteSink& s) { encodeDelt(s, picture(drawn, size), 0, false, 0); }); });
    add("delt_read", "plain", content, size, [delt](benchmark::State& state) {
      const std::vector<uint8_t>& bytes = delt->get();
      Picture out;
      for (auto _ : state) {
        SpanSource in(bytes);
        if (!decodeDelt(in, 0, uint32_t(bytes.size()), 0, {}, out).ok()) state.SkipWithError("DELT");
        benchmark::DoNotOptimize(out.pixels.data());
      }
    });
  }
  const std::vector<int> helperCounts = threads ? std::vector<int>{0, -1} : std::vector<int>{0};
  for (const int helpers : helperCounts) {
    const std::string variant = threads ? (helpers == 0 ? "one" : "helpers") : kVectorName;
    add(threads ? "delt_write_mt" : "delt_write", variant, content, size,
        [drawn, size, helpers](benchmark::State& state) {
          const Picture& p = picture(drawn, size);
          for (auto _ : state) {
            VectorSink sink;
            encodeDelt(sink, p, 0, false, helpers);
            benchmark::DoNotOptimize(sink.bytes().data());
          }
        });
  }
}

// BM and cell columns: the tiled transpose (16 x 16 blocks with SSE2, 8 x 8 in 64-bit words in
// the portable build) against a column at a time, both ways, a strip at a time as the BM coder
// and reader move them.
void addColumns(Content content, Size size) {
  const unsigned strip = stripColumns(size.width, size.height);
  add("columns_out", kVectorName, content, size, [content, size, strip](benchmark::State& state) {
    const Picture& p = picture(content, size);
    std::vector<uint8_t> out(size_t(strip) * p.height);
    for (auto _ : state)
      for (unsigned x = 0; x < p.width; x += strip) {
        extractColumns(p, x, std::min<unsigned>(strip, p.width - x), out.data());
        benchmark::DoNotOptimize(out.data());
      }
  });
  add("columns_out", "column_at_a_time", content, size, [content, size, strip](benchmark::State& state) {
    const Picture& p = picture(content, size);
    std::vector<uint8_t> out(size_t(strip) * p.height);
    for (auto _ : state)
      for (unsigned x = 0; x < p.width; x += strip) {
        for (unsigned k = 0; k < std::min<unsigned>(strip, p.width - x); ++k)
          extractColumn(p, x + k, out.data() + size_t(k) * p.height);
        benchmark::DoNotOptimize(out.data());
      }
  });
  const Bytes columns = lazy([=] {
    const Picture& p = picture(content, size);
    std::vector<uint8_t> c(size_t(p.width) * p.height);
    extractColumns(p, 0, p.width, c.data());
    return c;
  });
  add("columns_in", kVectorName, content, size, [columns, strip, size](benchmark::State& state) {
    const std::vector<uint8_t>& c = columns->get();
    Picture out;
    if (!sizePicture(out, uint16_t(size.width), uint16_t(size.height), {}).ok()) return;
    for (auto _ : state) {
      for (unsigned x = 0; x < out.width; x += strip)
        storeColumns(out, x, std::min<unsigned>(strip, out.width - x), c.data() + size_t(x) * out.height);
      benchmark::DoNotOptimize(out.pixels.data());
    }
  });
  add("columns_in", "column_at_a_time", content, size, [columns, size](benchmark::State& state) {
    const std::vector<uint8_t>& c = columns->get();
    Picture out;
    if (!sizePicture(out, uint16_t(size.width), uint16_t(size.height), {}).ok()) return;
    for (auto _ : state) {
      for (unsigned x = 0; x < out.width; ++x) {
        const uint8_t* column = c.data() + size_t(x) * out.height;
        for (unsigned y = 0; y < out.height; ++y) out.row(y)[x] = column[y];
      }
      benchmark::DoNotOptimize(out.pixels.data());
    }
  });
}

// True colour to the game's palette: the box cache of NearestColour (its weighing with SSE2 in
// the default build) against the plain search of every candidate for each pixel that differs
// from the one before. The colours are the picture's shifted a little, so that few are the
// palette's own.
Bytes rgbaOf(Content content, Size size) {
  return lazy([=] {
    const Picture& p = picture(content, size);
    std::vector<uint8_t> rgba(p.pixels.size() * 4);
    Lcg rng{3};
    for (size_t i = 0; i < p.pixels.size(); ++i) {
      const uint8_t* c = p.palette.entry(p.pixels[i]);
      uint8_t* o = rgba.data() + 4 * i;
      const unsigned jitter = content == Content::Noise ? rng.next() >> 27 : p.pixels[i] % 5u;
      for (unsigned k = 0; k < 3; ++k) o[k] = uint8_t(std::min(255u, c[k] + jitter + 3 * k));
      o[3] = 255;
    }
    return rgba;
  });
}

void addMapping(Content content, Size size) {
  const Bytes rgba = rgbaOf(content, size);
  add("map_colours", std::string("boxes_") + kVectorName, content, size, [rgba](benchmark::State& state) {
    const std::vector<uint8_t>& colours = rgba->get();
    std::vector<uint8_t> out(colours.size() / 4);
    for (auto _ : state) {
      mapColours(colours.data(), out.size(), out.data(), defaultPalette(), {}, 0);
      benchmark::DoNotOptimize(out.data());
    }
  });
  // The full search takes seconds on the biggest pictures of many colours.
  if (size.width >= 4096) return;
  add("map_colours", "search", content, size, [rgba](benchmark::State& state) {
    const std::vector<uint8_t>& colours = rgba->get();
    PaletteConversionSettings opaque;
    opaque.excludeTransparent = true;
    const std::array<bool, 256> candidates = conversionCandidates(opaque);
    std::vector<uint8_t> out(colours.size() / 4);
    for (auto _ : state) {
      uint32_t lastColour = 0;
      uint8_t lastAnswer = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* c = colours.data() + 4 * i;
        uint32_t colour;
        std::memcpy(&colour, c, 4);
        if (i == 0 || colour != lastColour) {
          lastColour = colour;
          lastAnswer = c[3] < 128 ? 0 : nearestCandidate(defaultPalette(), candidates, c[0], c[1], c[2]);
        }
        out[i] = lastAnswer;
      }
      benchmark::DoNotOptimize(out.data());
    }
  });
}

void registerAll() {
  for (const Content content : {Content::Art, Content::Noise}) {
    for (const Size size : kSizes) {
      addPcx(content, size);
#ifdef GFXKIT_HAVE_PNG
      addPng(content, size);
#endif
      addDelt(content, size, false);
      addColumns(content, size);
      addMapping(content, size);
    }
    for (const Size size : kThreadSizes) addDelt(content, size, true);
  }
  for (const Size size : kSizes) addCell(size);
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
