/*
 * Pins down the string helpers that take command text apart and put file names together. They are
 * called directly on plain strings, mostly from tables of input and expected result, with no files
 * or shared state. The name helpers must agree with each other: a short name is base plus
 * extension, and a cell stem is directory plus the start of the base.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/names.h"

namespace {

// errorPos counts from 1 and gives the character that stopped the parse, or one past the end if
// the text ran out, as 2 for "+"; 0 means success. A failed parse gives value 0, so the value
// alone cannot tell it from a real zero.
struct IntCase {
  const char* text;
  int32_t value;
  int errorPos;
};

TEST(CommonText, ParseIntValuesAndErrorPositions) {
  // Decimal input must fit the signed range, while hexadecimal may fill all 32 bits: $FFFFFFFF
  // wraps to -1, and a minus in front makes that 1. On overflow the position is that of the digit
  // that no longer fits, 10 for both 2147483648 and 99999999999. Leading spaces are skipped, but a
  // tab or a trailing space is an error.
  const IntCase cases[] = {
      {"12", 12, 0},
      {" 12", 12, 0},
      {"  -5", -5, 0},
      {"+7", 7, 0},
      {"-$10", -16, 0},
      {"$ff", 255, 0},
      {"$FFFFFFFF", -1, 0},
      {"-$FFFFFFFF", 1, 0},
      {"$80000000", INT32_MIN, 0},
      {"2147483647", INT32_MAX, 0},
      {"-2147483648", INT32_MIN, 0},
      {"70000", 70000, 0},
      {"12 ", 0, 3},
      {"", 0, 1},
      {"+", 0, 2},
      {"-", 0, 2},
      {"$", 0, 2},
      {"$G", 0, 2},
      {"12a", 0, 3},
      {"1 2", 0, 2},
      {"\t5", 0, 1},
      {"2147483648", 0, 10},
      {"99999999999", 0, 10},
      {"$100000000", 0, 10},
      {"--1", 0, 2},
      {"$-1", 0, 2},
      {"0x10", 0, 2},
  };
  for (const IntCase& c : cases) {
    gfxkit::ParsedInt r = gfxkit::parseInt(c.text);
    EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(r.errorPos, c.errorPos) << '"' << c.text << '"';
    EXPECT_EQ(r.ok(), c.errorPos == 0) << '"' << c.text << '"';
  }
}

TEST(CommonText, CaseAndComments) {
  EXPECT_EQ(gfxkit::lowerCase("ABC\\Xyz.BM1\xC4"), "abc\\xyz.bm1\xC4");
  EXPECT_EQ(gfxkit::upperCase("abc\\Xyz.bm1\xE4"), "ABC\\XYZ.BM1\xE4");
  std::string line = "bars.bmp out.bm # a Comment # two";
  gfxkit::stripCommentAndUpcase(line);
  EXPECT_EQ(line, "BARS.BMP OUT.BM ");
  line = "# only a comment";
  gfxkit::stripCommentAndUpcase(line);
  EXPECT_EQ(line, "");
}

struct NameCase {
  std::string name, extension, base, directory, shortName, stem;
};

TEST(CommonText, NameFunctions) {
  const std::string longName = std::string(78, 'a') + ".bmp";  // cut to 80 before looking
  // An extension may have at most three characters after the dot, so file.text has none, though
  // its base still ends at the dot. Bases are put in lower case and cut to 8 characters, stems to
  // 5 of those: VADER01 gives vader. Directory and extension keep their case.
  const NameCase cases[] = {
      {"bars.bm", ".bm", "bars", "", "bars.bm", "bars"},
      {"x.pcx", ".pcx", "x", "", "x.pcx", "x"},
      {"file.text", "", "file", "", "file", "file"},
      {"a.b", ".b", "a", "", "a.b", "a"},
      {"archive.lfd1", "", "archive", "", "archive", "archi"},
      {"pic.", ".", "pic", "", "pic.", "pic"},
      {"C:\\ART\\VADER01.BMP", ".BMP", "vader01", "C:\\ART\\", "vader01.BMP", "C:\\ART\\vader"},
      {"C:\\ART\\BARS.BM", ".BM", "bars", "C:\\ART\\", "bars.BM", "C:\\ART\\bars"},
      {"LONGFILENAME.BMP", ".BMP", "longfile", "", "longfile.BMP", "longf"},
      // A dot in a folder's name does not end the file's base name (it once gave ".txt" makefiles).
      {"..\\pics\\bars.bmp", ".bmp", "bars", "..\\pics\\", "bars.bmp", "..\\pics\\bars"},
      {".bm", ".bm", "", "", ".bm", ""},
      {"c:bars", "", "bars", "c:", "bars", "c:bars"},
      {"ART.DIR\\FILE", "", "file", "ART.DIR\\", "file", "ART.DIR\\file"},
      {"", "", "", "", "", ""},
      {longName, ".b", std::string(8, 'a'), "", std::string(8, 'a') + ".b", std::string(5, 'a')},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(gfxkit::extensionOf(c.name), c.extension) << c.name;
    EXPECT_EQ(gfxkit::baseNameOf(c.name), c.base) << c.name;
    EXPECT_EQ(gfxkit::directoryOf(c.name), c.directory) << c.name;
    EXPECT_EQ(gfxkit::shortNameOf(c.name), c.shortName) << c.name;
    EXPECT_EQ(gfxkit::cellStem(c.name), c.stem) << c.name;
  }
  // directoryOf looks at the first 80 characters only.
  EXPECT_EQ(gfxkit::directoryOf(std::string(80, 'd') + "\\x"), "");
}

TEST(CommonText, DirectoriesNumbersAndAssignments) {
  const std::pair<std::string, std::string> dirs[] = {
      {"", ""}, {"ART", "ART\\"}, {"ART\\", "ART\\"}, {"C:", "C:"}, {"..\\IN", "..\\IN\\"}};
  // A bare drive such as C: gets no backslash, since that would turn the current directory on the
  // drive into its root.
  for (const auto& [given, expected] : dirs) {
    std::string d = given;
    gfxkit::ensureTrailingBackslash(d);
    EXPECT_EQ(d, expected) << given;
  }

  EXPECT_EQ(gfxkit::twoDigits(0), "00");
  EXPECT_EQ(gfxkit::twoDigits(7), "07");
  EXPECT_EQ(gfxkit::twoDigits(42), "42");
  EXPECT_EQ(gfxkit::threeDigits(5), "005");
  EXPECT_EQ(gfxkit::threeDigits(42), "042");
  EXPECT_EQ(gfxkit::threeDigits(255), "255");

  EXPECT_EQ(gfxkit::numberedName("C:\\OUT\\cell", 7, ".bmp"), "C:\\OUT\\cell007.bmp");
  EXPECT_EQ(gfxkit::numberedName("intro", 2, ".pcxx"), "intro002.pcx");
  const std::string longStem(79, 's');
  // The whole name is cut to 80 characters: 79 from the stem leave room for just the first digit
  // of 012.
  EXPECT_EQ(gfxkit::numberedName(longStem, 12, ".bmp"), longStem + "0");

  std::string left = "keep", right = "keep";
  EXPECT_FALSE(gfxkit::splitAssignment("NOEQUALS", left, right));
  EXPECT_EQ(left, "keep");
  EXPECT_EQ(right, "keep");
  EXPECT_TRUE(gfxkit::splitAssignment("BMP=A=B.BMP", left, right));
  EXPECT_EQ(left, "BMP");
  EXPECT_EQ(right, "A=B.BMP");
  EXPECT_TRUE(gfxkit::splitAssignment("=", left, right));
  EXPECT_EQ(left, "");
  EXPECT_EQ(right, "");
}

}  // namespace
