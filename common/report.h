#pragma once
// The one place where a codec's result becomes console text: its warnings, each as often as it
// was met, then its error, naming the file the bytes came from.
#include "common/codec.h"
#include "common/context.h"
#include "common/datafile.h"
#include "common/status.h"

namespace gfx {

// kFail when the result is an error (its message printed), else kOk.
Status reportResult(ToolContext& ctx, const CodecResult& result, const DataFile& file);
// The warnings alone.
void reportWarnings(ToolContext& ctx, const CodecResult& result, const DataFile& file);
// A file that is written all the same though the game cannot show it as meant: the line
// "Warning: " + what + " file: " + name.
void reportFileWarning(ToolContext& ctx, std::string_view what, std::string_view name);

}  // namespace gfx
