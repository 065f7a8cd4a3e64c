#pragma once
// DataFile and the checked block transfers: short transfers are remembered in the context's
// I/O flag until takeIoError, which every reader and writer asks once at its end.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/context.h"
#include "common/status.h"

namespace gfx {

class DataFile {
 public:
  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  DataFile(DataFile&& other) noexcept;
  DataFile& operator=(DataFile&& other) noexcept;
  ~DataFile() { close(); }

  bool isOpen() const { return fp_ != nullptr; }
  // The composed DOS name, as far as it is shown (80 characters).
  const std::string& name() const { return name_; }
  const std::filesystem::path& nativePath() const { return native_; }
  std::FILE* handle() const { return fp_; }
  // Closes the file; returns the errno of a failed close (buffered data not written), else 0.
  int close();

  // Only the opening functions below attach a file.
  void attach(std::FILE* fp, std::string name, std::filesystem::path native) {
    close();
    fp_ = fp;
    name_ = std::move(name);
    if (name_.size() > 80) name_.resize(80);  // names are shown as at most 80 characters
    native_ = std::move(native);
  }

 private:
  std::FILE* fp_ = nullptr;
  std::string name_;
  std::filesystem::path native_;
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
// Opens or creates a file under exactly this DOS name (no directory setting, no extension).
[[nodiscard]] bool openExact(ToolContext& ctx, DataFile& file, std::string_view name);
[[nodiscard]] bool createExact(ToolContext& ctx, DataFile& file, std::string_view name);

// A buffer for the big transfers of a picture (strips of columns), placed so that each piece
// sits at the same offset within a 4 KiB page as the file position it is read from or written
// to. The kernel's copy between the page cache and this buffer then runs page against page; a
// source just below the destination's page offset makes that copy more than twice as slow on
// some CPUs (AMD Zen), which showed as a quarter of a BMP -> BM run.
class TransferBuffer {
 public:
  explicit TransferBuffer(size_t size) : storage_(size + kPage) {}
  // Room for the constructor's size bytes, for the transfer at this file position.
  uint8_t* at(uint64_t position) {
    return storage_.data() + ((position - reinterpret_cast<uintptr_t>(storage_.data())) & (kPage - 1));
  }

 private:
  static constexpr size_t kPage = 4096;
  std::vector<uint8_t> storage_;
};

size_t readChecked(ToolContext& ctx, DataFile& file, void* buffer, size_t count);
void writeChecked(ToolContext& ctx, DataFile& file, const void* buffer, size_t count);
// 1 when a short transfer happened (the flag is cleared), else the pending platform error (cleared).
int takeIoError(ToolContext& ctx);

const std::string& fileNameOf(const DataFile& file);
void reportFileError(ToolContext& ctx, std::string_view what, const DataFile& file);
void deleteOutput(ToolContext& ctx, DataFile& file);
// Closes an output written in full. A transfer to it that failed, or the close itself, reports
// "Write fault" and deletes it.
[[nodiscard]] Status closeOutput(ToolContext& ctx, DataFile& file);
// True when creating composedName would replace the open file open (the same file on disk).
bool wouldReplace(const ToolContext& ctx, std::string_view composedName, const DataFile& open);
[[nodiscard]] Status checkMemory(ToolContext& ctx, uint32_t a, uint32_t b, const DataFile& file);
void copyBytes(ToolContext& ctx, DataFile& source, DataFile& destination, uint32_t count,
               std::vector<uint8_t>& buffer);

// Positioning. A failed seek leaves a pending platform error; positions are absolute.
void seekTo(ToolContext& ctx, DataFile& file, uint64_t position);
uint64_t positionOf(DataFile& file);
uint64_t sizeOf(DataFile& file);
// Hands buffered bytes to the system now; a failure becomes the pending error.
void flushChecked(ToolContext& ctx, DataFile& file);
void closeFile(ToolContext& ctx, DataFile& file);  // a failed close becomes the pending error

// One line of a text file the suite writes: the text, then CR LF.
void writeTextLine(ToolContext& ctx, DataFile& file, std::string_view text);

}  // namespace gfx
