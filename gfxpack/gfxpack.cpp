#include "gfxpack/packer.h"

namespace gfx {

void runGfxpack(PackerContext& ctx, std::string commandTail) {
  ctx.commandTail = std::move(commandTail);
  ctx.console.line("Not built yet");
}

}  // namespace gfx
