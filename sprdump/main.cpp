#include <iostream>
#include <string>
#include <vector>

#include "common/dospath.h"
#include "common/preview.h"
#include "sprdump/sprdump.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  gfx::SpriteDumperContext ctx(std::cout);
  ctx.maxPixels = gfx::maxPixelsFromEnvironment(ctx.maxPixels);
  ctx.openScreen = [](std::string& whyNot) {
    return gfx::openPreviewWindow(gfx::PreviewStyle::SpriteDumper, whyNot);
  };
  gfx::runSprdump(ctx, gfx::joinCommandTail(args));
  std::cout.flush();
  return 0;
}
