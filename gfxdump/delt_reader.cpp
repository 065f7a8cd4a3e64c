#include "gfxdump/dumper.h"

namespace gfx {

FlowEnd unpackDelt(DumperContext& ctx) { ctx.console.line("Not built yet"); return FlowEnd::Done; }
FlowEnd unpackAnim(DumperContext& ctx) { ctx.console.line("Not built yet"); return FlowEnd::Done; }

}  // namespace gfx
