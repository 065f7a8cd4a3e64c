// /R: a whole archive (GOB or LFD) into a tree of pictures and makefiles in one run. Each member
// the suite reads is dumped into a folder of its own with the makefile that rebuilds it; each
// other member is copied as it is; a top makefile runs the members' makefiles (MAKE) and then
// builds the archive again from what they make.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/dump/dumper.h"
#include "cli/messages.h"
#include "cli/names.h"
#include "cli/progress.h"
#include "cli/rebuild.h"
#include "cli/report.h"
#include "cli/sprite_dump/sprdump.h"
#include "gfxkit/formats/gob.h"
#include "gfxkit/formats/lfd.h"
#include "lib/formats/gob/layout.h"
#include "lib/makefiles/member_names.h"
#include "platform/files.h"

namespace gfxkit {

namespace {

enum class MemberKind { Pictures, Sprite, Copy };

// The member's kind by its extension: what gfxdump dumps, what sprdump dumps, the rest copied.
MemberKind kindOfMember(const std::string& ext) {
  const std::string e = lowerCase(ext);
  if (e == ".bm" || e == ".fme" || e == ".dlt" || e == ".anm" || e == ".flm" || e == ".fnt" || e == ".fon" ||
      e == ".cmp")
    return MemberKind::Pictures;
  if (e == ".wax") return MemberKind::Sprite;
  return MemberKind::Copy;
}

struct TreeMember {
  std::string name;  // as stored
  std::string type;  // an LFD member's
  uint64_t offset = 0;
  uint32_t size = 0;
  MemberKind kind = MemberKind::Copy;
  std::string folder;     // a dumped member's folder below the tree (a DOS name ending in '\')
  std::string file;       // the member's file below the tree: its copy, or what its makefile makes
  std::string makefile;   // a dumped member's makefile below the tree; empty when copied
  bool typeKnown = true;  // an LFD member of a type the packer tells by the extension
};

// A name below the tree in the top makefile's words: as the files are made, in lower case, with
// '/' between folders in the default console.
std::string madeName(const DumperContext& ctx, std::string name) {
  if (ctx.dos()) return name;
  std::replace(name.begin(), name.end(), '\\', '/');
  return lowerCase(name);
}

// Writes bytes as the file name (a DOS name); false, with the error said, when it cannot be.
bool writeMemberFile(DumperContext& ctx, const std::string& name, const std::vector<uint8_t>& bytes) {
  DataFile file;
  if (createOutputOfKind(
          ctx, file, name, "",
          kindOfContent({bytes.data(), std::min<size_t>(bytes.size(), 16)}, extensionOf(name))) != kOk) {
    ctx.console.endLine();
    return false;
  }
  file.write(bytes.data(), bytes.size());
  return closeOutput(ctx, file) == kOk;
}

// Dumps the member whose bytes are in its file with a run of gfxdump or sprdump of its own, /m
// and the switches of the picture format given; true when that run wrote its makefile.
bool dumpMember(DumperContext& ctx, const std::string& tree, TreeMember& m) {
  std::string tail = " /m";
  for (char letter : {'X', 'P'})
    if (ctx.command.has(letter)) tail += std::string(" /") + letter;
  const std::string stem = tree + m.folder + baseNameOf(m.file);
  tail += " " + tree + m.file + " " + stem;
  if (!ctx.paletteName.empty()) tail += " " + ctx.paletteName;
  size_t errors = 0;
  if (m.kind == MemberKind::Sprite) {
    SpriteDumperContext inner(ctx.console.output(), ctx.workDir);
    startInside(ctx, inner);
    inner.makefileNamesPalette = false;
    runSprdump(inner, tail);
    inner.console.finish();
    errors = inner.console.errorLines();
  } else {
    DumperContext inner(ctx.console.output(), ctx.workDir);
    startInside(ctx, inner);
    inner.makefileNamesPalette = false;
    runGfxdump(inner, tail);
    inner.console.finish();
    errors = inner.console.errorLines();
  }
  ctx.console.countErrorLines(errors);
  if (errors != 0) return false;
  m.makefile = m.folder + baseNameOf(m.file) + ".txt";
  DataFile made;
  return openExact(ctx, made, tree + m.makefile);
}

// A member dumped beside others: its console lines, kept for its turn, and how it went.
struct MemberOutcome {
  std::unique_ptr<ConsoleRecording> console;
  size_t errors = 0;
  bool failed = false;
  bool readFault = false;
};

// Dumps a member the suite reads into its folder (made already), on a console of its own; its
// bytes are read at their place in the archive (a read of its own, which others run beside).
MemberOutcome dumpTreeMember(const DumperContext& ctx, NativeFile archive, const std::string& tree,
                             TreeMember& m) {
  MemberOutcome o;
  o.console = std::make_unique<ConsoleRecording>();
  DumperContext job(o.console->output(), ctx.workDir);
  startInside(ctx, job);
  if (ctx.console.posix()) job.console.usePosix(o.console->errors());
  job.jobs = 1;
  job.command = ctx.command;
  job.paletteName = ctx.paletteName;
  job.typedNames = ctx.typedNames;
  std::vector<uint8_t> bytes(m.size);
  int error = 0;
  if (readNative(archive, m.offset, bytes.data(), bytes.size(), error) != bytes.size() || error != 0) {
    o.readFault = true;
    return o;
  }
  if (!makeFolder(job, tree + m.folder)) {
    o.failed = true;  // nothing said, as before
  } else if (!writeMemberFile(job, tree + m.file, bytes)) {
    o.failed = true;
  } else if (dumpMember(job, tree, m)) {
    // Its makefile makes it again.
    removeNative(findExisting(job.workDir, tree + m.file, &job.folders));
  } else {
    o.failed = true;
    m.makefile.clear();
    job.console.warning("Warning: " + shownName(job, tree + m.file) + " is kept as it is");
  }
  job.console.finish();
  o.errors = job.console.errorLines();
  return o;
}

}  // namespace

void runTreeDump(DumperContext& ctx) {
  const ArgList& args = ctx.command;
  const std::string& archive = args.file(1);
  const bool lfd = args.has('L') || lowerCase(extensionOf(archive)) == ".lfd";
  DataFile input;
  if (openInput(ctx, input, archive, lfd ? ".lfd" : ".gob") != kOk) return;

  std::vector<TreeMember> members;
  uint8_t magicByte = gob::kMagicByte;
  if (lfd) {
    const Decoded<LfdArchive> read = openLfd(input);
    if (reportResult(ctx, read.result, input) != kOk) return;
    for (const LfdMember& m : read->members())
      members.push_back(TreeMember{.name = m.name,
                                   .type = m.type,
                                   .offset = m.offset,
                                   .size = m.size,
                                   .kind = MemberKind::Copy,
                                   .folder = {},
                                   .file = {},
                                   .makefile = {},
                                   .typeKnown = true});
  } else {
    GobDirectory gob;
    if (reportResult(ctx, decodeGob(input, gob, true), input) != kOk) return;
    reportGameWarnings(ctx, gobMagicWarnings(gob.magicByte), fileNameOf(input));
    magicByte = gob.magicByte;
    for (const GobMember& m : gob.members)
      members.push_back(TreeMember{.name = m.name,
                                   .type = {},
                                   .offset = m.offset,
                                   .size = m.size,
                                   .kind = MemberKind::Copy,
                                   .folder = {},
                                   .file = {},
                                   .makefile = {},
                                   .typeKnown = true});
  }

  std::string tree = args.file(2).empty() ? baseNameOf(archive) : args.file(2).substr(0, msg::kMaxName);
  ensureTrailingBackslash(tree);
  const std::string topName = tree + baseNameOf(archive) + ".txt";
  DataFile existing;
  if (openExact(ctx, existing, topName)) {
    ctx.console.error("Error: File " + fileNameOf(existing) + " exists!");
    return;
  }
  if (!makeFolder(ctx, tree)) {
    ctx.console.error(std::string(msg::kErrorCreating) + shownName(ctx, tree));
    return;
  }

  // Every member's names first: a folder for each dumped one, a file for each copied one, none
  // of them another's.
  MemberNames names(tree);
  for (TreeMember& m : members) {
    std::string ext;
    if (lfd) {
      ext = extensionForType(m.type, m.typeKnown);
    } else {
      const size_t dot = m.name.rfind('.');
      if (dot != std::string::npos) ext = "." + plainText(m.name.substr(dot + 1));
    }
    const size_t dot = lfd ? std::string::npos : m.name.rfind('.');
    const std::string base = plainMemberName(dot == std::string::npos ? m.name : m.name.substr(0, dot));
    m.kind = kindOfMember(ext);
    std::string fileName, outName;
    if (!names.next(base, ext, fileName, outName)) {
      ctx.console.error(std::string(msg::kErrorCreating) + shownName(ctx, outName));
      return;
    }
    if (m.kind == MemberKind::Copy) {
      m.file = fileName;
    } else {
      m.folder = fileName + "\\";
      m.file = m.folder + fileName;
    }
  }

  // The members, in directory order; one that cannot be dumped is copied as it is. The dumped
  // ones run at once (-j), each in its own folder; the copies are written in their turn, between
  // them.
  bool failed = false, stopped = false;
  const NativeFile reader = openNativeForReading(input.nativePath());
  // What the dumps take of this run, set up before they start: none reads this run's context
  // while it writes the copies.
  DumperContext settings(ctx.console.output(), ctx.workDir);
  startInside(ctx, settings);
  settings.command = ctx.command;
  settings.paletteName = ctx.paletteName;
  settings.typedNames = ctx.typedNames;
  std::vector<MemberOutcome> outcomes(members.size());
  ProgressBar bar(ctx.progress, members.size(), "members");
  runInOrder(
      members.size(), ctx.jobs,
      [&](size_t i) {
        if (members[i].kind != MemberKind::Copy && reader != kNoFile)
          outcomes[i] = dumpTreeMember(settings, reader, tree, members[i]);
      },
      [&](size_t i) {
        TreeMember& m = members[i];
        MemberOutcome& o = outcomes[i];
        if (stopped) return;
        bar.wipe();
        struct Stepped {
          ProgressBar& bar;
          size_t done;
          ~Stepped() { bar.step(done); }
        } stepped{bar, i + 1};
        if (reader == kNoFile || o.readFault) {
          reportReadFault(ctx, input);
          failed = stopped = true;
          return;
        }
        if (m.kind != MemberKind::Copy) {
          o.console->replay(ctx.console.output(), ctx.console.errors());
          ctx.console.countErrorLines(o.errors);
          failed = failed || o.failed;
          o.console.reset();
          return;
        }
        std::vector<uint8_t> bytes(m.size);
        if (input.read(m.offset, bytes) != bytes.size()) {
          reportReadFault(ctx, input);
          failed = stopped = true;
          return;
        }
        ctx.console.line(std::string(msg::kWriting) + shownName(ctx, tree + m.file));
        if (!writeMemberFile(ctx, tree + m.file, bytes)) failed = true;
      });
  if (reader != kNoFile) (void)closeNative(reader);
  (void)input.close();

  // The top makefile: every member's makefile, then the archive of them all.
  std::vector<std::string> lines = {"#Generated by GFXDUMP", ""};
  for (const TreeMember& m : members)
    if (!m.makefile.empty()) lines.push_back("MAKE " + madeName(ctx, m.makefile));
  lines.push_back("");
  if (lfd) {
    lines.push_back("LFD " + shortNameOf(archive) + " " + std::to_string(members.size()));
    for (const TreeMember& m : members)
      lines.push_back(madeName(ctx, m.file) + (m.typeKnown ? std::string() : " " + plainText(m.type)));
  } else {
    std::string statement = "GOB " + shortNameOf(archive) + " " + std::to_string(members.size());
    if (magicByte != gob::kMagicByte) statement += " /g=" + hexByte(magicByte);
    lines.push_back(statement);
    for (const TreeMember& m : members) lines.push_back(gobMemberLine(madeName(ctx, m.file), m.name));
  }
  lines.push_back("");
  DataFile top;
  if (!createExact(ctx, top, topName, false)) {
    ctx.console.error("Can't create makefile" + shownName(ctx, topName));
    return;
  }
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(top));
  for (const std::string& line : lines) writeTextLine(top, line);
  if (closeOutput(ctx, top) != kOk) failed = true;
  if (failed) ctx.console.error("Error: Not every member of " + fileNameOf(input) + " was dumped");
}

}  // namespace gfxkit
