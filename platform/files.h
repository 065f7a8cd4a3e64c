#pragma once
// The host's files: handles and transfers at explicit offsets, outputs made as hidden
// temporary files and renamed over their names when complete, and the table of those
// temporaries that a signal removes before it ends the program.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace gfxkit {

// A file handle of the host; kNoFile when none. Transfers move as many bytes as they can: a
// count below the one asked for is the end of the file (reading) or a failure, whose errno the
// transfer returns in error.
using NativeFile = int;
inline constexpr NativeFile kNoFile = -1;
NativeFile openNativeForReading(const std::filesystem::path& path);
// Creates the file, or truncates it when it exists.
NativeFile createNative(const std::filesystem::path& path);
size_t readNative(NativeFile file, uint64_t offset, void* buffer, size_t count, int& error);
size_t writeNative(NativeFile file, uint64_t offset, const void* buffer, size_t count, int& error);
// A new, empty file beside target (same folder), under a name no other file has, for an output
// that is to take target's name only when it is complete; temp receives its path.
NativeFile createNativeTemp(const std::filesystem::path& target, std::filesystem::path& temp);
// Gives the complete file temp the name target, in one step: a file or link of that name is
// replaced (a link itself, never the file it points to), unless replace is false, when an
// existing target fails the step with EEXIST. 0 or the errno. releaseOld: the caller knows a
// big file of that name to be there (kReleasedFileSize bytes or more); the file replaced is then
// let go of in the background (its blocks may take the disk some milliseconds to free), which
// settleReplacedFiles waits for.
int commitNativeTemp(const std::filesystem::path& temp, const std::filesystem::path& target, bool replace,
                     bool releaseOld = false);
inline constexpr uint64_t kReleasedFileSize = uint64_t(1) << 20;
void settleReplacedFiles();
void removeNative(const std::filesystem::path& path);

// A file's identity on the host, to tell whether two names or handles are one file.
struct FileId {
  uint64_t device = 0, inode = 0;
  bool operator==(const FileId&) const = default;
};
bool fileIdOf(NativeFile file, FileId& id);
// The file under the name itself (a link is not followed); false when there is none. size, when
// given, gets its length.
bool fileIdAt(const std::filesystem::path& path, FileId& id, uint64_t* size = nullptr);
// The length and modification time (nanoseconds) of the regular file at path, a link followed;
// false when there is none.
bool regularFileTimes(const std::filesystem::path& path, uint64_t& size, int64_t& modified);

// What a name holds, not following a link.
struct NameEntry {
  enum class Kind { None, Regular, Link, Folder, Other } kind = Kind::None;  // Other: a device, a FIFO...
  FileId id;
  uint64_t size = 0;
  uint32_t mode = 0;  // the permission bits
  uint32_t group = 0;
};
NameEntry entryAt(const std::filesystem::path& path);
// Whether this process may replace the regular file: it has the right to write it (a file its
// owner made read-only is not replaced, by the owner either, as cp has it).
bool mayReplace(const std::filesystem::path& path, const NameEntry& entry);
// The permission bits and, where the system allows it, the group of the file replaced, for the
// file that replaces it.
void keepAttributes(NativeFile file, const NameEntry& replaced);

// The file's size in bytes; 0 for a device or when it cannot be told.
uint64_t nativeSize(NativeFile file);
// The size a folder reports, following a link (0 when it cannot be told). On the common file
// systems it grows with the names the folder holds, and so does the cost of reading them.
uint64_t folderSize(const std::filesystem::path& path);
// 0, or the errno of a failed close (data the system could not write).
int closeNative(NativeFile file);

}  // namespace gfxkit
