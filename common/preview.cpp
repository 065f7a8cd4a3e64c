#include "common/preview.h"

namespace gfx {
// The preview logic: not built yet.

#ifndef GFXKIT_HAVE_SDL
std::unique_ptr<PreviewScreen> openPreviewWindow(PreviewStyle, std::string& whyNot) {
  whyNot = "this build has no SDL2";
  return nullptr;
}
#endif

}  // namespace gfx
