/*
 * Runs the dumper on standard output, with a callback that opens the preview window only when
 * pictures are shown.
 */
#include "cli/main.h"

#include <iostream>
#include <string>

#include "cli/dump/dumper.h"
#include "cli/preview.h"

int main(int argc, char** argv) {
  gfxkit::DumperContext ctx(std::cout);
  ctx.openScreen = [](std::string& whyNot) {
    return gfxkit::openPreviewWindow(gfxkit::PreviewStyle::Dumper, whyNot);
  };
  return gfxkit::runMain(ctx, argc, argv, "gfxdump", gfxkit::runGfxdump);
}
