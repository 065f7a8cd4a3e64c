// No run loses a file of the user's: an output never replaces a file its own job reads, a link
// at an output's name is replaced and never written through, and a failed dump leaves no empty
// makefile to stop the next run.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/datafile.h"
#include "cli/dosnames.h"
#include "cli/dump/dumper.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

enum class Program { Gfxpack, Gfxdump, Sprpack };

std::string run(Program program, const testkit::TempDir& dir, const std::string& tail) {
  switch (program) {
    case Program::Gfxpack:
      return testkit::gfxpackIn(dir, tail);
    case Program::Gfxdump:
      return testkit::gfxdumpIn(dir, tail);
    case Program::Sprpack:
      return testkit::sprpackIn(dir, tail);
  }
  return {};
}

struct InputCase {
  const char* what;
  Program program;
  const char* makefileName;  // written with makefileText when not null
  const char* makefileText;
  const char* tail;
  const char* console;
  const char* kept;  // the input that must keep its bytes
};

// clang-format off
const InputCase kInputCases[] = {
    {"a block writing its own picture", Program::Gfxpack, "mk.txt", "SIMPLE pic.bmp\r\npic\r\n", " mk.txt",
     "Error: Not replacing the picture PIC.BMP line: 1\n", "pic.bmp"},
    {"a block writing its makefile", Program::Gfxpack, "mk.txt", "SIMPLE mk.txt\r\npic\r\n", " mk.txt",
     "Error creating file MK.TXT line: 1\n", "mk.txt"},
    {"a WAX block named after its makefile", Program::Sprpack, "out.wax",
     "WAX OUT\r\nWAXES 0\r\nSEQS 0\r\nFRAMES 0\r\nCELLS 1\r\n0: BMP=pic.bmp\r\n\r\n", " out.wax",
     "Error creating file OUT.wax line: 1\n", "out.wax"},
    {"gfxpack BM over its picture", Program::Gfxpack, nullptr, nullptr, " pic.bmp pic.bmp",
     "Error: Not replacing the picture PIC.BMP", "pic.bmp"},
    {"gfxpack /f over its picture", Program::Gfxpack, nullptr, nullptr, " /f pic.bmp pic.bmp",
     "Error: Not replacing the picture PIC.BMP", "pic.bmp"},
    {"gfxpack /d over its picture", Program::Gfxpack, nullptr, nullptr, " /d pic.bmp pic.bmp",
     "Error: Not replacing the picture PIC.BMP", "pic.bmp"},
        {"gfxdump over the picture it reads as a palette", Program::Gfxdump, nullptr, nullptr, " w.bm pic.bmp pic.bmp",
     "Error: Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected) file: PIC.BMP\n"
     "Error creating file PIC.BMP", "pic.bmp"},
    {"gfxdump FME over itself", Program::Gfxdump, nullptr, nullptr, " x.fme x.fme",
     "Error: Not replacing the game file X.FME", "x.fme"},
};
// clang-format on

TEST(NothingLost, NoJobReplacesWhatItReads) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    testkit::writeFile(dir / "pic.bmp", testkit::bmpBytes(testkit::makePicture(
                                            4, 3, [](unsigned x, unsigned y) { return 1 + x + 4 * y; })));
    ASSERT_EQ(testkit::gfxpackIn(dir, " /f pic.bmp x.fme"), "Writing X.FME: Compressed\n");
    ASSERT_EQ(testkit::gfxpackIn(dir, " pic.bmp w.bm"), "Writing W.BM: Simple\n");
    if (c.makefileName) testkit::writeText(dir / c.makefileName, c.makefileText);
    const std::vector<uint8_t> before = testkit::readFile(dir / c.kept);
    const std::vector<std::string> files = testkit::listFolder(dir.path());
    EXPECT_EQ(run(c.program, dir, c.tail), c.console);
    EXPECT_EQ(testkit::readFile(dir / c.kept), before);
    EXPECT_EQ(testkit::listFolder(dir.path()), files);
  }
}

// A link at an output's name: the new file takes the name, the file the link pointed to stays.
TEST(NothingLost, ALinkAtAnOutputNameIsReplacedNotWrittenThrough) {
  testkit::TempDir dir;
  const std::vector<uint8_t> victim = {'k', 'e', 'e', 'p'};
  testkit::writeFile(dir / "victim", victim);
  // An LFD of one member, b.dlt, split into out\ where b.dlt links to the victim.
  std::vector<uint8_t> member(300);
  for (size_t i = 0; i < member.size(); ++i) member[i] = uint8_t(i * 7);
  testkit::writeFile(dir / "b.dlt", member);
  testkit::writeText(dir / "mk.txt", "LFD a 1\r\nb.dlt\r\n");
  ASSERT_EQ(testkit::gfxpackIn(dir, " mk.txt"), "Writing A.lfd\nAdding B.DLT\n");
  fs::create_directory(dir / "out");
  fs::create_symlink(dir / "victim", dir / "out" / "b.dlt");
  EXPECT_EQ(testkit::gfxdumpIn(dir, " a.lfd out"), "Writing OUT\\b.dlt\n");
  EXPECT_EQ(testkit::readFile(dir / "victim"), victim);
  EXPECT_FALSE(fs::is_symlink(dir / "out" / "b.dlt"));
  EXPECT_EQ(testkit::readFile(dir / "out" / "b.dlt"), member);
}

// A dump that fails before its makefile has a line leaves no makefile; the next run is not told
// that it exists.
TEST(NothingLost, AFailedDumpLeavesNoEmptyMakefile) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "bad.bm", {'B', 'M', ' ', 0x1E, 1});
  const std::string first = testkit::gfxdumpIn(dir, " /m bad.bm");
  EXPECT_NE(first.find("Error"), std::string::npos) << first;
  EXPECT_FALSE(fs::exists(dir / "bad.txt"));
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /m bad.bm"), first);
}

