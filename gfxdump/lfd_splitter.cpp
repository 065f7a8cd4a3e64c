#include "gfxdump/dumper.h"

namespace gfx {

FlowEnd unpackLfd(DumperContext& ctx) { ctx.console.line("Not built yet"); return FlowEnd::Done; }

}  // namespace gfx
