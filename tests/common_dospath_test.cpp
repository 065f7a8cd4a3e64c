#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "cli/datafile.h"
#include "cli/dosnames.h"
#include "platform/files.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

std::string dosForm(const fs::path& p) {
  std::string s = p.string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

TEST(CommonDosPath, FindsFoldersAndFilesWhateverTheirCase) {
  testkit::TempDir dir;
  fs::create_directories(dir / "Art" / "sub");
  testkit::writeText(dir / "Art" / "sub" / "Bars.Bmp", "x");
  testkit::writeText(dir / "both.bm", "lower");
  testkit::writeText(dir / "BOTH.BM", "upper");
  testkit::writeText(dir / "bars.bmp", "top");

  EXPECT_EQ(gfxkit::findExisting(dir.path(), "ART\\SUB\\BARS.BMP"), dir / "Art" / "sub" / "Bars.Bmp");
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "art\\Sub\\bars.bmp"), dir / "Art" / "sub" / "Bars.Bmp");
  // An exact match wins over a case-blind one.
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "BOTH.BM"), dir / "BOTH.BM");
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "both.bm"), dir / "both.bm");
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "ART\\..\\BARS.BMP"), dir / "Art" / ".." / "bars.bmp");
  EXPECT_EQ(gfxkit::findExisting(dir.path(), ".\\BARS.BMP"), dir / "." / "bars.bmp");
  // A drive letter names no folder.
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "C:BARS.BMP"), dir / "bars.bmp");
  // An absolute name starts at the root.
  EXPECT_EQ(gfxkit::findExisting({}, dosForm(dir / "ART" / "SUB" / "BARS.BMP")),
            dir / "Art" / "sub" / "Bars.Bmp");
  EXPECT_TRUE(gfxkit::findExisting(dir.path(), "NOPE\\BARS.BMP").empty());
  EXPECT_TRUE(gfxkit::findExisting(dir.path(), "ART\\NOPE.BMP").empty());
  EXPECT_TRUE(gfxkit::findExisting(dir.path(), "").empty());
}

TEST(CommonDosPath, NewFilesAreLowerCaseAndExistingFilesKeepTheirName) {
  testkit::TempDir dir;
  fs::create_directories(dir / "Out");
  testkit::writeText(dir / "Out" / "OLD.BM", "old contents");
  testkit::writeText(dir / "afile", "");

  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "OUT\\NEW.BM"), dir / "Out" / "new.bm");
  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "OUT\\old.bm"), dir / "Out" / "OLD.BM");
  EXPECT_TRUE(gfxkit::pathForCreate(dir.path(), "MISSING\\NEW.BM").empty());
  EXPECT_TRUE(gfxkit::pathForCreate(dir.path(), "AFILE\\NEW.BM").empty());
  EXPECT_TRUE(gfxkit::pathForCreate(dir.path(), "OUT\\").empty());
  EXPECT_TRUE(gfxkit::pathForCreate(dir.path(), "").empty());

  // Through createOutput: the old file is truncated under its own name, the new one is lower case.
  std::ostringstream out;
  gfxkit::ToolContext ctx(out, dir.path());
  gfxkit::DataFile file;
  ASSERT_EQ(gfxkit::createOutput(ctx, file, "OUT\\OLD.BM", ".bm"), gfxkit::kOk);
  gfxkit::writeChecked(file, "new", 3);
  (void)file.close();
  ASSERT_EQ(gfxkit::createOutput(ctx, file, "OUT\\FRESH", ".BM"), gfxkit::kOk);
  EXPECT_EQ(gfxkit::fileNameOf(file), "OUT\\FRESH.BM");
  (void)file.close();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "Out")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"OLD.BM", "fresh.bm"}));
  EXPECT_EQ(testkit::readText(dir / "Out" / "OLD.BM"), "new");
  EXPECT_EQ(gfxkit::createOutput(ctx, file, "OUT", ".BM"), gfxkit::kOk);  // OUT.BM, not the folder
  (void)file.close();
  EXPECT_TRUE(fs::is_regular_file(dir / "out.bm"));
  fs::create_directory(dir / "dir.bm");
  EXPECT_EQ(gfxkit::createOutput(ctx, file, "DIR.BM", ".BM"), gfxkit::kFail);
  EXPECT_EQ(out.str(), "Error creating file DIR.BM");
}

