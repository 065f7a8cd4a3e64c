#include "cli/datafile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "cli/file_kind.h"
#include "cli/messages.h"
#include "cli/names.h"
#include "platform/threads.h"

namespace gfxkit {
namespace fs = std::filesystem;

namespace {

// Writes are gathered until this many bytes are waiting; the buffer starts small, so that the
// many small outputs of a batch cost little, and grows as a big output goes on: every transfer
// costs the file system a fixed amount.
constexpr size_t kFirstWriteBuffer = size_t(64) << 10;
constexpr size_t kLargestWriteBuffer = size_t(256) << 10;
// With the writing thread, three buffers are in use at once (one written, one waiting, one
// filled), each of them smaller; the system's fixed cost per transfer is then the thread's.
// Each has room past its piece for the bytes carried over (see kPieceAlign).
constexpr size_t kLargestBehindBuffer = (size_t(128) << 10) + kSinkStep;
// The writing thread's pieces end on a multiple of this in the file where they can: the bytes
// past the last multiple go to the next buffer. The page cache then holds the file in big
// pieces, each written, flushed and freed at once; pieces that start anywhere leave small
// ones, each of which costs when it is written, flushed at the rename and freed with the file.
constexpr uint64_t kPieceAlign = uint64_t(64) << 10;
// A view reads at least this much, so that small reads one after another share one transfer.
constexpr size_t kReadWindow = size_t(64) << 10;
// A file written this far hands its full buffers to a thread of its own: the system's work on
// a big file (a new page for every 4 KiB, the copy into it) then goes on while the program
// makes the next bytes. Smaller files, the many outputs of a batch, start no thread.
constexpr uint64_t kWriteBehindFrom = uint64_t(1) << 20;

std::string shown(std::string_view name) { return std::string(name.substr(0, msg::kMaxName)); }

}  // namespace

// Writes the buffers it is given in the order given, in the background on a thread of the
// pool. At most kQueued wait besides the one being written, so that a program that makes bytes
// faster than the system takes them waits rather than holding more and more of them; written
// buffers come back to be filled again (new ones would cost new pages). Once a write fails,
// those given before the fault is taken are dropped, as the file's own transfers drop what
// follows a fault. A task writes while there is something to write; when the pool has no thread
// for it, the caller writes itself.
class DataFile::WriteBehind {
 public:
  // The task itself allocates nothing: the room for the spare buffers is taken here.
  explicit WriteBehind(NativeFile file) : file_(file) { spare_.reserve(kQueued + 1); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // What is still queued is dropped (a file settles before it closes).
  ~WriteBehind() {
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.clear();
    moved_.wait(lock, [&] { return !draining_; });
  }

  // Queues the length bytes at data, which lie in full, for the file at offset; returns a buffer
  // to fill next (an empty one when none has come back yet).
  TransferBuffer give(TransferBuffer full, const uint8_t* data, size_t length, uint64_t offset) {
    std::unique_lock<std::mutex> lock(mutex_);
    moved_.wait(lock, [&] { return jobs_.size() < kQueued; });
    jobs_.push_back(Job{std::move(full), data, length, offset});
    // Taken before the job can be written: the buffer just given comes back only at a later
    // give, so its bytes past the piece stay where they are until the caller has copied them.
    TransferBuffer next;
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
    if (!draining_) {
      draining_ = true;
      lock.unlock();
      if (!runInBackground([this] { drain(); })) drain();
    }
    return next;
  }

  // The errno of a failed write (then cleared), or 0.
  int takeError() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(error_, 0);
  }

  // Returns once everything given is written, with takeError's result.
  int settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    moved_.wait(lock, [&] { return !draining_; });
    return std::exchange(error_, 0);
  }

 private:
  static constexpr size_t kQueued = 1;
  struct Job {
    TransferBuffer buffer;
    const uint8_t* data;
    size_t length;
    uint64_t offset;
  };

  // Writes the jobs given until none is left.
  void drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!jobs_.empty()) {
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      const bool drop = error_ != 0;
      lock.unlock();
      int e = 0;
      if (!drop) (void)writeNative(file_, job.offset, job.data, job.length, e);
      lock.lock();
      if (e != 0 && error_ == 0) error_ = e;
      spare_.push_back(std::move(job.buffer));
      moved_.notify_all();
    }
    draining_ = false;
    moved_.notify_all();
  }

  const NativeFile file_;
  std::mutex mutex_;
  std::condition_variable moved_;
  std::deque<Job> jobs_;
  std::vector<TransferBuffer> spare_;
  int error_ = 0;
  bool draining_ = false;  // a task writes the jobs given
};

