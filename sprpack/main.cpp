/*
 * Runs the sprite packer through the shared runner, with its console on standard output.
 */
#include "cli/main.h"

#include <iostream>

#include "cli/sprite_pack/sprpack.h"

int main(int argc, char** argv) {
  gfxkit::SpritePackerContext ctx(std::cout);
  return gfxkit::runMain(ctx, argc, argv, "sprpack", gfxkit::runSprpack);
}