TEST(CommonDosPath, AFolderIndexGivesTheSameAnswersAndReadsEachFolderOnce) {
  testkit::TempDir dir;
  fs::create_directories(dir / "Art" / "sub");
  testkit::writeText(dir / "Art" / "sub" / "Bars.Bmp", "x");
  testkit::writeText(dir / "Art" / "Gone.Bm", "x");
  gfxkit::FolderIndex index;
  for (const char* name :
       {"ART\\SUB\\BARS.BMP", "art\\sub\\bars.bmp", "ART\\GONE.BM", "ART\\NOPE.BM", "NOPE\\X"})
    EXPECT_EQ(gfxkit::findExisting(dir.path(), name, &index), gfxkit::findExisting(dir.path(), name)) << name;
  // A makefile's worth of new files in one folder: the folder is listed once, not per file.
  const size_t before = index.foldersRead();
  for (int i = 0; i < 300; ++i) {
    const std::string name = "ART\\T" + std::to_string(i) + ".BM";
    const fs::path target = gfxkit::pathForCreate(dir.path(), name, &index);
    ASSERT_EQ(target, dir / "Art" / ("t" + std::to_string(i) + ".bm"));
    testkit::writeText(target, "new");
    index.added(target);  // as an output of the run tells it
    EXPECT_EQ(gfxkit::findExisting(dir.path(), name, &index), target);
  }
  EXPECT_EQ(index.foldersRead(), before);
  EXPECT_LE(before, 3u);
  // A listed file removed since is not found again; another file of that name made meanwhile is.
  fs::remove(dir / "Art" / "Gone.Bm");
  EXPECT_TRUE(gfxkit::findExisting(dir.path(), "ART\\GONE.BM", &index).empty());
  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "ART\\GONE.BM", &index), dir / "Art" / "gone.bm");
  testkit::writeText(dir / "Art" / "Again.bM", "x");
  fs::remove(dir / "Art" / "t0.bm");
  testkit::writeText(dir / "Art" / "T0.Bm", "x");
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "ART\\T0.BM", &index), dir / "Art" / "T0.Bm");
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "ART\\AGAIN.BM", &index), dir / "Art" / "Again.bM");
}

// The index answers from what it has read: a name it does not hold costs no call while the
// folder is unchanged (a file slipped in with the folder's time put back is not seen), and a
// folder changed since is read again. Of names that differ only in case, the exact one wins,
// then the lower-case one, as without an index; names the run is about to make are not there
// until they are made.
TEST(CommonDosPath, AFolderIndexAnswersFromItsListing) {
  testkit::TempDir dir;
  fs::create_directories(dir / "art");
  testkit::writeText(dir / "art" / "Wall.BM", "1");
  testkit::writeText(dir / "art" / "wall.bm", "2");
  testkit::writeText(dir / "art" / "WALL.BM", "3");
  gfxkit::FolderIndex index;
  for (const auto& [name, file] :
       {std::pair{"ART\\Wall.BM", "Wall.BM"}, std::pair{"ART\\WALL.BM", "WALL.BM"},
        std::pair{"ART\\wall.bm", "wall.bm"}, std::pair{"ART\\wALL.bm", "wall.bm"}}) {
    EXPECT_EQ(gfxkit::findExisting(dir.path(), name, &index), dir / "art" / file) << name;
    EXPECT_EQ(gfxkit::findExisting(dir.path(), name), dir / "art" / file) << name;
  }
  const auto time = fs::last_write_time(dir / "art");
  testkit::writeText(dir / "art" / "late.bm", "x");
  fs::last_write_time(dir / "art", time);
  EXPECT_TRUE(gfxkit::findExisting(dir.path(), "ART\\LATE.BM", &index).empty());
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "ART\\LATE.BM"), dir / "art" / "late.bm");
  fs::last_write_time(dir / "art", time + std::chrono::seconds(1));
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "ART\\LATE.BM", &index), dir / "art" / "late.bm");
  // A name to be made: not there for the next output of that name, nor for a reader, until made.
  bool exists = true;
  const fs::path next = gfxkit::pathForCreate(dir.path(), "ART\\NEXT.BM", &index, &exists);
  EXPECT_EQ(next, dir / "art" / "next.bm");
  EXPECT_FALSE(exists);
  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "ART\\NEXT.BM", &index, &exists), next);
  EXPECT_FALSE(exists);
  EXPECT_TRUE(gfxkit::findExisting(dir.path(), "ART\\NEXT.BM", &index).empty());
  testkit::writeText(next, "x");
  index.added(next);
  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "ART\\NEXT.BM", &index, &exists), next);
  EXPECT_TRUE(exists);
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "ART\\NEXT.BM", &index), next);
}

