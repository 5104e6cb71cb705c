// JSON text built in memory, the same bytes on every platform: numbers go
// through one formatting path (fmt's shortest round-trip form of a float),
// never through the C library's printf or the standard library's to_chars,
// whose availability and output differ between platforms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class TJsonText {
 public:
  // Containers; commas between members and elements are added as needed.
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // A member's name, before its value.
  void Key(std::string_view name);

  // A UTF-8 string, with quotes, backslashes and control characters escaped.
  void String(std::string_view utf8);
  // The shortest decimal that reads back as the same float; 0 for both
  // zeros. Values that are not finite are the caller's to avoid: they are
  // written as 0.
  void Number(float value);
  void Integer(int64_t value);
  void Bool(bool value);

  // Shorthands: "name": value.
  void Member(std::string_view name, std::string_view utf8) {
    Key(name);
    String(utf8);
  }
  void Member(std::string_view name, float value) {
    Key(name);
    Number(value);
  }
  void Member(std::string_view name, int64_t value) {
    Key(name);
    Integer(value);
  }
  void Member(std::string_view name, const float* values, size_t count);

  const std::string& Text() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  void BeforeValue();
  void Quote(std::string_view utf8);
  std::string text_;
  // Per open container: whether a value has been written into it yet.
  std::vector<bool> filled_;
  bool afterKey_ = false;
};

}  // namespace tessaly
