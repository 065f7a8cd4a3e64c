/*
 * Opens, transfers and closes the suite's files under their DOS names, which are turned into
 * native paths before the C library sees them. Opening goes from a directory setting and a name
 * through composition and path lookup to an attached stream. Transfers and seeks don't return
 * their failures but leave them in the context, so a caller can run a series of them and ask once
 * with takeIoError. Outputs end in closeOutput, which asks for those failures and removes the file
 * if there was one.
 */
#include "common/datafile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "common/dospath.h"

namespace gfx {
namespace fs = std::filesystem;

DataFile::DataFile(DataFile&& other) noexcept
    : fp_(other.fp_), name_(std::move(other.name_)), native_(std::move(other.native_)) {
  other.fp_ = nullptr;
}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
  if (this != &other) {
    // The old stream must be closed before its pointer is overwritten, or it would leak. The self
    // check above keeps this from closing the very stream being moved.
    close();
    fp_ = other.fp_;
    name_ = std::move(other.name_);
    native_ = std::move(other.native_);
    other.fp_ = nullptr;
  }
  return *this;
}

// Only the stream is dropped: name and native path stay, and closeOutput relies on that to report
// and delete a file already closed. The pointer is cleared even when fclose fails, since the
// stream can't be used again. Closing twice gives 0.
int DataFile::close() {
  if (!fp_) return 0;
  int rc = std::fclose(fp_);
  fp_ = nullptr;
  return rc == 0 ? 0 : (errno ? errno : EIO);
}

std::string composeName(std::string_view dir, std::string_view name, std::string_view defaultExt) {
  std::string composed;
  // The directory goes in front unless the name is at most one character long, starts with a dot
  // or backslash, or has a drive letter. No separator is added: "C:\ART\" with "LOGO" and ".BMP"
  // gives "C:\ART\LOGO.BMP", while "D:LOGO.BMP" stays as it is.
  bool useDir = !(name.size() <= 1 || name[0] == '.' || name[0] == '\\' ||
                  (name.size() >= 2 && name[1] == ':'));
  if (useDir) composed = dir;
  composed += name;
  if (composed.find('.') == std::string::npos) composed += defaultExt;
  return composed;
}

namespace {

std::string shown(std::string_view name) { return std::string(name.substr(0, 80)); }

Status openWith(ToolContext& ctx, DataFile& file, std::string_view dir, std::string_view name,
                std::string_view defaultExt, bool create) {
  file.close();
  if (name.empty()) {
    ctx.console.text("Error: Empty filename ");
    return kFail;
  }
  std::string composed = composeName(dir, name, defaultExt);
  bool ok = create ? createExact(ctx, file, composed) : openExact(ctx, file, composed);
  if (!ok) {
    // The message is left without a line end, so the caller can add to it or end it.
    ctx.console.text(create ? "Error creating file " : "Error opening file ");
    ctx.console.text(shown(composed));
    return kFail;
  }
  return kOk;
}

}  // namespace

bool openExact(ToolContext& ctx, DataFile& file, std::string_view name) {
  file.close();
  fs::path native = findExisting(ctx.workDir, name, &ctx.folders);
  std::error_code ec;
  std::FILE* fp = nullptr;
  // On POSIX systems fopen can open a directory for reading, so anything but a regular file is
  // turned down first.
  if (!native.empty() && fs::is_regular_file(native, ec)) fp = std::fopen(native.c_str(), "rb");
  if (!fp) return false;  // the failed open consumes its own error
  file.attach(fp, std::string(name), native);
  return true;
}

bool createExact(ToolContext& ctx, DataFile& file, std::string_view name) {
  file.close();
  fs::path native = pathForCreate(ctx.workDir, name, &ctx.folders);
  std::error_code ec;
  std::FILE* fp = nullptr;
  // This mode empties an existing file and also allows reading back what was written.
  if (!native.empty() && !fs::is_directory(native, ec)) fp = std::fopen(native.c_str(), "w+b");
  if (!fp) return false;
  file.attach(fp, std::string(name), native);
  return true;
}

Status openInput(ToolContext& ctx, DataFile& file, std::string_view name, std::string_view defaultExt) {
  return openWith(ctx, file, ctx.dirs.inDir, name, defaultExt, false);
}

Status openPalette(ToolContext& ctx, DataFile& file, std::string_view name, std::string_view defaultExt) {
  const std::string& dir = ctx.dirs.palDir.empty() ? ctx.dirs.inDir : ctx.dirs.palDir;
  return openWith(ctx, file, dir, name, defaultExt, false);
}

Status createOutput(ToolContext& ctx, DataFile& file, std::string_view name, std::string_view defaultExt) {
  return openWith(ctx, file, ctx.dirs.outDir, name, defaultExt, true);
}

size_t readChecked(ToolContext& ctx, DataFile& file, void* buffer, size_t count) {
  if (count == 0) return 0;
  if (!file.isOpen()) {
    ctx.io.shortFlag = true;
    return 0;
  }
  size_t got = std::fread(buffer, 1, count, file.handle());
  if (got < count) {
    // Reaching the end of the file sets just the flag; a real read error also leaves EIO pending.
    // The stream's error mark is then cleared so that it isn't counted again at a later short
    // read.
    ctx.io.shortFlag = true;
    if (std::ferror(file.handle())) {
      ctx.io.pendingError = EIO;
      std::clearerr(file.handle());
    }
  }
  return got;
}

