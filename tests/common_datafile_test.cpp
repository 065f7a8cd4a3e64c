#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/datafile.h"
#include "cli/report.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

using testkit::Folder;

TEST(CommonDataFile, ComposeName) {
  struct Case {
    std::string dir, name, composed;
  };
  const Case cases[] = {
      {"ART\\", "bars", "ART\\bars.bmp"},
      {"ART\\", "bars.pcx", "ART\\bars.pcx"},
      {"ART\\", "c:bars", "c:bars.bmp"},
      {"ART\\", "\\pics\\bars", "\\pics\\bars.bmp"},
      // A dot in a folder's name is no extension: the file's part gets the default one.
      {"ART\\", ".\\bars", ".\\bars.bmp"},
      {"ART\\", "..\\bars", "..\\bars.bmp"},
      {"ART\\", "b", "b.bmp"},
      {"", "BARS", "BARS.bmp"},
      {"..\\IN\\", "BARS", "..\\IN\\BARS.bmp"},
      {"C:", "BARS", "C:BARS.bmp"},
      {"ART.OLD\\", "BARS", "ART.OLD\\BARS.bmp"},
      {"ART.OLD\\", "BARS.PCX", "ART.OLD\\BARS.PCX"},
  };
  for (const Case& c : cases) EXPECT_EQ(gfxkit::composeName(c.dir, c.name, ".bmp"), c.composed) << c.name;
}

TEST(CommonDataFile, OpeningMessagesEndWithoutLineEnd) {
  Folder f;
  f.ctx.dirs.inDir = "ART\\";
  gfxkit::DataFile file;
  EXPECT_EQ(gfxkit::openInput(f.ctx, file, "", ".bmp"), gfxkit::kFail);
  EXPECT_EQ(f.out.str(), "Error: Empty filename ");
  EXPECT_TRUE(f.ctx.console.lineOpen());
  f.out.str("");
  EXPECT_EQ(gfxkit::openInput(f.ctx, file, "BARS", ".bmp"), gfxkit::kFail);
  EXPECT_EQ(f.out.str(), "Error opening file ART\\BARS.bmp");
  EXPECT_FALSE(file.isOpen());
  f.out.str("");
  EXPECT_EQ(gfxkit::createOutput(f.ctx, file, "NOPE\\OUT.BM", ".bm"), gfxkit::kFail);
  EXPECT_EQ(f.out.str(), "Error creating file NOPE\\OUT.BM");
  f.out.str("");
  EXPECT_EQ(gfxkit::createOutput(f.ctx, file, "", ".bm"), gfxkit::kFail);
  EXPECT_EQ(f.out.str(), "Error: Empty filename ");
  // A folder is not a file to open.
  fs::create_directory(f.dir / "sub.bmp");
  f.out.str("");
  f.ctx.dirs.inDir.clear();
  EXPECT_EQ(gfxkit::openInput(f.ctx, file, "SUB.BMP", ".bmp"), gfxkit::kFail);
  EXPECT_EQ(f.out.str(), "Error opening file SUB.BMP");
  // Names are shown with at most 80 characters.
  f.out.str("");
  const std::string longName = std::string(90, 'L') + ".BMP";
  EXPECT_EQ(gfxkit::openInput(f.ctx, file, longName, ".bmp"), gfxkit::kFail);
  EXPECT_EQ(f.out.str(), "Error opening file " + std::string(80, 'L'));
  EXPECT_EQ(gfxkit::takeIoError(file), 0);  // failed opens leave no pending error
}

