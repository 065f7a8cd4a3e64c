#include <iostream>
#include <string>
#include <vector>

#include "common/dospath.h"
#include "gfxdump/dumper.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  gfx::DumperContext ctx(std::cout);
  ctx.maxPixels = gfx::maxPixelsFromEnvironment(ctx.maxPixels);
  ctx.openScreen = [](std::string& whyNot) {
    return gfx::openPreviewWindow(gfx::PreviewStyle::Dumper, whyNot);
  };
  gfx::runGfxdump(ctx, gfx::joinCommandTail(args));
  std::cout.flush();
  return 0;
}
