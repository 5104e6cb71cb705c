#include "ase_model/ase_reader.h"

#include <bit>
#include <cstring>

#include "ase_model/ase_numbers.h"

namespace tessaly {

std::string TASEReader::ReadQuotedFrom(std::string_view first) {
  std::string text(first);
  std::string_view token = first;
  while (!token.ends_with('"')) {
    if (token.empty()) Fail("Unterminated string!");
    token = Next();
    text += ' ';
    text += token;
  }
  return StripQuotes(text);
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// The high bit of each byte of `word` that equals `byte`, and of no other.
inline uint64_t BytesEqual(uint64_t word, unsigned char byte) {
  const uint64_t x = word ^ (byte * kOnes);
  return ~(((x & ~kHigh) + ~kHigh) | x) & kHigh;
}

// The line breaks in data[begin, end), counted as the token stream counts
// them: a line feed, and a carriage return not followed by a line feed. The
// byte at `end` may be read (the stream's text is followed by padding).
size_t LineBreaks(const char* data, size_t begin, size_t end) {
  size_t breaks = 0;
  size_t i = begin;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= end; i += 8) {
      uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      const uint64_t lf = BytesEqual(word, '\n');
      uint64_t cr = BytesEqual(word, '\r');
      if (cr != 0) {
        // A return followed by a feed counts once, with the feed.
        const uint64_t nextLf = (lf >> 8) | (data[i + 8] == '\n' ? 0x80ull << 56 : 0);
        cr &= ~nextLf;
      }
      breaks += static_cast<size_t>(std::popcount(lf) + std::popcount(cr));
    }
  }
  for (; i < end; ++i)
    breaks += data[i] == '\n' || (data[i] == '\r' && data[i + 1] != '\n');
  return breaks;
}

}  // namespace

int TASEReader::LineAt(size_t at) {
  const std::string_view text = Stream.Text();
  if (at >= lineOffset_) {
    line_ += static_cast<int>(LineBreaks(text.data(), lineOffset_, at));
  } else {
    line_ -= static_cast<int>(LineBreaks(text.data(), at, lineOffset_));
  }
  lineOffset_ = at;
  return line_;
}

int32_t TASEReader::ReadIntOrZeroFraction() {
  const std::string_view token = Next();
  int32_t value;
  if (QuickWholeNumber(token, value)) return value;
  const size_t separator = token.find_first_of(".,");
  if (separator != std::string_view::npos && separator + 1 < token.size() &&
      token.find_first_not_of('0', separator + 1) == std::string_view::npos) {
    if (const auto whole = ParseWholeNumber(token.substr(0, separator))) return *whole;
  }
  return ToIntInFull(token);
}

int32_t TASEReader::ToIntInFull(std::string_view token) {
  if (const auto value = ParseWholeNumberInFull(token)) return *value;
  Fail("'" + std::string(token) + "' is not a valid integer value");
}

float TASEReader::ToRealInFull(std::string_view token) {
  if (separator_ == 0) separator_ = token.find(',') != std::string_view::npos ? ',' : '.';
  if (const auto value = ParseRealInFull(token, separator_)) return *value;
  Fail("'" + std::string(token) + "' is not a valid floating point value");
}

void TASEReader::FailIndex(int32_t index, const char* name) const {
  Fail("Index " + std::to_string(index) + " out of range in " + name + " list");
}

TASEVector3 ReadVector3(TASEReader& reader) {
  TASEVector3 v;
  v.X = reader.ReadReal();
  v.Y = reader.ReadReal();
  v.Z = reader.ReadReal();
  return v;
}

void ReadRGB(TASEReader& reader, TASEColor& color) {
  color.R = reader.ReadReal();
  color.G = reader.ReadReal();
  color.B = reader.ReadReal();
}

void FailBadBlockStart(TASEReader& reader, std::string_view token) {
  reader.Fail("Can't deal with this! (Token: \"" + std::string(token) + "\")");
}

void FailRejected(TASEReader& reader, const char* prefix, std::string_view token) {
  reader.Fail(prefix + ("\"" + std::string(token)) + "\")");
}

}  // namespace tessaly