TEST(CommonDataFile, OpenInputUsesInDirAndCreateOutputUsesOutDir) {
  Folder f;
  fs::create_directories(f.dir / "Art");
  fs::create_directories(f.dir / "pals");
  fs::create_directories(f.dir / "out");
  testkit::writeFile(f.dir / "Art" / "bars.bmp", {1, 2, 3});
  testkit::writeFile(f.dir / "pals" / "game.pal", {4});
  f.ctx.dirs = {"ART\\", "OUT\\", ""};
  gfxkit::DataFile file;
  ASSERT_EQ(gfxkit::openInput(f.ctx, file, "BARS", ".bmp"), gfxkit::kOk);
  EXPECT_EQ(gfxkit::fileNameOf(file), "ART\\BARS.bmp");
  EXPECT_EQ(gfxkit::sizeOf(file), 3u);
  // Without a palette directory palettes come from the input directory.
  EXPECT_EQ(gfxkit::openPalette(f.ctx, file, "GAME", ".pal"), gfxkit::kFail);
  EXPECT_EQ(f.out.str(), "Error opening file ART\\GAME.pal");
  f.ctx.dirs.palDir = "PALS\\";
  ASSERT_EQ(gfxkit::openPalette(f.ctx, file, "GAME", ".pal"), gfxkit::kOk);
  EXPECT_EQ(gfxkit::fileNameOf(file), "PALS\\GAME.pal");
  ASSERT_EQ(gfxkit::createOutput(f.ctx, file, "BARS", ".bm"), gfxkit::kOk);
  EXPECT_EQ(gfxkit::fileNameOf(file), "OUT\\BARS.bm");
  gfxkit::writeTextLine(file, "SIMPLE BARS.BM");
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(testkit::readText(f.dir / "out" / "bars.bm"), "SIMPLE BARS.BM\r\n");
  EXPECT_EQ(gfxkit::takeIoError(file), 0);
}

TEST(CommonDataFile, ShortTransfersAreRememberedUntilTakeIoError) {
  Folder f;
  testkit::writeFile(f.dir / "five.dat", {1, 2, 3, 4, 5});
  gfxkit::DataFile file;
  ASSERT_EQ(gfxkit::openInput(f.ctx, file, "FIVE.DAT", ""), gfxkit::kOk);
  uint8_t buffer[8] = {};
  EXPECT_EQ(gfxkit::readChecked(file, buffer, 3), 3u);
  EXPECT_EQ(gfxkit::takeIoError(file), 0);
  EXPECT_EQ(gfxkit::readChecked(file, buffer, 8), 2u);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[1], 5);
  EXPECT_EQ(gfxkit::readChecked(file, buffer, 0), 0u);  // nothing asked, nothing short
  EXPECT_EQ(gfxkit::takeIoError(file), 1);
  EXPECT_EQ(gfxkit::takeIoError(file), 0);

  // The short mark goes first; the errno of a failed transfer waits for the next query. A
  // file that is not open reads nothing, short and failed at once.
  gfxkit::DataFile closed;
  EXPECT_EQ(gfxkit::readChecked(closed, buffer, 1), 0u);
  EXPECT_EQ(gfxkit::takeIoError(closed), 1);
  EXPECT_EQ(gfxkit::takeIoError(closed), EBADF);
  EXPECT_EQ(gfxkit::takeIoError(closed), 0);

  // Writing to a file that is not open moves nothing, and the file stays failed.
  gfxkit::writeChecked(closed, buffer, 1);
  closed.flush();
  EXPECT_TRUE(closed.failed());
  EXPECT_EQ(gfxkit::takeIoError(closed), EBADF);
  // Each file keeps its own state: the other one saw nothing.
  EXPECT_EQ(gfxkit::takeIoError(file), 0);
  EXPECT_EQ(f.console(), "");
}

TEST(CommonDataFile, ReportFileErrorAndDeleteOutput) {
  Folder f;
  gfxkit::DataFile file;
  ASSERT_EQ(gfxkit::createOutput(f.ctx, file, "OUT.BM", ".bm"), gfxkit::kOk);
  gfxkit::writeChecked(file, "abc", 3);
  int hooks = 0;
  f.ctx.beforeErrorLine = [&] { ++hooks; };
  gfxkit::reportFileError(f.ctx, "Write fault", file);
  EXPECT_EQ(hooks, 1);
  gfxkit::deleteOutput(f.ctx, file);
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(fs::exists(f.dir / "out.bm"));
  EXPECT_EQ(gfxkit::takeIoError(file), 0);
  EXPECT_EQ(f.out.str(), "Error: Write fault file: OUT.BM\r\nDeleting OUT.BM\r\n");
}

