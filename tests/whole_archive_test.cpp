// A whole archive in one command each way: gfxdump /r turns a GOB or an LFD into a tree of
// pictures and makefiles, and gfxpack on the tree's top makefile builds every member and the
// archive again, the same bytes when nothing was edited.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gfxkit/pictures/png.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::Program;
using Row = std::vector<uint8_t>;

gfxkit::Picture art(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h,
                              [seed](unsigned x, unsigned y) { return (x * 3 + y * 5 + seed) % 200 + 32; });
}

// The members of every kind the suite reads, made by the programs in dir, and the makefile that
// packs them into an archive.
void makeMembers(const testkit::TempDir& dir) {
  testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(art(8, 6, 1)));
  testkit::writeFile(dir / "b.bmp", testkit::bmpBytes(art(8, 6, 2)));
  testkit::writeFile(dir / "c.bmp", testkit::bmpBytes(art(5, 9, 3)));
  Row pal(768);
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t((i * 7) % 64);
  testkit::writeFile(dir / "game.pal", pal);
  testkit::writeText(dir / "members.txt",
                     "SIMPLE wall.bm\na\n\nSIMPLE packed.bm\n/t /c=2 c\n\nANIMATED spin.bm 2 5\na\nb\n\n"
                     "FRAME guard.fme 3 -4\nc\n\nDELT brief.dlt\nb\n\nANIM intro.anm 2\na\nb\n\n"
                     "FILM scene.flm\n2.5\n>DELT brief\n*TIME* START\nLAYER 3\nEND\n>END\n\n"
                     "FNT hud.fnt 48 49 /s=1\na\nb\n\nFONT menu.fon 65 2\na /a=6\nb\n");
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " members.txt").err, "");
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " /k game.pal level.cmp").err, "");
  testkit::writeText(dir / "s.txt",
                     "WAX droid\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0,1\n"
                     "FRAMES 2\n0: CELL=0\n1: CELL=1 FLIP=1\nCELLS 2\n0: BMP=a\n1: BMP=c\n");
  ASSERT_EQ(testkit::runDefault(Program::Sprpack, dir, " s.txt").err, "");
  testkit::writeText(dir / "level.inf", "not a picture\n");
}

TEST(WholeArchive, AGobComesBackByteForByte) {
  testkit::TempDir dir;
  makeMembers(dir);
  testkit::writeText(
      dir / "g.txt",
      "GOB mod.gob 14\nwall.bm\npacked.bm\nspin.bm\nguard.fme\nbrief.dlt\nintro.anm\nscene.flm\n"
      "hud.fnt\nmenu.fon\nlevel.cmp\ndroid.wax\ngame.pal SECBASE.PAL\nlevel.inf\n"
      "wall.bm Lower.bm\n");
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " g.txt").err, "");
  const Row gob = testkit::readFile(dir / "mod.gob");

  const testkit::ConsoleRun dumped =
      testkit::runDefault(Program::Gfxdump, dir, " /r /p mod.gob tree game.pal");
  EXPECT_EQ(dumped.err, "");
  EXPECT_EQ(dumped.status, 0);
  // Pictures of the dumped members in their folders, copies of the others beside them.
  for (const char* name : {"tree/wall.bm/wall.png", "tree/spin.bm/spin00.png", "tree/droid.wax/droid000.png",
                           "tree/hud.fnt/hud048.png", "tree/level.cmp/level.png", "tree/secbase.pal",
                           "tree/level.inf", "tree/lower.bm/lower.png"})
    EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
  EXPECT_FALSE(fs::exists(dir / "tree/wall.bm/wall.bm")) << "the member is made by its makefile";
  const std::string top = testkit::lf(testkit::readText(dir / "tree/mod.txt"));
  EXPECT_NE(top.find("\nMAKE wall.bm/wall.txt\n"), std::string::npos) << top;
  EXPECT_NE(top.find("\nGOB mod.GOB 14\nwall.bm/wall.bm\n"), std::string::npos) << top;
  EXPECT_NE(top.find("\nlower.bm/lower.bm Lower.bm\n"), std::string::npos) << top;

  fs::rename(dir / "mod.gob", dir / "first.gob");
  const testkit::ConsoleRun packed = testkit::runDefault(Program::Gfxpack, dir, " tree/mod.txt");
  EXPECT_EQ(packed.err, "");
  EXPECT_EQ(packed.status, 0);
  EXPECT_EQ(testkit::readFile(dir / "tree/mod.gob"), gob);

  // A picture edited: its member changes, and only its bytes in the archive.
  gfxkit::VectorSink png;
  ASSERT_TRUE(gfxkit::encodePng(png, art(8, 6, 9)));
  testkit::writeFile(dir / "tree/wall.bm/wall.png", png.take());
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " tree/mod.txt").err, "");
  const Row again = testkit::readFile(dir / "tree/mod.gob");
  EXPECT_EQ(again.size(), gob.size());
  EXPECT_NE(again, gob);

  // A tree is never dumped over: its top makefile stops the run before anything is written.
  const std::vector<std::string> before = testkit::listFolder(dir / "tree");
  fs::copy_file(dir / "first.gob", dir / "mod.gob");
  const testkit::ConsoleRun over = testkit::runDefault(Program::Gfxdump, dir, " /r mod.gob tree");
  EXPECT_EQ(over.err, "Error: File tree/mod.txt exists!\n");
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(testkit::listFolder(dir / "tree"), before);
}

