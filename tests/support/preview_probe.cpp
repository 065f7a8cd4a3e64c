// Shows one BMP in the real preview window, for the window test under Xvfb.
//   preview_probe [/s] picture.bmp [times]
// /s takes SPRDUMP's keys instead of GFXDUMP's. The picture is shown up to `times` times (1 by
// default); after each showing the result is printed as "Next" or "EndProgram", then "Done".
#include <cstdlib>
#include <iostream>
#include <string>

#include "common/datafile.h"
#include "common/picture_io.h"
#include "common/preview.h"

int main(int argc, char** argv) {
  gfx::PreviewStyle style = gfx::PreviewStyle::Dumper;
  int arg = 1;
  if (arg < argc && std::string(argv[arg]) == "/s") {
    style = gfx::PreviewStyle::SpriteDumper;
    ++arg;
  }
  if (arg >= argc) {
    std::cerr << "usage: preview_probe [/s] picture.bmp [times]\n";
    return 2;
  }
  const std::string name = argv[arg++];
  const int times = arg < argc ? std::atoi(argv[arg]) : 1;

  gfx::ToolContext ctx(std::cout);
  gfx::DataFile file;
  gfx::Picture picture;
  if (gfx::openInput(ctx, file, name, ".BMP") != gfx::kOk ||
      gfx::readPicture(ctx, file, picture, false) != gfx::kOk)
    return 1;
  (void)file.close();

  std::string whyNot;
  auto screen = gfx::openPreviewWindow(style, whyNot);
  if (!screen) {
    std::cout << "No preview: " << whyNot << std::endl;
    return 3;
  }
  gfx::Preview preview(*screen, style);
  for (int i = 0; i < times; ++i) {
    const gfx::PreviewResult result = preview.showPicture(picture);
    std::cout << (result == gfx::PreviewResult::Next ? "Next" : "EndProgram") << std::endl;
    if (result == gfx::PreviewResult::EndProgram) break;
  }
  preview.leaveGraphicsMode();
  std::cout << "Done" << std::endl;
  return 0;
}
