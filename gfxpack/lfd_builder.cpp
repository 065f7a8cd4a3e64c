// The LFD block: builds an archive from member files, copied byte for byte.
#include <array>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/formats/lfd.h"
#include "common/text.h"
#include "gfxpack/packer.h"

namespace gfx {

namespace {

using Entry = std::array<uint8_t, lfd::kEntrySize>;
static_assert(sizeof(Entry) == lfd::kEntrySize, "the directory is written as one array of entries");

Entry makeEntry(std::string_view type, std::string_view name, uint32_t size) {
  Entry e{};
  for (size_t i = 0; i < lfd::kTypeSize && i < type.size(); ++i) e[lfd::kTypeOffset + i] = uint8_t(type[i]);
  for (size_t i = 0; i < lfd::kNameSize && i < name.size(); ++i) e[lfd::kNameOffset + i] = uint8_t(name[i]);
  store32(&e[lfd::kSizeOffset], size);
  return e;
}

// An extension that is not in the table gives an empty string, which makes addMember ask for a
// tag.
std::string typeForExtension(std::string_view ext) {
  for (const lfd::TypeExtension& t : lfd::kTypeByExtension)
    if (t.extension == ext) return std::string(t.type);
  return {};
}

// Reads member line `index`, copies the member and fills its directory slot.
Status addMember(PackerContext& ctx, ScriptReader& makefile, Entry& entry) {
  std::string line;
  readScriptLine(ctx, makefile, line, true);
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
  if (openInput(ctx, ctx.input, memberFile, "") != kOk) {
    reportLine(ctx);
    return kFail;
  }
  // The size field is 32 bits wide; a larger file is stored with its first 4 GiB less one.
  uint64_t length = sizeOf(ctx.input);
  uint32_t size = length > UINT32_MAX ? UINT32_MAX : uint32_t(length);
  entry = makeEntry(type, baseNameOf(memberFile), size);
  writeChecked(ctx, ctx.output, entry.data(), entry.size());
  ctx.console.text("Adding " + fileNameOf(ctx.input));
  copyBytes(ctx, ctx.input, ctx.output, size, ctx.copyBuffer);
  ctx.console.endLine();
  closeFile(ctx, ctx.input);
  return kOk;
}

}  // namespace

void runLfdBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  const std::string& countWord = args.file(3);
  ParsedInt parsed = parseInt(countWord);
  if (!parsed.ok()) {
    reportSyntax(ctx, "Invalid number: " + countWord);
    return;
  }
  const int16_t count = int16_t(uint16_t(uint32_t(parsed.value)));
  if (createBlockOutput(ctx, args.file(2), ".lfd") != kOk) {
    reportLine(ctx);
    return;
  }
  ctx.console.line("Writing " + fileNameOf(ctx.output));

  // A negative count keeps its meaning: the directory entry's size is 16 times it, as a 32-bit
  // pattern, and no member follows.
  Entry directory = makeEntry(lfd::kDirectoryType, lfd::kDirectoryName, uint32_t(lfd::directorySize(count)));
  writeChecked(ctx, ctx.output, directory.data(), directory.size());
  if (count > 0) {
    // The directory is written once every member is in.
    std::vector<Entry> slots(static_cast<size_t>(count));
    seekTo(ctx, ctx.output, lfd::slotOffset(uint32_t(count)));
    for (Entry& slot : slots)
      if (addMember(ctx, makefile, slot) != kOk) return;
    seekTo(ctx, ctx.output, lfd::slotOffset(0));
    writeChecked(ctx, ctx.output, slots.data(), slots.size() * lfd::kEntrySize);
  }
  // Closed here so that a write the stream buffered and could not flush counts as well.
  closeFile(ctx, ctx.output);
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Write fault", ctx.output);
    return;
  }
  ctx.blockFailed = false;
}

}  // namespace gfx
