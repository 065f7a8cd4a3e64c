// A whole archive in one command each way: gfxdump /r turns a GOB or an LFD into a tree of
// pictures and makefiles, and gfxpack on the tree's top makefile builds every member and the
// archive again, the same bytes when nothing was edited.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/main.h"
#include "cli/progress.h"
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

namespace {

// Every file below dir with its bytes, the state of the rebuild left out.
std::vector<std::pair<std::string, Row>> treeOf(const fs::path& dir) {
  std::vector<std::pair<std::string, Row>> files;
  for (const std::string& name : testkit::listFolder(dir))
    if (fs::is_regular_file(dir / name) && name.find(".gfxkit-state") == std::string::npos)
      files.emplace_back(name, testkit::readFile(dir / name));
  return files;
}

std::function<void(gfxkit::ToolContext&)> withJobs(unsigned jobs, bool always = false) {
  return [=](gfxkit::ToolContext& ctx) {
    ctx.jobs = jobs;
    ctx.always = always;
  };
}

// The members of a whole archive dumped and built again on several threads: the same files, the
// same console lines in the same order and the same exit status as on one, a member that cannot
// be dumped among them.
TEST(WholeRuns, JobsAtOnceGiveTheRunOfOne) {
  std::vector<testkit::TempDir> dirs(2);
  for (testkit::TempDir& dir : dirs) {
    makeMembers(dir);
    Row broken = testkit::readFile(dir / "spin.bm");
    broken.resize(40);
    testkit::writeFile(dir / "broken.bm", broken);
    testkit::writeText(dir / "g.txt",
                       "GOB mod.gob 14\nwall.bm\npacked.bm\nbroken.bm\nspin.bm\nguard.fme\nbrief.dlt\n"
                       "intro.anm\nhud.fnt\nmenu.fon\nlevel.cmp\ndroid.wax\ngame.pal SECBASE.PAL\n"
                       "level.inf\nwall.bm Lower.bm\n");
    ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " g.txt").err, "");
  }
  const Row gob = testkit::readFile(dirs[0] / "mod.gob");
  std::vector<testkit::ConsoleRun> dumps, packs;
  for (unsigned i = 0; i < 2; ++i) {
    dumps.push_back(
        testkit::runDefault(Program::Gfxdump, dirs[i], " /r /p mod.gob tree", withJobs(i ? 8 : 1)));
    fs::remove(dirs[i] / "mod.gob");
    packs.push_back(testkit::runDefault(Program::Gfxpack, dirs[i], " tree/mod.txt", withJobs(i ? 8 : 1)));
  }
  EXPECT_EQ(dumps[0].status, 1);
  EXPECT_NE(dumps[0].err.find("broken.bm is kept as it is"), std::string::npos) << dumps[0].err;
  EXPECT_NE(dumps[0].out.find("Writing tree/level.inf"), std::string::npos) << dumps[0].out;
  EXPECT_EQ(packs[0].err, "");
  EXPECT_EQ(testkit::readFile(dirs[0] / "tree/mod.gob"), gob);
  for (const auto* runs : {&dumps, &packs}) {
    EXPECT_EQ((*runs)[1].out, (*runs)[0].out);
    EXPECT_EQ((*runs)[1].err, (*runs)[0].err);
    EXPECT_EQ((*runs)[1].status, (*runs)[0].status);
  }
  EXPECT_EQ(treeOf(dirs[1] / "tree"), treeOf(dirs[0] / "tree"));
}

