// Shows BMPs in the real preview window, for the window tests under Xvfb.
//   preview_probe [/s] picture.bmp [times]
//   preview_probe [/s] /a rate [/c colormap.cmp] first.bmp second.bmp ...
// /s takes SPRDUMP's keys instead of GFXDUMP's. The first form shows the picture up to `times`
// times (1 by default) under the window's own title. The second shows the first picture titled
// with its name and place, as a frame of an animation of all the pictures at `rate` frames per
// second, lit by the colormap when one is given. After each showing the result is printed as
// "Next" or "EndProgram", then "Done".
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/datafile.h"
#include "cli/picture_io.h"
#include "cli/preview.h"
#include "gfxkit/colormap.h"

namespace {

bool readPicture(const std::string& name, gfxkit::Picture& picture) {
  gfxkit::ToolContext ctx(std::cout);
  gfxkit::DataFile file;
  if (gfxkit::openInput(ctx, file, name, ".BMP") != gfxkit::kOk ||
      gfxkit::readPicture(ctx, file, picture, false) != gfxkit::kOk)
    return false;
  (void)file.close();
  return true;
}

class Pictures final : public gfxkit::AnimationSource {
 public:
  Pictures(std::vector<gfxkit::Picture> pictures, double rate)
      : pictures_(std::move(pictures)), rate_(rate) {}
  double rate() const override { return rate_; }
  size_t frameCount() const override { return pictures_.size(); }
  const gfxkit::Picture* frame(size_t i) override { return &pictures_[i]; }
  std::string place(size_t i) const override {
    return std::to_string(i + 1) + "/" + std::to_string(pictures_.size());
  }
  const gfxkit::Picture& first() const { return pictures_[0]; }

 private:
  std::vector<gfxkit::Picture> pictures_;
  double rate_;
};

int usage() {
  std::cerr << "usage: preview_probe [/s] picture.bmp [times]\n"
               "       preview_probe [/s] /a rate [/c colormap.cmp] first.bmp second.bmp ...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  size_t arg = 0;
  gfxkit::PreviewStyle style = gfxkit::PreviewStyle::Dumper;
  if (arg < args.size() && args[arg] == "/s") {
    style = gfxkit::PreviewStyle::SpriteDumper;
    ++arg;
  }
  double rate = 0;
  std::string colormapName;
  const bool animated = arg + 1 < args.size() && args[arg] == "/a";
  if (animated) {
    rate = std::atof(args[arg + 1].c_str());
    arg += 2;
    if (arg + 1 < args.size() && args[arg] == "/c") {
      colormapName = args[arg + 1];
      arg += 2;
    }
  }
  if (arg >= args.size()) return usage();

  std::vector<gfxkit::Picture> pictures;
  std::string firstName = args[arg];
  int times = 1;
  if (animated) {
    for (; arg < args.size(); ++arg) {
      pictures.emplace_back();
      if (!readPicture(args[arg], pictures.back())) return 1;
    }
  } else {
    pictures.emplace_back();
    if (!readPicture(args[arg++], pictures.back())) return 1;
    if (arg < args.size()) times = std::atoi(args[arg].c_str());
  }

  std::optional<gfxkit::Colormap> colormap;
  if (!colormapName.empty()) {
    std::ifstream in(colormapName, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    colormap.emplace();
    const gfxkit::ColormapResult result = gfxkit::decodeColormap(bytes, *colormap);
    if (!result.ok) {
      std::cout << result.message << std::endl;
      colormap.reset();
    }
  }

  std::string whyNot;
  auto screen = gfxkit::openPreviewWindow(style, whyNot);
  if (!screen) {
    std::cout << "No preview: " << whyNot << std::endl;
    return 3;
  }
  gfxkit::Preview preview(*screen, style);
  if (colormap) preview.setColormap(&*colormap);
  Pictures animation(std::move(pictures), rate);
  for (int i = 0; i < times; ++i) {
    const gfxkit::PreviewResult result =
        animated ? preview.show(
                       gfxkit::ShownPicture(animation.first(), firstName, animation.place(0), &animation, 0))
                 : preview.showPicture(animation.first());
    std::cout << (result == gfxkit::PreviewResult::Next ? "Next" : "EndProgram") << std::endl;
    if (result == gfxkit::PreviewResult::EndProgram) break;
  }
  preview.leaveGraphicsMode();
  std::cout << "Done" << std::endl;
  return 0;
}
