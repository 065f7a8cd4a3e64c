#pragma once
// DataFile: an open file, with the name it was opened under and its own sticky I/O error. It is a
// ByteSource for the codecs that read it and a ByteSink for those that write it; its transfers
// go through buffers, so a codec's small reads and writes cost no system call each.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/context.h"
#include "cli/dosnames.h"
#include "cli/file_kind.h"
#include "cli/status.h"
#include "gfxkit/byteio.h"

namespace gfxkit {

class DataFile final : public ByteSource, public ByteSink {
 public:
  DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  DataFile(DataFile&& other) noexcept;
  DataFile& operator=(DataFile&& other) noexcept;
  // An output that was never closed is discarded: its earlier file stays as it was.
  ~DataFile() override;

  bool isOpen() const { return file_ != kNoFile; }
  // The composed DOS name, as far as it is shown (msg::kMaxName characters).
  const std::string& name() const { return name_; }
  // The name messages show: the DOS name, or in the default console the path as on disk.
  const std::string& shownName() const { return shown_.empty() ? name_ : shown_; }
  void setShownName(std::string shown) { shown_ = std::move(shown); }
  const std::filesystem::path& nativePath() const { return native_; }
  // Only the opening functions below (and tests) attach a file; the error state starts clear.
  void attach(NativeFile file, std::string name, std::filesystem::path native);
  // An output is written to a temporary file beside its name, which it takes when the output
  // is closed without a fault; until then an earlier file of that name is untouched. With
  // replace false, an existing file of that name fails the close with EEXIST. existing is the
  // file of that name (none: nullptr), which stays in openOutputs while the output is open; the
  // index, when given, learns the file once it has its name. releaseOld: that file is big
  // enough to be let go of in the background once replaced (commitNativeTemp).
  // deferTo: the output closed without a fault waits there for its name instead of taking it.
  void attachOutput(NativeFile file, std::string name, std::filesystem::path target,
                    std::filesystem::path temp, bool replace, std::vector<FileId>* openOutputs,
                    const FileId* existing = nullptr, FolderIndex* index = nullptr, bool releaseOld = false,
                    std::vector<PendingOutput>* deferTo = nullptr);
  bool isOutput() const { return !temp_.empty(); }
  // An output whose name held a file when it was created (that file stays until it is replaced).
  bool replacing() const { return replacing_; }
  // Writes what is buffered and closes the file; an output takes its name. Returns 0, or the
  // errno of a failed close or rename, which also becomes the file's error (the output is then
  // discarded).
  int close();
  // Closes an output without giving it its name: its temporary file goes.
  void discard();

  // ByteSource: reads at any offset; what is buffered for writing is written first.
  uint64_t size() const override;
  size_t read(uint64_t offset, std::span<uint8_t> dest) override;
  std::span<const uint8_t> view(uint64_t offset, size_t count) override;
  // ByteSink: writes at the file's position, which they move.
  uint64_t position() const override { return position_; }
  std::span<uint8_t> reserve(size_t count) override;
  void commit(size_t count) override;
  void patch(uint64_t offset, std::span<const uint8_t> bytes) override;
  // Big writes go to the system straight from the caller's bytes.
  void write(const void* data, size_t count) override;
  using ByteSink::write;
  // A transfer or the close failed: the errno is kept until takeError.
  bool failed() const override { return error_ != 0; }

  // Transfers at the file's position, which they move; a read that comes back short is
  // remembered until takeError.
  size_t readNext(void* buffer, size_t count);
  void seek(uint64_t position) { position_ = position; }
  // Hands the buffered bytes to the system now, and waits for those handed to the writing
  // thread.
  void flush();
  // 1 when a read came back short (the mark is cleared), else the errno of a failed transfer
  // (cleared), else 0.
  int takeError();

 private:
  void dropReadWindow() { windowLength_ = 0; }
  // Whether the read window holds [offset, offset + count).
  bool inWindow(uint64_t offset, size_t count) const;
  void leaveOpenOutputs();
  // Hands the buffered bytes over: to the system, or to the writing thread once the file is big.
  // Given the size of the room asked for next, the writing thread's piece may end at an aligned
  // position, the few bytes after it kept in a new buffer with that room; without it, every
  // byte goes.
  static constexpr size_t kEveryByte = SIZE_MAX;
  void handOver(size_t next = kEveryByte);
  // Waits until the writing thread has written what it was given; its fault becomes the file's.
  void settleWrites();
  // The size a buffer grows to (a bigger piece asked for gets a buffer of its size).
  size_t largestBuffer() const;
  class WriteBehind;

  NativeFile file_ = kNoFile;
  std::string name_;
  std::string shown_;  // empty: the DOS name
  std::filesystem::path native_;
  // Outputs: the temporary file written, whether it may replace a file of its name, and the
  // entry of that file (when there was one) in the run's list of open outputs.
  std::filesystem::path temp_;
  bool replace_ = true;
  bool releaseOld_ = false;  // a big file had the output's name when it was created
  bool replacing_ = false;   // a file had the output's name when it was created
  std::vector<PendingOutput>* deferTo_ = nullptr;
  std::vector<FileId>* openOutputs_ = nullptr;
  FileId target_;
  FolderIndex* folders_ = nullptr;
  uint64_t position_ = 0;
  uint64_t size_ = 0;  // the file's size as far as this handle knows it
  int error_ = 0;
  bool short_ = false;