DataFile::DataFile() = default;

DataFile::DataFile(DataFile&& other) noexcept { *this = std::move(other); }

DataFile::~DataFile() {
  if (isOutput()) discard();
  (void)close();
}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
  if (this == &other) return *this;
  (void)close();
  file_ = other.file_;
  name_ = std::move(other.name_);
  shown_ = std::move(other.shown_);
  native_ = std::move(other.native_);
  position_ = other.position_;
  size_ = other.size_;
  error_ = other.error_;
  short_ = other.short_;
  writeBuffer_ = std::move(other.writeBuffer_);
  pending_ = other.pending_;
  pendingStart_ = other.pendingStart_;
  pendingLength_ = other.pendingLength_;
  pendingCapacity_ = other.pendingCapacity_;
  writer_ = std::move(other.writer_);
  triedWriter_ = other.triedWriter_;
  temp_ = std::move(other.temp_);
  replace_ = other.replace_;
  releaseOld_ = other.releaseOld_;
  replacing_ = other.replacing_;
  deferTo_ = other.deferTo_;
  openOutputs_ = other.openOutputs_;
  target_ = other.target_;
  folders_ = other.folders_;
  other.temp_.clear();
  other.openOutputs_ = nullptr;
  other.folders_ = nullptr;
  readBuffer_ = std::move(other.readBuffer_);
  window_ = other.window_;
  windowStart_ = other.windowStart_;
  windowLength_ = other.windowLength_;
  other.file_ = kNoFile;
  other.pendingLength_ = 0;
  other.windowLength_ = 0;
  return *this;
}

void DataFile::attach(NativeFile file, std::string name, fs::path native) {
  (void)close();
  file_ = file;
  name_ = std::move(name);
  if (name_.size() > msg::kMaxName) name_.resize(msg::kMaxName);
  shown_.clear();
  native_ = std::move(native);
  position_ = 0;
  size_ = nativeSize(file);
  error_ = 0;
  short_ = false;
  pendingLength_ = 0;
  pendingCapacity_ = 0;
  triedWriter_ = false;
  windowLength_ = 0;
}

void DataFile::attachOutput(NativeFile file, std::string name, fs::path target, fs::path temp, bool replace,
                            std::vector<FileId>* openOutputs, const FileId* existing, FolderIndex* index,
                            bool releaseOld, std::vector<PendingOutput>* deferTo) {
  attach(file, std::move(name), std::move(target));
  temp_ = std::move(temp);
  replace_ = replace;
  releaseOld_ = releaseOld;
  replacing_ = existing != nullptr;
  deferTo_ = deferTo;
  folders_ = index;
  openOutputs_ = nullptr;
  if (openOutputs && existing) {
    target_ = *existing;
    openOutputs_ = openOutputs;
    openOutputs_->push_back(target_);
  }
}

void DataFile::leaveOpenOutputs() {
  if (openOutputs_) {
    const auto at = std::find(openOutputs_->begin(), openOutputs_->end(), target_);
    if (at != openOutputs_->end()) openOutputs_->erase(at);
  }
  openOutputs_ = nullptr;
}

int DataFile::close() {
  if (!isOpen()) return 0;
  flush();
  writer_.reset();
  int e = closeNative(file_);
  file_ = kNoFile;
  dropReadWindow();
  if (isOutput() && deferTo_ && e == 0 && error_ == 0) {
    // The job gives the output its name when it is over; the file it replaces stays among the
    // run's open outputs until then.
    deferTo_->push_back(
        PendingOutput{temp_, native_, shownName(), replace_, releaseOld_, replacing_, target_});
    temp_.clear();
    folders_ = nullptr;
    openOutputs_ = nullptr;
    return 0;
  }
  if (isOutput()) {
    if (e == 0 && error_ == 0) e = commitNativeTemp(temp_, native_, replace_, releaseOld_);
    if (e != 0 || error_ != 0) {
      removeNative(temp_);
    } else if (folders_) {
      folders_->added(native_);
    }
    temp_.clear();
    folders_ = nullptr;
    leaveOpenOutputs();
  }
  if (e != 0 && error_ == 0) error_ = e;
  return e;
}

