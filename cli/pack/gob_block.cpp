// The GOB block: builds an archive from member files, copied byte for byte, in the game's layout.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/report.h"
#include "gfxkit/formats/gob.h"
#include "lib/formats/gob/layout.h"

namespace gfxkit {

namespace {

// The words of a member line, comment cut but case kept: the second word is the member's name
// as it is to be stored. Switch words ("/x") are left out, as on an LFD member line. With
// slashPaths (the default console), a '/' inside the file's word separates its folders.
std::vector<std::string> memberWords(std::string line, bool slashPaths) {
  if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start && line[start] != '/') words.push_back(line.substr(start, i - start));
  }
  if (slashPaths && !words.empty()) std::replace(words[0].begin(), words[0].end(), '/', '\\');
  return words;
}

// Reads the next member line and copies the member's bytes.
Status addMember(PackerContext& ctx, ScriptReader& makefile, GobWriter& writer, DataFile& output) {
  std::string line;
  if (!readMemberLine(ctx, makefile, line, false)) return failLine(ctx);
  const std::vector<std::string> words = memberWords(line, !ctx.dos());
  if (!ctx.dos() && !words.empty()) ctx.lineNames.assign(1, words[0]);
  std::string memberFile = words.empty() ? std::string() : upperCase(words[0]).substr(0, ArgList::kMaxWord);
  // Without a name of its own the member is stored under its file's name part, upper-cased.
  std::string name = memberFile.substr(directoryOf(memberFile).size());
  bool fits = gob::isEightDotThree(name);
  if (words.size() >= 2) {
    name = words[1];
    fits = name.size() < gob::kNameSize;
  }
  if (!memberFile.empty() && !fits) {
    ctx.console.text(Severity::Error, "Error: Name longer than 8.3 file: " + name);
    return failLine(ctx);
  }
  DataFile input;
  if (openInput(ctx, input, memberFile, "") != kOk) return failLine(ctx);
  const uint64_t length = sizeOf(input);
  // Offsets and sizes are 32 bits wide: the whole archive must stay below 4 GiB.
  if (output.position() + length + gob::kCountSize > UINT32_MAX) {
    ctx.console.text(Severity::Error, "Error: GOB larger than 4 GB file: " + fileNameOf(input));
    return failLine(ctx);
  }
  writer.add(name, uint32_t(length));
  ctx.console.text("Adding " + fileNameOf(input));
  (void)copyRange(input, 0, length, output);
  ctx.console.endLine();
  return kOk;
}

}  // namespace

Status runGobBlock(PackerContext& ctx, Block& block) {
  const std::string& countWord = block.args.file(3);
  const ParsedInt parsed = parseInt(countWord);
  if (!parsed.ok() || parsed.value < 0) {
    reportSyntax(ctx, "Invalid number: " + countWord);
    return kFail;
  }
  // "/G=#": the byte after "GOB", for an archive rebuilt as it was (the game does not read it).
  uint8_t magicByte = gob::kMagicByte;
  if (const std::optional<std::string> byte = switchValue(block.args, block.line, 'G')) {
    const ParsedInt n = parseInt(*byte);
    if (!n.ok() || n.value < 0 || n.value > 255) {
      reportSyntax(ctx, "Bad GOB byte value: " + *byte);
      return kFail;
    }
    magicByte = uint8_t(n.value);
  }
  if (createBlockOutput(ctx, block, block.args.file(2), ".gob") != kOk) return failLine(ctx);
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(block.output));
  reportGameWarnings(ctx, gobMagicWarnings(magicByte), fileNameOf(block.output));
  ctx.blockLines.expected = size_t(parsed.value);
  GobWriter writer(block.output, magicByte);
  for (int32_t i = 0; i < parsed.value; ++i)
    if (addMember(ctx, block.makefile, writer, block.output) != kOk) return kFail;
  writer.finish();
  return finishBlockOutput(ctx, block);
}

}  // namespace gfxkit
