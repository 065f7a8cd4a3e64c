// GFXDUMP and SPRDUMP writing PNG (the P switch, or an output named .png): the makefiles they
// write name the PNG files, packing those gives the game files back byte for byte, and Pillow
// and ImageMagick read the PNGs to the indices and colours of the BMPs written beside them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfxkit/pictures/png.h"
#include "support/gfxdump_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace gfxdumptest;
using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;

// Only the colours a conversion to a palette of distinct colours keeps: 0 and 32 to 255.
gfxkit::Picture picture(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) {
    const unsigned v = (x * 29 + y * 7 + seed * 53) & 0xFF;
    return v >= 1 && v < 32 ? v + 32 : v;
  });
}

// Every index its own colour, so that a colour stands for its index.
std::vector<uint8_t> distinctPal() {
  std::vector<uint8_t> v;
  for (unsigned i = 0; i < 256; ++i) {
    v.push_back(uint8_t(i & 63));
    v.push_back(uint8_t((i >> 6) * 16 + 5));
    v.push_back(uint8_t(63 - (i & 63)));
  }
  return v;
}

std::vector<uint8_t> distinctPlt() {
  std::vector<uint8_t> v{0, 255};
  for (uint8_t b : distinctPal()) v.push_back(uint8_t(b * 4));
  return v;
}

std::vector<std::string> filesWithExtension(const TempDir& dir, const std::string& ext) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ext) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct GameCase {
  std::string label;
  std::string file;        // the game file, made by the setup
  std::string dumpTail;    // gfxdump's arguments after /m
  std::string pictureExt;  // of the pictures it writes
};

// Makes the game files of every case from BMP pictures with GFXPACK.
void makeGameFiles(const TempDir& dir) {
  writeFile(dir / "a.bmp", testkit::bmpBytes(picture(17, 9, 1)));
  writeFile(dir / "b.bmp", testkit::bmpBytes(picture(9, 2, 2)));
  writeFile(dir / "c.bmp", testkit::bmpBytes(picture(4, 6, 3)));
  writeFile(dir / "game.pal", distinctPal());
  writeFile(dir / "brf.plt", distinctPlt());
  EXPECT_EQ(testkit::gfxpackIn(dir, " /t a.bmp single.bm"), "Writing SINGLE.BM: Transparent\n");
  testkit::writeText(dir / "make.txt",
                     "ANIMATED multi.bm 3 7\na.bmp\n/t b.bmp\nc.bmp\n\n"
                     "FRAME sprite.fme\n/u a.bmp\n\n"
                     "DELT brief.dlt\n b.bmp\n\n"
                     "ANIM brief.anm 2\n a.bmp\n c.bmp\n\n");
  (void)testkit::gfxpackIn(dir, " make.txt");
}

TEST(PngOutput, GfxdumpMakefilesOfPngPicturesPackToTheSameBytes) {
  if (!gfxkit::pngAvailable()) GTEST_SKIP() << "built without libspng";
  const GameCase cases[] = {
      {"BM single, /p", "single.bm", "/p single.bm game.pal", ".png"},
      {"BM single, named .png", "single.bm", "single.bm pic.png game.pal", ".png"},
      {"BM multiple", "multi.bm", "/p multi.bm game.pal", ".png"},
      {"FME", "sprite.fme", "/p sprite.fme game.pal", ".png"},
      {"DELT", "brief.dlt", "/p brief.dlt brf.plt", ".png"},
      {"ANIM", "brief.anm", "/p brief.anm brf.plt", ".png"},
  };
  for (const GameCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    makeGameFiles(dir);
    const std::vector<uint8_t> original = readFile(dir / c.file);
    ASSERT_FALSE(original.empty());
    for (const std::string& bmp : filesWithExtension(dir, ".bmp")) fs::remove(dir / bmp);
    fs::remove(dir / "make.txt");
    runDump(dir, " /m " + c.dumpTail);
    const std::string base = c.file.substr(0, c.file.find('.'));
    const std::string makefile = testkit::readText(dir / (base + ".txt"));
    EXPECT_EQ(makefile.find(".bmp"), std::string::npos) << makefile;
    EXPECT_EQ(makefile.find(".BMP"), std::string::npos) << makefile;
    EXPECT_FALSE(filesWithExtension(dir, ".png").empty());
    EXPECT_TRUE(filesWithExtension(dir, ".bmp").empty());
    fs::remove(dir / c.file);
    const std::string console = testkit::gfxpackIn(dir, " " + base + ".txt");
    EXPECT_EQ(readFile(dir / c.file), original) << makefile << "\n" << console;
  }
}

