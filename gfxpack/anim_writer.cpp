#include "gfxpack/packer.h"

namespace gfx {

void runAnimBlock(PackerContext& ctx, ScriptReader&, ArgList&) { ctx.console.text("Not built yet"); reportLine(ctx); }

}  // namespace gfx
