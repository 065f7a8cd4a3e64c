#pragma once
// The file names archive members are split into (LFD and GOB): texts from the archive only ever
// name a plain file inside the output folder, and no member overwrites another.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace gfxkit {

// The longest name the programs keep (folder and file), in characters.
inline constexpr size_t kMaxMemberPath = 80;

// Path separators, drive colons and the characters that would split or cut a makefile line
// (blanks, tabs, "#", control characters) become "_".
std::string plainText(std::string text);
// The member name as a file name: plain text without "..", never empty and never beginning
// with a dot (the packer would then read it without the INDIR folder).
std::string plainMemberName(const std::string& name);

// The GOB block's line for a member stored under name, read from the file fileWord (a name the
// makefile's folder resolves): the name word only when the packer would not derive it from the
// file's name.
std::string gobMemberLine(const std::string& fileWord, const std::string& name);
// The extension of an LFD member type the suite knows (known set), else "." and the type's
// first three characters.
std::string extensionForType(const std::string& type, bool& known);

class MemberNames {
 public:
  explicit MemberNames(std::string dir) : dir_(std::move(dir)) {}
  // The name of the next member of this base name and extension: fileName without the folder,
  // outName with it (cut to the longest name a file may have). A name another member took
  // already, case-blind as the file system lookup is, gets a number; false when the number
  // would be cut off, so that the member cannot get a name of its own.
  bool next(const std::string& base, const std::string& ext, std::string& fileName, std::string& outName);

 private:
  std::string dir_;
  std::unordered_set<std::string> written_;
  std::unordered_map<std::string, unsigned> lastNumber_;
};

}  // namespace gfxkit