void writeChecked(ToolContext& ctx, DataFile& file, const void* buffer, size_t count) {
  if (count == 0) return;
  if (!file.isOpen()) {
    ctx.io.shortFlag = true;
    return;
  }
  size_t put = std::fwrite(buffer, 1, count, file.handle());
  if (put < count) {
    ctx.io.shortFlag = true;
    std::clearerr(file.handle());
  }
}

// The flag is reported ahead of the pending error, which then stays for the next call. After a
// failed read, the first call gives 1 and the second EIO.
int takeIoError(ToolContext& ctx) {
  if (ctx.io.shortFlag) {
    ctx.io.shortFlag = false;
    return 1;
  }
  int e = ctx.io.pendingError;
  ctx.io.pendingError = 0;
  return e;
}

const std::string& fileNameOf(const DataFile& file) { return file.name(); }

void reportFileError(ToolContext& ctx, std::string_view what, const DataFile& file) {
  if (ctx.beforeErrorLine) ctx.beforeErrorLine();
  ctx.console.text("Error: ");
  ctx.console.text(what);
  ctx.console.text(" file: ");
  ctx.console.line(file.name());
}

void deleteOutput(ToolContext& ctx, DataFile& file) {
  fs::path native = file.nativePath();
  std::string name = file.name();
  file.close();
  // An error can still be pending here, because takeIoError leaves it when it returns 1. It
  // concerns a file about to vanish and must not be blamed on the next one.
  ctx.io.pendingError = 0;
  ctx.console.line("Deleting " + name);
  std::error_code ec;
  if (!native.empty()) fs::remove(native, ec);
}

Status checkMemory(ToolContext& ctx, uint32_t a, uint32_t b, const DataFile& file) {
  uint32_t n = a * b;
  if (n <= ctx.freeMemory()) return kOk;
  reportFileError(ctx, "Low memory: " + std::to_string(n / 1024) + " Kb needed", file);
  return kFail;
}

void copyBytes(ToolContext& ctx, DataFile& source, DataFile& destination, uint32_t count,
               std::vector<uint8_t>& buffer) {
  if (count == 0) return;
  // An empty buffer becomes 1 MiB and stays with the caller for further copies. A count of
  // 2,500,000 then goes in pieces of 1,048,576, 1,048,576 and 402,848 bytes.
  if (buffer.empty()) buffer.resize(1 << 20);
  while (count > 0) {
    size_t piece = std::min<size_t>(count, buffer.size());
    size_t got = readChecked(ctx, source, buffer.data(), piece);
    writeChecked(ctx, destination, buffer.data(), got);
    if (got < piece) return;  // the source ended: the flag is set, nothing more to copy
    count -= uint32_t(piece);
  }
}

void seekTo(ToolContext& ctx, DataFile& file, uint64_t position) {
  // fseek takes a long, so a larger position is refused before the cast could change it.
  if (!file.isOpen() || position > uint64_t(LONG_MAX) ||
      std::fseek(file.handle(), long(position), SEEK_SET) != 0)
    ctx.io.pendingError = file.isOpen() ? (errno ? errno : EIO) : EBADF;
}

uint64_t positionOf(DataFile& file) {
  if (!file.isOpen()) return 0;
  long p = std::ftell(file.handle());
  return p < 0 ? 0 : uint64_t(p);
}

uint64_t sizeOf(DataFile& file) {
  if (!file.isOpen()) return 0;
  // The size comes from the file system, which doesn't know of bytes still in the stream's buffer,
  // so they are flushed first.
  std::fflush(file.handle());
  std::error_code ec;
  const uint64_t size = fs::file_size(file.nativePath(), ec);
  return ec ? 0 : size;
}

void flushChecked(ToolContext& ctx, DataFile& file) {
  if (file.isOpen() && std::fflush(file.handle()) != 0) ctx.io.pendingError = errno ? errno : EIO;
}

Status closeOutput(ToolContext& ctx, DataFile& file) {
  // Closing comes before the question, because buffered bytes may reach the disk only now and fail
  // there.
  closeFile(ctx, file);
  if (takeIoError(ctx) == 0) return kOk;
  reportFileError(ctx, "Write fault", file);
  deleteOutput(ctx, file);
  return kFail;
}

bool wouldReplace(const ToolContext& ctx, std::string_view composedName, const DataFile& open) {
  if (!open.isOpen()) return false;
  const fs::path target = pathForCreate(ctx.workDir, composedName, &ctx.folders);
  std::error_code ec;
  // Compares the files themselves, so another spelling or a link to the open file counts too. A
  // target that doesn't exist yet makes equivalent fail, which gives false.
  return !target.empty() && fs::equivalent(target, open.nativePath(), ec);
}

void closeFile(ToolContext& ctx, DataFile& file) {
  int e = file.close();
  if (e) ctx.io.pendingError = e;
}

void writeTextLine(ToolContext& ctx, DataFile& file, std::string_view text) {
  writeChecked(ctx, file, text.data(), text.size());
  writeChecked(ctx, file, "\r\n", 2);
}

}  // namespace gfx
