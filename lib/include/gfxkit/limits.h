#pragma once
// The game's limits. A file past one is still read and written as it stands, but the game misreads
// it; each format's check (fntWarnings, fontWarnings, pltWarnings, cmpWarnings, fmeWarnings,
// waxWarnings, gobWarnings) says where, a warning a line.
#include <cstdint>
#include <string>
#include <vector>

namespace gfxkit {

enum class GameLimit : uint8_t {
  Shift,          // FME, WAX: an X or Y shift outside -32768..32767 (the game keeps 16 bits)
  CycleRate,      // PLT: a colour cycle of rate 0 (the game divides by it)
  UnusedCycles,   // PLT: cycles past the fourth (the game uses 4 at the most)
  MenuPalette,    // PLT: a menu's palette that does not start at colour 0
  HudColour,      // CMP: a world colour shown as one of 24..31, which the HUD rewrites
  RampDecreases,  // CMP: a light ramp that goes down
  FontHeight,     // FONT: glyphs higher than 22 pixels
  FontWidth,      // FONT: a glyph width that is not a multiple of 8
  FontRange,      // FONT: characters past 255
  FntRange,       // FNT: a last character below the first
  GobMagic,       // GOB: a byte other than 0x0A after "GOB"
};

struct GameWarning {
  GameLimit limit;
  std::string text;  // the line's text, without the file's name: "X shift -70000 outside ..."
  bool operator==(const GameWarning&) const = default;
};
using GameWarnings = std::vector<GameWarning>;

// The shift the game places a picture at: the low 16 bits of the one stored (-70000 is -4464).
int16_t gameShift(int32_t shift);
// A warning for each of the shifts outside -32768..32767: "X shift -70000 outside -32768..32767,
// placed at -4464 by the game".
GameWarnings shiftWarnings(int32_t xshift, int32_t yshift);

}  // namespace gfxkit
