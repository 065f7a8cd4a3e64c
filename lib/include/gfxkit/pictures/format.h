#pragma once
// The picture file formats, one row each. A program chooses a format through this table only:
// adding a format is its codec, its row, its tests and its fuzz target. decodePicture and
// encodePicture: a picture file over bytes, through the table.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

enum class PictureType { Bmp, Pcx, Png };

struct PictureFormat {
  PictureType type;
  std::string_view extension;     // lower case, as outputs are named: ".bmp"
  std::string_view makefileWord;  // the sprite makefile's field for a cell of this format: "BMP"
  char switchLetter;              // the switch that asks for this format ('X'), 0 for the default
  // Whether a file's first bytes are of this format.
  bool (*probe)(std::span<const uint8_t> head);
  CodecResult (*decode)(ByteSource& source, const DecodeLimits& limits, Picture& picture);
  // False when the picture cannot be written in this format (the caller reports it).
  bool (*encode)(ByteSink& sink, const Picture& picture);
  // Whether this build reads and writes the format (PNG needs libspng); a format it has not
  // refuses every file and every picture.
  bool available;
};

std::span<const PictureFormat> pictureFormats();
const PictureFormat& pictureFormat(PictureType type);
// The format with this extension (any case), or null.
const PictureFormat* pictureFormatByExtension(std::string_view extension);
// The format with this makefile word (any case), or null.
const PictureFormat* pictureFormatByWord(std::string_view word);
// The format the switch letters ask for (the last row whose letter is among them), or null.
const PictureFormat* pictureFormatBySwitches(std::string_view switches);
// The format a name asks for by its extension, when that is not the default BMP; else null.
const PictureFormat* pictureFormatNamed(std::string_view name);
// The format of a file that starts with head: PNG by its signature whatever was asked; else the
// format asked for, except that a file asked for as PNG that is none is taken for what its
// first bytes say (BMP or PCX), or left to the PNG reader to refuse.
const PictureFormat& pictureFormatOfContent(std::span<const uint8_t> head, const PictureFormat& asked);
// A picture named name: the forced format when there is one, else the one its extension names,
// else BMP.
const PictureFormat& pictureFormatFor(std::string_view name, const PictureFormat* forced = nullptr);

// The format whose content probe takes these first bytes (PNG, BMP or PCX), or null.
const PictureFormat* pictureFormatOf(std::span<const uint8_t> head);
// The picture in bytes, in the format its content says (pictureFormatOf): NotPicture when none
// takes it, else the errors of that format's decoder (NoPng for a PNG when the build has no
// PNG library), LowMemory and TooLarge when the limits refuse the picture, before it is
// allocated. A picture with a palette keeps its indices; a true-colour one (trueColour) holds
// its colours and waits for mapToPalette (or mapTrueColour). Warnings (a bad PCX line) come
// with a good result.
Decoded<Picture> decodePicture(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// Why the picture cannot be written as a type file, empty when it can: the build has no such
// format, the pixels do not fill the picture's size, the picture is true colour (map it first),
// or it is a PNG of no pixels.
std::string_view pictureFault(const Picture& picture, PictureType type);
// The picture's indices and palette as a file of that type, as the programs write it; empty
// when pictureFault refuses it.
std::vector<uint8_t> encodePicture(const Picture& picture, PictureType type);
// The same into sink; false, with the sink untouched, when pictureFault refuses it.
[[nodiscard]] bool encodePicture(ByteSink& sink, const Picture& picture, PictureType type);

}  // namespace gfxkit