// MAKE lines that stand together run at once, but one that reads what an earlier one makes, or
// that draws the FILM blocks' random words after an earlier one drew some, sees what it sees in
// a run of one at a time.
TEST(WholeRuns, MakeLinesThatDependOnEarlierOnesSeeTheirWork) {
  std::vector<testkit::TempDir> dirs(2);
  for (testkit::TempDir& dir : dirs) {
    testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(art(8, 6, 1)));
    const std::string film = "2.5\n>VIEW\n*TIME* START\nMOVE RANDOMX RANDOMY 0 0\nEND\n>END\n";
    testkit::writeText(dir / "one.txt", "SIMPLE wall.bm\na\n\nFILM first.flm\n" + film);
    testkit::writeText(dir / "two.txt", "GOB mod.gob 1\nwall.bm\n\nFILM second.flm\n" + film);
    testkit::writeText(dir / "three.txt", "FILM third.flm\n" + film);
    testkit::writeText(dir / "top.txt",
                       "MAKE one.txt\n\n# the archive of what one.txt makes\nMAKE two.txt\nMAKE three.txt\n");
  }
  std::vector<testkit::ConsoleRun> runs;
  for (unsigned i = 0; i < 2; ++i)
    runs.push_back(testkit::runDefault(Program::Gfxpack, dirs[i], " top.txt", withJobs(i ? 8 : 1)));
  EXPECT_EQ(runs[0].err, "");
  EXPECT_EQ(runs[1].out, runs[0].out);
  EXPECT_EQ(runs[1].err, runs[0].err);
  EXPECT_EQ(treeOf(dirs[1].path()), treeOf(dirs[0].path()));
  // Three FILMs of one script, drawing one sequence: no two alike.
  const Row first = testkit::readFile(dirs[0] / "first.flm");
  EXPECT_NE(testkit::readFile(dirs[0] / "second.flm"), first);
  EXPECT_NE(testkit::readFile(dirs[0] / "third.flm"), testkit::readFile(dirs[0] / "second.flm"));
  EXPECT_EQ(testkit::readFile(dirs[1] / "mod.gob").size(), testkit::readFile(dirs[0] / "mod.gob").size());
}

// Blocks that stand together run at once: for well-made makefiles and for those whose blocks end
// where they should not (each of these errors once), the console and the files of a run of one.
TEST(WholeRuns, BlocksAtOnceGiveTheRunOfOne) {
  std::string many;
  for (int i = 0; i < 40; ++i)
    many += "SIMPLE w" + std::to_string(i) + ".bm\n" + (i % 3 ? "a" : "/t b") + "\n\n";
  const std::string cases[] = {
      many,
      "SIMPLE one.bm\na\nSIMPLE two.bm\nb\n\nSIMPLE three.bm\na\n",
      "SIMPLE one.bm\na\nb\n\nFRAME two.fme\nb\n\nDELT three.dlt\na\n",
      "ANIMATED spin.bm 3 5\na\nb\n\nSIMPLE after.bm\nb\n\nANIM intro.anm 1\na\n\nSIMPLE last.bm\na\n",
      "SIMPLE one.bm\nmissing\n\nSIMPLE two.bm\nb\n\nSET OUTDIR out\nSIMPLE three.bm\na\n\n"
      "SIMPLE four.bm\n# a comment\nb\n\n\n\nFNT f.fnt 48 49\na\nb\n",
  };
  for (const std::string& makefile : cases) {
    std::vector<testkit::TempDir> dirs(2);
    std::vector<testkit::ConsoleRun> runs;
    for (unsigned i = 0; i < 2; ++i) {
      testkit::writeFile(dirs[i] / "a.bmp", testkit::bmpBytes(art(8, 6, 1)));
      testkit::writeFile(dirs[i] / "b.bmp", testkit::bmpBytes(art(8, 6, 2)));
      testkit::writeText(dirs[i] / "m.txt", makefile);
      runs.push_back(testkit::runDefault(Program::Gfxpack, dirs[i], " m.txt", withJobs(i ? 8 : 1)));
    }
    EXPECT_EQ(runs[1].out, runs[0].out) << makefile;
    EXPECT_EQ(runs[1].err, runs[0].err) << makefile;
    EXPECT_EQ(runs[1].status, runs[0].status) << makefile;
    EXPECT_EQ(treeOf(dirs[1].path()), treeOf(dirs[0].path())) << makefile;
    if (&makefile == &cases[0]) {
      EXPECT_EQ(treeOf(dirs[0].path()).size(), 43u);
    } else {
      EXPECT_NE(runs[0].err, "") << makefile;
    }
  }
}