TEST(CommonDataFile, CheckMemory) {
  Folder f;
  testkit::writeFile(f.dir / "bars.bmp", {});
  gfxkit::DataFile file;
  ASSERT_EQ(gfxkit::openInput(f.ctx, file, "BARS", ".bmp"), gfxkit::kOk);
  uint64_t free = 64000;
  f.ctx.freeMemory = [&] { return free; };
  auto check = [&](uint16_t w, uint16_t h) {
    return gfxkit::reportResult(f.ctx, gfxkit::checkPictureSize(w, h, gfxkit::decodeLimits(f.ctx)), file);
  };
  EXPECT_EQ(check(320, 200), gfxkit::kOk);
  EXPECT_EQ(f.out.str(), "");
  free = 63999;
  EXPECT_EQ(check(320, 200), gfxkit::kFail);
  EXPECT_EQ(f.console(), "Error: Low memory: 62 Kb needed file: BARS.bmp\n");
  // The run's picture limit holds whatever memory is free.
  free = UINT64_MAX;
  f.ctx.pictureLimit = 63999;
  EXPECT_EQ(check(320, 200), gfxkit::kFail);
  f.ctx.pictureLimit = 64000;
  EXPECT_EQ(check(320, 200), gfxkit::kOk);
  // Sides are 16-bit, so the 32-bit product of the largest picture is exact.
  const gfxkit::CodecResult largest = gfxkit::checkPictureSize(65535, 65535, {0});
  EXPECT_EQ(largest.error, gfxkit::CodecError::LowMemory);
  EXPECT_EQ(largest.needed, 65535u * 65535u);
  // The real query answers something sensible.
  EXPECT_GT(gfxkit::systemFreeMemory(), 1u << 20);
}

int freeMemoryQueries = 0;
uint64_t countedFreeMemory() { return uint64_t(++freeMemoryQueries) << 20; }

TEST(CommonDataFile, ARunAsksForFreeMemoryOnceForManyPictures) {
  gfxkit::RecentFreeMemory recent(countedFreeMemory);
  freeMemoryQueries = 0;
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(recent(), uint64_t(1) << 20);
  EXPECT_EQ(freeMemoryQueries, 1);
  // A context asks the system through such a reading unless a test puts its own in place.
  Folder f;
  EXPECT_GT(f.ctx.freeMemory(), 1u << 20);
}

TEST(CommonDataFile, CopyRangeInPieces) {
  Folder f;
  std::vector<uint8_t> data;
  for (unsigned i = 0; i < 10; ++i) data.push_back(uint8_t(100 + i));
  testkit::writeFile(f.dir / "src.dat", data);
  gfxkit::DataFile src, dst;
  ASSERT_EQ(gfxkit::openInput(f.ctx, src, "SRC.DAT", ""), gfxkit::kOk);
  ASSERT_EQ(gfxkit::createOutput(f.ctx, dst, "DST.DAT", ""), gfxkit::kOk);
  EXPECT_EQ(gfxkit::copyRange(src, 0, 0, dst), 0u);
  EXPECT_EQ(gfxkit::copyRange(src, 0, 10, dst), 10u);
  EXPECT_EQ(dst.close(), 0);
  EXPECT_FALSE(dst.failed());
  EXPECT_EQ(testkit::readFile(f.dir / "dst.dat"), data);

  // Asking for more than the source holds copies what is there and says how much.
  ASSERT_EQ(gfxkit::createOutput(f.ctx, dst, "TAIL.DAT", ""), gfxkit::kOk);
  EXPECT_EQ(gfxkit::copyRange(src, 6, 100, dst), 4u);
  EXPECT_EQ(dst.close(), 0);
  EXPECT_EQ(testkit::readFile(f.dir / "tail.dat"), (std::vector<uint8_t>{106, 107, 108, 109}));

  // More than one piece of 1 MiB: the pieces follow one another.
  std::vector<uint8_t> big((size_t(5) << 19) + 3);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + i / 4099);
  gfxkit::SpanSource bigSource(big);
  gfxkit::VectorSink copy;
  EXPECT_EQ(gfxkit::copyRange(bigSource, 1, big.size(), copy), big.size() - 1);
  EXPECT_TRUE(std::equal(big.begin() + 1, big.end(), copy.bytes().begin(), copy.bytes().end()));
  EXPECT_EQ(f.console(), "");
}

