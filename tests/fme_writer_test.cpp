/*
 * Checks the bytes and console lines produced when a picture is packed as an FME file. The
 * expected files are built by hand from one small sprite, coded or plain, behind a common header.
 * FmeWriter calls the writer directly on an open output, including one on a full device.
 * GfxpackFme goes through the whole program, from a command line or a makefile, and so also covers
 * default shifts, option parsing and the removal of failed outputs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <sstream>

#include "cli/pack/packer.h"
#include "gfxkit/formats/fme.h"
#include "support/testkit.h"

namespace {

using testkit::Bytes;
using Data = std::vector<uint8_t>;

// A 3 x 2 sprite: top row 0 5 0, bottom row 0 6 7; columns bottom first (0 0) (6 5) (7 0).
gfxkit::Picture sprite() {
  const uint8_t top[] = {0, 5, 0}, bottom[] = {0, 6, 7};
  // y counts from the top here, while the file stores each column bottom first: column 1 is 5 over
  // 6 and is stored as 6 5.
  return testkit::makePicture(3, 2, [&](unsigned x, unsigned y) { return y == 0 ? top[x] : bottom[x]; });
}
// Four 32-bit values and 16 zero bytes make 32 bytes, so cell offset 32 puts the cell right behind
// the header. Negative shifts are stored as two's complement.
Bytes header(int32_t xshift, int32_t yshift) {
  return Bytes().u32(uint32_t(xshift)).u32(uint32_t(yshift)).u32(0).u32(32).zeros(16);
}
// Column offsets count from the cell start: 24 bytes of cell header and 3 * 4 of table put the
// first column at 36. The columns take 1, 3 and 3 bytes, which gives 37, 40 and the end, 43, as
// dataSize.
Data codedSprite(int32_t xshift = -1, int32_t yshift = -2) {
  return header(xshift, yshift)
      // clang-format off
      .u32(3).u32(2).u32(1).u32(43).zeros(8)  // cell header: 3 x 2, coded, dataSize 43
      .u32(36).u32(37).u32(40)                // column table
      .raw({0x82, 0x02, 6, 5, 0x02, 7, 0})    // the coded columns
      .v;
  // clang-format on
}
// A plain cell has no column table, and its dataSize counts the pixels alone, 3 * 2 = 6, where the
// coded one counts header and table too.
Data plainSprite(int32_t xshift = -1, int32_t yshift = -2) {
  return header(xshift, yshift).u32(3).u32(2).u32(0).u32(6).zeros(8).raw({0, 0, 6, 5, 7, 0}).v;
}

class FmeWriter : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  std::ostringstream out;
  // Built from out and dir, so it must be declared after them.
  gfxkit::PackerContext ctx{out, dir.path()};

  Data write(const gfxkit::Picture& p, const gfxkit::FmeParams& params) {
    gfxkit::DataFile f;
    EXPECT_EQ(gfxkit::createOutput(ctx, f, "SPRITE.FME", ""), gfxkit::kOk);
    EXPECT_EQ(gfxkit::writeFmeFile(ctx, f, p, params), gfxkit::kOk);
    // Must come before the file is read back: output is buffered and takes its final name only
    // when complete.
    EXPECT_EQ(f.close(), 0);
    return testkit::readFile(dir / "sprite.fme");
  }
};

TEST_F(FmeWriter, WritesHeaderAndCell) {
  EXPECT_EQ(write(sprite(), {1, -1, -2, 0}), codedSprite());
  EXPECT_EQ(write(sprite(), {0, -1, -2, 0}), plainSprite());
  // The file keeps all 32 bits of a shift; only the warnings tell of the 16-bit value, -70000 +
  // 65536 = -4464.
  EXPECT_EQ(write(sprite(), {1, -70000, 70000, 0}), codedSprite(-70000, 70000));
  EXPECT_EQ(
      testkit::lf(out.str()),
      "Writing SPRITE.FME: Compressed\nWriting SPRITE.FME: Uncompressed\nWriting SPRITE.FME: Compressed\n"
      // The game keeps 16 bits of each shift.
      "Warning: X shift -70000 outside -32768..32767, placed at -4464 by the game file: SPRITE.FME\n"
      "Warning: Y shift 70000 outside -32768..32767, placed at 4464 by the game file: SPRITE.FME\n");
}

TEST_F(FmeWriter, ShortWriteIsAWriteFault) {
  // Buffered: the small file fails only when its bytes leave the buffer.
  for (uint8_t compressed : {0, 1}) {
    out.str("");
    gfxkit::DataFile f;
    // The device only, opened as it is: a machine without it gets no file made in its place.
    struct stat st {};
    if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    const gfxkit::NativeFile full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full == gfxkit::kNoFile) GTEST_SKIP() << "/dev/full cannot be opened";
    f.attach(full, "FULL.FME", "/dev/full");
    // The failure has to come from this call, so the buffer must be flushed before it returns;
    // otherwise a lost file would be reported as written.
    EXPECT_EQ(gfxkit::writeFmeFile(ctx, f, sprite(), {compressed, 0, 0, 0}), gfxkit::kFail);
    EXPECT_EQ(testkit::lf(out.str()), std::string("Writing FULL.FME: ") +
                                          (compressed ? "Compressed" : "Uncompressed") +
                                          "\nError: Write fault file: FULL.FME\n");
    EXPECT_EQ(gfxkit::takeIoError(f), ENOSPC);  // the file keeps what went wrong
  }
}

// Whole runs of the program in-process on a folder holding the sprite as PIC.BMP.
class GfxpackFme : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  std::ostringstream out;

  void SetUp() override { testkit::writeFile(dir / "pic.bmp", testkit::bmpBytes(sprite())); }
  // Each run gets a fresh context, so no options or state carry over from the run before. The
  // outcome is judged by the console text and the files left behind.
  std::string run(const std::string& tail) {
    out.str("");
    gfxkit::PackerContext ctx(out, dir.path());
    gfxkit::runGfxpack(ctx, tail);
    return testkit::lf(out.str());
  }
  Data file(const std::string& name) { return testkit::readFile(dir / name); }
};

TEST_F(GfxpackFme, CommandLine) {
  EXPECT_EQ(run(" /f pic.bmp"), "Writing pic.fme: Compressed\n");
  EXPECT_EQ(file("pic.fme"), codedSprite());
  EXPECT_EQ(run(" -f/u pic"), "Writing pic.fme: Uncompressed\n");
  EXPECT_EQ(file("pic.fme"), plainSprite());
  // Without /f, the .fme extension of the output name selects the format.
  EXPECT_EQ(run(" pic.bmp out.fme"), "Writing OUT.FME: Compressed\n");
  EXPECT_EQ(file("out.fme"), codedSprite());
  EXPECT_EQ(run(" /f nope.bmp"), "Error opening file NOPE.BMP");
  // On the command line the source is opened before the output is created, so there is nothing to
  // delete.
  EXPECT_FALSE(std::filesystem::exists(dir / "nope.fme"));
}

TEST_F(GfxpackFme, OddWidthAndTallPictureGetTheirDefaultShifts) {
  gfxkit::Picture p = testkit::makePicture(33, 48, [](unsigned x, unsigned y) { return (x + y) % 3; });
  testkit::writeFile(dir / "odd.bmp", testkit::bmpBytes(p));
  EXPECT_EQ(run(" /f odd.bmp"), "Writing odd.fme: Compressed\n");
  Data fme = file("odd.fme");
  ASSERT_GE(fme.size(), 56u);
  // The defaults are minus half the width, rounded down, and minus the height: 33 / 2 = 16 and 48.
  // The size check above keeps this slice inside the data.
  EXPECT_EQ(Data(fme.begin(), fme.begin() + 16),
            Bytes().u32(uint32_t(-16)).u32(uint32_t(-48)).u32(0).u32(32).v);
}

TEST_F(GfxpackFme, FrameBlocks) {
  testkit::writeText(dir / "make.txt",
                     "frame a.fme\n"
                     "pic.bmp\n"
                     "\n"
                     "FRAME B.FME 10 # only an xshift\n"
                     "-u pic\n"
                     "this line is skipped\n"
                     "\n"
                     "FRAME c.fme 0 0\n"
                     "pic.bmp\n"
                     "\n"
                     "FRAME d.fme A5 -70000\n"
                     "pic.bmp\n"
                     "\n"
                     "FRAME e.fme 3 $1Q\n"
                     "/U pic.bmp\n"
                     "\n"
                     "FRAME f.fme\n"
                     "missing.bmp\n"
                     "\n");
  // A bad shift is reported with its FRAME line and replaced by its default alone; the other shift
  // on that line still counts. The output is created before the source is opened, so the missing
  // picture of the last block leads to a deletion.
  EXPECT_EQ(run(" make.txt"),
            "Writing A.FME: Compressed\n"
            "Writing B.FME: Uncompressed\n"
            "Writing C.FME: Compressed\n"
            "Syntax: Bad xshift value: A5 line: 11\n"
            "Writing D.FME: Compressed\n"
            "Warning: Y shift -70000 outside -32768..32767, placed at -4464 by the game file: D.FME\n"
            "Syntax: Bad yshift value: $1Q line: 14\n"
            "Writing E.FME: Uncompressed\n"
            "Error opening file MISSING.BMP line: 18\n"
            "Deleting F.FME\n");
  EXPECT_EQ(file("a.fme"), codedSprite());
  EXPECT_EQ(file("b.fme"), plainSprite(10, -2));
  // An explicit 0 is kept, not taken for a missing shift.
  EXPECT_EQ(file("c.fme"), codedSprite(0, 0));
  EXPECT_EQ(file("d.fme"), codedSprite(-1, -70000));
  EXPECT_EQ(file("e.fme"), plainSprite(3, -2));
  EXPECT_FALSE(std::filesystem::exists(dir / "f.fme"));
}

TEST_F(GfxpackFme, FailedFrameDeletesOnlyWhatItCreated) {
  testkit::writeText(dir / "make.txt",
                     "FRAME keep.fme\n"
                     "pic.bmp\n"
                     "\n"
                     "FRAME nodir\\x.fme\n"
                     "pic.bmp\n"
                     "\n"
                     "FRAME again.fme\n"
                     "pic.bmp missing.pal\n");
  // The second block fails before it creates anything, the third after creating its output.
  EXPECT_EQ(run(" /m make.txt"),
            "Writing KEEP.FME: Compressed\n"
            "Error creating file NODIR\\X.FME line: 4\n"
            "Error opening file MISSING.PAL line: 8\n"
            "Deleting AGAIN.FME\n");
  // A later block's failure leaves the finished output of an earlier one in place.
  EXPECT_EQ(file("keep.fme"), codedSprite());
  EXPECT_FALSE(std::filesystem::exists(dir / "again.fme"));
}

}  // namespace
