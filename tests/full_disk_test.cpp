// A full disk, met by every program and every kind of output: the run reports a write fault on
// the output (with the makefile line in a makefile run) and deletes the output. An output is
// written beside its name and takes it only when complete: the failed one leaves no file behind,
// and an earlier file of its name is kept whole, as the last line says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/testkit.h"

namespace fs = std::filesystem;

namespace {

enum class Program { Gfxpack, Sprpack };

struct FullDiskCase {
  const char* what;
  Program program;
  const char* makefile;  // written as make.txt and run; null: the command tail alone
  const char* tail;
  const char* output;  // the name that links to the full device
  const char* console;
};

// clang-format off
const FullDiskCase kCases[] = {
    {"BM, command line", Program::Gfxpack, nullptr, " pic.bmp out.bm", "out.bm",
     "Writing OUT.BM: Simple\nError: Write fault file: OUT.BM\nDeleting OUT.BM\n"},
    {"BM, SIMPLE block", Program::Gfxpack, "SIMPLE out.bm\r\npic\r\n", " make.txt", "out.bm",
     "Writing OUT.BM: Simple\nError: Write fault file: OUT.BM\n line: 2\nDeleting OUT.BM\n"},
    {"BM, ANIMATED block", Program::Gfxpack, "ANIMATED out.bm 2\npic\npic\n\n", " make.txt", "out.bm",
     "Writing OUT.BM: Animated, 2 frames, framerate=5\nError: Write fault file: OUT.BM\nDeleting OUT.BM\n"},
    {"DELT, command line", Program::Gfxpack, nullptr, " pic.bmp full.dlt", "full.dlt",
     "Writing FULL.DLT\nError: Write fault file: FULL.DLT\nDeleting FULL.DLT\n"},
    {"DELT block", Program::Gfxpack, "DELT full.dlt\r\npic.bmp\r\n", " make.txt", "full.dlt",
     "Writing FULL.DLT\nError: Write fault file: FULL.DLT\n line: 2\nDeleting FULL.DLT\n"},
    {"ANIM block", Program::Gfxpack, "ANIM full.anm 2\r\npic.bmp\r\npic.bmp\r\n", " make.txt", "full.anm",
     "Writing FULL.ANM\nAdding PIC.BMP\nError: Write fault file: FULL.ANM\n line: 2\nDeleting FULL.ANM\n"},
    // The FILM compiler deletes its output without a message of its own.
    {"FILM block", Program::Gfxpack, "FILM full\r\n1\r\n>VIEW v\r\nEND\r\n>END\r\n", " make.txt", "full.flm",
     "Writing FULL.flm\nWarning: Block VIEW v does not start with *TIME*: the game never runs it file: "
     "FULL.flm\nDeleting FULL.flm\n"},
    {"LFD block", Program::Gfxpack, "LFD full 1\r\nb.dlt\r\n", " make.txt", "full.lfd",
     "Writing FULL.lfd\nAdding B.DLT\nError: Write fault file: FULL.lfd\nDeleting FULL.lfd\n"},
    {"WAX block", Program::Sprpack,
     "WAX OUT\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0\nFRAMES 1\n0: CELL=0\nCELLS 1\n"
     "0: BMP=a.bmp\n\n", " MAKE.TXT", "out.wax",
     "Writing A.BMP       \rError: Write fault file: OUT.wax\n line: 9\nDeleting OUT.wax\n"},
};
// clang-format on

// The console of a case over an earlier file: its last line says the earlier file is kept.
std::string overEarlier(std::string console) {
  const size_t at = console.rfind("Deleting ");
  const std::string name = console.substr(at + 9, console.size() - at - 10);
  return console.substr(0, at) + "Not written: " + name + " (the earlier file is kept)\n";
}

TEST(FullDisk, EveryOutputReportsAWriteFaultAndGoes) {
  const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const FullDiskCase& c : kCases) {
    for (bool hadFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (hadFile ? ", over an earlier file" : ""));
      testkit::TempDir dir;
      testkit::writeFile(dir / "pic.bmp",
                         testkit::bmpBytes(testkit::makePicture(8, 8, [](unsigned x, unsigned y) {
                           return (x * 5 + y * 3) % 7 == 0 ? 0 : 30 + x + 8 * y;
                         })));
      fs::copy_file(dir / "pic.bmp", dir / "a.bmp");
      std::vector<uint8_t> member(3000);
      for (size_t i = 0; i < member.size(); ++i) member[i] = uint8_t(5 + i * 7);
      testkit::writeFile(dir / "b.dlt", member);
      if (c.makefile) testkit::writeText(dir / "make.txt", c.makefile);
      if (hadFile) testkit::writeFile(dir / c.output, earlier);
      const std::vector<std::string> before = testkit::listFolder(dir.path());
      std::string console;
      {
        const testkit::FileSizeLimit full(0);
        console =
            c.program == Program::Gfxpack ? testkit::gfxpackIn(dir, c.tail) : testkit::sprpackIn(dir, c.tail);
      }
      EXPECT_EQ(console, hadFile ? overEarlier(c.console) : std::string(c.console));
      EXPECT_EQ(testkit::listFolder(dir.path()), before);
      if (hadFile) {
        EXPECT_EQ(testkit::readFile(dir / c.output), earlier);
      }
    }
  }
}

// A disk that fills part way through a big output, whose later pieces are written on a
// thread of their own: the same lines, and the output goes, the earlier file kept whole.
TEST(FullDisk, ABigOutputThatFillsTheDiskPartWayGoes) {
  struct Case {
    const char* tail;
    const char* output;
    const char* console;
  };
  const Case cases[] = {
      {" big.bmp out.bm", "out.bm",
       "Writing OUT.BM: Simple\nError: Write fault file: OUT.BM\nNot written: OUT.BM (the earlier file is "
       "kept)\n"},
      {" /d big.bmp out.dlt", "out.dlt",
       "Writing OUT.DLT\nError: Write fault file: OUT.DLT\nNot written: OUT.DLT (the earlier file is "
       "kept)\n"},
  };
  testkit::TempDir dir;
  // 2048 x 2048 of short runs: 4 MiB of BM, some 3 MiB of DELT.
  testkit::writeFile(dir / "big.bmp",
                     testkit::bmpBytes(testkit::makePicture(
                         2048, 2048, [](unsigned x, unsigned y) { return 1 + (x / 3 + y * 7) % 200; })));
  const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    testkit::writeFile(dir / c.output, earlier);
    const std::vector<std::string> before = testkit::listFolder(dir.path());
    std::string console;
    {
      const testkit::FileSizeLimit full(size_t(2) << 20);
      console = testkit::gfxpackIn(dir, c.tail);
    }
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(testkit::listFolder(dir.path()), before);
    EXPECT_EQ(testkit::readFile(dir / c.output), earlier);
  }
}

}  // namespace
