#pragma once
// The files gfxdump /m and sprdump /m write beside what they dump, for a program that dumps
// pictures itself (the browser page, a tool of its own): the names the dumpers give the
// pictures and archive members, and the makefile that rebuilds the file from them, line by line
// (the programs end every line with CR LF). gfxpack, and sprpack for a WAX, rebuild the file
// from them byte for byte.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/fme.h"
#include "gfxkit/formats/gob.h"
#include "gfxkit/formats/lfd.h"
#include "gfxkit/formats/wax.h"

namespace gfxkit {

// The command line of a dump: the file as named on it (the programs take it in upper case,
// "ZASPIN.BM"), the pictures' extension and the palette named, if any.
struct DumpCommand {
  std::string_view input;
  std::string_view pictureExtension = ".bmp";
  std::string_view palette;  // with its extension (".pal", ".plt"); empty for none
  uint8_t background = 0;    // DELT and ANIM: /0=#
};

struct DumpFiles {
  std::vector<std::string> pictures;  // the pictures (or members) in file order, as saved
  std::string makefile;               // the makefile's name
  std::vector<std::string> lines;     // its lines, without line ends
};

// gfxdump /m on a BM, an FME, a DELT or an ANIM.
DumpFiles bmDumpFiles(const BmFile& bm, const DumpCommand& command);
DumpFiles fmeDumpFiles(const FmeFile& fme, const DumpCommand& command);
DumpFiles deltDumpFiles(const DumpCommand& command);
DumpFiles animDumpFiles(const AnimFile& anim, const DumpCommand& command);
// sprdump /m on a WAX: the cells' pictures and the sprite makefile.
DumpFiles waxDumpFiles(const WaxFile& wax, const DumpCommand& command);
// gfxdump /m on a GOB or LFD into folder (File2 as the programs take it, upper case; "" for the
// current one): the members' file names (without the folder) and the archive's makefile. A
// member whose name repeats another's gets a number, as in the programs; nothing when a number
// would not fit.
DumpFiles gobDumpFiles(std::span<const GobMember> members, std::string_view input, std::string_view folder);
DumpFiles lfdDumpFiles(std::span<const LfdMember> members, std::string_view input, std::string_view folder);

}  // namespace gfxkit
