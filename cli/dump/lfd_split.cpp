// LFD input: every member is copied to a file of its own, and the makefile's LFD block rebuilds
// the archive from those files.
#include <algorithm>
#include <string>

#include "cli/dosnames.h"
#include "cli/dump/dumper.h"
#include "cli/messages.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/lfd.h"
#include "gfxkit/formats/plt.h"
#include "lib/core/bytes.h"
#include "lib/formats/lfd/layout.h"
#include "lib/makefiles/member_names.h"

namespace gfxkit {

namespace {}  // namespace

namespace {

// The palettes of the archive the game would misread: a cycle of rate 0, and in a menu's
// archive (one without a FILM: cut scenes have theirs) a palette that does not start at colour
// 0, which the menus' reader puts at index 0.
void warnOfPalettes(DumperContext& ctx, const LfdArchive& lfd, const std::string& name) {
  const bool menu = std::none_of(lfd.members().begin(), lfd.members().end(),
                                 [](const LfdMember& m) { return m.type == "FILM"; });
  for (const LfdMember& member : lfd.members()) {
    if (member.type != "PLTT") continue;
    const Decoded<std::vector<uint8_t>> bytes = lfd.read(member);
    if (!bytes.ok()) continue;
    const Decoded<PltFile> plt = decodePltFile(*bytes);
    if (!plt.ok()) continue;
    for (const GameWarning& w : pltWarnings(*plt, menu))
      reportFileWarning(ctx, "PLTT " + plainText(member.name) + ": " + w.text, name);
  }
}

}  // namespace

FlowEnd unpackLfd(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".lfd") != kOk) return FlowEnd::Failed;
  std::string dir = ctx.command.file(2).substr(0, msg::kMaxName);
  ensureTrailingBackslash(dir);

  // Every member the directory lists is checked against the file first: a damaged LFD leaves no
  // member behind. The game takes the members its directory lists, and no more.
  const Decoded<LfdArchive> lfd = openLfd(input);
  if (reportResult(ctx, lfd.result, input) != kOk) return FlowEnd::Failed;
  warnOfPalettes(ctx, *lfd, fileNameOf(input));
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, dir, true);
    writeMakefileLine(
        ctx, "LFD " + shortNameOf(ctx.command.file(1)) + " " + std::to_string(lfd->members().size()));
  }

  // A member whose name another one already took (A beside a, or a/b beside a_b once made
  // plain) gets a number, so that no member overwrites another.
  MemberNames names(dir);
  uint64_t position = lfd::kEntrySize;
  if (uint8_t entry[lfd::kEntrySize]; input.read(0, entry) == sizeof entry)
    position += load32(entry + lfd::kSizeOffset);
  for (const LfdMember& member : lfd->members()) {
    bool known = false;
    std::string ext = extensionForType(member.type, known);
    const std::string base = plainMemberName(member.name);
    std::string fileName, outName;
    if (!names.next(base, ext, fileName, outName)) {
      ctx.console.text(Severity::Error, std::string(msg::kErrorCreating) + shownName(ctx, outName));
      return FlowEnd::Failed;
    }

    DataFile output;
    if (!startMemberFile(ctx, input, output, outName, member.offset, member.size, msg::kReadFault))
      return FlowEnd::Failed;
    position = member.offset + member.size;
    ctx.console.endLine();
    if (ctx.makefileWanted) {
      std::string memberLine = fileName;
      if (!known) memberLine += " " + plainText(member.type);
      writeMakefileLine(ctx, memberLine);
    }
    if (ctx.convertPictures && closeOutput(ctx, output) != kOk) return FlowEnd::Failed;
  }
  // Members stored after the listed ones are left where they are; say how many there are.
  const uint64_t fileSize = sizeOf(input);
  unsigned unlisted = 0;
  LfdMemberEntry member;
  while (position < fileSize && decodeLfdMember(input, position, member)) {
    ++unlisted;
    position = member.dataOffset + member.size;
  }
  if (unlisted != 0)
    ctx.console.warning("Warning: " + std::to_string(unlisted) + " member" + (unlisted == 1 ? "" : "s") +
                        " not listed in the directory left out " + fileNameOf(input));
  return FlowEnd::Done;
}

}  // namespace gfxkit