TEST(CommonDataFile, PositionsAndSizes) {
  Folder f;
  gfxkit::DataFile file;
  ASSERT_EQ(gfxkit::createOutput(f.ctx, file, "P.DAT", ""), gfxkit::kOk);
  gfxkit::writeChecked(file, "0123456789", 10);
  EXPECT_EQ(gfxkit::positionOf(file), 10u);
  EXPECT_EQ(gfxkit::sizeOf(file), 10u);
  gfxkit::seekTo(file, 2);
  gfxkit::writeChecked(file, "ab", 2);
  EXPECT_EQ(gfxkit::positionOf(file), 4u);
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(gfxkit::takeIoError(file), 0);
  EXPECT_EQ(testkit::readText(f.dir / "p.dat"), "01ab456789");
  uint8_t byte = 0;
  EXPECT_EQ(file.read(0, {&byte, 1}), 0u);  // not open: a pending error
  EXPECT_NE(gfxkit::takeIoError(file), 0);
}

TEST(CommonDataFile, TransferBufferPiecesShareTheirFilePositionsPageOffset) {
  gfxkit::TransferBuffer buffer(5000);
  for (uint64_t position : {0ull, 1ull, 32ull, 4095ull, 4096ull, 123457ull, 0x1'0000'0010ull}) {
    uint8_t* piece = buffer.at(position);
    EXPECT_EQ((reinterpret_cast<uintptr_t>(piece) - position) % 4096, 0u) << position;
    std::memset(piece, 0xAB, 5000);  // the whole piece lies in the buffer (the sanitizers check)
  }
}

TEST(CommonConsole, LinesEndInCrLfAndTextLeavesTheLineOpen) {
  std::ostringstream out;
  gfxkit::Console console(out);
  EXPECT_FALSE(console.lineOpen());
  console.text("Converting palette...");
  EXPECT_TRUE(console.lineOpen());
  console.endLine();
  EXPECT_FALSE(console.lineOpen());
  console.line("Writing OUT.BM: Transparent");
  console.line();
  console.text("Saving X.BMP        ");
  console.returnToLineStart();
  EXPECT_TRUE(console.lineOpen());
  console.text("");
  EXPECT_EQ(out.str(), "Converting palette...\r\nWriting OUT.BM: Transparent\r\n\r\nSaving X.BMP        \r");
}

}  // namespace

