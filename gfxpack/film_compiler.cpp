#include "gfxpack/packer.h"

namespace gfx {

void runFilmBlock(PackerContext& ctx, ScriptReader&, ArgList&) { ctx.console.text("Not built yet"); reportLine(ctx); }

}  // namespace gfx
