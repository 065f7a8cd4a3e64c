#pragma once
// What kind of file a name holds, so that no program writes one kind of file over another: a
// game file over a picture the user drew, or a picture over a game file.
#include <cstdint>
#include <span>
#include <string_view>

namespace gfx {

enum class FileKind { Unknown, Picture, GameFile, Text };

// The kind of an existing file from its first bytes (pictures and the game files with a magic
// number) and, for the game formats that have none, its extension.
FileKind kindOfContent(std::span<const uint8_t> head, std::string_view extension);
// The kind an output with this default extension is (".bm" a game file, ".bmp" a picture, ".txt"
// text); Unknown for any other, which replaces whatever it finds.
FileKind kindOfOutput(std::string_view defaultExtension);
// The words for a kind in a message: "picture", "game file", "text file".
std::string_view kindName(FileKind kind);

}  // namespace gfx
