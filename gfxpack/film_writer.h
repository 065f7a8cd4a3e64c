#pragma once
// The FILM coder.
#include "common/byteio.h"
#include "common/film_script.h"

namespace gfx {

// The whole FILM: header, every block with its records, the END block.
void encodeFilm(ByteSink& sink, const FilmScript& script);

}  // namespace gfx
