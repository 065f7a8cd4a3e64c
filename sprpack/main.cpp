#include <iostream>
#include <string>
#include <vector>

#include "common/dospath.h"
#include "sprpack/sprpack.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  gfx::SpritePackerContext ctx(std::cout);
  ctx.maxPixels = gfx::maxPixelsFromEnvironment(ctx.maxPixels);
  gfx::runSprpack(ctx, gfx::joinCommandTail(args));
  std::cout.flush();
  return 0;
}
