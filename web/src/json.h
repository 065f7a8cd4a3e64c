#pragma once
// A small writer of JSON text, for the descriptions the page's script reads.
#include <cstdint>
#include <string>
#include <string_view>

namespace gfxkit::web {

class Json {
 public:
  Json& open() { return put('{'); }
  Json& close() { return end('}'); }
  Json& openArray() { return put('['); }
  Json& closeArray() { return end(']'); }
  // A key of the object being written; its value comes next.
  Json& key(std::string_view name);
  Json& value(std::string_view text);
  Json& value(const char* text) { return value(std::string_view(text)); }
  Json& value(int64_t n);
  Json& value(bool b);
  Json& pointer(const void* p) { return value(int64_t(reinterpret_cast<uintptr_t>(p))); }
  template <class T>
  Json& field(std::string_view name, T v) {
    key(name);
    return value(v);
  }
  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  Json& put(char c);
  Json& end(char c);
  void separate();
  std::string text_;
  bool first_ = true;  // no value yet in the object or array being written
  bool afterKey_ = false;
};

}  // namespace gfxkit::web