void DataFile::discard() {
  writer_.reset();
  if (isOpen()) {
    (void)closeNative(file_);
    file_ = kNoFile;
  }
  pendingLength_ = 0;
  dropReadWindow();
  if (isOutput()) {
    removeNative(temp_);
    temp_.clear();
    leaveOpenOutputs();
  }
}

uint64_t DataFile::size() const { return std::max(size_, pendingStart_ + pendingLength_); }

bool DataFile::inWindow(uint64_t offset, size_t count) const {
  return windowLength_ > 0 && offset >= windowStart_ && offset - windowStart_ <= windowLength_ &&
         windowLength_ - size_t(offset - windowStart_) >= count;
}

size_t DataFile::read(uint64_t offset, std::span<uint8_t> dest) {
  if (dest.empty()) return 0;
  // Small reads one after another (a header field by field) share one transfer, and what the
  // window holds needs none.
  if (dest.size() < kReadWindow || inWindow(offset, dest.size())) {
    const std::span<const uint8_t> got = view(offset, dest.size());
    if (!got.empty()) std::memcpy(dest.data(), got.data(), got.size());
    return got.size();
  }
  if (!isOpen()) {
    if (error_ == 0) error_ = EBADF;
    return 0;
  }
  flush();
  return readNative(file_, offset, dest.data(), dest.size(), error_);
}

std::span<const uint8_t> DataFile::view(uint64_t offset, size_t count) {
  if (inWindow(offset, count)) return {window_ + (offset - windowStart_), count};
  if (count == 0) return {};
  if (!isOpen()) {
    if (error_ == 0) error_ = EBADF;
    return {};
  }
  flush();
  // Not past the end the file is known to have (a read there would only come back empty).
  size_t want = std::max(count, kReadWindow);
  if (const uint64_t known = size(); offset < known && known - offset < want)
    want = std::max(count, size_t(known - offset));
  readBuffer_.ensure(want);
  uint8_t* room = readBuffer_.at(offset);
  windowStart_ = offset;
  windowLength_ = readNative(file_, offset, room, want, error_);
  window_ = room;
  return {window_, std::min(count, windowLength_)};
}

std::span<uint8_t> DataFile::reserve(size_t count) {
  // What is written here may lie under the read window: the next view reads it again.
  dropReadWindow();
  if (pendingLength_ > 0 && pendingStart_ + pendingLength_ != position_) handOver();
  if (pendingLength_ + count > pendingCapacity_) {
    // A buffer that had to be handed over before it was full grows all the same: the output
    // goes on with pieces of this size.
    if (pendingLength_ > 0) pendingCapacity_ = std::min(2 * pendingCapacity_, largestBuffer());
    handOver(count);
    pendingCapacity_ = std::max({pendingCapacity_, count, kFirstWriteBuffer});
  }
  if (pendingLength_ == 0) {
    writeBuffer_.ensure(pendingCapacity_);
    pendingStart_ = position_;
    pending_ = writeBuffer_.at(position_);
  }
  return {pending_ + pendingLength_, count};
}

void DataFile::commit(size_t count) {
  pendingLength_ += count;
  position_ += count;
  // A full buffer goes at once, but for the writing thread's: the next ask tells what room the
  // bytes kept back need.
  if (pendingLength_ >= pendingCapacity_ && !writer_) {
    handOver();
    pendingCapacity_ = std::min(2 * pendingCapacity_, largestBuffer());
  }
}

void DataFile::patch(uint64_t offset, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  dropReadWindow();
  if (pendingLength_ > 0 && offset >= pendingStart_ &&
      offset + bytes.size() <= pendingStart_ + pendingLength_) {
    std::memcpy(pending_ + (offset - pendingStart_), bytes.data(), bytes.size());
    return;
  }
  flush();
  if (error_ != 0 || !isOpen()) return;
  dropReadWindow();
  const size_t put = writeNative(file_, offset, bytes.data(), bytes.size(), error_);
  size_ = std::max(size_, offset + put);
}

void DataFile::write(const void* data, size_t count) {
  if (count < kLargestWriteBuffer) return ByteSink::write(data, count);
  flush();
  if (error_ == 0 && !isOpen()) error_ = EBADF;
  if (error_ == 0) {
    dropReadWindow();
    const size_t put = writeNative(file_, position_, data, count, error_);
    size_ = std::max(size_, position_ + put);
  }
  position_ += count;
}

