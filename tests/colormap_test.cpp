/*
 * Checks how a colormap is decoded and how it is found on disk. Generated bytes of chosen lengths
 * go through decodeColormap, and the tables are compared with the input. Small folders built in a
 * TempDir go through colormapBesidePalette, and the path it returns is compared. Each test makes
 * its own data, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "cli/colormap_file.h"
#include "cli/dosnames.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> colormapBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The i / 256 term tells the tables apart: 256 * 7 is 0 modulo 256, so without it all the tables
  // would be equal and a mixed-up level would pass. Index 0 holds 1 in table 0 and 14 in table 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 256 * 13 + 1);
  return bytes;
}

TEST(Colormap, TakesThe32TablesAndLeavesWhatFollows) {
  for (size_t size : {size_t(8192), size_t(8192 + 1), size_t(8192 + 256 * 3)}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> bytes = colormapBytes(size);
    gfxkit::Colormap colormap;
    const gfxkit::ColormapResult result = gfxkit::decodeColormap(bytes, colormap);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.message, "");
    for (size_t level = 0; level < 32; ++level)
      for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(colormap.tables[level][i], bytes[level * 256 + i]) << "level " << level << " index " << i;
  }
}

TEST(Colormap, ShorterThan32TablesIsAnError) {
  for (size_t size : {size_t(0), size_t(1), size_t(256), size_t(8191)}) {
    SCOPED_TRACE(size);
    gfxkit::Colormap colormap;
    // A mark set before decoding shows whether a refused input has touched the tables.
    colormap.tables[5][9] = 77;
    const gfxkit::ColormapResult result = gfxkit::decodeColormap(colormapBytes(size), colormap);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Colormap shorter than 8192 bytes");
    EXPECT_EQ(colormap.tables[5][9], 77) << "a failed decoding leaves the tables alone";
  }
}

TEST(Colormap, IsFoundBesideItsPaletteWhateverTheCase) {
  testkit::TempDir dir;
  fs::create_directories(dir / "Levels" / "other");
  fs::create_directories(dir / "Levels" / "talay.cmp");  // a folder, not a colormap
  testkit::writeText(dir / "Levels" / "SECBASE.PAL", "p");
  testkit::writeText(dir / "Levels" / "secBase.Cmp", "c");
  testkit::writeText(dir / "Levels" / "TALAY.PAL", "p");
  testkit::writeText(dir / "Levels" / "ARC.PAL", "p");
  testkit::writeText(dir / "Levels" / "other" / "arc.cmp", "c");  // beside another palette
  testkit::writeText(dir / "Levels" / "both.pal", "p");
  // Both spellings match when case is ignored, so this pair needs a file system that tells case
  // apart.
  testkit::writeText(dir / "Levels" / "BOTH.CMP", "c");
  testkit::writeText(dir / "Levels" / "both.cmp", "c");

  const fs::path levels = dir / "Levels";
  EXPECT_EQ(gfxkit::colormapBesidePalette(levels / "SECBASE.PAL"), levels / "secBase.Cmp");
  // Levels holds no DEFAULT.CMP, so a palette without a colormap gives an empty path.
  EXPECT_EQ(gfxkit::colormapBesidePalette(levels / "TALAY.PAL"), fs::path());
  EXPECT_EQ(gfxkit::colormapBesidePalette(levels / "ARC.PAL"), fs::path());
  EXPECT_EQ(gfxkit::colormapBesidePalette(levels / "both.pal"), levels / "both.cmp")
      << "the exact name first";

  // A level without a colormap of its own takes DEFAULT.CMP beside it, as the game does.
  fs::create_directories(dir / "Mod");
  testkit::writeText(dir / "Mod" / "NEW.PAL", "p");
  testkit::writeText(dir / "Mod" / "OLD.PAL", "p");
  testkit::writeText(dir / "Mod" / "old.cmp", "c");
  testkit::writeText(dir / "Mod" / "Default.Cmp", "c");
  EXPECT_EQ(gfxkit::colormapBesidePalette(dir / "Mod" / "NEW.PAL"), dir / "Mod" / "Default.Cmp");
  EXPECT_EQ(gfxkit::colormapBesidePalette(dir / "Mod" / "OLD.PAL"), dir / "Mod" / "old.cmp");

  gfxkit::FolderIndex index;
  EXPECT_EQ(gfxkit::colormapBesidePalette(levels / "SECBASE.PAL", &index), levels / "secBase.Cmp");
  EXPECT_EQ(gfxkit::colormapBesidePalette(levels / "TALAY.PAL", &index), fs::path());
  // Two lookups in one folder, one of them finding nothing, share a single reading of it.
  EXPECT_EQ(index.foldersRead(), 1u);
}

}  // namespace
