#include "lib/makefiles/member_names.h"

#include <cctype>

#include "lib/core/text.h"
#include "lib/formats/gob/layout.h"
#include "lib/formats/lfd/layout.h"

namespace gfxkit {

std::string plainText(std::string text) {
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || c == ' ' || c == '#' || u < 0x20 || u == 0x7F) c = '_';
  }
  return text;
}

std::string plainMemberName(const std::string& name) {
  std::string plain = plainText(name);
  for (size_t i = 0; i + 1 < plain.size(); ++i)
    if (plain[i] == '.' && plain[i + 1] == '.') plain[i] = plain[i + 1] = '_';
  if (plain.empty()) plain = "_";
  if (plain[0] == '.') plain[0] = '_';
  return plain;
}

bool MemberNames::next(const std::string& base, const std::string& ext, std::string& fileName,
                       std::string& outName) {
  fileName = base + ext;
  outName = (dir_ + fileName).substr(0, kMaxMemberPath);
  if (written_.count(lowerCase(outName))) {
    unsigned& n = lastNumber_[base + '/' + ext];  // numbers below it are taken for good
    do {
      fileName = base + "_" + std::to_string(++n) + ext;
      if (dir_.size() + fileName.size() - ext.size() > kMaxMemberPath)
        return false;  // the number would be cut off
      outName = (dir_ + fileName).substr(0, kMaxMemberPath);
    } while (written_.count(lowerCase(outName)));
  }
  written_.insert(lowerCase(outName));
  return true;
}

namespace {

// The stored name as GFXPACK derives it from a member line without one: the file's name part,
// upper-cased.
std::string derivedName(const std::string& fileName) {
  std::string name = fileName;
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// A stored name the member line can carry as a word of its own.
bool survivesTheLine(const std::string& name) {
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t' || c == '#' || u < 0x20 || u == 0x7F) return false;
  }
  return !name.empty() && name[0] != '/';
}

}  // namespace

std::string gobMemberLine(const std::string& fileWord, const std::string& name) {
  const size_t sep = fileWord.find_last_of("\\/");
  const std::string file = sep == std::string::npos ? fileWord : fileWord.substr(sep + 1);
  std::string line = fileWord;
  // The name as stored, when the packer would not derive it from the file's name.
  if ((derivedName(file) != name || !gob::isEightDotThree(name)) && survivesTheLine(name)) line += " " + name;
  return line;
}

// The extension of a known type, else "." and the type's first three characters.
std::string extensionForType(const std::string& type, bool& known) {
  for (const lfd::TypeExtension& t : lfd::kExtensionByType)
    if (t.type == type) {
      known = true;
      return std::string(t.extension);
    }
  known = false;
  std::string tail = plainText(type.substr(0, 3));
  for (char& c : tail)
    if (c == '.') c = '_';
  return "." + tail;
}

}  // namespace gfxkit