// A makefile that reads what the MAKE line before it makes, with nothing else to tell them apart:
// whichever of the two gets there first, the run is the run of one at a time, and each is kept
// for the next run as that run would keep it.
TEST(WholeRuns, AMakefileAfterTheOneThatMakesItsInputRunsAfterIt) {
  if (!gfxkit::BuildState::available()) GTEST_SKIP() << "built without libxxhash: every run converts";
  testkit::TempDir one;
  const auto make = [](const testkit::TempDir& dir) {
    testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(art(8, 6, 1)));
    testkit::writeText(dir / "m1.txt", "SIMPLE a.bm\na\n");
    testkit::writeText(dir / "m2.txt", "GOB x.gob 1\na.bm\n");
    testkit::writeText(dir / "top.txt", "MAKE m1.txt\nMAKE m2.txt\n");
  };
  make(one);
  const testkit::ConsoleRun serial = testkit::runDefault(Program::Gfxpack, one, " top.txt", withJobs(1));
  ASSERT_EQ(serial.err, "");
  for (int round = 0; round < 10; ++round) {
    testkit::TempDir dir;
    make(dir);
    const testkit::ConsoleRun run = testkit::runDefault(Program::Gfxpack, dir, " top.txt", withJobs(8));
    EXPECT_EQ(run.out, serial.out);
    EXPECT_EQ(run.err, serial.err);
    EXPECT_EQ(testkit::readFile(dir / "x.gob"), testkit::readFile(one / "x.gob"));
    EXPECT_EQ(testkit::runDefault(Program::Gfxpack, dir, " top.txt", withJobs(8)).out,
              "Up to date: top.txt\n");
  }
}

// The rebuild: a run with nothing changed writes nothing and says so; a file touched but not
// changed counts as unchanged; a changed picture, a changed makefile line, a lost output or
// --always each bring the run back; a run that failed runs again; the DOS console converts
// every time and keeps no state.
TEST(WholeRuns, OnlyWhatChangedIsConvertedAgain) {
  if (!gfxkit::BuildState::available()) GTEST_SKIP() << "built without libxxhash: every run converts";
  testkit::TempDir dir;
  testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(art(8, 6, 1)));
  testkit::writeFile(dir / "b.bmp", testkit::bmpBytes(art(8, 6, 2)));
  testkit::writeText(dir / "one.txt", "SIMPLE one.bm\na\n");
  testkit::writeText(dir / "two.txt", "SIMPLE two.bm\nb\n");
  testkit::writeText(dir / "top.txt", "MAKE one.txt\nMAKE two.txt\n\nGOB mod.gob 2\none.bm\ntwo.bm\n");
  const auto run = [&](bool always = false) {
    return testkit::runDefault(Program::Gfxpack, dir, " top.txt", withJobs(2, always));
  };
  const testkit::ConsoleRun first = run();
  ASSERT_EQ(first.err, "");
  ASSERT_NE(first.out.find("Writing one.bm"), std::string::npos) << first.out;
  const auto times = [&] {
    std::vector<fs::file_time_type> t;
    for (const char* name : {"one.bm", "two.bm", "mod.gob", ".gfxkit-state"})
      t.push_back(fs::last_write_time(dir / name));
    return t;
  };
  const auto before = times();
  EXPECT_EQ(run().out, "Up to date: top.txt\n");
  fs::last_write_time(dir / "a.bmp", fs::last_write_time(dir / "a.bmp") + std::chrono::seconds(5));
  EXPECT_EQ(run().out, "Up to date: top.txt\n");
  EXPECT_EQ(times()[0], before[0]);
  EXPECT_EQ(times()[2], before[2]);

  testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(art(8, 6, 7)));
  const testkit::ConsoleRun changed = run();
  EXPECT_NE(changed.out.find("Writing one.bm"), std::string::npos) << changed.out;
  EXPECT_EQ(changed.out.find("two.bm: Simple"), std::string::npos) << changed.out;
  EXPECT_NE(changed.out.find("Writing mod.gob"), std::string::npos) << changed.out;
  EXPECT_EQ(times()[1], before[1]);

  testkit::writeText(dir / "two.txt", "SIMPLE two.bm\n/t b\n");
  EXPECT_NE(run().out.find("Writing two.bm: Transparent"), std::string::npos);
  fs::remove(dir / "one.bm");
  EXPECT_NE(run().out.find("Writing one.bm"), std::string::npos);
  EXPECT_NE(run(true).out.find("Writing one.bm"), std::string::npos);

  // A run with an error is not kept.
  fs::remove(dir / "b.bmp");
  EXPECT_EQ(run().status, 1);
  EXPECT_EQ(run().status, 1);
  testkit::writeFile(dir / "b.bmp", testkit::bmpBytes(art(8, 6, 2)));
  EXPECT_NE(run().out.find("Writing two.bm"), std::string::npos);
  EXPECT_EQ(run().out, "Up to date: top.txt\n");

  // A damaged state is no state.
  testkit::writeText(dir / ".gfxkit-state", "gfxkit-state 1\nU x\nI 1 2 zz\n");
  EXPECT_NE(run().out.find("Writing one.bm"), std::string::npos);
  EXPECT_EQ(run().out, "Up to date: top.txt\n");

  testkit::TempDir dos;
  testkit::writeFile(dos / "a.bmp", testkit::bmpBytes(art(8, 6, 1)));
  testkit::writeText(dos / "one.txt", "SIMPLE one.bm\na\n");
  for (int i = 0; i < 2; ++i)
    EXPECT_NE(testkit::gfxpackIn(dos, " one.txt").find("ONE.BM"), std::string::npos);
  EXPECT_FALSE(fs::exists(dos / ".gfxkit-state"));
}