namespace {

// Random writes, patches, seeks, reads and views on one file, against a plain vector of what
// the file must hold: every read sees the bytes written before it, whether they are still in the
// write buffer, went straight to the system (writes of a MiB or more), or were patched inside or
// outside the buffered range; the closed file holds exactly the model's bytes.
TEST(CommonDataFile, BufferedTransfersMatchAPlainModel) {
  testkit::TempDir dir;
  std::mt19937 rng(42);
  // Rounds 6 on write big files in big pieces, so that most of their bytes go through the
  // writing thread, between the patches, seeks, views and reads that make it settle.
  for (int round = 0; round < 9; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool big = round >= 6;
    const fs::path path = dir / ("f" + std::to_string(round));
    gfxkit::DataFile f;
    const gfxkit::NativeFile native = gfxkit::createNative(path);
    ASSERT_NE(native, gfxkit::kNoFile);
    f.attach(native, "F", path);
    std::vector<uint8_t> model;
    uint64_t position = 0;
    auto bytes = [&](size_t n) {
      std::vector<uint8_t> b(n);
      for (uint8_t& x : b) x = uint8_t(rng());
      return b;
    };
    auto put = [&](uint64_t at, const std::vector<uint8_t>& b) {
      if (model.size() < at + b.size()) model.resize(at + b.size());
      std::copy(b.begin(), b.end(), model.begin() + long(at));
    };
    for (int step = 0; step < 300; ++step) {
      const unsigned op = rng() % 10;
      if (op < 3) {  // a small write through the buffer
        const std::vector<uint8_t> b = bytes(1 + rng() % 5000);
        f.write(b.data(), b.size());
        put(position, b);
        position += b.size();
      } else if (op == 3 && rng() % 4 == 0) {  // a big write, straight to the system
        const std::vector<uint8_t> b = bytes((size_t(1) << 20) + rng() % 70000);
        f.write(b.data(), b.size());
        put(position, b);
        position += b.size();
      } else if (op == 4 || (big && op == 9)) {  // reserve more than is committed
        const size_t n = 1 + rng() % (big ? 300000 : 3000), used = rng() % (n + 1);
        const std::vector<uint8_t> b = bytes(used);
        std::span<uint8_t> room = f.reserve(n);
        std::copy(b.begin(), b.end(), room.begin());
        f.commit(used);
        put(position, b);
        position += used;
      } else if (op == 5 && !model.empty()) {  // a patch anywhere in what is written
        const uint64_t at = rng() % model.size();
        const std::vector<uint8_t> b = bytes(std::min<size_t>(1 + rng() % 300, model.size() - at));
        f.patch(at, b);
        put(at, b);
      } else if (op == 6 && !model.empty() && (!big || rng() % 8 == 0)) {  // back to somewhere in the file
        position = rng() % (model.size() + 1);
        f.seek(position);
      } else if (op == 7 && !model.empty()) {  // a view, often of what was just written
        const uint64_t near = position > 0 ? position - 1 - rng() % std::min<uint64_t>(position, 9000) : 0;
        const uint64_t at = rng() % 2 ? near : rng() % model.size();
        const size_t n = std::min<size_t>(1 + rng() % 100000, model.size() - at);
        const std::span<const uint8_t> v = f.view(at, n);
        ASSERT_EQ(v.size(), n) << "view at " << at;
        EXPECT_TRUE(std::equal(v.begin(), v.end(), model.begin() + long(at))) << "view at " << at;
      } else if (op == 8 && !model.empty()) {  // a read
        const uint64_t at = rng() % model.size();
        std::vector<uint8_t> b(std::min<size_t>(1 + rng() % 9000, model.size() - at));
        ASSERT_EQ(f.read(at, b), b.size());
        EXPECT_TRUE(std::equal(b.begin(), b.end(), model.begin() + long(at))) << "read at " << at;
      }
      ASSERT_EQ(f.position(), position);
      ASSERT_FALSE(f.failed());
    }
    if (big) {
      EXPECT_GT(model.size(), size_t(3) << 20);
    }
    ASSERT_EQ(f.close(), 0);
    EXPECT_TRUE(testkit::readFile(path) == model);
  }

  // The smallest case: a view, a write over what it showed, the view again.
  const fs::path path = dir / "small";
  gfxkit::DataFile f;
  f.attach(gfxkit::createNative(path), "S", path);
  f.fill(100, 1);
  EXPECT_EQ(f.view(0, 10)[0], 1);
  f.seek(0);
  f.fill(10, 9);
  EXPECT_EQ(f.view(0, 10)[0], 9);
  const uint8_t seven = 7;
  f.patch(0, {&seven, 1});
  EXPECT_EQ(f.view(0, 10)[0], 7);
}

// Coders ask for a little room at a time (a line, a column, a few rows), commit part of it and
// now and then patch what lies behind (a record's size): a big file's pieces then end on aligned
// positions, the bytes after one kept back for the next. Asked for in every size around the
// step the pieces are cut for, and with the file read between, every byte lands where it was
// written.
TEST(CommonDataFile, LittleRoomAtATimeKeepsEveryByteInPlace) {
  testkit::TempDir dir;
  std::mt19937 rng(7);
  for (const size_t most :
       {size_t(300), gfxkit::kSinkStep / 2, gfxkit::kSinkStep, gfxkit::kSinkStep + 5000}) {
    SCOPED_TRACE("asks of up to " + std::to_string(most));
    const fs::path path = dir / ("c" + std::to_string(most));
    gfxkit::DataFile f;
    f.attach(gfxkit::createNative(path), "C", path);
    std::vector<uint8_t> model;
    while (model.size() < (size_t(6) << 20)) {
      const size_t n = 1 + rng() % most, used = rng() % 8 == 0 ? n : rng() % (n + 1);
      const std::span<uint8_t> room = f.reserve(n);
      for (size_t i = 0; i < used; ++i) room[i] = uint8_t(rng());
      model.insert(model.end(), room.begin(), room.begin() + long(used));
      f.commit(used);
      if (rng() % 64 == 0 && model.size() > 4) {  // a size patched in behind, maybe in the buffer
        const size_t at = model.size() - 4 - rng() % std::min<size_t>(model.size() - 3, 200000);
        const uint8_t b[4] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        f.patch(at, b);
        std::copy(b, b + 4, model.begin() + long(at));
      }
      if (rng() % 512 == 0) {  // read back what was just written
        const size_t n2 = std::min<size_t>(model.size(), 1 + rng() % 40000);
        const std::span<const uint8_t> v = f.view(model.size() - n2, n2);
        ASSERT_EQ(v.size(), n2);
        ASSERT_TRUE(std::equal(v.begin(), v.end(), model.end() - long(n2)));
      }
      ASSERT_EQ(f.position(), model.size());
      ASSERT_EQ(f.size(), model.size());
    }
    ASSERT_EQ(f.close(), 0);
    EXPECT_TRUE(testkit::readFile(path) == model);
  }
}

// A big output's later pieces are written on the writing thread: a fault there is the file's
// as a fault of its own transfer would be. It shows at the next step that waits for the thread
// (a flush, the close), and the failed output leaves nothing: the earlier file stays whole.
TEST(CommonDataFile, AFaultOnTheWritingThreadFailsTheOutput) {
  testkit::TempDir dir;
  const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
  const fs::path target = dir / "big.bin";
  for (const bool flushFirst : {false, true}) {
    SCOPED_TRACE(flushFirst ? "flushed before the close" : "closed");
    testkit::writeFile(target, earlier);
    gfxkit::DataFile f;
    fs::path temp;
    const gfxkit::NativeFile native = gfxkit::createNativeTemp(target, temp);
    ASSERT_NE(native, gfxkit::kNoFile);
    f.attachOutput(native, "BIG.BIN", target, temp, true, nullptr);
    {
      // Writes past 3 MiB fail. Every piece but the last three has been written when the loop
      // ends (the thread takes one waiting piece at most), so the fault comes under the limit.
      const testkit::FileSizeLimit limit(size_t(3) << 20);
      for (int piece = 0; piece < 64; ++piece) {  // 8 MiB
        std::span<uint8_t> room = f.reserve(size_t(128) << 10);
        std::fill(room.begin(), room.end(), uint8_t(piece));
        f.commit(room.size());
      }
      if (flushFirst) {
        f.flush();
        EXPECT_TRUE(f.failed());
      }
    }
    // The close itself does not fail: the fault stays the file's until taken.
    EXPECT_EQ(f.close(), 0);
    EXPECT_TRUE(f.failed());
    EXPECT_EQ(f.takeError(), EFBIG);
    EXPECT_EQ(testkit::readFile(target), earlier);
    EXPECT_EQ(testkit::listFolder(dir.path()), std::vector<std::string>{"big.bin"});
  }
}

// An output checked after each of thousands of small pieces (an ANIM's members), with its size
// fields patched in behind, grows past the size at which its full buffers go to the writing
// thread: every byte still lands in place, whether a flush writes it or the thread does, and a
// fault shows at the first flush after the piece that met it.
TEST(CommonDataFile, AnOutputFlushedAfterEverySmallPieceKeepsItsBytesAndItsFaults) {
  testkit::TempDir dir;
  std::mt19937 rng(3000);
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "writes past 2 MiB fail" : "no limit");
    const fs::path path = dir / (limited ? "limited" : "whole");
    gfxkit::DataFile f;
    f.attach(gfxkit::createNative(path), "A", path);
    std::vector<uint8_t> model;
    const testkit::FileSizeLimit limit(limited ? size_t(2) << 20 : size_t(64) << 20);
    bool failed = false;
    for (int piece = 0; piece < 3000 && !failed; ++piece) {
      const size_t start = model.size(), n = 4 + rng() % 3000;
      model.resize(start + n);
      for (size_t i = 4; i < n; ++i) model[start + i] = uint8_t(rng());
      f.fill(4, 0);
      f.write(model.data() + start + 4, n - 4);
      for (int k = 0; k < 4; ++k) model[start + size_t(k)] = uint8_t(n >> (8 * k));
      f.patch(start, {model.data() + start, 4});
      if (piece % 97 == 0) {
        const std::span<const uint8_t> v = f.view(start, n);
        ASSERT_EQ(v.size(), n);
        ASSERT_TRUE(std::equal(v.begin(), v.end(), model.begin() + long(start)));
      }
      f.flush();
      failed = f.failed();
      ASSERT_EQ(failed, limited && model.size() > (size_t(2) << 20)) << "piece " << piece;
    }
    if (limited) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(f.takeError(), EFBIG);
      (void)f.close();
      continue;
    }
    EXPECT_GT(model.size(), size_t(3) << 20);
    ASSERT_EQ(f.close(), 0);
    EXPECT_TRUE(testkit::readFile(path) == model);
  }
}

}  // namespace
