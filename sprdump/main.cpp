/*
 * Gives runMain the sprite dumper's context, whose openScreen hook opens a preview window when
 * runSprdump is to show cells.
 */
#include <iostream>
#include <string>

#include "common/cli.h"
#include "common/preview.h"
#include "sprdump/sprdump.h"

int main(int argc, char** argv) {
  gfx::SpriteDumperContext ctx(std::cout);
  ctx.openScreen = [](std::string& whyNot) {
    return gfx::openPreviewWindow(gfx::PreviewStyle::SpriteDumper, whyNot);
  };
  return gfx::runMain(ctx, argc, argv, "sprdump", gfx::runSprdump);
}
