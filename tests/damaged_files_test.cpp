// Every reader of the suite against damaged files: each valid file is cut short at many lengths
// and has single bytes changed, and each program that reads it runs on every variant. A run must
// not crash (the sanitizer build turns any bad access into a failure), must end in bounded time,
// and must write nothing outside the folder it was given.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/dump/dumper.h"
#include "cli/pack/packer.h"
#include "cli/sprite_dump/sprdump.h"
#include "cli/sprite_pack/sprpack.h"
#include "gfxkit/formats/plt.h"
#include "gfxkit/pictures/png.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using testkit::TempDir;

// Calls the packer inside the test process, with dir as the folder its names refer to and a string
// stream as its console. The returned text is the one result callers get, so they tell success
// from failure by its words. The tails passed in this file begin with a blank. The three helpers
// below do the same for the other programs.
std::string packIn(const fs::path& dir, const std::string& commandTail) {
  std::ostringstream out;
  gfxkit::PackerContext ctx(out, dir);
  gfxkit::runGfxpack(ctx, commandTail);
  return out.str();
}

std::string dumpIn(const fs::path& dir, const std::string& commandTail) {
  std::ostringstream out;
  gfxkit::DumperContext ctx(out, dir);
  gfxkit::runGfxdump(ctx, commandTail);
  return out.str();
}

std::string sprpackIn(const fs::path& dir, const std::string& commandTail) {
  std::ostringstream out;
  gfxkit::SpritePackerContext ctx(out, dir);
  gfxkit::runSprpack(ctx, commandTail);
  return out.str();
}

std::string sprdumpIn(const fs::path& dir, const std::string& commandTail) {
  std::ostringstream out;
  gfxkit::SpriteDumperContext ctx(out, dir);
  gfxkit::runSprdump(ctx, commandTail);
  return out.str();
}

// A WAX of one cell taken from the picture, converted to the palette.
std::string spriteMakefile(const std::string& picture) {
  // The picture argument is pasted in as keyword and name together, such as "BMP=x.bmp". The
  // makefile names game.pal too, so that file must be in the folder beside the picture before the
  // packer runs, either put there by setUp or as the damaged file itself.
  return "WAX out.wax\r\nPAL game.pal\r\nWAXES 1\r\n0: SEQ8=0,0,0,0,0,0,0,0\r\nSEQS 1\r\n0: FRAMES=0\r\n"
         "FRAMES 1\r\n0: CELL=0\r\nCELLS 1\r\n0: " +
         picture + " C=1 PAL=1\r\n";
}

// The cut and changed copies of a valid file: every length up to 64 bytes and a spread of
// longer ones; at every one of the first 64 positions and a spread of later ones, the byte
// inverted and replaced by 0x00, 0x7F, 0x80 and 0xFF (extremes of 8-, 16- and 32-bit fields).
std::vector<std::vector<uint8_t>> damagedCopies(const std::vector<uint8_t>& valid) {
  std::vector<std::vector<uint8_t>> out;
  // Must not be 0: n - 1 would wrap round to a huge length and valid[pos] would have no byte to
  // read. The test checks the size before it calls this.
  const size_t n = valid.size();
  std::set<size_t> lengths, positions;
  // Sets drop the overlap between this dense start and the spread below, and keep the copies in
  // ascending order, so a copy number in a failure message means the same damage on the next run.
  for (size_t i = 0; i < n && i < 64; ++i) lengths.insert(i), positions.insert(i);
  for (size_t k = 1; k < 24; ++k) {
    // For n = 2400 the cuts fall at 100, 200, 300 and so on up to 2300, and the changed positions
    // at 101, 202, 300: k % 3 moves them off the even grid. The shift can pass the end of a short
    // file (n = 17, k = 23 gives 16 + 2), hence the limit of n - 1.
    lengths.insert(n * k / 24);
    positions.insert(std::min(n - 1, n * k / 24 + k % 3));
  }
  // The file that lacks just its last byte, which the spread misses in a long file.
  lengths.insert(n - 1);
  // Length 0 is in the set, so an empty file is among the copies.
  for (size_t len : lengths)
    if (len < n) out.emplace_back(valid.begin(), valid.begin() + std::ptrdiff_t(len));
  for (size_t pos : positions)
    for (int value : {valid[pos] ^ 0xFF, 0x00, 0x7F, 0x80, 0xFF}) {
      // Writing back the same value would give the undamaged file again. The inverted byte always
      // differs from the original, so each position yields four copies when its byte is 0x00,
      // 0x7F, 0x80 or 0xFF, and five otherwise.
      if (value == valid[pos]) continue;
      out.push_back(valid);
      out.back()[pos] = uint8_t(value);
    }
  // The bound for a long file is 64 + 23 + 1 = 88 cuts and 64 + 23 = 87 positions with 5 values
  // each, 523 copies in all. Each one costs a full run of the reader.
  return out;
}

