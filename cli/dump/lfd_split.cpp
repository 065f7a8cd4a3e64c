// LFD input: every member is copied to a file of its own, and the makefile's LFD block rebuilds
// the archive from those files.
#include <string>

#include "cli/dosnames.h"
#include "cli/dump/dumper.h"
#include "cli/dump/member_names.h"
#include "cli/messages.h"
#include "cli/names.h"
#include "gfxkit/formats/lfd.h"
#include "lib/formats/lfd/layout.h"

namespace gfxkit {

namespace {

// The extension of a known type, else "." and the type's first three characters.
std::string extensionForType(const uint8_t* type, bool& known) {
  std::string_view raw(reinterpret_cast<const char*>(type), lfd::kTypeSize);
  for (const lfd::TypeExtension& t : lfd::kExtensionByType)
    if (t.type == raw) {
      known = true;
      return std::string(t.extension);
    }
  known = false;
  std::string tail = plainText(fieldText(type, 3));
  for (char& c : tail)
    if (c == '.') c = '_';
  return "." + tail;
}

}  // namespace

FlowEnd unpackLfd(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".lfd") != kOk) return FlowEnd::Failed;
  std::string dir = ctx.command.file(2).substr(0, msg::kMaxName);
  ensureTrailingBackslash(dir);

  const uint64_t fileSize = sizeOf(input);
  uint32_t directoryBytes = 0;
  uint64_t position = 0;
  const bool readable = decodeLfdDirectory(input, directoryBytes, position);

  // The game takes the members its directory lists, and no more.
  const int32_t listed = int32_t(directoryBytes) / int32_t(lfd::kEntrySize);
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, dir, true);
    writeMakefileLine(ctx, "LFD " + shortNameOf(ctx.command.file(1)) + " " + std::to_string(listed));
  }

  // A member whose name another one already took (A beside a, or a/b beside a_b once made
  // plain) gets a number, so that no member overwrites another.
  MemberNames names(dir);
  LfdMemberEntry member;
  for (int32_t taken = 0; readable && position < fileSize && taken < listed; ++taken) {
    if (!decodeLfdMember(input, position, member)) break;
    const uint8_t* entry = member.bytes.data();
    bool known = false;
    std::string ext = extensionForType(entry + lfd::kTypeOffset, known);
    const std::string base = plainMemberName(fieldText(entry + lfd::kNameOffset, lfd::kNameSize));
    std::string fileName, outName;
    if (!names.next(base, ext, fileName, outName)) {
      ctx.console.text(Severity::Error, std::string(msg::kErrorCreating) + outName);
      return FlowEnd::Failed;
    }

    DataFile output;
    if (!startMemberFile(ctx, input, output, outName, member.dataOffset, member.size, "Damaged LFD"))
      return FlowEnd::Failed;
    position = member.dataOffset + member.size;
    ctx.console.endLine();
    if (ctx.makefileWanted) {
      std::string memberLine = fileName;
      if (!known) memberLine += " " + plainText(fieldText(entry + lfd::kTypeOffset, lfd::kTypeSize));
      writeMakefileLine(ctx, memberLine);
    }
    if (ctx.convertPictures && closeOutput(ctx, output) != kOk) return FlowEnd::Failed;
  }
  // Members stored after the listed ones are left where they are; say how many there are.
  unsigned unlisted = 0;
  while (readable && position < fileSize && decodeLfdMember(input, position, member)) {
    ++unlisted;
    position = member.dataOffset + member.size;
  }
  if (unlisted != 0)
    ctx.console.warning("Warning: " + std::to_string(unlisted) + " member" + (unlisted == 1 ? "" : "s") +
                        " not listed in the directory left out " + fileNameOf(input));
  return FlowEnd::Done;
}

}  // namespace gfxkit
