// The LFD block: builds an archive from member files, copied byte for byte.
#include <string>
#include <utility>
#include <vector>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/report.h"
#include "gfxkit/formats/lfd.h"
#include "gfxkit/formats/plt.h"
#include "lib/formats/lfd/layout.h"

namespace gfxkit {

namespace {

std::string typeForExtension(std::string_view ext) {
  for (const lfd::TypeExtension& t : lfd::kTypeByExtension)
    if (t.extension == ext) return std::string(t.type);
  return {};
}

// What the block learns of its members for the warnings of its palettes: whether the archive
// holds a FILM (a cut scene's does; a menu's does not), and its palettes by member name.
struct ArchivePalettes {
  bool film = false;
  std::vector<std::pair<std::string, PltFile>> palettes;
};

// Reads the next member line, copies the member after its entry.
Status addMember(PackerContext& ctx, ScriptReader& makefile, LfdWriter& writer, DataFile& output,
                 ArchivePalettes& seen) {
  std::string line;
  if (!readMemberLine(ctx, makefile, line, false)) return failLine(ctx);
  ArgList member;
  splitArgs(ctx, line, member);
  const std::string& memberFile = member.file(1);
  const std::string& tag = member.file(2);
  if (tag.size() > lfd::kTypeSize) {
    reportSyntax(ctx, "Invalid LFD tag:" + tag);
    return kFail;
  }
  std::string type = tag;
  if (type.empty()) {
    std::string ext = extensionOf(memberFile);
    type = typeForExtension(ext);
    if (type.empty()) {
      reportSyntax(ctx, "Unrecognized extension: " + ext + " you must supply a tag");
      return kFail;
    }
  }
  if (type.size() != lfd::kTypeSize) {
    reportSyntax(ctx, "Invalid tag:" + type);
    return kFail;
  }
  DataFile input;
  if (openInput(ctx, input, memberFile, "") != kOk) return failLine(ctx);
  // The size field is 32 bits wide; a larger file is stored with its first 4 GiB less one.
  const uint64_t length = sizeOf(input);
  const uint32_t size = length > UINT32_MAX ? UINT32_MAX : uint32_t(length);
  writer.addEntry(type, baseNameOf(memberFile), size);
  if (type == "FILM") seen.film = true;
  if (type == "PLTT" && length <= kPaletteFileMax) {
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    bytes.resize(input.read(0, bytes));
    if (Decoded<PltFile> plt = decodePltFile(bytes); plt.ok())
      seen.palettes.emplace_back(baseNameOf(memberFile), std::move(plt.value));
  }
  ctx.console.text("Adding " + fileNameOf(input));
  (void)copyRange(input, 0, size, output);
  ctx.console.endLine();
  return kOk;
}

}  // namespace

Status runLfdBlock(PackerContext& ctx, Block& block) {
  const std::string& countWord = block.args.file(3);
  ParsedInt parsed = parseInt(countWord);
  if (!parsed.ok()) {
    reportSyntax(ctx, "Invalid number: " + countWord);
    return kFail;
  }
  const int16_t count = int16_t(uint16_t(uint32_t(parsed.value)));
  if (createBlockOutput(ctx, block, block.args.file(2), ".lfd") != kOk) return failLine(ctx);
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(block.output));

  ctx.blockLines.expected = count > 0 ? size_t(count) : 0;
  LfdWriter writer(block.output, count);
  ArchivePalettes seen;
  for (int i = 0; i < count; ++i)
    if (addMember(ctx, block.makefile, writer, block.output, seen) != kOk) return kFail;
  writer.finish();
  // The palettes the game would misread: a cycle of rate 0, and in a menu's archive one that
  // does not start at colour 0 (the menus' reader puts that colour at index 0).
  for (const auto& [name, plt] : seen.palettes)
    for (const GameWarning& w : pltWarnings(plt, !seen.film))
      reportFileWarning(ctx, "PLTT " + name + ": " + w.text, fileNameOf(block.output));
  return finishBlockOutput(ctx, block);
}

}  // namespace gfxkit
