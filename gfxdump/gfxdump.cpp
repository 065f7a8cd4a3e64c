#include "gfxdump/dumper.h"

namespace gfx {

void runGfxdump(DumperContext& ctx, std::string commandTail) {
  ctx.commandTail = std::move(commandTail);
  ctx.console.line("Not built yet");
}

void writeMakefileHeader(DumperContext&, std::string_view, bool) {}
void writeMakefileLine(DumperContext&, std::string_view) {}
FlowEnd showIfWanted(DumperContext&) { return FlowEnd::Done; }
void loadPictureOutputPalette(DumperContext&, std::string_view) {}

}  // namespace gfx