  // Bytes written but not yet handed over: file range [pendingStart_, + pendingLength_).
  TransferBuffer writeBuffer_;
  uint8_t* pending_ = nullptr;
  uint64_t pendingStart_ = 0;
  size_t pendingLength_ = 0;
  size_t pendingCapacity_ = 0;
  // Writes full buffers on a thread of its own once the file has grown big (null before).
  std::unique_ptr<WriteBehind> writer_;
  bool triedWriter_ = false;
  // The window view() last filled: file range [windowStart_, + windowLength_).
  TransferBuffer readBuffer_;
  const uint8_t* window_ = nullptr;
  uint64_t windowStart_ = 0;
  size_t windowLength_ = 0;
};

// The name openInput/createOutput compose from a directory setting, a name and a default extension.
std::string composeName(std::string_view dir, std::string_view name, std::string_view defaultExt);

[[nodiscard]] Status openInput(ToolContext& ctx, DataFile& file, std::string_view name,
                               std::string_view defaultExt);
// Like openInput, with the palette directory (or the input directory when it is empty).
[[nodiscard]] Status openPalette(ToolContext& ctx, DataFile& file, std::string_view name,
                                 std::string_view defaultExt);
[[nodiscard]] Status createOutput(ToolContext& ctx, DataFile& file, std::string_view name,
                                  std::string_view defaultExt);
// The same for an output whose kind is not told by its default extension (an archive's member,
// a palette): no picture, game file or palette is replaced by an output of another of them.
[[nodiscard]] Status createOutputOfKind(ToolContext& ctx, DataFile& file, std::string_view name,
                                        std::string_view defaultExt, FileKind kind);
// Whether creating composedName would replace a picture of true colour or alpha (a dump's
// indexed picture never does).
bool replacesTrueColour(ToolContext& ctx, std::string_view composedName);
// Opens or creates a file under exactly this DOS name (no directory setting, no extension).
[[nodiscard]] bool openExact(ToolContext& ctx, DataFile& file, std::string_view name);
// Why createExact refused a name: what is there is no regular file (a device, a FIFO), a file
// the user may not write, a folder, or the name's folder is not there.
enum class CreateRefusal { None, NotRegular, ReadOnly, IsFolder, NoFolder };
// An input is refused when it is an output the run has open, an output when its name holds a
// file this job has read: no job replaces what it reads. The file replaced gives the new one its
// permissions (and its group, where the system allows it).
[[nodiscard]] bool createExact(ToolContext& ctx, DataFile& file, std::string_view name, bool replace = true,
                               CreateRefusal* why = nullptr);

// The transfers of the classic interface, at the file's position.
inline size_t readChecked(DataFile& file, void* buffer, size_t count) { return file.readNext(buffer, count); }
inline void writeChecked(DataFile& file, const void* buffer, size_t count) { file.write(buffer, count); }
inline void seekTo(DataFile& file, uint64_t position) { file.seek(position); }
inline uint64_t positionOf(const DataFile& file) { return file.position(); }
inline uint64_t sizeOf(const DataFile& file) { return file.size(); }
inline int takeIoError(DataFile& file) { return file.takeError(); }
// The file's name as messages show it.
inline const std::string& fileNameOf(const DataFile& file) { return file.shownName(); }
// A name as messages show it: in the DOS console the composed DOS name (msg::kMaxName characters
// at most); in the default console the path with '/', relative to the folder the run started in
// (an absolute one as it is), its folders and file as they are on disk (native, when the file is
// there), else as they were typed, else in lower case.
std::string shownName(const ToolContext& ctx, std::string_view dosName,
                      const std::filesystem::path& native = {});
// One line of a text file the suite writes: the text, then CR LF.
void writeTextLine(DataFile& file, std::string_view text);

void reportFileError(ToolContext& ctx, std::string_view what, const DataFile& file);
// The same line left open, for the makefile's " line: N" after it.
void reportFileErrorOpen(ToolContext& ctx, std::string_view what, const DataFile& file);
// After an error on an input: when the file is of a kind another program of the suite reads, a
// line that says what it is and which program that is.
void hintAboutInput(ToolContext& ctx, const DataFile& file);
// The standard "Read fault" line (and the hint).
void reportReadFault(ToolContext& ctx, const DataFile& file);
// Discards an output that was not completed, with its "Deleting " line; an earlier file of its
// name stays as it was.
void deleteOutput(ToolContext& ctx, DataFile& file);
// Hands the buffered bytes over; "Write fault" when a transfer to the file has failed.
[[nodiscard]] Status checkWrite(ToolContext& ctx, DataFile& file);
// Closes an output written in full. A transfer to it that failed, or the close itself, reports
// "Write fault" and deletes it.
[[nodiscard]] Status closeOutput(ToolContext& ctx, DataFile& file);
// Gives the outputs of a job that succeeded their names, in the order they were closed; false,
// with an error line for each that could not take it, when one could not.
[[nodiscard]] bool commitPendingOutputs(ToolContext& ctx, std::vector<PendingOutput>& outputs);
// The outputs of a job that failed go, with a line for each; every earlier file stays.
void discardPendingOutputs(ToolContext& ctx, std::vector<PendingOutput>& outputs);

// Makes the folder dir (a DOS name that ends in '\\') with the folders it is in: those there as
// they are, the others in lower case, as files are made. False when one cannot be made.
[[nodiscard]] bool makeFolder(ToolContext& ctx, std::string_view dir);

// True when creating composedName would replace the open file open (the same file on disk).
bool wouldReplace(const ToolContext& ctx, std::string_view composedName, const DataFile& open);

}  // namespace gfxkit
