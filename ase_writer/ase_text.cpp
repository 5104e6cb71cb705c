#include "ase_writer/ase_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tessaly {

namespace {

// The blanks that separate tokens: the token stream's delimiters.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

bool IsLoneBrace(std::string_view word) {
  return word == "{" || word == "}";
}

}  // namespace

bool FormatReal(float value, char* out, size_t& length) {
  if (std::isnan(value)) {
    std::memcpy(out, "0.0", 3);
    length = 3;
    return false;
  }
  if (std::isinf(value)) {
    // 10^39 is beyond the largest float: the reader rounds it to infinity.
    char* p = out;
    if (value < 0) *p++ = '-';
    *p++ = '1';
    std::memset(p, '0', 39);
    p += 39;
    std::memcpy(p, ".0", 2);
    length = static_cast<size_t>(p + 2 - out);
    return true;
  }
  // Fixed notation of a float takes at most 39 digits before the point
  // (FLT_MAX) or 45 after it (the smallest subnormal) and a sign.
  char* end = std::to_chars(out, out + kMaxRealChars - 2, value, std::chars_format::fixed).ptr;
  if (std::memchr(out, '.', static_cast<size_t>(end - out)) == nullptr) {
    *end++ = '.';
    *end++ = '0';
  }
  length = static_cast<size_t>(end - out);
  return true;
}

bool QuotedReadsBack(std::string_view text) {
  if (text.empty()) return true;
  if (text.front() == ' ' || text.back() == ' ') return false;
  size_t start = 0;
  bool firstWord = true;
  for (;;) {
    size_t end = start;
    while (end < text.size() && !IsBlank(text[end]))
      ++end;
    if (end < text.size() && text[end] != ' ') return false;  // a tab, a line break, a NUL
    const std::string_view word = text.substr(start, end - start);
    if (end == text.size()) return true;  // the last word: anything goes
    if (word.empty()) return false;       // two blanks in a row
    if (word.back() == '"') return false;
    if (!firstWord && IsLoneBrace(word)) return false;
    firstWord = false;
    start = end + 1;
  }
}

std::string QuotedThatReadsBack(std::string_view text) {
  std::vector<std::string> words;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && IsBlank(text[i]))
      ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i]))
      ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  std::string out;
  for (size_t w = 0; w < words.size(); ++w) {
    std::string& word = words[w];
    const bool last = w + 1 == words.size();
    if (!last && word.back() == '"') word.back() = '\'';
    if (w > 0 && !last && IsLoneBrace(word)) word[0] = word[0] == '{' ? '(' : ')';
    if (w > 0) out += ' ';
    out += word;
  }
  return out;
}

bool WordReadsBack(std::string_view word) {
  if (word.empty() || IsLoneBrace(word)) return false;
  for (const char c : word)
    if (IsBlank(c)) return false;
  return true;
}

void TASEText::Open(std::string_view keyword) {
  Indent();
  Text += keyword;
  Text += " {\r\n";
  ++depth_;
}

void TASEText::OpenNumbered(Kw keyword, int32_t number) {
  Begin(keyword);
  Int(number);
  Text += " {\r\n";
  ++depth_;
}

void TASEText::OpenNamed(Kw keyword, std::string_view name) {
  Begin(keyword);
  Quoted(name);
  Text += " {\r\n";
  ++depth_;
}

void TASEText::Close() {
  --depth_;
  Indent();
  Text += "}\r\n";
}

void TASEText::Begin(std::string_view keyword) {
  Indent();
  Text += keyword;
  first_ = true;
}

void TASEText::Int(int64_t value) {
  Separate();
  char digits[24];
  Text.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

void TASEText::Real(float value) {
  Separate();
  char digits[kMaxRealChars];
  size_t length;
  if (!FormatReal(value, digits, length)) ++NotANumber;
  Text.append(digits, length);
}

void TASEText::Quoted(std::string_view text) {
  Separate();
  Text += '"';
  if (QuotedReadsBack(text)) {
    Text += text;
  } else {
    const std::string changed = QuotedThatReadsBack(text);
    std::string message = "\"";
    message.append(text);
    message += "\" is written as \"";
    message += changed;
    message += "\", which reads back";
    TextsChanged.push_back(std::move(message));
    Text += changed;
  }
  Text += '"';
}

void TASEText::Value(std::string_view text) {
  Separate();
  Text += text;
}

void TASEText::Padded(int64_t value, int width) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int length = static_cast<int>(end - digits);
  if (width > 0) Text.append(static_cast<size_t>(length < width ? width - length : 1), ' ');
  Text.append(digits, static_cast<size_t>(end - digits));
}

}  // namespace tessaly
