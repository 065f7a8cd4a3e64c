#include "common/preview.h"

namespace gfx {
// The SDL2 window: not built yet.
std::unique_ptr<PreviewScreen> openPreviewWindow(PreviewStyle, std::string& whyNot) {
  whyNot = "not built yet";
  return nullptr;
}
}  // namespace gfx
