/*
 * Turns names into plain file names and hands out output names that differ from all those given
 * before, upper and lower case counting as equal.
 */
#include "cli/dump/member_names.h"

#include "cli/messages.h"
#include "cli/names.h"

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
  // No ".." is left to climb a directory: "a..b" gives "a__b".
  for (size_t i = 0; i + 1 < plain.size(); ++i)
    if (plain[i] == '.' && plain[i + 1] == '.') plain[i] = plain[i + 1] = '_';
  if (plain.empty()) plain = "_";
  if (plain[0] == '.') plain[0] = '_';
  return plain;
}

bool MemberNames::next(const std::string& base, const std::string& ext, std::string& fileName,
                       std::string& outName) {
  fileName = base + ext;
  outName = (dir_ + fileName).substr(0, msg::kMaxName);
  if (written_.count(lowerCase(outName))) {
    // A second "door.bm" becomes "door_1.bm", and so does "DOOR.BM" in its own letters unless that
    // is taken too.
    unsigned& n = lastNumber_[base + '/' + ext];  // numbers below it are taken for good
    do {
      fileName = base + "_" + std::to_string(++n) + ext;
      // Only the extension may fall past kMaxName; with digits cut, the loop could meet the same
      // name forever.
      if (dir_.size() + fileName.size() - ext.size() > msg::kMaxName)
        return false;  // the number would be cut off
      outName = (dir_ + fileName).substr(0, msg::kMaxName);
    } while (written_.count(lowerCase(outName)));
  }
  written_.insert(lowerCase(outName));
  return true;
}

}  // namespace gfxkit