TEST(PngOutput, SprdumpMakefileOfPngCellsRebuildsTheSameWax) {
  if (!gfxkit::pngAvailable()) GTEST_SKIP() << "built without libspng";
  TempDir dir;
  writeFile(dir / "a.bmp", testkit::bmpBytes(picture(35, 60, 1)));
  writeFile(dir / "b.bmp", testkit::bmpBytes(picture(8, 13, 2)));
  testkit::writeText(
      dir / "orig.txt",
      "WAX guard\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0,1\nFRAMES 2\n0: CELL=0\n"
      "1: CELL=1 X=3\nCELLS 2\n0: BMP=a\n1: BMP=b C=0\n\n");
  ASSERT_TRUE(testkit::sprpackIn(dir, " orig.txt").ends_with("Done.\n"));
  const std::vector<uint8_t> original = readFile(dir / "guard.wax");
  for (const std::string& switches : {std::string("/m/p"), std::string("/m")}) {
    SCOPED_TRACE(switches);
    TempDir work;
    fs::copy_file(dir / "guard.wax", work / "guard.wax");
    // Without /p the picture name's extension asks for PNG.
    const std::string tail = switches == "/m" ? " /m guard.wax cell.png" : " /m/p guard.wax";
    EXPECT_EQ(testkit::sprdumpIn(work, tail), "");
    const std::string makefile = testkit::readText(work / "guard.txt");
    EXPECT_NE(makefile.find("png="), std::string::npos) << makefile;
    EXPECT_EQ(filesWithExtension(work, ".png").size(), 2u);
    fs::remove(work / "guard.wax");
    const std::string rebuilt = testkit::sprpackIn(work, " guard.txt");
    EXPECT_TRUE(rebuilt.ends_with("Done.\n")) << rebuilt;
    EXPECT_EQ(readFile(work / "guard.wax"), original);
  }
}

std::string pythonWithPil() {
  for (const char* py : {"python3", "/usr/bin/python3"}) {
    const std::string cmd = std::string(py) + " -c 'import PIL' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return {};
}

// For each PNG, the BMP of the same name: Pillow gives both the same indices and palette, and
// ImageMagick the same colours.
const char* const kCompare = R"PY(
import subprocess, sys
from PIL import Image
bad = 0
for name in sys.argv[1:]:
    png, bmp = Image.open(name + '.png'), Image.open(name + '.bmp')
    png.load(); bmp.load()
    if png.mode != 'P' or png.size != bmp.size or list(png.getdata()) != list(bmp.getdata()):
        print('Pillow indices differ:', name, png.mode); bad += 1
    if png.getpalette()[:768] != bmp.getpalette()[:768]:
        print('Pillow palette differs:', name); bad += 1
    a = subprocess.run(['convert', name + '.png', '-depth', '8', 'rgb:-'], capture_output=True, check=True).stdout
    b = subprocess.run(['convert', name + '.bmp', '-depth', '8', 'rgb:-'], capture_output=True, check=True).stdout
    if a != b or len(a) != 3 * png.size[0] * png.size[1]:
        print('ImageMagick colours differ:', name); bad += 1
sys.exit(1 if bad else 0)
)PY";

TEST(PngOutput, PillowAndImageMagickReadThePngsToTheSameIndices) {
  if (!gfxkit::pngAvailable()) GTEST_SKIP() << "built without libspng";
  const std::string python = pythonWithPil();
  if (python.empty() || std::system("convert -version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs python3 with PIL and ImageMagick's convert";
  TempDir dir;
  makeGameFiles(dir);
  std::vector<std::string> names;
  // A picture big enough to be compressed in bands on two threads.
  writeFile(dir / "bigsrc.bmp", testkit::bmpBytes(picture(640, 480, 4)));
  ASSERT_EQ(testkit::gfxpackIn(dir, " bigsrc.bmp big.bm"), "Writing BIG.BM: Simple\n");
  for (const char* file : {"single.bm", "multi.bm", "sprite.fme", "big.bm"}) {
    runDump(dir, std::string(" ") + file + " game.pal");
    runDump(dir, std::string(" /p ") + file + " game.pal");
  }
  runDump(dir, " brief.anm brf.plt");
  runDump(dir, " /p brief.anm brf.plt");
  for (const std::string& png : filesWithExtension(dir, ".png")) {
    const std::string name = png.substr(0, png.size() - 4);
    ASSERT_TRUE(fs::exists(dir / (name + ".bmp"))) << name;
    names.push_back(name);
  }
  ASSERT_GE(names.size(), 7u);
  testkit::writeText(dir / "compare.py", kCompare);
  std::string command = "cd '" + dir.path().string() + "' && " + python + " compare.py";
  for (const std::string& n : names) command += " " + n;
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