// One row of the table. The test calls setUp first, then writes the damaged bytes as fileName,
// then calls run, whose command or makefile must name that same file.
struct Reader {
  // Also becomes the test's name, so it must be unique, and decides the skip: a row that needs PNG
  // support must have "PNG" in this text.
  std::string what;
  std::string fileName;                                  // the damaged file's name in the work folder
  std::function<void(const fs::path& work)> setUp;       // the other files the run needs
  std::function<std::string(const fs::path& work)> run;  // the console
};

// Valid files of every format, the game formats made by GFXPACK itself; built once.
const std::map<std::string, std::vector<uint8_t>>& validFiles() {
  // Built on the first call, which comes from inside a running test. Later blocks use files that
  // earlier ones made, so the order of the steps below matters.
  static const std::map<std::string, std::vector<uint8_t>> files = [] {
    std::map<std::string, std::vector<uint8_t>> f;
    gfxkit::Picture p =
        testkit::makePicture(13, 9, [](unsigned x, unsigned y) { return (x * 5 + y * 11) % 40; });
    // Colour 0 lies only on the diagonal, since x + y + 1 is at least 1 elsewhere and reaches 22.
    // The size differs from the first picture's, so blocks that take both get frames of unequal
    // width and height.
    gfxkit::Picture q =
        testkit::makePicture(6, 17, [](unsigned x, unsigned y) { return x == y ? 0 : x + y + 1; });
    f["pic.bmp"] = testkit::bmpBytes(p);
    f["pic.pcx"] = testkit::pcxBytes(p);
    f["two.bmp"] = testkit::bmpBytes(q);
    f["glyph.bmp"] = testkit::bmpBytes(
        testkit::makePicture(16, 9, [](unsigned x, unsigned y) { return (x * 3 + y) % 4 == 0 ? 0 : 7; }));
    Bytes pal, plt;
    // These values stay within 0 to 63, while the PLT's below run over the whole byte range.
    for (unsigned i = 0; i < 768; ++i) pal.u8((i * 7) % 64);
    // Two bytes stand ahead of the 768 colour bytes, so this PLT is 770 bytes long.
    plt.u8(0).u8(255);
    for (unsigned i = 0; i < 768; ++i) plt.u8((i * 13) % 256);
    f["game.pal"] = pal.v;
    f["game.plt"] = plt.v;

    TempDir dir;
    for (const char* name : {"pic.bmp", "two.bmp"}) testkit::writeFile(dir / name, f[name]);
    // The LFD and GOB blocks come last because their members are files the earlier blocks write.
    // The number after a name, where it is a count, has to match the lines that follow: 4 members
    // for the LFD, 3 for the GOB.
    testkit::writeText(
        dir / "make.txt",
        "SIMPLE one.bm\r\n/t pic.bmp\r\n\r\n"
        "ANIMATED multi.bm 2 7\r\npic.bmp\r\ntwo.bmp\r\n\r\n"
        "FRAME cell.fme 3 4\r\npic.bmp\r\n\r\n"
        "FRAME raw.fme\r\n/u two.bmp\r\n\r\n"
        "DELT pic.dlt\r\npic.bmp\r\n\r\n"
        "ANIM pics.anm 2\r\npic.bmp\r\ntwo.bmp\r\n\r\n"
        "FILM scene.flm\r\n2.5\r\n>DELT pic\r\n*TIME* 0\r\nMOVE 1 2 3 4\r\nCUT FADETOBLACK NEW\r\n"
        "SOUND ON 50% 10 20\r\n\"12\" 1 2 3 4 5 6 7 8 9 10 11 12\r\nEND\r\n>ANIM pics\r\nEND\r\n>END\r\n\r\n"
        "LFD brief.lfd 4\r\npic.dlt\r\npics.anm\r\nscene.flm\r\none.bm WALL\r\n\r\n"
        "GOB level.gob 3\r\none.bm\r\ncell.fme\r\npic.dlt Lower.dlt\r\n");
    (void)packIn(dir.path(), " make.txt");
    for (const char* name : {"one.bm", "multi.bm", "cell.fme", "raw.fme", "pic.dlt", "pics.anm", "scene.flm",
                             "brief.lfd", "level.gob"})
      f[name] = testkit::readFile(dir / name);
    // Needed from here on: the /k command, the fonts makefile and the sprite makefile all name
    // game.pal.
    testkit::writeFile(dir / "game.pal", f["game.pal"]);
    (void)packIn(dir.path(), " /k game.pal level.cmp");
    f["level.cmp"] = testkit::readFile(dir / "level.cmp");
    // The PLT made by hand above ends after its colours. This one carries two cycles, so that
    // damage can also fall on that part of the format.
    gfxkit::PltFile cycles;
    cycles.cycles = {{10, 32, 47}, {3, 48, 63}};
    f["cycles.plt"] = gfxkit::encodePltFile(cycles);
    testkit::writeFile(dir / "glyph.bmp", f["glyph.bmp"]);
    // FNT takes a first and a last character, so 65 to 67 asks for three lines; FONT takes a first
    // character and a count, here 3. A line that holds only a switch, such as /w=3 or /a=4, counts
    // as one of them.
    testkit::writeText(dir / "fonts.txt",
                       "FNT font.fnt 65 67 /s=2 /u=01\r\npic.bmp\r\n/w=3\r\npic.bmp game.pal\r\n\r\n"
                       "FONT menu.fon 65 3 /b=7\r\nglyph.bmp /a=9\r\n/a=4\r\nglyph.bmp\r\n");
    (void)packIn(dir.path(), " fonts.txt");
    for (const char* name : {"font.fnt", "menu.fon"}) f[name] = testkit::readFile(dir / name);
    // Relies on pic.bmp and game.pal, both written to the folder by now.
    testkit::writeText(dir / "sprite.txt", spriteMakefile("BMP=pic.bmp"));
    (void)sprpackIn(dir.path(), " sprite.txt");
    f["out.wax"] = testkit::readFile(dir / "out.wax");

    // The newer picture and palette forms: an indexed PNG of our own, and the seeds of the fuzz
    // targets as Pillow and ImageMagick wrote them.
    gfxkit::VectorSink png;
    // Without PNG support the entry is left out and validFile() returns an empty vector for it;
    // the rows that use it are skipped by then.
    if (gfxkit::pngAvailable() && gfxkit::encodePng(png, p)) f["pic.png"] = png.take();
    // The seeds are read from the source tree, so the tree must still be in place when the test
    // runs, not just when it is built.
    const fs::path corpus = fs::path(GFXKIT_SOURCE_DIR) / "fuzz" / "corpus";
    const std::pair<const char*, const char*> seeds[] = {
        {"rgba.png", "png/pil_rgba.png"},  {"il.png", "png/im_p8_interlaced.png"},
        {"rle8.bmp", "bmp/im_rle8.bmp"},   {"rle4.bmp", "bmp/rle4"},
        {"argb.bmp", "bmp/im_argb32.bmp"}, {"four.bmp", "bmp/im_4.bmp"},
        {"core.bmp", "bmp/im_core24.bmp"}, {"g565.bmp", "bmp/im_565.bmp"},
    };
    for (const auto& [name, seed] : seeds) f[name] = testkit::readFile(corpus / seed);
    // Both text palettes hold the same 256 colours, row 10 being "10 245 5", but differ in form:
    // CR LF line ends and bare numbers in one, LF and a name after a tab in the other.
    std::string jasc = "JASC-PAL\r\n0100\r\n256\r\n", gimp = "GIMP Palette\nName: x\n#\n";
    for (unsigned i = 0; i < 256; ++i) {
      const std::string rgb = std::to_string(i) + " " + std::to_string(255 - i) + " " + std::to_string(i / 2);
      jasc += rgb + "\r\n";
      gimp += rgb + "\tc\n";
    }
    f["jasc.pal"] = std::vector<uint8_t>(jasc.begin(), jasc.end());
    f["gimp.gpl"] = std::vector<uint8_t>(gimp.begin(), gimp.end());
    std::vector<uint8_t> act(768);
    // The cast wraps, so i = 60 stores 300 - 256 = 44.
    for (unsigned i = 0; i < 768; ++i) act[i] = uint8_t(i * 5);
    f["game.act"] = act;
    return f;
  }();
  return files;
}

