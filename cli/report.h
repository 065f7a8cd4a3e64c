#pragma once
// The one place where a codec's result becomes console text: its warnings, each as often as it
// was met, then its error, naming the file the bytes came from.
#include "cli/context.h"
#include "cli/datafile.h"
#include "cli/status.h"
#include "gfxkit/limits.h"
#include "gfxkit/result.h"

namespace gfxkit {

// kFail when the result is an error (its message printed), else kOk.
Status reportResult(ToolContext& ctx, const CodecResult& result, const DataFile& file);
// The warnings alone.
void reportWarnings(ToolContext& ctx, const CodecResult& result, const DataFile& file);
// A file that is written all the same though the game cannot show it as meant: the line
// "Warning: " + what + " file: " + name.
void reportFileWarning(ToolContext& ctx, std::string_view what, std::string_view name);
// Each of the places where the game would misread the file, a warning line each naming it.
void reportGameWarnings(ToolContext& ctx, const GameWarnings& warnings, std::string_view name);

// The warnings for a cell the game cannot show as written (the file is written all the same): a
// compressed value other than 0 and 1 (the game's loader takes the cell as plain while its
// renderer decodes it as coded), and coded columns taller than the game's column buffer.
void warnCellForm(ToolContext& ctx, uint32_t compressed, unsigned height, std::string_view name);

}  // namespace gfxkit