size_t DataFile::readNext(void* buffer, size_t count) {
  if (count == 0) return 0;
  const size_t got = read(position_, {static_cast<uint8_t*>(buffer), count});
  position_ += got;
  if (got < count) short_ = true;
  return got;
}

size_t DataFile::largestBuffer() const { return writer_ ? kLargestBehindBuffer : kLargestWriteBuffer; }

void DataFile::flush() {
  // The caller waits for these bytes: they are written here, after what the writing thread
  // holds, since handing them to it would add its wake-up and the caller's to every flush (an
  // output flushed after each of thousands of small pieces would pay those thousands of times).
  settleWrites();
  if (pendingLength_ == 0) return;
  const size_t length = std::exchange(pendingLength_, 0);
  if (error_ != 0) return;  // the file failed already: what follows is dropped
  if (!isOpen()) {
    error_ = EBADF;
    return;
  }
  dropReadWindow();
  const size_t put = writeNative(file_, pendingStart_, pending_, length, error_);
  size_ = std::max(size_, pendingStart_ + put);
}

void DataFile::handOver(size_t next) {
  if (pendingLength_ == 0) return;
  const size_t length = pendingLength_;
  pendingLength_ = 0;
  if (error_ != 0) return;  // the file failed already: what follows is dropped
  if (!isOpen()) {
    error_ = EBADF;
    return;
  }
  dropReadWindow();
  if (!writer_ && !triedWriter_ && pendingStart_ >= kWriteBehindFrom) {
    triedWriter_ = true;
    writer_ = std::make_unique<WriteBehind>(file_);
  }
  if (writer_) {
    if ((error_ = writer_->takeError()) != 0) return;
    // The few bytes past the last aligned position are kept back for the next piece.
    const uint64_t end = pendingStart_ + length, cut = end / kPieceAlign * kPieceAlign;
    const size_t kept =
        next != kEveryByte && cut > pendingStart_ && end - cut <= kSinkStep ? size_t(end - cut) : 0;
    const uint8_t* keptBytes = pending_ + (length - kept);
    writeBuffer_ = writer_->give(std::move(writeBuffer_), pending_, length - kept, pendingStart_);
    size_ = std::max(size_, end - kept);
    if (kept > 0) {
      // The given buffer's bytes past its piece are not the thread's, and it comes back to be
      // filled only at a later give: they are copied from there. The new buffer has room for
      // them besides the room asked for.
      writeBuffer_.ensure(std::max(pendingCapacity_, kept + next));
      pendingStart_ = end - kept;
      pending_ = writeBuffer_.at(pendingStart_);
      std::memcpy(pending_, keptBytes, kept);
      pendingLength_ = kept;
    }
    return;
  }
  const size_t put = writeNative(file_, pendingStart_, pending_, length, error_);
  size_ = std::max(size_, pendingStart_ + put);
}

void DataFile::settleWrites() {
  if (!writer_) return;
  const int e = writer_->settle();
  if (error_ == 0) error_ = e;
}

int DataFile::takeError() {
  if (short_) {
    short_ = false;
    return 1;
  }
  const int e = error_;
  error_ = 0;
  return e;
}

