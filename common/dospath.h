#pragma once
// DOS names <-> native paths. This is the only module that knows the host file system's rules:
// inside the programs every name stays in its DOS form ("ART\OUT.BM"); here '\' becomes '/',
// each folder and the file are found whatever the case of their names (exact match first, then a
// case-blind one), and a new file that nothing names yet is created with a lower-case name.
// The host's file handles and transfers, the free-memory query of context.h (systemFreeMemory)
// and the big-page request for picture buffers (adviseLargeBuffer) are defined here too.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gfx {

// The names of the folders already read in this run: a folder is read once, not once for every
// file looked up or made in it (a makefile of thousands of blocks would otherwise read a growing
// folder thousands of times, or ask the system for names that are not there thousands of times).
// The index answers for its folders: a name it does not hold is not there, without a system call.
// It learns the files the run makes (added), and the names it is about to make (expect), which
// count as there once the system shows them. A listed name that has gone makes the folder be
// read again, and so does a name it does not hold when the folder's time has changed since
// (another program made a file meanwhile); the time is taken again after each file the run makes.
class FolderIndex {
 public:
  // The entry of dir whose name equals part case-blind, or an empty path. With checkExpected
  // false, a name only expected is answered "none" without asking the system.
  std::filesystem::path find(const std::filesystem::path& dir, const std::string& part,
                             bool checkExpected = true);
  // The run is about to make dir/name (name as it will be made), which is not there yet.
  void expect(const std::filesystem::path& dir, const std::string& name);
  // The run has made this file.
  void added(const std::filesystem::path& file);
  size_t foldersRead() const { return foldersRead_; }

 private:
  struct Entry {
    std::string name;  // the first entry of that name the folder gave, or the name to be made
    bool listed;       // false for a name only expected
  };
  struct Folder {
    std::filesystem::file_time_type changed;                    // the folder's time when it was read
    std::unordered_map<std::string, std::vector<Entry>> names;  // lower-case name -> entries
  };
  std::unordered_map<std::string, Folder> folders_;  // by the folder's path
  size_t foldersRead_ = 0;
};

// The native path of an existing file or folder named by dosName, or an empty path when none.
// With an index, the folders are read through it.
std::filesystem::path findExisting(const std::filesystem::path& workDir, std::string_view dosName,
                                   FolderIndex* index = nullptr);

// The native path under which a new file named dosName is created: the case-blind match of an
// existing file, or the lower-cased name in the (existing, case-blindly found) folder.
// Empty when the folder does not exist or the name has no file part. exists, when given, tells
// which of the two it is.
std::filesystem::path pathForCreate(const std::filesystem::path& workDir, std::string_view dosName,
                                    FolderIndex* index = nullptr, bool* exists = nullptr);

// A file handle of the host; kNoFile when none. Transfers are at explicit offsets and move as
// many bytes as they can: a count below the one asked for is the end of the file (reading) or a
// failure, whose errno the transfer returns in error.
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
// Starts a helper thread running body; false when no thread can be started. The signals that
// remove the temporary files stay with the threads that hold them off around their steps: a
// helper never takes them.
bool startHelperThread(std::thread& thread, std::function<void()> body);

// A file's identity on the host, to tell whether two names or handles are one file.
struct FileId {
  uint64_t device = 0, inode = 0;
  bool operator==(const FileId&) const = default;
};
bool fileIdOf(NativeFile file, FileId& id);
// The file under the name itself (a link is not followed); false when there is none. size, when
// given, gets its length.
bool fileIdAt(const std::filesystem::path& path, FileId& id, uint64_t* size = nullptr);

// The file's size in bytes; 0 for a device or when it cannot be told.
uint64_t nativeSize(NativeFile file);
// 0, or the errno of a failed close (data the system could not write).
int closeNative(NativeFile file);

// Asks the system to back a large, not yet touched buffer with big pages where it can, so that
// filling a picture of many megabytes takes a few page faults instead of thousands; does
// nothing where the system has no such request.
void adviseLargeBuffer(void* data, size_t size);

// A shared library opened by its file name, or nullptr; it stays loaded until the program ends.
void* openSharedLibrary(const char* fileName);
// The address of a symbol of a library from openSharedLibrary, or nullptr.
void* sharedLibrarySymbol(void* library, const char* name);

// A blank inside one program argument ("Brick Wall.bmp"): the joined command tail carries it
// in this byte, so that the DOS line splitter keeps the argument one word; it is a blank again at
// the file system, on the console and in the text files the suite writes.
inline constexpr char kBlankInName = '\x1F';

// Joins the program arguments into one DOS command tail: a blank in front, single blanks
// between; blanks inside an argument become kBlankInName. An argument that is a POSIX path has its '/'
// separators written as '\' first.
std::string joinCommandTail(const std::vector<std::string>& args);

// The most pixels a picture may have, from the environment variable GFXKIT_MAX_PIXELS (a whole
// number from 1 to 4294836225, 65535 x 65535); fallback when it is not set or not such a number.
uint64_t maxPixelsFromEnvironment(uint64_t fallback);
// GFXKIT_POSIX=1 in the environment asks for the POSIX console.
bool posixFromEnvironment();

}  // namespace gfx
