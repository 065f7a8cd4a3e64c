// GOB input: every member is copied to a file of its own (or listed with /V), and the makefile's
// GOB block rebuilds the archive from those files.
#include <cctype>
#include <string>

#include "cli/datafile.h"
#include "cli/dump/dumper.h"
#include "cli/messages.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/gob.h"
#include "lib/formats/gob/layout.h"
#include "lib/makefiles/member_names.h"

namespace gfxkit {

// The member names are cut where every other name of the programs is.
static_assert(msg::kMaxName == kMaxMemberPath);

namespace {}  // namespace

FlowEnd unpackGob(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".gob") != kOk) return FlowEnd::Failed;
  std::string dir = ctx.command.file(2).substr(0, msg::kMaxName);
  ensureTrailingBackslash(dir);

  // Every entry is checked against the file first: a damaged GOB leaves no member behind.
  // The game does not look at the byte after "GOB": a GOB with another one is read, warned of,
  // and its makefile keeps the byte.
  GobDirectory gob;
  if (reportResult(ctx, decodeGob(input, gob, true), input) != kOk) return FlowEnd::Failed;
  reportGameWarnings(ctx, gobMagicWarnings(gob.magicByte), fileNameOf(input));

  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, dir, true);
    std::string statement =
        "GOB " + shortNameOf(ctx.command.file(1)) + " " + std::to_string(gob.members.size());
    if (gob.magicByte != gob::kMagicByte) statement += " /g=" + hexByte(gob.magicByte);
    writeMakefileLine(ctx, statement);
  }
  MemberNames names(dir);
  for (const GobMember& member : gob.members) {
    const size_t dot = member.name.rfind('.');
    const std::string stem = dot == std::string::npos ? member.name : member.name.substr(0, dot);
    const std::string ext =
        dot == std::string::npos ? std::string() : "." + plainText(member.name.substr(dot + 1));
    std::string fileName, outName;
    if (!names.next(plainMemberName(stem), ext, fileName, outName)) {
      ctx.console.text(Severity::Error, std::string(msg::kErrorCreating) + shownName(ctx, outName));
      return FlowEnd::Failed;
    }
    DataFile output;
    if (!startMemberFile(ctx, input, output, outName, member.offset, member.size, msg::kReadFault))
      return FlowEnd::Failed;
    ctx.console.endLine();
    if (ctx.makefileWanted) {
      writeMakefileLine(ctx, gobMemberLine(fileName, member.name));
    }
    if (ctx.convertPictures && closeOutput(ctx, output) != kOk) return FlowEnd::Failed;
  }
  return FlowEnd::Done;
}

}  // namespace gfxkit
