// Nothing lost, nothing silent: each way a run could destroy a file of the user's, or fail
// without a word, run through the programs with the POSIX console. Every row must end in its
// error line on standard error and exit status 1, with every file that was there before kept
// byte for byte and no output of the failed job left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/dump/dumper.h"
#include "cli/main.h"
#include "cli/pack/packer.h"
#include "cli/sprite_dump/sprdump.h"
#include "gfxkit/pictures/png.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using Row = std::vector<uint8_t>;

using testkit::Program;
using PosixRun = testkit::ConsoleRun;

PosixRun run(Program program, const testkit::TempDir& dir, const std::string& tail) {
  return testkit::runDefault(program, dir, tail);
}

// Every file below the folder with its bytes (a FIFO or other special file by its kind).
std::map<std::string, Row> snapshot(const fs::path& dir) {
  std::map<std::string, Row> files;
  for (const std::string& name : testkit::listFolder(dir)) {
    const fs::path p = dir / name;
    if (fs::is_regular_file(fs::symlink_status(p)))
      files[name] = testkit::readFile(p);
    else if (!fs::is_directory(p))
      files[name] = Row{'s', 'p', 'e', 'c', 'i', 'a', 'l'};
  }
  return files;
}

gfxkit::Picture art(unsigned w, unsigned h) {
  return testkit::makePicture(w, h, [](unsigned x, unsigned y) { return 32 + (x * 7 + y * 3) % 200; });
}

// A 24-bit BMP, the true-colour master an artist keeps.
Row trueColourBmp(unsigned w, unsigned h) {
  const unsigned stride = (3 * w + 3) & ~3u;
  Bytes b;
  b.str("BM").u32(54 + stride * h).u32(0).u32(54);
  b.u32(40).u32(w).u32(h).u16(1).u16(24).u32(0).u32(stride * h).u32(0).u32(0).u32(0).u32(0);
  for (unsigned y = 0; y < h; ++y) {
    for (unsigned x = 0; x < w; ++x) b.u8(x * 40).u8(y * 60).u8(200);
    b.zeros(stride - 3 * w);
  }
  return b.v;
}

// An 8-bit BMP header with these fields and w x |h| pixels of 1 (at most a few).
Row bmpWith(uint32_t infoSize, int32_t w, int32_t h, size_t pixels) {
  Bytes b;
  b.str("BM").u32(uint32_t(54 + 1024 + pixels)).u32(0).u32(54 + 1024);
  b.u32(infoSize).u32(uint32_t(w)).u32(uint32_t(h)).u16(1).u16(8).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
  b.zeros(size_t(infoSize > 40 ? infoSize - 40 : 0));
  b.zeros(1024);
  for (size_t i = 0; i < pixels; ++i) b.u8(1);
  return b.v;
}

// A PAL of the game: 768 bytes of 6-bit components.
Row gamePal() {
  Row pal(768);
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t((i * 5) % 64);
  return pal;
}

struct Case {
  const char* what;
  Program program;
  std::function<void(const testkit::TempDir&)> setup;  // the files the run finds
  const char* tail;
  const char* err;  // standard error, whole
  bool pngOnly = false;
};

// The files of every row: a picture, a palette, and a BM, an ANIM and a FILM made by gfxpack.
void commonFiles(const testkit::TempDir& dir) {
  testkit::writeFile(dir / "pic.bmp", testkit::bmpBytes(art(8, 6)));
  testkit::writeFile(dir / "game.pal", gamePal());
  ASSERT_EQ(testkit::gfxpackIn(dir, " pic.bmp x.bm"), "Writing X.BM: Simple\n");
  testkit::writeText(
      dir / "mk.txt",
      "ANIM x.anm 1\r\npic.bmp\r\n\r\nFILM x\r\n1\r\n>VIEW v\r\n*TIME* 0\r\nEND\r\n>END\r\n\r\n");
  ASSERT_EQ(testkit::gfxpackIn(dir, " mk.txt"), "Writing X.ANM\nAdding PIC.BMP\nWriting X.flm\n");
  fs::remove(dir / "mk.txt");
}