std::string composeName(std::string_view dir, std::string_view name, std::string_view defaultExt) {
  std::string composed;
  bool useDir =
      !(name.size() <= 1 || name[0] == '.' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'));
  if (useDir) composed = dir;
  composed += name;
  // The file's part decides: a dot in a folder's name ("ART.D\\BARS") is no extension.
  const size_t sep = composed.find_last_of("\\:");
  if (composed.find('.', sep == std::string::npos ? 0 : sep + 1) == std::string::npos) composed += defaultExt;
  return composed;
}

namespace {

// The first bytes of the file that creating composedName would replace (none when there is
// none), and its kind.
FileKind existingKind(ToolContext& ctx, std::string_view composedName, std::vector<uint8_t>* head = nullptr) {
  bool exists = false;
  const fs::path target = pathForCreate(ctx.workDir, composedName, &ctx.folders, &exists);
  std::error_code ec;
  if (!exists || !fs::is_regular_file(target, ec)) return FileKind::Unknown;
  const NativeFile handle = openNativeForReading(target);
  if (handle == kNoFile) return FileKind::Unknown;
  std::vector<uint8_t> bytes(head ? 4096 : 16);
  int error = 0;
  bytes.resize(readNative(handle, 0, bytes.data(), bytes.size(), error));
  (void)closeNative(handle);
  const FileKind kind = kindOfContent(bytes, extensionOf(target.filename().string()));
  if (head) *head = std::move(bytes);
  return kind;
}

// Where the command line names the palette, for the line that refuses to write over one.
std::string palettePlace(const ToolContext& ctx) {
  if (ctx.typedNames.size() == 3) return " (the palette is the third name)";
  if (ctx.typedNames.size() == 2) return " (the palette is the second name)";
  return {};
}

Status openWith(ToolContext& ctx, DataFile& file, std::string_view dir, std::string_view name,
                std::string_view defaultExt, bool create, FileKind writing = FileKind::Unknown) {
  (void)file.close();
  if (name.empty()) {
    ctx.console.text(Severity::Error, msg::kEmptyName);
    return kFail;
  }
  std::string composed = composeName(dir, name, defaultExt);
  if (create) {
    // Pictures, game files and palettes are kept from each other; other outputs replace what
    // they find.
    const auto guarded = [](FileKind k) {
      return k == FileKind::Picture || k == FileKind::GameFile || k == FileKind::Palette;
    };
    if (writing == FileKind::Unknown) writing = kindOfOutput(defaultExt);
    const FileKind there = guarded(writing) ? existingKind(ctx, composed) : FileKind::Unknown;
    if (guarded(there) && there != writing) {
      ctx.console.text(Severity::Error, "Error: Not replacing the " + std::string(kindName(there)) + " " +
                                            shownName(ctx, composed) +
                                            (there == FileKind::Palette ? palettePlace(ctx) : ""));
      return kFail;
    }
  }
  CreateRefusal why = CreateRefusal::None;
  bool ok = create ? createExact(ctx, file, composed, true, &why) : openExact(ctx, file, composed);
  // The default console makes the folder a makefile's SET OUTDIR names when it is not there.
  if (create && why == CreateRefusal::NoFolder && !ctx.dos() && !dir.empty() &&
      composed.compare(0, dir.size(), dir) == 0 && makeFolder(ctx, dir)) {
    why = CreateRefusal::None;
    ok = createExact(ctx, file, composed, true, &why);
  }
  // A folder named where a file is wanted, with the default extension added or not ("art").
  fs::path folder;
  if (!ok && !ctx.dos() && why == CreateRefusal::None) {
    for (std::string_view extension : {defaultExt, std::string_view()}) {
      std::error_code ec;
      const std::string named = composeName(dir, name, extension);
      const fs::path there = findExisting(ctx.workDir, named, &ctx.folders);
      if (there.empty() || !fs::is_directory(there, ec)) continue;
      why = CreateRefusal::IsFolder;
      composed = named;
      folder = there;
      break;
    }
  }
  switch (why) {
    case CreateRefusal::NotRegular:
      ctx.console.text(Severity::Error, "Error: Not a regular file: " + shownName(ctx, composed));
      return kFail;
    case CreateRefusal::ReadOnly:
      ctx.console.text(Severity::Error,
                       "Error: Not replacing the read-only file " + shownName(ctx, composed));
      return kFail;
    case CreateRefusal::IsFolder:
      if (ctx.dos()) break;
      ctx.console.text(Severity::Error, shownName(ctx, composed, folder) + " is a folder");
      return kFail;
    case CreateRefusal::NoFolder: {
      if (ctx.dos()) break;
      std::string folder = directoryOf(composed);
      while (!folder.empty() && (folder.back() == '\\' || folder.back() == ':')) folder.pop_back();
      ctx.console.text(Severity::Error, "Folder " + shownName(ctx, folder) + " does not exist");
      return kFail;
    }
    case CreateRefusal::None:
      break;
  }
  if (!ok) {
    ctx.console.text(Severity::Error, create ? msg::kErrorCreating : msg::kErrorOpening);
    ctx.console.text(shownName(ctx, composed));
    return kFail;
  }
  return kOk;
}

}  // namespace

namespace {

// The name in the case it was typed on the command line, when name is one of those (with the
// default extension perhaps added); else empty.
std::string typedForm(const ToolContext& ctx, std::string_view name) {
  const std::string upper = upperCase(name);
  for (const std::string& typed : ctx.typedNames) {
    const std::string typedUpper = upperCase(typed);
    if (upper.size() < typedUpper.size() || upper.compare(0, typedUpper.size(), typedUpper) != 0) continue;
    const std::string_view rest = name.substr(typedUpper.size());
    if (rest.find('\\') != std::string_view::npos) continue;
    return typed + std::string(rest);
  }
  return {};
}

bool equalCaseBlind(std::string_view a, std::string_view b) { return upperCase(a) == upperCase(b); }

// One folder or file part of a name as it was typed, on the command line or the makefile line
// under way (the default extension perhaps added), else in lower case.
std::string partAsTyped(const ToolContext& ctx, std::string_view part) {
  for (const std::vector<std::string>* names : {&ctx.typedNames, &ctx.lineNames}) {
    for (const std::string& typed : *names) {
      for (size_t start = 0; start < typed.size();) {
        size_t end = typed.find('\\', start);
        if (end == std::string::npos) end = typed.size();
        const std::string_view seg = std::string_view(typed).substr(start, end - start);
        start = end + 1;
        if (seg.empty() || seg.size() > part.size() || !equalCaseBlind(seg, part.substr(0, seg.size())))
          continue;
        if (seg.size() == part.size()) return std::string(seg);
        if (part[seg.size()] == '.' && seg.find('.') == std::string_view::npos)
          return std::string(seg) + lowerCase(part.substr(seg.size()));
      }
    }
  }
  return lowerCase(part);
}

std::string blanksBack(std::string text) {
  std::replace(text.begin(), text.end(), kBlankInName, ' ');
  return text;
}

}  // namespace

std::string shownName(const ToolContext& ctx, std::string_view dosName, const fs::path& native) {
  if (ctx.dos()) return shown(dosName);
  const bool rooted = !dosName.empty() && (dosName[0] == '\\' || (dosName.size() >= 2 && dosName[1] == ':'));
  fs::path path = native;
  if (path.empty()) {
    // The folder as it is on disk when it is there; what is not there as it was typed.
    const size_t sep = dosName.find_last_of("\\:");
    const std::string_view dir =
        sep == std::string_view::npos ? std::string_view() : dosName.substr(0, sep + 1);
    const std::string_view file = dosName.substr(dir.size());
    fs::path folder = dir.empty() ? ctx.workDir : findExisting(ctx.workDir, dir, &ctx.folders);
    if (folder.empty()) {
      folder = rooted ? fs::path("/") : ctx.workDir;
      for (size_t start = dir.find_first_not_of("\\:"); start < dir.size();) {
        const size_t end = dir.find('\\', start);
        if (end > start) folder /= blanksBack(partAsTyped(ctx, dir.substr(start, end - start)));
        start = end == std::string_view::npos ? end : end + 1;
      }
    }
    path = folder / blanksBack(partAsTyped(ctx, file));
  }
  if (!rooted && !ctx.shownFrom.empty()) {
    const fs::path relative = path.lexically_relative(ctx.shownFrom);
    if (!relative.empty()) path = relative;
  }
  std::string text = path.generic_string();
  while (text.size() > 2 && text.compare(0, 2, "./") == 0) text.erase(0, 2);
  return text;
}

bool openExact(ToolContext& ctx, DataFile& file, std::string_view name) {
  (void)file.close();
  fs::path native;
  if (const std::string typed = typedForm(ctx, name); !typed.empty()) {
    std::error_code ec;
    native = findExisting(ctx.workDir, typed, &ctx.folders);
    if (!native.empty() && !fs::is_regular_file(native, ec)) native.clear();
  }
  if (native.empty()) native = findExisting(ctx.workDir, name, &ctx.folders);
  std::error_code ec;
  NativeFile handle = kNoFile;
  if (!native.empty() && fs::is_regular_file(native, ec)) handle = openNativeForReading(native);
  if (handle == kNoFile) {
    // A run beside others learns that it looked for a file an earlier job may yet make.
    if (ctx.log) {
      bool exists = false;
      const fs::path would =
          native.empty() ? pathForCreate(ctx.workDir, name, &ctx.folders, &exists) : native;
      if (!would.empty()) ctx.log->missed(would);
    }
    return false;  // the failed open consumes its own error
  }
  FileId id;
  if (fileIdOf(handle, id)) {
    if (std::find(ctx.openOutputs.begin(), ctx.openOutputs.end(), id) != ctx.openOutputs.end()) {
      (void)closeNative(handle);
      return false;
    }
    if (std::find(ctx.jobInputs.begin(), ctx.jobInputs.end(), id) == ctx.jobInputs.end())
      ctx.jobInputs.push_back(id);
  }
  file.attach(handle, std::string(name), native);
  if (!ctx.dos()) file.setShownName(shownName(ctx, name, native));
  if (ctx.log) ctx.log->read(native);
  return true;
}

bool createExact(ToolContext& ctx, DataFile& file, std::string_view name, bool replace, CreateRefusal* why) {
  (void)file.close();
  if (why) *why = CreateRefusal::None;
  bool exists = false;
  fs::path native = pathForCreate(ctx.workDir, name, &ctx.folders, &exists);
  if (native.empty()) {
    if (why && !name.empty() && name.back() != '\\' && name.back() != ':') *why = CreateRefusal::NoFolder;
    return false;
  }
  NameEntry entry;
  if (exists) {
    std::error_code ec;
    if (fs::is_directory(native, ec)) {
      if (why) *why = CreateRefusal::IsFolder;
      return false;
    }
    entry = entryAt(native);
    // Only a regular file (or a link, itself) is replaced: never a device, a FIFO or a socket,
    // and never a file the user may not write.
    if (entry.kind == NameEntry::Kind::Other ||
        (entry.kind == NameEntry::Kind::Regular && !mayReplace(native, entry))) {
      if (why)
        *why = entry.kind == NameEntry::Kind::Other ? CreateRefusal::NotRegular : CreateRefusal::ReadOnly;
      return false;
    }
    exists = entry.kind != NameEntry::Kind::None;
    if (exists && std::find(ctx.jobInputs.begin(), ctx.jobInputs.end(), entry.id) != ctx.jobInputs.end())
      return false;
  }
  fs::path temp;
  const NativeFile handle = createNativeTemp(native, temp);
  if (handle == kNoFile) return false;
  keepAttributes(handle, entry);
  file.attachOutput(handle, std::string(name), native, temp, replace, &ctx.openOutputs,
                    exists ? &entry.id : nullptr, &ctx.folders, exists && entry.size >= kReleasedFileSize,
                    ctx.deferredOutputs);
  if (!ctx.dos()) file.setShownName(shownName(ctx, name, native));
  if (ctx.log) ctx.log->wrote(native);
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

Status createOutputOfKind(ToolContext& ctx, DataFile& file, std::string_view name,
                          std::string_view defaultExt, FileKind kind) {
  return openWith(ctx, file, ctx.dirs.outDir, name, defaultExt, true, kind);
}

bool replacesTrueColour(ToolContext& ctx, std::string_view composedName) {
  std::vector<uint8_t> head;
  return existingKind(ctx, composedName, &head) == FileKind::Picture && isTrueColourPicture(head);
}

void writeTextLine(DataFile& file, std::string_view text) {
  if (text.find(kBlankInName) == std::string_view::npos) {
    file.write(text.data(), text.size());
  } else {
    std::string plain(text);
    std::replace(plain.begin(), plain.end(), kBlankInName, ' ');
    file.write(plain.data(), plain.size());
  }
  file.write("\r\n", 2);
}

void reportFileError(ToolContext& ctx, std::string_view what, const DataFile& file) {
  reportFileErrorOpen(ctx, what, file);
  ctx.console.endLine();
}

void reportFileErrorOpen(ToolContext& ctx, std::string_view what, const DataFile& file) {
  if (ctx.beforeErrorLine) ctx.beforeErrorLine();
  ctx.console.text(Severity::Error, "Error: ");
  ctx.console.text(what);
  ctx.console.text(" file: ");
  ctx.console.text(file.shownName());
}

void hintAboutInput(ToolContext& ctx, const DataFile& file) {
  if (ctx.program.empty() || file.isOutput() || file.nativePath().empty()) return;
  uint8_t head[16] = {};
  size_t got = 0;
  if (const NativeFile handle = openNativeForReading(file.nativePath()); handle != kNoFile) {
    int error = 0;
    got = readNative(handle, 0, head, sizeof head, error);
    (void)closeNative(handle);
  }
  const std::optional<FileHandler> handler = handlerOf({head, got}, extensionOf(file.name()));
  if (!handler || handler->program == ctx.program) return;
  if (ctx.console.lineOpen()) ctx.console.endLine();
  ctx.console.line(Severity::Detail, "Hint: " + file.shownName() + " is " + std::string(handler->what) +
                                         ", which " + std::string(handler->program) + " reads");
}

void reportReadFault(ToolContext& ctx, const DataFile& file) {
  reportFileError(ctx, msg::kReadFault, file);
  hintAboutInput(ctx, file);
}

namespace {

// What became of an output that was not written: deleted, or, when a file had its name, not
// written while that file is kept.
void sayNotWritten(ToolContext& ctx, const std::string& name, bool replacing) {
  if (replacing)
    ctx.console.line("Not written: " + name + " (the earlier file is kept)");
  else
    ctx.console.line(std::string(msg::kDeleting) + name);
}

void leaveOpenOutputs(ToolContext& ctx, const PendingOutput& output) {
  if (!output.replacing) return;
  const auto at = std::find(ctx.openOutputs.begin(), ctx.openOutputs.end(), output.existing);
  if (at != ctx.openOutputs.end()) ctx.openOutputs.erase(at);
}

}  // namespace

void deleteOutput(ToolContext& ctx, DataFile& file) {
  file.discard();
  sayNotWritten(ctx, file.shownName(), file.replacing());
}

bool commitPendingOutputs(ToolContext& ctx, std::vector<PendingOutput>& outputs) {
  bool ok = true;
  for (const PendingOutput& o : outputs) {
    leaveOpenOutputs(ctx, o);
    if (!ok) {
      removeNative(o.temp);
      continue;
    }
    if (const int e = commitNativeTemp(o.temp, o.target, o.replace, o.releaseOld); e != 0) {
      removeNative(o.temp);
      ctx.console.error("Error: " + std::string(msg::kWriteFault) + " file: " + o.name);
      ok = false;
      continue;
    }
    ctx.folders.added(o.target);
  }
  outputs.clear();
  return ok;
}

void discardPendingOutputs(ToolContext& ctx, std::vector<PendingOutput>& outputs) {
  if (!outputs.empty() && ctx.console.lineOpen()) ctx.console.endLine();
  for (const PendingOutput& o : outputs) {
    leaveOpenOutputs(ctx, o);
    removeNative(o.temp);
    sayNotWritten(ctx, o.name, o.replacing);
  }
  outputs.clear();
}

Status checkWrite(ToolContext& ctx, DataFile& file) {
  file.flush();
  if (!file.failed()) return kOk;
  reportFileError(ctx, msg::kWriteFault, file);
  return kFail;
}

Status closeOutput(ToolContext& ctx, DataFile& file) {
  (void)file.close();
  if (!file.failed()) return kOk;
  // The output is gone already (close discards a faulty one); only the lines are left to say.
  reportFileError(ctx, msg::kWriteFault, file);
  sayNotWritten(ctx, file.shownName(), file.replacing());
  return kFail;
}

bool wouldReplace(const ToolContext& ctx, std::string_view composedName, const DataFile& open) {
  if (!open.isOpen()) return false;
  bool exists = false;
  const fs::path target = pathForCreate(ctx.workDir, composedName, &ctx.folders, &exists);
  std::error_code ec;
  // An output open under that name need not exist on disk yet.
  return !target.empty() &&
         (target == open.nativePath() || (exists && fs::equivalent(target, open.nativePath(), ec)));
}

// Makes the folder dir (a DOS name that ends in '\\') with the folders it is in: those there as
// they are, the others in lower case, as files are made. False when one cannot be made.
bool makeFolder(ToolContext& ctx, std::string_view dir) {
  for (size_t end = dir.find('\\'); end != std::string_view::npos; end = dir.find('\\', end + 1)) {
    if (end == 0 || dir[end - 1] == ':') continue;
    bool exists = false;
    const fs::path folder = pathForCreate(ctx.workDir, dir.substr(0, end), &ctx.folders, &exists);
    std::error_code ec;
    if (folder.empty()) return false;
    if (exists) {
      if (!fs::is_directory(folder, ec)) return false;
      continue;
    }
    // A folder that another job made meanwhile is there as well as one made here.
    if (!fs::create_directory(folder, ec) && (ec || !fs::is_directory(folder, ec))) return false;
    ctx.folders.added(folder);
  }
  return true;
}

}  // namespace gfxkit
