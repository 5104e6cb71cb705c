// fmt is used header-only, as by the glTF writer.
#define FMT_HEADER_ONLY
#include "ase_writer/ase_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "ase_model/ase_numbers.h"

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
  // Nearly every value of a file has a few decimals: the fewest k (0 to 10)
  // for which the nearest multiple of 10^-k gives the float back as the
  // reader computes it for such a token (ParseReal's quick path: the
  // digits as a whole number below 2^24, divided by 10^k as floats). A
  // k-decimal number that reads back is a (k+1)-decimal one too, so the
  // search starts at 4, 3ds Max's number of decimals, and goes down from
  // there or up.
  const float magnitude = std::fabs(value);
  if (magnitude < 16777216.0f) {
    const double exact = magnitude;  // times 10^k (k <= 10): exact in a double
    uint32_t digits = 0;
    auto readsBack = [&](int k) {
      const double scaled = exact * kQuickRealScale[k];
      if (scaled >= 16777216.0) return false;
      digits = static_cast<uint32_t>(scaled + 0.5);
      return static_cast<float>(digits) / kQuickRealScaleF[k] == magnitude;
    };
    int k = 4;
    bool found = readsBack(k);
    if (found) {
      const uint32_t atFour = digits;
      while (k > 0 && readsBack(k - 1))
        --k;
      if (k == 4)
        digits = atFour;
      else
        readsBack(k);
    } else {
      while (!found && ++k <= 10)
        found = readsBack(k);
    }
    if (found) {
      char text[16];
      char* end = text + sizeof text;
      char* p = end;
      uint32_t rest = digits;
      int written = 0;
      do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
        ++written;
      } while (rest != 0 || written < k + 1);
      char* o = out;
      if (std::signbit(value)) *o++ = '-';
      const size_t whole = static_cast<size_t>(end - p) - static_cast<size_t>(k);
      std::memcpy(o, p, whole);
      o += whole;
      *o++ = '.';
      if (k == 0) {
        *o++ = '0';
      } else {
        std::memcpy(o, p + whole, static_cast<size_t>(k));
        o += k;
      }
      length = static_cast<size_t>(o - out);
      return true;
    }
  }
  // Otherwise fmt's shortest digits (the one formatting path of every
  // platform, the glTF writer's too), their point moved to fixed notation.
  char shortest[32];
  const char* end = fmt::format_to_n(shortest, sizeof shortest, "{}", value).out;
  const char* p = shortest;
  char* o = out;
  if (*p == '-') *o++ = *p++;
  char digits[sizeof shortest];
  int count = 0, point = -1;
  for (; p != end && *p != 'e'; ++p) {
    if (*p == '.') {
      point = count;
    } else {
      digits[count++] = *p;
    }
  }
  if (point < 0) point = count;
  if (p != end) {  // "e-45", "e+38"
    const bool negative = *++p == '-';
    if (*p == '-' || *p == '+') ++p;
    int exponent = 0;
    for (; p != end; ++p)
      exponent = exponent * 10 + (*p - '0');
    point += negative ? -exponent : exponent;
  }
  if (point <= 0) {
    *o++ = '0';
    *o++ = '.';
    std::memset(o, '0', static_cast<size_t>(-point));
    o += -point;
    std::memcpy(o, digits, static_cast<size_t>(count));
    o += count;
  } else if (point >= count) {
    std::memcpy(o, digits, static_cast<size_t>(count));
    o += count;
    std::memset(o, '0', static_cast<size_t>(point - count));
    o += point - count;
    *o++ = '.';
    *o++ = '0';
  } else {
    std::memcpy(o, digits, static_cast<size_t>(point));
    o += point;
    *o++ = '.';
    std::memcpy(o, digits + point, static_cast<size_t>(count - point));
    o += count - point;
  }
  length = static_cast<size_t>(o - out);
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
  Begin(keyword);
  Raw(" {\r\n");
  ++depth_;
}

void TASEText::OpenNumbered(Kw keyword, int32_t number) {
  Begin(keyword);
  Int(number);
  Raw(" {\r\n");
  ++depth_;
}

void TASEText::OpenNamed(Kw keyword, std::string_view name) {
  Begin(keyword);
  Quoted(name);
  Raw(" {\r\n");
  ++depth_;
}

void TASEText::Close() {
  --depth_;
  Begin("}");
  End();
}

void TASEText::Begin(std::string_view keyword) {
  static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  for (int left = depth_; left > 0; left -= 16)
    Raw(std::string_view(kTabs, static_cast<size_t>(left < 16 ? left : 16)));
  Raw(keyword);
  first_ = true;
}

void TASEText::Real(float value) {
  Separate();
  size_t length;
  if (!FormatReal(value, Room(kMaxRealChars), length)) ++NotANumber;
  used_ += length;
}

void TASEText::TabReal(float value) {
  char* at = Room(kMaxRealChars + 1);
  *at = '\t';
  size_t length;
  if (!FormatReal(value, at + 1, length)) ++NotANumber;
  used_ += length + 1;
}

void TASEText::Quoted(std::string_view text) {
  Separate();
  Raw("\"");
  if (QuotedReadsBack(text)) {
    Raw(text);
  } else {
    const std::string changed = QuotedThatReadsBack(text);
    std::string message = "\"";
    message.append(text);
    message += "\" is written as \"";
    message += changed;
    message += "\", which reads back";
    TextsChanged.push_back(std::move(message));
    Raw(changed);
  }
  Raw("\"");
}

void TASEText::Digits(int64_t value) {
  char* at = Room(24);
  used_ = static_cast<size_t>(std::to_chars(at, at + 24, value).ptr - line_);
}

void TASEText::Padded(int64_t value, int width) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int length = static_cast<int>(end - digits);
  if (width > 0) {
    static constexpr char kBlanks[] = "        ";
    Raw(std::string_view(kBlanks,
                         static_cast<size_t>(length < width ? std::min(width - length, 8) : 1)));
  }
  Raw(std::string_view(digits, static_cast<size_t>(length)));
}

}  // namespace tessaly