// Of two runs that both found the makefile's name free, the second to finish does not replace
// the first's makefile: it says that the file exists.
TEST(NothingLost, TheDumpsMakefileNeverReplacesAnother) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "pic.bmp", testkit::bmpBytes(testkit::makePicture(
                                          4, 3, [](unsigned x, unsigned y) { return 1 + x + 4 * y; })));
  ASSERT_EQ(testkit::gfxpackIn(dir, " pic.bmp w.bm"), "Writing W.BM: Simple\n");
  std::ostringstream out;
  gfxkit::DumperContext ctx(out, dir.path());
  ctx.makefileName = "W.TXT";
  ASSERT_TRUE(gfxkit::createExact(ctx, ctx.makefile, "W.TXT", false));
  gfxkit::writeTextLine(ctx.makefile, "second");
  testkit::writeText(dir / "w.txt", "first");  // the other run finished first
  EXPECT_EQ(ctx.makefile.close(), EEXIST);
  EXPECT_EQ(testkit::readText(dir / "w.txt"), "first");
  EXPECT_EQ(testkit::listFolder(dir.path()), (std::vector<std::string>{"pic.bmp", "w.bm", "w.txt"}));
}

// Replacing big outputs lets go of the old files in the background: a batch that replaces more
// of them than wait at once gives every output its new bytes, leaves no temporary file, and
// once the old files are let go holds no handle more than before.
TEST(NothingLost, ReplacedOutputsAreLetGoOfAndNoHandleStays) {
  auto openHandles = [] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count handles in";
  testkit::TempDir dir;
  std::string makefile;
  const unsigned kBlocks = 20;
  for (unsigned i = 0; i < kBlocks; ++i) makefile += "SIMPLE t" + std::to_string(i) + ".bm\r\npic\r\n\r\n";
  testkit::writeText(dir / "mk.txt", makefile);
  // Pictures of 1 MiB: outputs big enough to be let go of in the background.
  auto picture = [](unsigned base) {
    return testkit::bmpBytes(testkit::makePicture(
        1024, 1024, [base](unsigned x, unsigned y) { return (base + x + 3 * y) & 0xFF; }));
  };
  testkit::writeFile(dir / "pic.bmp", picture(1));
  (void)testkit::gfxpackIn(dir, " mk.txt");
  const std::vector<uint8_t> first = testkit::readFile(dir / "t0.bm");
  ASSERT_GE(first.size(), gfxkit::kReleasedFileSize);
  gfxkit::settleReplacedFiles();
  const size_t before = openHandles();

  testkit::writeFile(dir / "pic.bmp", picture(100));
  (void)testkit::gfxpackIn(dir, " mk.txt");
  gfxkit::settleReplacedFiles();
  EXPECT_EQ(openHandles(), before);
  const std::vector<uint8_t> second = testkit::readFile(dir / "t0.bm");
  EXPECT_NE(second, first);
  for (unsigned i = 0; i < kBlocks; ++i)
    EXPECT_EQ(testkit::readFile(dir / ("t" + std::to_string(i) + ".bm")), second) << i;
  EXPECT_EQ(testkit::listFolder(dir.path()).size(), kBlocks + 2);  // the outputs, mk.txt, pic.bmp
}

}  // namespace

namespace {

// No program writes one kind of file over another: a game file over a picture, a picture over a
// game file. Files of the same kind are replaced as before.
TEST(NothingLost, NoFileIsReplacedByAnotherKind) {
  struct Case {
    const char* what;
    Program program;
    const char* tail;
    const char* console;  // empty: the output is written
    const char* target;
  };
  const Case cases[] = {
      {"a BM over a picture", Program::Gfxpack, " pic.bmp wall.bmp",
       "Error: Not replacing the picture WALL.BMP", "wall.bmp"},
      {"an FME over a picture", Program::Gfxpack, " /f pic.bmp wall.bmp",
       "Error: Not replacing the picture WALL.BMP", "wall.bmp"},
      {"a picture over a BM", Program::Gfxdump, " x.fme w.bm", "Error: Not replacing the game file W.BM",
       "w.bm"},
      {"a picture over an FME", Program::Gfxdump, " w.bm x.fme", "Error: Not replacing the game file X.FME",
       "x.fme"},
      {"a BM over a BM", Program::Gfxpack, " pic.bmp w.bm", "", "w.bm"},
      {"a picture over a picture", Program::Gfxdump, " w.bm wall.bmp", "", "wall.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    testkit::writeFile(dir / "pic.bmp", testkit::bmpBytes(testkit::makePicture(
                                            4, 3, [](unsigned x, unsigned y) { return 1 + x + 4 * y; })));
    testkit::writeFile(dir / "wall.bmp",
                       testkit::bmpBytes(testkit::makePicture(2, 2, [](unsigned, unsigned) { return 5; })));
    ASSERT_EQ(testkit::gfxpackIn(dir, " /f pic.bmp x.fme"), "Writing X.FME: Compressed\n");
    ASSERT_EQ(testkit::gfxpackIn(dir, " /t wall.bmp w.bm"), "Writing W.BM: Transparent\n");
    const std::vector<uint8_t> before = testkit::readFile(dir / c.target);
    const std::string console = run(c.program, dir, c.tail);
    if (*c.console) {
      EXPECT_EQ(console, c.console);
      EXPECT_EQ(testkit::readFile(dir / c.target), before);
    } else {
      EXPECT_EQ(console.find("Error"), std::string::npos) << console;
      EXPECT_NE(testkit::readFile(dir / c.target), before);
    }
  }
}

}  // namespace
