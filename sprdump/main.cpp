/*
 * Builds the sprite dumper's context on standard output, gives it an opener for the preview window
 * and starts the shared runner.
 */
#include "cli/main.h"

#include <iostream>
#include <string>

#include "cli/preview.h"
#include "cli/sprite_dump/sprdump.h"

int main(int argc, char** argv) {
  gfxkit::SpriteDumperContext ctx(std::cout);
  ctx.openScreen = [](std::string& whyNot) {
    return gfxkit::openPreviewWindow(gfxkit::PreviewStyle::SpriteDumper, whyNot);
  };
  return gfxkit::runMain(ctx, argc, argv, "sprdump", gfxkit::runSprdump);
}
