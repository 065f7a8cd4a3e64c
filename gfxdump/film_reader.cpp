#include "gfxdump/dumper.h"

namespace gfx {

FlowEnd unpackFilm(DumperContext& ctx) { ctx.console.line("Not built yet"); return FlowEnd::Done; }

}  // namespace gfx