TEST(NothingSilent, EveryCaseIsAnErrorAndKeepsEveryFile) {
  auto copyAs = [](const char* from, const char* to) {
    return [=](const testkit::TempDir& dir) { fs::copy_file(dir / from, dir / to); };
  };
  std::mt19937 rng(29);
  Row noise(1000);
  for (uint8_t& b : noise) b = uint8_t(rng());
  const std::vector<Case> cases = {
      // A palette named second, as the two-name shortcut suggests: the third name is read as
      // the palette, and nothing is written over the palette named second.
      {"a BM named as the palette", Program::Gfxpack, copyAs("game.pal", "mylevel.pal"),
       " pic.bmp mylevel.pal x.bm",
       "Error: Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected) file: x.bm\n"},
      {"a BM over a palette", Program::Gfxpack, copyAs("game.pal", "mylevel.pal"),
       " pic.bmp mylevel.pal game.pal",
       "Error: Not replacing the palette mylevel.pal (the palette is the third name)\n"},
      {"a palette over a picture", Program::Gfxdump, copyAs("pic.bmp", "art.plt"), " game.pal art.plt",
       "Error: Not replacing the picture art.plt\n"},
      {"a palette's swatch over a game file", Program::Gfxdump, nullptr, " game.pal x.bm",
       "Error: Not replacing the game file x.bm\n"},
      {"an ANIM as the palette", Program::Gfxpack, nullptr, " pic.bmp out.bm x.anm",
       "Error: Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected) file: x.anm\n"},
      {"a FILM as the palette", Program::Gfxpack, nullptr, " pic.bmp out.bm x.flm",
       "Error: Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected) file: x.flm\n"},
      {"a PNG as the palette", Program::Gfxpack,
       [](const testkit::TempDir& dir) {
         testkit::writeFile(dir / "pic.png", Bytes().u8(0x89).str("PNG\r\n").u8(0x1A).u8('\n').zeros(800).v);
       },
       " pic.bmp out.bm pic.png",
       "Error: Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected) file: pic.png\n"},
      {"a picture as the palette", Program::Gfxpack, nullptr, " pic.bmp out.bm pic.bmp",
       "Error: Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected) file: pic.bmp\n"},
      {"random bytes as the palette", Program::Gfxpack,
       [&](const testkit::TempDir& dir) { testkit::writeFile(dir / "noise.pal", noise); },
       " pic.bmp out.bm noise.pal",
       "Error: Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected) file: noise.pal\n"},
      {"a short BM as the palette: no longer silent", Program::Gfxpack,
       [](const testkit::TempDir& dir) { testkit::writeFile(dir / "short.bm", Row(288, 0x20)); },
       " pic.bmp out.bm short.bm", "Error: Read fault file: short.bm\n"},
      // The artist's master kept from the indexed dump.
      {"a dump over a true-colour picture", Program::Gfxdump,
       [](const testkit::TempDir& dir) {
         testkit::writeFile(dir / "brick.bmp", trueColourBmp(8, 6));
         ASSERT_EQ(testkit::gfxpackIn(dir, " brick.bmp brick.bm game.pal"),
                   "Converting palette...\nWriting BRICK.BM: Simple\n");
       },
       " /m brick.bm", "Error: Not replacing the true-colour picture brick.bmp; name another output\n"},
      // Archive members follow the kind rule of every other output.
      {"archive members over files of other kinds", Program::Gfxdump,
       [](const testkit::TempDir& dir) {
         fs::copy_file(dir / "x.bm", dir / "wall.bmp");
         testkit::writeText(dir / "swap.txt", "GOB swap.gob 1\r\nwall.bmp\r\n\r\n");
         ASSERT_EQ(testkit::gfxpackIn(dir, " swap.txt"), "Writing SWAP.GOB\nAdding WALL.BMP\n");
         fs::remove(dir / "swap.txt");
         fs::remove(dir / "wall.bmp");
         fs::copy_file(dir / "pic.bmp", dir / "wall.bmp");
       },
       " swap.gob", "Error: Not replacing the picture wall.bmp\n"},
      {"a FIFO as the output", Program::Gfxpack,
       [](const testkit::TempDir& dir) { ASSERT_EQ(::mkfifo((dir / "nd.bm").c_str(), 0644), 0); },
       " pic.bmp nd.bm", "Error: Not a regular file: nd.bm\n"},
      {"a read-only output", Program::Gfxpack,
       [](const testkit::TempDir& dir) {
         testkit::writeFile(dir / "ro.bm", {'o', 'l', 'd'});
         fs::permissions(dir / "ro.bm",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       " pic.bmp ro.bm", "Error: Not replacing the read-only file ro.bm\n"},
      // Failures that looked like success.
      {"an LFD directory of 2 GiB", Program::Gfxdump,
       [](const testkit::TempDir& dir) {
         testkit::writeFile(dir / "neg.lfd",
                            Bytes().str("RMAP").str("resource").u32(0xF8000000u).zeros(16).v);
       },
       " /m neg.lfd", "Error: Damaged LFD file: neg.lfd\n"},
      {"an LFD member past its end", Program::Gfxdump,
       [](const testkit::TempDir& dir) {
         testkit::writeFile(dir / "cut.lfd", Bytes()
                                                 .str("RMAP")
                                                 .str("resource")
                                                 .u32(16)
                                                 .str("DELT")
                                                 .str("a\0\0\0\0\0\0\0")
                                                 .u32(16)
                                                 .str("DELT")
                                                 .str("a\0\0\0\0\0\0\0")
                                                 .u32(99)
                                                 .zeros(4)
                                                 .v);
       },
       " /m cut.lfd", "Error: Damaged LFD file: cut.lfd\n"},
      {"a BMP 65540 wide", Program::Gfxpack,
       [](const testkit::TempDir& dir) { testkit::writeFile(dir / "wide.bmp", bmpWith(40, 65540, 2, 4)); },
       " wide.bmp", "Error: Picture larger than 65535 x 65535 pixels file: wide.bmp\n"},
      {"a BMP 65537 high", Program::Gfxpack,
       [](const testkit::TempDir& dir) { testkit::writeFile(dir / "high.bmp", bmpWith(40, 3, 65537, 4)); },
       " high.bmp", "Error: Picture larger than 65535 x 65535 pixels file: high.bmp\n"},
      {"a BMP of width INT32_MIN", Program::Gfxpack,
       [](const testkit::TempDir& dir) { testkit::writeFile(dir / "min.bmp", bmpWith(40, INT32_MIN, 2, 4)); },
       " min.bmp", "Error: Picture larger than 65535 x 65535 pixels file: min.bmp\n"},
      {"a BMP header of 66 bytes", Program::Gfxpack,
       [](const testkit::TempDir& dir) { testkit::writeFile(dir / "head.bmp", bmpWith(66, 2, 2, 8)); },
       " head.bmp", "Error: Damaged BMP file: head.bmp\n"},
      {"a PCX without pixel data", Program::Gfxpack,
       [](const testkit::TempDir& dir) {
         Bytes b;
         b.u8(10).u8(5).u8(1).u8(8).u16(0).u16(0).u16(16383).u16(16382).zeros(53).u8(1).u16(16384).zeros(60);
         b.u8(12).zeros(768);
         testkit::writeFile(dir / "empty.pcx", b.v);
       },
       " empty.pcx", "Error: Read fault file: empty.pcx\n"},
      {"a DELT whose right edge is left of its left one", Program::Gfxdump,
       [](const testkit::TempDir& dir) {
         testkit::writeFile(dir / "back.dlt", Bytes().u16(5).u16(0).u16(2).u16(0).u16(0).v);
       },
       " /m back.dlt", "Error: Invalid picture - out of bounds file: back.dlt\n"},
      {"an ANIM count of 0x8000", Program::Gfxdump,
       [](const testkit::TempDir& dir) { testkit::writeFile(dir / "neg.anm", Bytes().u16(0x8000).v); },
       " /m neg.anm", "Error: Damaged ANIM file: neg.anm\n"},
      {"a PNG whose IDAT checksum is wrong", Program::Gfxpack,
       [](const testkit::TempDir& dir) {
         gfxkit::VectorSink sink;
         ASSERT_TRUE(gfxkit::encodePng(sink, art(8, 6)));
         Row png = sink.take();
         // The IDAT's CRC: the 4 bytes before the IEND chunk's 12.
         png[png.size() - 13] ^= 0xFF;
         testkit::writeFile(dir / "bad.png", png);
       },
       " bad.png", "Error: Damaged PNG file: bad.png\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.pngOnly && !gfxkit::pngAvailable()) continue;
    testkit::TempDir dir;
    commonFiles(dir);
    if (c.setup) c.setup(dir);
    const std::map<std::string, Row> before = snapshot(dir.path());
    const PosixRun r = run(c.program, dir, c.tail);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// A failed dump leaves no makefile and none of its pictures, so the run on the repaired file is
// not told that its makefile exists.
TEST(NothingSilent, AFailedDumpLeavesNothingThatStopsTheRetry) {
  testkit::TempDir dir;
  commonFiles(dir);
  const Row anim = testkit::readFile(dir / "x.anm");
  const std::map<std::string, Row> before = snapshot(dir.path());
  for (size_t cut = 1; cut < anim.size(); ++cut) {
    SCOPED_TRACE(cut);
    testkit::writeFile(dir / "x.anm", Row(anim.begin(), anim.begin() + long(cut)));
    std::map<std::string, Row> expected = before;
    expected["x.anm"] = Row(anim.begin(), anim.begin() + long(cut));
    const PosixRun r = run(Program::Gfxdump, dir, " /m x.anm");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(snapshot(dir.path()), expected);
  }
  testkit::writeFile(dir / "x.anm", anim);
  const PosixRun again = run(Program::Gfxdump, dir, " /m x.anm");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(fs::exists(dir / "x.txt"));
  EXPECT_TRUE(fs::exists(dir / "x000.bmp"));
}

// A replaced file keeps the mode its owner gave it.
TEST(NothingSilent, AReplacedFileKeepsItsMode) {
  testkit::TempDir dir;
  commonFiles(dir);
  testkit::writeFile(dir / "out.bm", {'o', 'l', 'd'});
  fs::permissions(dir / "out.bm", fs::perms::owner_read | fs::perms::owner_write);
  const PosixRun r = run(Program::Gfxpack, dir, " pic.bmp out.bm");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testkit::readFile(dir / "out.bm"), testkit::readFile(dir / "x.bm"));
  EXPECT_EQ(fs::status(dir / "out.bm").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A temporary file that a killed run left at a name's first temporary name is removed by the next
// run that writes that name; one of another name stays.
TEST(NothingSilent, TheNextRunRemovesAKilledRunsTemporary) {
  testkit::TempDir dir;
  commonFiles(dir);
  testkit::writeFile(dir / ".out.bm.gfx000", {'h', 'a', 'l', 'f'});
  testkit::writeFile(dir / ".other.bm.gfx000", {'h', 'a', 'l', 'f'});
  const PosixRun r = run(Program::Gfxpack, dir, " pic.bmp out.bm");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / ".out.bm.gfx000"));
  EXPECT_TRUE(fs::exists(dir / ".other.bm.gfx000"));
  EXPECT_EQ(testkit::readFile(dir / "out.bm"), testkit::readFile(dir / "x.bm"));
}

}  // namespace
