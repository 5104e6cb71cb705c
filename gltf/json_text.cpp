/*
 * Builds JSON text into one string as calls arrive. Each Begin call pushes a flag recording
 * whether its container holds a value yet, and each End call pops it. Every value writer, and Key,
 * goes through BeforeValue first, which puts commas between siblings but none after a key. Callers
 * must nest Begin/End pairs and follow each Key with exactly one value.
 */
#include "gltf/json_text.h"

#include <cmath>
#include <iterator>

#define FMT_HEADER_ONLY
#include <fmt/format.h>

namespace tessaly {

void TJsonText::BeforeValue() {
  // A value right after Key belongs to that member, so it takes no comma; clearing the flag lets
  // the next key get one.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // At top level nothing is written. Inside a container the first value only sets the flag and
  // later ones get a comma first: BeginArray, Integer(1), Integer(2) gives [1,2].
  if (!filled_.empty()) {
    if (filled_.back()) text_ += ',';
    filled_.back() = true;
  }
}

void TJsonText::BeginObject() {
  BeforeValue();
  text_ += '{';
  filled_.push_back(false);
}

// Must close an open BeginObject: it pops that container's flag and writes no comma.
void TJsonText::EndObject() {
  text_ += '}';
  filled_.pop_back();
}

void TJsonText::BeginArray() {
  BeforeValue();
  text_ += '[';
  filled_.push_back(false);
}

void TJsonText::EndArray() {
  text_ += ']';
  filled_.pop_back();
}

void TJsonText::Key(std::string_view name) {
  BeforeValue();
  Quote(name);
  text_ += ':';
  afterKey_ = true;
}

void TJsonText::String(std::string_view utf8) {
  BeforeValue();
  Quote(utf8);
}

void TJsonText::Quote(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  text_ += '"';
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += ch;
    } else if (c < 0x20) {
      text_ += "\\u00";
      text_ += kHex[c >> 4];
      text_ += kHex[c & 15];
    } else {
      text_ += ch;
    }
  }
  text_ += '"';
}

void TJsonText::Number(float value) {
  BeforeValue();
  // Both zeros land here, so -0 is never written.
  if (value == 0 || !std::isfinite(value)) {
    text_ += '0';
    return;
  }
  fmt::format_to(std::back_inserter(text_), "{}", value);
}

void TJsonText::Integer(int64_t value) {
  BeforeValue();
  fmt::format_to(std::back_inserter(text_), "{}", value);
}

void TJsonText::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void TJsonText::Member(std::string_view name, const float* values, size_t count) {
  Key(name);
  BeginArray();
  for (size_t i = 0; i < count; ++i)
    Number(values[i]);
  EndArray();
}

}  // namespace tessaly
