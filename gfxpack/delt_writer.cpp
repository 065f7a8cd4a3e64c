#include "gfxpack/packer.h"

namespace gfx {

void packDelt(PackerContext& ctx) { ctx.console.line("Not built yet"); }
void runDeltBlock(PackerContext& ctx, ScriptReader&, ArgList&) { ctx.console.text("Not built yet"); reportLine(ctx); }

}  // namespace gfx