const std::vector<uint8_t>& validFile(const std::string& name) {
  // Static because the function returns a reference: an unknown name needs an empty vector that
  // outlives the call.
  static const std::vector<uint8_t> none;
  auto it = validFiles().find(name);
  return it == validFiles().end() ? none : it->second;
}

// Asked for its size when the tests are registered, before any of them runs. Building it touches
// no file: the lambdas hold their names and texts by value and call validFile() only once a test
// invokes them.
const std::vector<Reader>& readerTable() {
  static const std::vector<Reader> table = [] {
    auto put = [](const std::vector<std::string>& names) {
      return [names](const fs::path& work) {
        for (const std::string& n : names) testkit::writeFile(work / n, validFile(n));
      };
    };
    auto nothing = [](const fs::path&) {};
    auto dump = [](std::string tail) { return [tail](const fs::path& w) { return dumpIn(w, tail); }; };
    auto pack = [](std::string tail) { return [tail](const fs::path& w) { return packIn(w, tail); }; };
    auto packMake = [](std::string text) {
      return [text](const fs::path& w) {
        testkit::writeText(w / "make.txt", text);
        return packIn(w, " make.txt");
      };
    };
    // The tested picture goes through five kinds of block, as the first frame of ANIMATED and as
    // the second of ANIM, so it is met both before and after a good one. A block that fails does
    // not keep the next from being read.
    auto blocks = [](const std::string& x) {
      return "SIMPLE s.bm\r\n" + x + "\r\n\r\nANIMATED a.bm 2\r\n" + x + "\r\ntwo\r\n\r\nFRAME f.fme\r\n" +
             x + " game.pal\r\n\r\nDELT d.dlt\r\n" + x + "\r\n\r\nANIM n.anm 2\r\ntwo\r\n" + x + "\r\n\r\n";
    };
    auto sprdump = [](std::string tail) { return [tail](const fs::path& w) { return sprdumpIn(w, tail); }; };
    auto sprpack = [](std::string picture) {
      return [picture](const fs::path& w) {
        testkit::writeText(w / "make.txt", spriteMakefile(picture));
        return sprpackIn(w, " make.txt");
      };
    };
    // The damaged file need not be the main input: "gfxdump PAL" damages the palette and gets a
    // good one.bm from setUp. Whatever else the command names must come from setUp, including the
    // "out" folder for the rows that unpack into it.
    return std::vector<Reader>{
        {"gfxdump BM", "one.bm", put({"game.pal"}), dump(" /m one.bm out.bmp game.pal")},
        {"gfxdump multiple BM", "multi.bm", nothing, dump(" /m/x multi.bm")},
        {"gfxdump FME", "cell.fme", nothing, dump(" /m cell.fme")},
        {"gfxdump plain FME", "raw.fme", nothing, dump(" /m raw.fme")},
        {"gfxdump DELT", "pic.dlt", put({"game.plt"}), dump(" /m pic.dlt game.plt")},
        {"gfxdump ANIM", "pics.anm", nothing, dump(" /m pics.anm")},
        {"gfxdump FILM", "scene.flm", nothing, dump(" scene.flm")},
        {"gfxdump LFD", "brief.lfd", [](const fs::path& w) { fs::create_directory(w / "out"); },
         dump(" /m brief.lfd out")},
        {"gfxdump LFD listing", "brief.lfd", nothing, dump(" /v/m brief.lfd")},
        {"gfxdump GOB", "level.gob", [](const fs::path& w) { fs::create_directory(w / "out"); },
         dump(" /m level.gob out")},
        {"gfxdump GOB listing", "level.gob", nothing, dump(" /v/m level.gob")},
        {"gfxdump PAL", "game.pal", put({"one.bm"}), dump(" one.bm game.pal")},
        {"gfxdump PLT", "game.plt", put({"pic.dlt"}), dump(" pic.dlt game.plt")},
        {"gfxdump CMP", "level.cmp", put({"game.pal"}), dump(" /m level.cmp game.pal")},
        {"gfxpack CMP as a model", "level.cmp", put({"game.pal"}), pack(" /k game.pal new.cmp level.cmp")},
        {"gfxdump PLT with cycles", "cycles.plt", nothing, dump(" cycles.plt out.gpl")},
        {"gfxpack BMP to BM", "x.bmp", nothing, pack(" /t x.bmp x.bm")},
        {"gfxpack PCX to FME", "x.pcx", nothing, pack(" /f x.pcx")},
        {"gfxpack BMP to DELT", "x.bmp", nothing, pack(" /d x.bmp")},
        {"gfxpack forced PCX", "y.bmp", nothing, pack(" /x y.bmp")},
        {"gfxpack BMP blocks", "x.bmp", put({"two.bmp", "game.pal"}), packMake(blocks("x"))},
        {"gfxpack PCX blocks", "x.pcx", put({"two.bmp", "game.pal"}), packMake(blocks("x.pcx"))},
        {"gfxpack PAL", "game.pal", put({"pic.bmp"}), pack(" pic.bmp out.bm game.pal")},
        {"gfxpack PLT", "game.plt", put({"pic.bmp"}), pack(" /d pic.bmp out.dlt game.plt")},
        {"gfxpack PLT block", "game.plt", put({"pic.bmp"}), packMake("DELT d.dlt\r\npic.bmp game.plt\r\n")},
        {"gfxpack LFD members", "pic.dlt", put({"pics.anm"}),
         packMake("LFD b.lfd 2\r\npic.dlt\r\npics.anm\r\n")},
        {"gfxpack GOB members", "pic.dlt", put({"one.bm"}), packMake("GOB g.gob 2\r\npic.dlt\r\none.bm\r\n")},
        {"sprdump WAX", "out.wax", nothing, sprdump(" /m out.wax")},
        {"sprdump WAX with PAL", "out.wax", put({"game.pal"}), sprdump(" out.wax cell.pcx game.pal")},
        {"sprdump PAL", "game.pal", put({"out.wax"}), sprdump(" out.wax game.pal")},
        {"sprpack BMP cell", "x.bmp", put({"game.pal"}), sprpack("BMP=x.bmp")},
        {"sprpack PCX cell", "x.pcx", put({"game.pal"}), sprpack("PCX=x.pcx")},
        {"sprpack PAL", "game.pal", put({"pic.bmp"}), sprpack("BMP=pic.bmp")},
        {"gfxpack PNG to BM", "x.png", put({"game.pal"}), pack(" /t x.png x.bm game.pal")},
        {"gfxpack RGBA PNG to BM", "rgba.png", put({"game.pal"}), pack(" /t rgba.png r.bm game.pal")},
        {"gfxpack interlaced PNG to DELT", "il.png", put({"game.plt"}), pack(" /d il.png il.dlt game.plt")},
        {"gfxpack PNG blocks", "x.png", put({"two.bmp", "game.pal"}), packMake(blocks("x.png"))},
        {"gfxpack RLE8 BMP", "rle8.bmp", nothing, pack(" rle8.bmp r.bm")},
        {"gfxpack RLE4 BMP", "rle4.bmp", nothing, pack(" /f rle4.bmp")},
        {"gfxpack 4-bit BMP", "four.bmp", nothing, pack(" /d four.bmp")},
        {"gfxpack 32-bit BMP", "argb.bmp", put({"game.pal"}), pack(" argb.bmp a.bm game.pal")},
        {"gfxpack 16-bit BMP", "g565.bmp", put({"game.plt"}), pack(" /d g565.bmp g.dlt game.plt")},
        {"gfxpack OS/2 BMP", "core.bmp", put({"game.pal"}), pack(" /f core.bmp c.fme game.pal")},
        {"gfxpack JASC palette", "jasc.pal", put({"pic.bmp"}), pack(" pic.bmp out.bm jasc.pal")},
        {"gfxpack GIMP palette", "gimp.gpl", put({"pic.bmp"}), pack(" pic.bmp out.bm gimp.gpl")},
        {"gfxpack ACT palette", "game.act", put({"pic.bmp"}), pack(" pic.bmp out.bm game.act")},
        {"gfxdump to PNG", "one.bm", put({"game.pal"}), dump(" /m/p one.bm game.pal")},
        {"sprpack PNG cell", "x.png", put({"game.pal"}), sprpack("PNG=x.png")},
        {"sprpack RGBA PNG cell", "rgba.png", put({"game.pal"}), sprpack("BMP=rgba.png")},
        {"sprdump to PNG", "out.wax", nothing, sprdump(" /m/p out.wax")},
        {"gfxdump FNT", "font.fnt", nothing, dump(" /m font.fnt")},
        {"gfxdump FNT with PAL", "font.fnt", put({"game.pal"}), dump(" /m/x font.fnt game.pal")},
        {"gfxdump FONT", "menu.fon", put({"game.pal"}), dump(" /m menu.fon out game.pal")},
        {"gfxdump FONT as FNT", "menu.fnt", nothing, dump(" /m menu.fnt")},
        {"gfxpack FNT glyphs", "x.bmp", put({"game.pal"}),
         packMake("FNT f.fnt 65 66\r\nx game.pal\r\nx\r\n")},
        {"gfxpack FONT glyphs", "g.bmp", nothing, packMake("FONT f.fon 65 2\r\ng\r\ng /a=3\r\n")},
    };
  }();
  return table;
}

