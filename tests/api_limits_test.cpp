// The game's limits on X and Y shifts: the game keeps their low 16 bits, and each shift outside
// -32768..32767 is a warning of its own, for an FME and for each frame of a WAX.
#include <gtest/gtest.h>

#include "gfxkit/formats/fme.h"
#include "gfxkit/formats/wax.h"
#include "gfxkit/limits.h"

namespace {

using gfxkit::GameLimit;
using gfxkit::GameWarnings;

TEST(GameLimits, ShiftsOutside16BitsAreWarnedOfWithWhereTheGamePlacesThem) {
  const struct {
    int32_t x, y;
    GameWarnings warnings;
  } cases[] = {
      {0, 0, {}},
      {-32768, 32767, {}},
      {-70000, 5, {{GameLimit::Shift, "X shift -70000 outside -32768..32767, placed at -4464 by the game"}}},
      {0, 32768, {{GameLimit::Shift, "Y shift 32768 outside -32768..32767, placed at -32768 by the game"}}},
      {-32769,
       INT32_MAX,
       {{GameLimit::Shift, "X shift -32769 outside -32768..32767, placed at 32767 by the game"},
        {GameLimit::Shift, "Y shift 2147483647 outside -32768..32767, placed at -1 by the game"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gfxkit::shiftWarnings(c.x, c.y), c.warnings) << c.x << " " << c.y;
    gfxkit::FmeFile fme;
    fme.xshift = c.x;
    fme.yshift = c.y;
    EXPECT_EQ(gfxkit::fmeWarnings(fme), c.warnings) << c.x << " " << c.y;
  }
  EXPECT_EQ(gfxkit::gameShift(-70000), -4464);
  EXPECT_EQ(gfxkit::gameShift(65536 + 12), 12);
  EXPECT_EQ(gfxkit::gameShift(INT32_MIN), 0);
}

TEST(GameLimits, EachWaxFrameIsNamedByItsNumber) {
  gfxkit::WaxFile wax;
  wax.frames = {{-10, -20, 0, 0}, {100000, 0, 0, 0}, {0, -40000, 1, 0}};
  EXPECT_EQ(
      gfxkit::waxWarnings(wax),
      (GameWarnings{
          {GameLimit::Shift, "Frame 1: X shift 100000 outside -32768..32767, placed at -31072 by the game"},
          {GameLimit::Shift, "Frame 2: Y shift -40000 outside -32768..32767, placed at 25536 by the game"}}));
  wax.frames.resize(1);
  EXPECT_TRUE(gfxkit::waxWarnings(wax).empty());
}

}  // namespace
