#pragma once
// The picture file formats, one row each. A program chooses a format through this table only:
// adding a format is its codec, its row, its tests and its fuzz target.
#include <span>
#include <string_view>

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

}  // namespace gfxkit