// The valid file whose damaged copies a reader gets: named after the reader's input.
const std::vector<uint8_t>& validFor(const Reader& r) {
  // Two entries mismatch name and content on purpose: y.bmp holds PCX data for the /x switch, and
  // menu.fnt holds a FONT. A name not listed here is its own key in validFiles().
  static const std::map<std::string, std::string> source = {{"x.bmp", "pic.bmp"},   {"x.pcx", "pic.pcx"},
                                                            {"y.bmp", "pic.pcx"},   {"x.png", "pic.png"},
                                                            {"g.bmp", "glyph.bmp"}, {"menu.fnt", "menu.fon"}};
  auto it = source.find(r.fileName);
  return validFile(it == source.end() ? r.fileName : it->second);
}

// Goes into subfolders, so files unpacked into "out" count. Only bare names are kept: the same
// name in two folders counts once, and a file overwritten in place adds nothing.
std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The parameter is a row's index in readerTable().
class DamagedFiles : public ::testing::TestWithParam<size_t> {};

TEST_P(DamagedFiles, NoCrashNoHangNoWriteOutside) {
  TempDir root;
  // The programs get this subfolder while root holds nothing else, so a file written one level up
  // shows as a second entry in root.
  const fs::path work = root / "work";
  const Reader& r = readerTable()[GetParam()];
  // Has to come before the size check, which a missing pic.png would fail.
  if (r.what.find("PNG") != std::string::npos && !gfxkit::pngAvailable())
    GTEST_SKIP() << "built without libspng";
  // Stops a name that validFiles() does not know, which comes back empty, before damagedCopies()
  // works with its length.
  ASSERT_GT(validFor(r).size(), 16u) << r.what;
  // The undamaged file goes through and writes something: the loop below tests a real run.
  fs::remove_all(work);
  fs::create_directory(work);
  r.setUp(work);
  testkit::writeFile(work / r.fileName, validFor(r));
  // Taken after the input is written, so only names the run itself adds can make the count grow.
  std::set<std::string> before = namesIn(work);
  std::string console = r.run(work);
  EXPECT_GT(namesIn(work).size(), before.size()) << r.what;
  // The run returns no status, so trouble with the good file has to be found in the console text.
  for (const char* word : {"Error", "Syntax", "Deleting", "Warning"})
    EXPECT_EQ(console.find(word), std::string::npos) << r.what << "\n" << console;

  const std::vector<std::vector<uint8_t>> copies = damagedCopies(validFor(r));
  // A file of 21 bytes already passes: 21 cuts and at least 4 changes at each of 21 positions make
  // 105.
  ASSERT_GT(copies.size(), 100u) << r.what;
  for (size_t i = 0; i < copies.size(); ++i) {
    // A fresh folder for every copy keeps one run's output from becoming the next run's input, and
    // restores good files a run may have overwritten.
    fs::remove_all(work);
    fs::create_directory(work);
    r.setUp(work);
    testkit::writeFile(work / r.fileName, copies[i]);
    auto start = std::chrono::steady_clock::now();
    // The console text is dropped, since an error message is a proper answer to a damaged file.
    r.run(work);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_LT(seconds, 5.0) << r.what << ", copy " << i;
    std::vector<std::string> outside;
    // Looking at root's direct entries is enough: a file made deeper down, but outside "work",
    // still needs a folder that shows here. The message below reads outside[0] only when the
    // assertion fails, and then the list has an entry.
    for (const auto& e : fs::directory_iterator(root.path()))
      if (e.path().filename() != "work") outside.push_back(e.path().filename().string());
    ASSERT_TRUE(outside.empty()) << r.what << ", copy " << i << " wrote " << outside[0];
  }
}

// The range excludes its end, so it covers the rows from 0 to the last, and a row added to the
// table becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(EveryReader, DamagedFiles, ::testing::Range<size_t>(0, readerTable().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "gfxpack OS/2 BMP" becomes gfxpack_OS_2_BMP. Two rows that
                           // differ only in punctuation would clash. The cast is needed because
                           // isalnum is undefined for negative char values.
                           std::string name;
                           for (char c : readerTable()[info.param].what)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
