// LFD input: every member is copied to a file of its own, and the makefile's LFD block rebuilds
// the archive from those files.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/dospath.h"
#include "common/formats/lfd.h"
#include "common/messages.h"
#include "common/text.h"
#include "gfxdump/dumper.h"
#include "gfxdump/lfd_reader.h"

namespace gfx {

namespace {

// Texts from the archive may only ever name a file inside the output folder and must survive
// the makefile line: path separators and drive colons lose their meaning, and so do the
// characters that would split or cut the line (blanks, tabs, "#", control characters).
std::string plainText(std::string text) {
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || c == ' ' || c == '#' || u < 0x20 || u == 0x7F) c = '_';
  }
  return text;
}

// The member name as a file name: plain text without "..", never empty and never beginning
// with a dot (the packer would then read it without the INDIR folder).
std::string plainMemberName(const std::string& name) {
  std::string plain = plainText(name);
  for (size_t i = 0; i + 1 < plain.size(); ++i)
    if (plain[i] == '.' && plain[i + 1] == '.') plain[i] = plain[i + 1] = '_';
  if (plain.empty()) plain = "_";
  if (plain[0] == '.') plain[0] = '_';
  return plain;
}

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

FlowEnd unpackLfd(DumperContext& ctx) {
  if (openInput(ctx, ctx.input, ctx.command.file(1), ".lfd") != kOk) return FlowEnd::Done;
  std::string dir = ctx.command.file(2).substr(0, msg::kMaxName);
  ensureTrailingBackslash(dir);

  const uint64_t fileSize = sizeOf(ctx.input);
  uint32_t directoryBytes = 0;
  uint64_t position = 0;
  const bool readable = decodeLfdDirectory(ctx.input, directoryBytes, position);

  // The game takes the members its directory lists, and no more.
  const int32_t listed = int32_t(directoryBytes) / int32_t(lfd::kEntrySize);
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, dir, true);
    writeMakefileLine(ctx, "LFD " + shortNameOf(ctx.command.file(1)) + " " + std::to_string(listed));
  }

  // The names written so far, case-blind as the file system lookup is: a member whose name
  // another one already took (A beside a, or a/b beside a_b once made plain) gets a number, so
  // that no member overwrites another.
  std::unordered_set<std::string> written;
  std::unordered_map<std::string, unsigned> lastNumber;
  LfdMemberEntry member;
  for (int32_t taken = 0; readable && position < fileSize && taken < listed; ++taken) {
    if (!decodeLfdMember(ctx.input, position, member)) break;
    const uint8_t* entry = member.bytes.data();
    bool known = false;
    std::string ext = extensionForType(entry + lfd::kTypeOffset, known);
    const std::string base = plainMemberName(fieldText(entry + lfd::kNameOffset, lfd::kNameSize));
    std::string fileName = base + ext;
    std::string outName = (dir + fileName).substr(0, msg::kMaxName);
    if (written.count(lowerCase(outName))) {
      unsigned& n = lastNumber[base + '/' + ext];  // numbers below it are taken for good
      do {
        fileName = base + "_" + std::to_string(++n) + ext;
        if (dir.size() + fileName.size() - ext.size() >
            msg::kMaxName) {  // the number itself would be cut off
          ctx.console.text(std::string(msg::kErrorCreating) + outName);
          return FlowEnd::Done;
        }
        outName = (dir + fileName).substr(0, msg::kMaxName);
      } while (written.count(lowerCase(outName)));
    }
    written.insert(lowerCase(outName));

    if (ctx.convertPictures) {
      // A member named like the archive or the makefile (a TEXT member "brief" of BRIEF.LFD
      // with /m) would truncate a file that is still being read or written.
      if (wouldOverwriteOpenFile(ctx, composeName(ctx.dirs.outDir, outName, ""))) {
        ctx.console.text(std::string(msg::kErrorCreating) + outName);
        return FlowEnd::Done;
      }
      if (createOutput(ctx, ctx.output, outName, "") != kOk) return FlowEnd::Done;
      ctx.console.text("Writing " + outName);
      if (copyRange(ctx.input, member.dataOffset, member.size, ctx.output) < member.size) {
        // The archive ended inside this member: no half member is left behind.
        ctx.console.endLine();
        deleteOutput(ctx, ctx.output);
        return FlowEnd::Done;
      }
    } else {
      ctx.console.text(outName + " " + std::to_string(member.size) + " bytes");
    }
    position = member.dataOffset + member.size;
    ctx.console.endLine();
    if (ctx.makefileWanted) {
      std::string memberLine = fileName;
      if (!known) memberLine += " " + plainText(fieldText(entry + lfd::kTypeOffset, lfd::kTypeSize));
      writeMakefileLine(ctx, memberLine);
    }
    if (ctx.convertPictures && closeOutput(ctx, ctx.output) != kOk) return FlowEnd::Done;
  }
  // Members stored after the listed ones are left where they are; say how many there are.
  unsigned unlisted = 0;
  while (readable && position < fileSize && decodeLfdMember(ctx.input, position, member)) {
    ++unlisted;
    position = member.dataOffset + member.size;
  }
  if (unlisted != 0)
    ctx.console.line("Warning: " + std::to_string(unlisted) + " member" + (unlisted == 1 ? "" : "s") +
                     " not listed in the directory left out " + fileNameOf(ctx.input));
  return FlowEnd::Done;
}

}  // namespace gfx
