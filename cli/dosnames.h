#pragma once
// DOS names <-> native paths. This is the only module that knows how the programs' names meet
// the host's: inside the programs every name stays in its DOS form ("ART\OUT.BM"); here '\'
// becomes '/', each folder and the file are found whatever the case of their names (exact match
// first, then a case-blind one), and a new file that nothing names yet is created with a
// lower-case name. The command line's words become a DOS command tail here too.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gfxkit {

// The names of the folders already read in this run: a folder is read once, not once for every
// file looked up or made in it (a makefile of thousands of blocks would otherwise read a growing
// folder thousands of times, or ask the system for names that are not there thousands of times).
// The index answers for its folders: a name it does not hold is not there, without a system call.
// It learns the files the run makes (added), and the names it is about to make (expect), which
// count as there once the system shows them. A listed name that has gone makes the folder be
// read again, and so does a name it does not hold when the folder's time has changed since
// (another program made a file meanwhile); the time is taken again after each file the run makes.
// A big folder (kBigFolder bytes or more, as the system reports its size) is not read for a name
// that is there as it was asked for, or in lower case: the name is looked up first, and the folder
// is read at the first name that is not found so (but for a name to be made). Reading thousands of names
// costs a program that converts one file more than its conversion; a small folder is read at once, which
// costs about what a lookup does and answers every later one without a call.
class FolderIndex {
 public:
  // The entry of dir whose name equals part case-blind, or an empty path. With checkExpected
  // false, a name only expected is answered "none" without asking the system. forCreate: the
  // name is one to be made; in a big folder not read yet, one that is not there as asked, in
  // lower or in upper case is answered "none" without reading the folder (a file of that name
  // in another mix of cases is then not seen, and the new one is made beside it).
  std::filesystem::path find(const std::filesystem::path& dir, const std::string& part,
                             bool checkExpected = true, bool forCreate = false);
  // The run is about to make dir/name (name as it will be made), which is not there yet.
  void expect(const std::filesystem::path& dir, const std::string& name);
  // The run has made this file.
  void added(const std::filesystem::path& file);
  size_t foldersRead() const { return foldersRead_; }
  static constexpr uint64_t kBigFolder = uint64_t(16) << 10;

 private:
  struct Entry {
    std::string name;  // the first entry of that name the folder gave, or the name to be made
    bool listed;       // false for a name only expected
  };
  struct Folder {
    bool read = false;  // names holds the folder's listing (a big one is not read at once)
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
// GFXKIT_DOS=1 in the environment asks for the DOS console, unless GFXKIT_POSIX=1 asks for the
// default one.
bool dosFromEnvironment();

}  // namespace gfxkit
