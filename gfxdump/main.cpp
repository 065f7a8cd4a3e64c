/*
 * Sets up a dumper context that prints to standard output and can open the preview window, then
 * runs it.
 */
#include <iostream>
#include <string>

#include "common/cli.h"
#include "common/preview.h"
#include "gfxdump/dumper.h"

int main(int argc, char** argv) {
  gfx::DumperContext ctx(std::cout);
  ctx.openScreen = [](std::string& whyNot) {
    return gfx::openPreviewWindow(gfx::PreviewStyle::Dumper, whyNot);
  };
  return gfx::runMain(ctx, argc, argv, "gfxdump", gfx::runGfxdump);
}
