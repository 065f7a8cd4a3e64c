#pragma once
// What kind of file a name holds, so that no program writes one kind of file over another: a
// game file over a picture the user drew, a picture over a game file, either over a palette or a
// palette over them.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gfxkit {

enum class FileKind { Unknown, Picture, GameFile, Palette, Text };

// The kind of an existing file from its first bytes (pictures and the game files with a magic
// number) and, for the game formats that have none, its extension.
FileKind kindOfContent(std::span<const uint8_t> head, std::string_view extension);
// The kind an output with this default extension is (".bm" a game file, ".bmp" a picture, ".txt"
// text); Unknown for any other, which replaces whatever it finds.
FileKind kindOfOutput(std::string_view defaultExtension);
// The words for a kind in a message: "picture", "game file", "palette", "text file".
std::string_view kindName(FileKind kind);
// Whether a picture file of these first bytes (at least 64 of them) holds true colour or alpha:
// an RGB, grey or alpha PNG, an indexed one with a transparency chunk, a BMP of more than 8 bits.
bool isTrueColourPicture(std::span<const uint8_t> head);

// What a file is and the program of the suite that reads it, for the hint after an error.
struct FileHandler {
  std::string_view what;     // "a WAX sprite"
  std::string_view program;  // "SPRDUMP"
};
// None when the file is of no kind the suite knows.
std::optional<FileHandler> handlerOf(std::span<const uint8_t> head, std::string_view extension);

}  // namespace gfxkit
