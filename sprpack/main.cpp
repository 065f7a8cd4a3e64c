/*
 * Hands runSprpack to the shared runMain, with std::cout as output.
 */
#include <iostream>

#include "common/cli.h"
#include "sprpack/sprpack.h"

int main(int argc, char** argv) {
  gfx::SpritePackerContext ctx(std::cout);
  return gfx::runMain(ctx, argc, argv, "sprpack", gfx::runSprpack);
}
