// The round trip: for a WAX file SPRPACK writes, `sprdump /m` and then `sprpack` on the written
// makefile give back the same bytes.
#include <gtest/gtest.h>

#include "cli/sprite_dump/sprdump.h"
#include "cli/sprite_pack/sprpack.h"
#include "gfxkit/palette.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

std::string pack(const testkit::TempDir& dir, const std::string& makefile) {
  return testkit::sprpackIn(dir, " " + makefile);
}

gfxkit::Picture sample(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) {
    unsigned v = (x * 13 + y * 7 + seed * 31) % 97;
    return v < 30 ? 0 : 32 + (v * 5 + seed) % 224;  // runs of 0, colours 32 and up
  });
}

struct Trip {
  std::string name;
  std::string makefile;
  std::string dumpTail;  // after the WAX name
};

// Objects are listed in the order in which the file first refers to them, and each is used,
// so that SPRDUMP's numbering gives back the makefile's order.
const Trip kTrips[] = {
    {"single",
     "WAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0\nFRAMES 1\n0: CELL=0\nCELLS 1\n0: BMP=a\n", ""},
    {"views",
     "WAXES 2\n"
     "0: SEQ8=0,1,2,1,0,1,2,1 FR=12 WW=-3 WH=$20000\n"
     "1: SEQ32=2,2,2,2,2,2,2,2,3,3,3,3,3,3,3,3,0,0,0,0,0,0,0,0,1,1,1,1,1,1,1,1 FR=255\n"
     "SEQS 4\n0: FRAMES=0,1,2,1\n1: FRAMES=3\n2: FRAMES=4,4,0\n3: FRAMES=5\n"
     "FRAMES 6\n"
     "0: CELL=0\n1: CELL=1 X=5 Y=-7\n2: CELL=0 FLIP=1\n3: CELL=2 X=-32768 Y=32767\n"
     "4: CELL=3 FLIP=255 X=0 Y=0\n5: CELL=1 X=-6\n"
     "CELLS 4\n0: BMP=a C=0\n1: PCX=b\n2: BMP=c C=0\n3: BMP=d\n",
     ""},
    {"coded",
     "WAXES 1\n0: SEQ32=" +
         [] {
           std::string s;
           for (int j = 0; j < 32; ++j) s += (j ? "," : "") + std::to_string(j % 3);
           return s;
         }() +
         "\nSEQS 3\n0: FRAMES=0\n1: FRAMES=1,2\n2: FRAMES=0,2,1\nFRAMES 3\n0: CELL=0\n1: CELL=1\n2: CELL=2 "
         "FLIP=3\n"
         "CELLS 3\n0: BMP=c\n1: BMP=d C=0\n2: BMP=a\n",
     " pcx /x"},
    // Values the game reads and its own files hold: 32-bit places, any flip, any coded flag.
    {"gamevals",
     "WAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0,1,2\n"
     "FRAMES 3\n0: CELL=0 X=40000 Y=-70000\n1: CELL=1 FLIP=256\n2: CELL=0 FLIP=-1 X=-32767 Y=$7FFFFFFF\n"
     "CELLS 2\n0: BMP=a C=2\n1: PCX=b C=255\n",
     ""},
    {"withpal",
     "PAL arc\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0,1\nFRAMES 2\n0: CELL=0\n1: CELL=1\n"
     "CELLS 2\n0: BMP=a PAL=1\n1: PCX=b C=0\n",
     " arc.pal"},
};

TEST(SpriteRoundTrip, SprdumpMakefileRebuildsTheSameBytes) {
  for (const Trip& t : kTrips) {
    SCOPED_TRACE(t.name);
    testkit::TempDir dir;
    testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(sample(35, 60, 1)));
    testkit::writeFile(dir / "b.pcx", testkit::pcxBytes(sample(8, 130, 2)));
    testkit::writeFile(dir / "c.bmp", testkit::bmpBytes(sample(300, 3, 3)));
    testkit::writeFile(dir / "d.bmp", testkit::bmpBytes(sample(1, 1, 4)));
    // A palette with distinct colours, so that converting to it keeps every index.
    std::vector<uint8_t> pal(768);
    for (size_t i = 0; i < 256; ++i) {
      pal[3 * i] = uint8_t(i % 64);
      pal[3 * i + 1] = uint8_t(i / 64 * 16);
      pal[3 * i + 2] = uint8_t(63 - i % 64);
    }
    testkit::writeFile(dir / "arc.pal", pal);
    testkit::writeText(dir / "orig.txt", "WAX " + t.name + "\n" + t.makefile + "\n");
    std::string packed = pack(dir, "orig.txt");
    ASSERT_TRUE(packed.ends_with("Done.\n")) << packed;
    const auto original = testkit::readFile(dir / (t.name + ".wax"));

    testkit::TempDir work;  // SPRDUMP's names are relative to the folder it runs in
    fs::rename(dir / (t.name + ".wax"), work / (t.name + ".wax"));
    fs::copy_file(dir / "arc.pal", work / "arc.pal");
    EXPECT_EQ(testkit::sprdumpIn(work, " /m " + t.name + ".wax" + t.dumpTail), "");
    fs::remove(work / (t.name + ".wax"));
    std::string rebuilt = pack(work, t.name + ".txt");
    EXPECT_TRUE(rebuilt.ends_with("Done.\n")) << rebuilt;
    EXPECT_EQ(testkit::readFile(work / (t.name + ".wax")), original);
  }
}

}  // namespace