// A big folder is not read for a name that is there as it was asked for, or in lower case: the
// index gives the same answers as without it, and reads the folder (once) only at the first name
// that needs the listing: a name there in another case, or one that is not there at all.
TEST(CommonDosPath, AFolderIndexLooksUpNamesInABigFolderBeforeReadingIt) {
  testkit::TempDir dir;
  const fs::path big = dir / "Big";
  fs::create_directories(big);
  for (int i = 0; i < 1500; ++i)
    testkit::writeText(big / ("a_long_member_name_" + std::to_string(i) + ".bm"), "");
  for (const char* name : {"Wall.BM", "wall.bm", "lower.bm", "MiXed.Bm", "Exact.Bm"})
    testkit::writeText(big / name, name);
  if (gfxkit::folderSize(big) < gfxkit::FolderIndex::kBigFolder)
    GTEST_SKIP() << "this file system reports " << gfxkit::folderSize(big)
                 << " bytes for a folder of 1,505 names";

  gfxkit::FolderIndex index;
  const auto same = [&](const char* name) {
    EXPECT_EQ(gfxkit::findExisting(dir.path(), name, &index), gfxkit::findExisting(dir.path(), name)) << name;
  };
  same("BIG\\Exact.Bm");
  const size_t work = index.foldersRead();  // the folder Big is in, small, is read at once
  EXPECT_EQ(work, 1u);
  // There as asked, or in lower case: the exact name first, then its lower-case form.
  struct Case {
    const char* name;
    const char* file;
  };
  for (const Case& c :
       {Case{"BIG\\Exact.Bm", "Exact.Bm"}, Case{"BIG\\Wall.BM", "Wall.BM"}, Case{"BIG\\WALL.BM", "wall.bm"},
        Case{"BIG\\wall.bm", "wall.bm"}, Case{"BIG\\LOWER.BM", "lower.bm"},
        Case{"big\\a_long_member_name_7.bm", "a_long_member_name_7.bm"}}) {
    EXPECT_EQ(gfxkit::findExisting(dir.path(), c.name, &index), big / c.file) << c.name;
    same(c.name);
  }
  EXPECT_EQ(index.foldersRead(), work);
  bool exists = false;
  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "BIG\\WALL.BM", &index, &exists), big / "wall.bm");
  EXPECT_TRUE(exists);
  EXPECT_EQ(index.foldersRead(), work);

  // Another case: the folder is read, once, for that name and the names after it.
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "BIG\\MIXED.BM", &index), big / "MiXed.Bm");
  EXPECT_EQ(index.foldersRead(), work + 1);
  for (const char* name : {"BIG\\mixed.bm", "BIG\\NOPE.BM", "BIG\\Wall.BM", "BIG\\WALL.BM", "BIG\\EXACT.BM"})
    same(name);
  EXPECT_TRUE(gfxkit::findExisting(dir.path(), "BIG\\NOPE.BM", &index).empty());
  // A new name in the read folder: lower case, not there until made, then there.
  const fs::path next = gfxkit::pathForCreate(dir.path(), "BIG\\NEXT.BM", &index, &exists);
  EXPECT_EQ(next, big / "next.bm");
  EXPECT_FALSE(exists);
  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "BIG\\NEXT.BM", &index, &exists), next);
  EXPECT_FALSE(exists);
  testkit::writeText(next, "x");
  index.added(next);
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "BIG\\NEXT.BM", &index), next);
  EXPECT_EQ(index.foldersRead(), work + 1);

  // A fresh index and a name to be made: looked up as asked, in lower and in upper case, and
  // when none is there the folder is not read for it; a name there in upper case (as DOS made
  // it) is the file replaced. A lookup of another case reads the folder, once.
  gfxkit::FolderIndex fresh;
  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "BIG\\OTHER.BM", &fresh, &exists), big / "other.bm");
  EXPECT_FALSE(exists);
  EXPECT_EQ(fresh.foldersRead(), 1u);
  testkit::writeText(big / "UPPER.BM", "u");
  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "BIG\\upper.bm", &fresh, &exists), big / "UPPER.BM");
  EXPECT_TRUE(exists);
  EXPECT_EQ(fresh.foldersRead(), 1u);
  EXPECT_EQ(gfxkit::findExisting(dir.path(), "BIG\\MIXED.BM", &fresh), big / "MiXed.Bm");
  EXPECT_EQ(fresh.foldersRead(), 2u);
  EXPECT_EQ(gfxkit::pathForCreate(dir.path(), "BIG\\UPPER.BM", &fresh, &exists), big / "UPPER.BM");
  EXPECT_EQ(fresh.foldersRead(), 2u);
}

TEST(CommonDosPath, JoinCommandTail) {
  testkit::TempDir dir;
  fs::create_directories(dir / "art");
  const std::string absolute = (dir / "art" / "bars.bmp").string();
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      {{}, ""},
      {{"/t", "bars.bmp", "bars.bm"}, " /t bars.bmp bars.bm"},
      {{"/t", "art/bars.bmp", "out/x.bm"}, " /t art\\bars.bmp out\\x.bm"},
      {{"/s/m", "-t", "/0=12", "#"}, " /s/m -t /0=12 #"},
      {{"-x/y"}, " -x/y"},
      {{absolute}, " " + dosForm(absolute)},
      {{"/no-such-folder/art/bars.bmp"}, " /no-such-folder/art/bars.bmp"},
      {{"/x"}, " /x"},
      {{"a\\b", "c"}, " a\\b c"},
  };
  for (const Case& c : cases) EXPECT_EQ(gfxkit::joinCommandTail(c.args), c.tail) << c.tail;
}

}  // namespace
