#include "gfxpack/packer.h"

namespace gfx {

void packFme(PackerContext& ctx) { ctx.console.line("Not built yet"); }
void runFrameBlock(PackerContext& ctx, ScriptReader&, ArgList&) { ctx.console.text("Not built yet"); reportLine(ctx); }

}  // namespace gfx
