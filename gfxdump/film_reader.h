#pragma once
// The FILM decoder: the records of a FILM, as far as they go.
#include "common/byteio.h"
#include "common/codec.h"
#include "common/film_script.h"

namespace gfx {

// What was read: a FILM cut short keeps the blocks and records before the cut.
struct FilmRead {
  FilmScript script;
  bool haveHeader = false;  // the 6-byte header was there
  bool haveEnd = false;     // the END block was there
};

// UnexpectedEof when the records end early or a record's size cannot be right; FilmVersion
// warning for a version other than 4.
CodecResult decodeFilm(ByteSource& source, FilmRead& film);

}  // namespace gfx