// Inside one makefile each block is a run of the rebuild of its own: one changed picture converts
// its block and the archive of it only, a comment added converts nothing, a block moved in the
// makefile is the same block; with one job and with several.
TEST(WholeRuns, OnlyTheBlocksWhoseFilesChangedRunAgain) {
  if (!gfxkit::BuildState::available()) GTEST_SKIP() << "built without libxxhash: every run converts";
  for (unsigned jobs : {1u, 4u}) {
    testkit::TempDir dir;
    testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(art(8, 6, 1)));
    testkit::writeFile(dir / "b.bmp", testkit::bmpBytes(art(8, 6, 2)));
    const std::string one = "SIMPLE one.bm\na\n\n", two = "SIMPLE two.bm\nb\n\n",
                      gob = "GOB mod.gob 2\none.bm\ntwo.bm\n";
    testkit::writeText(dir / "m.txt", one + two + gob);
    const auto run = [&] { return testkit::runDefault(Program::Gfxpack, dir, " m.txt", withJobs(jobs)); };
    ASSERT_EQ(run().err, "");
    testkit::writeFile(dir / "b.bmp", testkit::bmpBytes(art(8, 6, 5)));
    const testkit::ConsoleRun changed = run();
    EXPECT_EQ(changed.out.find("one.bm: Simple"), std::string::npos) << jobs << changed.out;
    EXPECT_NE(changed.out.find("Writing two.bm: Simple"), std::string::npos) << jobs << changed.out;
    EXPECT_NE(changed.out.find("Writing mod.gob"), std::string::npos) << jobs << changed.out;
    testkit::writeText(dir / "m.txt", "# the walls\n" + two + one + gob);
    EXPECT_EQ(run().out, "") << jobs;
    EXPECT_EQ(run().out, "Up to date: m.txt\n") << jobs;
    testkit::writeText(dir / "m.txt", "# the walls\n" + two + "SIMPLE one.bm\n/t a\n\n" + gob);
    const testkit::ConsoleRun edited = run();
    EXPECT_NE(edited.out.find("Writing one.bm: Transparent"), std::string::npos) << jobs << edited.out;
    EXPECT_EQ(edited.out.find("two.bm: Simple"), std::string::npos) << jobs << edited.out;
  }
}

