/*
 * Runs the script reader and the commands built on it over short texts, most of them held in
 * memory. A ToolContext carries the state that ties the calls together: reading raises its line
 * number, the reports print that number, and SET changes its default directories. The reader keeps
 * its place between calls, so several tests read one more line after a command to see where it
 * stopped.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/script.h"
#include "support/testkit.h"

namespace {

struct ScriptRun {
  // Declared before ctx, because members are initialised in declaration order and ctx is
  // constructed from this stream.
  std::ostringstream out;
  gfxkit::ToolContext ctx{out};
  gfxkit::ScriptReader file;
  std::string console() const { return testkit::lf(out.str()); }
};

TEST(CommonScript, ReadScriptLineHandlesBothLineEndsAndALastLineWithoutEnd) {
  ScriptRun r;
  r.file.openText("One\r\nTwo\nthree # Note\r\n\r\nlast");
  std::string line;
  // The flag asks for the comment to be cut and the rest put in upper case; the blank before the #
  // stays, giving "THREE ". The last two reads lie past the end of the text, yet they still raise
  // the line number, to 7.
  const std::pair<bool, std::string> expected[] = {{false, "One"}, {false, "Two"},  {true, "THREE "},
                                                   {false, ""},    {false, "last"}, {false, ""},
                                                   {true, ""}};
  uint16_t n = 0;
  for (const auto& [normalise, text] : expected) {
    gfxkit::readScriptLine(r.ctx, r.file, line, normalise);
    EXPECT_EQ(line, text);
    EXPECT_EQ(r.ctx.lineNumber, ++n);
  }
  EXPECT_TRUE(r.file.atEnd());
}

TEST(CommonScript, LongLinesAreCutTo255) {
  ScriptRun r;
  r.file.openText(std::string(300, 'x') + "\nnext\n");
  std::string line;
  gfxkit::readScriptLine(r.ctx, r.file, line, false);
  EXPECT_EQ(line, std::string(255, 'x'));
  // The 45 characters beyond the limit are dropped with their line, so this read starts at the
  // next real line and the count is 2.
  gfxkit::readScriptLine(r.ctx, r.file, line, false);
  EXPECT_EQ(line, "next");
  EXPECT_EQ(r.ctx.lineNumber, 2);
}

TEST(CommonScript, ScriptReaderOpensCaseBlindAndFailsOnMissingFiles) {
  testkit::TempDir dir;
  testkit::writeText(dir / "Make.Txt", "a\nb");
  std::ostringstream out;
  gfxkit::ToolContext ctx(out, dir.path());
  gfxkit::ScriptReader file;
  // A missing file is told by the false result alone, without console text, and the same reader
  // can open another file afterwards.
  EXPECT_FALSE(file.open(ctx, "NOPE.TXT"));
  ASSERT_TRUE(file.open(ctx, "MAKE.TXT"));
  std::string line;
  gfxkit::readScriptLine(ctx, file, line, false);
  EXPECT_EQ(line, "a");
  gfxkit::readScriptLine(ctx, file, line, false);
  EXPECT_EQ(line, "b");
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(out.str(), "");
}

TEST(CommonScript, SkipBlockStopsAfterTheFirstEmptyLine) {
  ScriptRun r;
  r.file.openText("pic.bmp\n   \n# only a comment\n\nNEXT\n");
  gfxkit::skipBlock(r.ctx, r.file);
  EXPECT_EQ(r.ctx.lineNumber, 4);
  std::string line;
  gfxkit::readScriptLine(r.ctx, r.file, line, false);
  EXPECT_EQ(line, "NEXT");

  ScriptRun end;
  end.file.openText("a\nb");
  gfxkit::skipBlock(end.ctx, end.file);
  EXPECT_EQ(end.ctx.lineNumber, 2);
  EXPECT_TRUE(end.file.atEnd());
  EXPECT_EQ(end.console(), "");
}

TEST(CommonScript, RunMessageShowsLinesAsTheyStandUpToTheEmptyLine) {
  ScriptRun r;
  r.file.openText("Hello # not a Comment\r\n  Mixed Case\r\n\r\nSIMPLE X.BMP\r\n");
  gfxkit::runMessage(r.ctx, r.file);
  EXPECT_EQ(r.out.str(), "Hello # not a Comment\r\n  Mixed Case\r\n\r\n");
  EXPECT_EQ(r.ctx.lineNumber, 3);
  std::string line;
  gfxkit::readScriptLine(r.ctx, r.file, line, false);
  EXPECT_EQ(line, "SIMPLE X.BMP");

  ScriptRun atEnd;  // MESSAGE as the last line: one empty line
  atEnd.file.openText("");
  gfxkit::runMessage(atEnd.ctx, atEnd.file);
  EXPECT_EQ(atEnd.out.str(), "\r\n");

  ScriptRun noEmpty;
  noEmpty.file.openText("a\nb");
  gfxkit::runMessage(noEmpty.ctx, noEmpty.file);
  EXPECT_EQ(noEmpty.console(), "a\nb\n");
}

TEST(CommonScript, ReportLines) {
  ScriptRun r;
  r.ctx.lineNumber = 7;
  gfxkit::reportSyntax(r.ctx, "Invalid SET statement ");
  gfxkit::reportSyntax(r.ctx, "");
  r.ctx.console.text("Error opening file X.BMP");
  gfxkit::reportLine(r.ctx);
  gfxkit::reportWarning(r.ctx, "Unused cell ");
  EXPECT_EQ(r.out.str(),
            "Syntax: Invalid SET statement  line: 7\r\n line: 7\r\nError opening file X.BMP line: 7\r\n"
            "Warning: Unused cell  line: 7\r\n");
}

TEST(CommonScript, RunSet) {
  // The value is cut to 68 characters before the backslash is added, so these 70 end up as 69.
  const std::string dir70 = "C:\\" + std::string(67, 'D');  // 70 characters
  const std::string old = "OLD\\";
  const std::string syntax = "Syntax: Invalid SET statement  line: 3\n";
  struct Case {
    std::string line;
    gfxkit::DefaultDirs dirs;
    std::string console;
  };
  // The setting's name must match as a whole, so INDIR2 is an error, and an error leaves all three
  // directories as they were.
  const Case cases[] = {
      {"SET INDIR ..\\art", {"..\\ART\\", old, old}, ""},
      {"set outdir c:", {old, "C:", old}, ""},
      {"SET OUTDIR OUT\\", {old, "OUT\\", old}, ""},
      {"SET PALDIR " + dir70, {old, old, dir70.substr(0, 68) + "\\"}, ""},
      {"SET PALDIR", {old, old, ""}, ""},
      {"SET PALETTE X", {old, old, old}, syntax},
      {"SET indir2 X", {old, old, old}, syntax},
      {"SET", {old, old, old}, syntax},
  };
  for (const Case& c : cases) {
    ScriptRun r;
    r.ctx.lineNumber = 3;
    r.ctx.dirs = {old, old, old};
    std::string line = c.line;
    gfxkit::ArgList args;
    gfxkit::splitArgs(r.ctx, line, args);
    gfxkit::runSet(r.ctx, args);
    EXPECT_EQ(r.ctx.dirs.inDir, c.dirs.inDir) << c.line;
    EXPECT_EQ(r.ctx.dirs.outDir, c.dirs.outDir) << c.line;
    EXPECT_EQ(r.ctx.dirs.palDir, c.dirs.palDir) << c.line;
    EXPECT_EQ(r.console(), c.console) << c.line;
  }
}

}  // namespace