TEST(WholeArchive, AnLfdComesBackByteForByte) {
  testkit::TempDir dir;
  makeMembers(dir);
  testkit::writeText(dir / "l.txt",
                     "LFD brief.lfd 5\nbrief.dlt\nintro.anm\nscene.flm\nmenu.fon\nlevel.inf TEXT\n");
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " l.txt").err, "");
  const Row lfd = testkit::readFile(dir / "brief.lfd");
  EXPECT_EQ(testkit::runDefault(Program::Gfxdump, dir, " /r brief.lfd").status, 0);
  EXPECT_TRUE(fs::is_regular_file(dir / "brief/brief.dlt/brief.bmp"));
  EXPECT_TRUE(fs::is_regular_file(dir / "brief/scene.flm/scene.txt"));
  fs::remove(dir / "brief.lfd");
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " brief/brief.txt").err, "");
  EXPECT_EQ(testkit::readFile(dir / "brief/brief.lfd"), lfd);
}

// A member that cannot be dumped stops nothing else: it is said, with its name, kept as it is
// in the tree, and the archive still comes back; the run fails.
TEST(WholeArchive, AMemberThatCannotBeDumpedIsKeptAsItIs) {
  testkit::TempDir dir;
  makeMembers(dir);
  Row broken = testkit::readFile(dir / "spin.bm");
  broken.resize(40);  // cut inside its table of sub-bitmaps
  testkit::writeFile(dir / "broken.bm", broken);
  testkit::writeText(dir / "g.txt", "GOB mod.gob 3\nwall.bm\nbroken.bm\nguard.fme\n");
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " g.txt").err, "");
  const Row gob = testkit::readFile(dir / "mod.gob");
  const testkit::ConsoleRun dumped = testkit::runDefault(Program::Gfxdump, dir, " /r mod.gob");
  EXPECT_EQ(dumped.status, 1);
  EXPECT_NE(dumped.err.find("file: mod/broken.bm/broken.bm\n"), std::string::npos) << dumped.err;
  EXPECT_NE(dumped.err.find("Warning: mod/broken.bm/broken.bm is kept as it is\n"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(dir / "mod/guard.fme/guard.bmp"));
  fs::remove(dir / "mod.gob");
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " mod/mod.txt").err, "");
  EXPECT_EQ(testkit::readFile(dir / "mod/mod.gob"), gob);
}

}  // namespace

namespace {

// MAKE runs a makefile from its own folder, as a run of its own; a makefile that runs itself
// stops at the sixteenth, and one that is not there is said with the line that names it.
TEST(WholeArchive, MakeRunsMakefilesOfTheirOwn) {
  testkit::TempDir dir;
  fs::create_directories(dir / "sub/art");
  testkit::writeFile(dir / "sub/art/pic.bmp", testkit::bmpBytes(art(4, 4, 1)));
  testkit::writeText(dir / "sub/part.txt", "SET INDIR art\nSIMPLE a.bm\npic\n");
  testkit::writeText(dir / "top.txt", "MAKE sub/part.txt\n\nSIMPLE b.bm\nsub/art/pic\n\nMAKE none.txt\n");
  const testkit::ConsoleRun run = testkit::runDefault(Program::Gfxpack, dir, " top.txt");
  EXPECT_EQ(run.out, "Writing sub/a.bm: Simple\nWriting b.bm: Simple\n");
  EXPECT_EQ(run.err, "Can't open makefile none.txt line: 6\n");
  EXPECT_EQ(run.status, 1);

  testkit::writeText(dir / "loop.txt", "MAKE loop.txt\n");
  const testkit::ConsoleRun loop = testkit::runDefault(Program::Gfxpack, dir, " loop.txt");
  EXPECT_EQ(loop.err, "Error: Makefiles run each other more than 16 deep line: 1\n");
  EXPECT_EQ(loop.status, 1);
}

}  // namespace