// --deps: a make rule for each block that wrote something, its makefile and the files it read,
// and the files those were made from, names relative to the folder the run started in; the
// rules of a run left out are those of its last run.
TEST(WholeRuns, DepsListEachOutputsInputs) {
  if (!gfxkit::BuildState::available()) GTEST_SKIP() << "built without libxxhash: every run converts";
  testkit::TempDir dir;
  fs::create_directories(dir / "art");
  testkit::writeFile(dir / "art/a.bmp", testkit::bmpBytes(art(8, 6, 1)));
  testkit::writeText(dir / "art/art.txt", "SIMPLE wall.bm\na\n\nGOB mod.gob 1\nwall.bm\n");
  const auto deps = [](gfxkit::ToolContext& ctx) { ctx.depsFile = "out.d"; };
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " art/art.txt", deps).err, "");
  const std::string rules =
      "art/wall.bm: art/art.txt art/a.bmp\n"
      "art/mod.gob: art/art.txt art/wall.bm art/a.bmp\n";
  EXPECT_EQ(testkit::readText(dir / "out.d"), rules);
  fs::remove(dir / "out.d");
  EXPECT_EQ(testkit::runDefault(Program::Gfxpack, dir, " art/art.txt", deps).out,
            "Up to date: art/art.txt\n");
  EXPECT_EQ(testkit::readText(dir / "out.d"), rules);

  // make's own escapes, and a name outside the folder as it is.
  gfxkit::RunLog log;
  log.beginStep();
  log.read("/base/my art/a#1.bmp");
  log.read("/elsewhere/p$.pal");
  log.wrote("/base/out:1.bm");
  EXPECT_EQ(gfxkit::makeRules(log, "/base"), "out\\:1.bm: my\\ art/a\\#1.bmp /elsewhere/p$$.pal\n");
}

TEST(WholeRuns, JobsOptions) {
  struct Case {
    std::vector<std::string> args;
    unsigned jobs;
    bool given;
    std::vector<std::string> kept;
    std::string unknown;
  };
  const Case cases[] = {
      {{"-j", "4", "a.txt"}, 4, true, {"a.txt"}, ""},
      {{"-j6", "a.txt"}, 6, true, {"a.txt"}, ""},
      {{"--jobs=3"}, 3, true, {}, ""},
      {{"--jobs", "2", "x"}, 2, true, {"x"}, ""},
      {{"-j", "a.txt"}, 0, true, {"a.txt"}, ""},
      {{"-jungle.bmp"}, 0, false, {"-jungle.bmp"}, ""},
      {{"--jobs=x"}, 0, true, {}, "--jobs=x"},
      {{"a.txt"}, 0, false, {"a.txt"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    const gfxkit::LongOptions o = gfxkit::takeLongOptions(args, false);
    EXPECT_EQ(o.jobs, c.jobs) << c.args[0];
    EXPECT_EQ(o.jobsGiven, c.given) << c.args[0];
    EXPECT_EQ(args, c.kept) << c.args[0];
    EXPECT_EQ(o.unknown, c.unknown) << c.args[0];
  }
  std::vector<std::string> args = {"--always", "--deps", "d.mk", "a.txt"};
  const gfxkit::LongOptions o = gfxkit::takeLongOptions(args, false);
  EXPECT_TRUE(o.always);
  EXPECT_EQ(o.deps, "d.mk");
  EXPECT_EQ(args, std::vector<std::string>{"a.txt"});
}

}  // namespace

namespace {

TEST(WholeRuns, ProgressLine) {
  struct Case {
    size_t done, total;
    double elapsed;
    std::string line;
  };
  const Case cases[] = {
      {0, 1850, 0.5, "0/1850 members [>                       ]"},
      {412, 1850, 4.0, "412/1850 members [=====>                  ] 103/s 0:14 left"},
      {3, 40, 2.0, "3/40 members [=>                      ] 1.5/s 0:25 left"},
      {10, 2000, 10.0, "10/2000 members [>                       ] 1.0/s 33:10 left"},
      {1, 5000, 1.0, "1/5000 members [>                       ] 1.0/s 1:23:19 left"},
      {1850, 1850, 9.25, "1850/1850 members [========================] 200/s 0:00 left"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gfxkit::ProgressBar::line(c.done, c.total, "members", c.elapsed), c.line);

  // Drawn only once the work has gone on for a while, and wiped at the end.
  std::ostringstream terminal;
  {
    gfxkit::ProgressBar bar(&terminal, 10, "blocks");
    bar.step(1);
    EXPECT_EQ(terminal.str(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(520));
    bar.step(2);
    EXPECT_EQ(terminal.str().rfind("\r2/10 blocks [====>", 0), 0u) << terminal.str();
  }
  EXPECT_TRUE(terminal.str().ends_with("\r\x1b[K")) << terminal.str();
}

}  // namespace
