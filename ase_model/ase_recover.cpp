#include "ase_model/ase_recover.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>

#include "ase_model/ase_grammar.h"
#include "ase_model/ase_numbers.h"
#include "ase_model/ase_tokens.h"
#include "token_stream/token_stream.h"

namespace tessaly {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// What old Windows runtimes wrote for infinities and NaN: an optional sign,
// digits with an optional decimal part, "#", a letter, then letters and
// digits ("-1.#IND", "1.#QNAN0", "-1.#INF00"). Gives the zero to read
// instead, written with the token's decimal separator so that the
// separator a load settles on stays the same; nullopt for any other token.
std::optional<std::string_view> SpecialValueZero(std::string_view token) {
  size_t i = token.starts_with('-') || token.starts_with('+') ? 1 : 0;
  const size_t digits = i;
  while (i < token.size() && IsDigit(token[i]))
    ++i;
  if (i == digits) return std::nullopt;
  char separator = 0;
  if (i < token.size() && (token[i] == '.' || token[i] == ',')) {
    separator = token[i++];
    while (i < token.size() && IsDigit(token[i]))
      ++i;
  }
  if (i + 1 >= token.size() || token[i] != '#' || !IsLetter(token[i + 1])) return std::nullopt;
  for (i += 2; i < token.size(); ++i) {
    if (!IsLetter(token[i]) && !IsDigit(token[i])) return std::nullopt;
  }
  if (separator == '.') return "0.0";
  if (separator == ',') return "0,0";
  return "0";
}

bool IsDelimiter(char c) {
  return TTokenStream::kDelimiter[static_cast<unsigned char>(c)];
}

std::string Quoted(std::string_view token) {
  std::string quoted(1, '\'');
  quoted.append(token).push_back('\'');
  return quoted;
}

class Mender {
 public:
  explicit Mender(std::string_view text) : text_(text) {}

  TASEMendedText Run() {
    Scan();
    FlushSpecialValues();
    if (result_.Warnings.empty()) return {};
    result_.Text.append(text_.substr(copied_));
    return std::move(result_);
  }

 private:
  // Open blocks: the reader that reads their tokens (the block readers as
  // ase_grammar.h declares them), where the keyword that opened them (or
  // their "{" when none did) starts, and its line. Blocks no reader of their
  // own reads alone (unknown ones, and those kept aside, whose tokens the
  // reader around them reads too), opened one inside the other, share one
  // entry, which counts
  // them; so nesting costs a few bytes per level whatever the text, and each
  // known level takes many bytes of text.
  struct Block {
    uint64_t opener;
    uint32_t line;
    uint32_t count;
    Reader reader;
    bool known;     // read by a reader of its own
    bool numbered;  // holds numbered blocks: has its entry in numbers_
  };

  std::string_view text_;
  size_t copied_ = 0;  // text_ up to here is in result_.Text
  TASEMendedText result_;
  std::vector<Block> open_;
  size_t depth_ = 0;  // the blocks open_ stands for
  // The next free number in each open material list and material, innermost
  // last.
  std::vector<int64_t> numbers_;
  // The special values of one line, reported together.
  long specialLine_ = 0;
  std::string_view specialFirst_;
  int specialCount_ = 0;

  Reader Current() const { return open_.empty() ? Reader::Top : open_.back().reader; }

  // Opens a block read by `reader`, or by `outer` when `reader` is None.
  void Open(size_t at, long line, Reader outer, Reader reader) {
    ++depth_;
    const bool known = reader != Reader::None;
    if (!known && !open_.empty() && !open_.back().known && open_.back().count < UINT32_MAX) {
      ++open_.back().count;
      return;
    }
    const bool numbered = NumbersItsBlocks(reader);
    if (numbered) numbers_.push_back(0);
    open_.push_back({at, static_cast<uint32_t>(std::min<long>(line, INT_MAX)), 1,
                     known ? reader : outer, known, numbered});
  }

  // Closes the innermost block; gives its entry once the entry is empty.
  std::optional<Block> Close() {
    --depth_;
    Block& block = open_.back();
    if (--block.count > 0) return std::nullopt;
    const Block closed = block;
    if (closed.numbered) numbers_.pop_back();
    open_.pop_back();
    return closed;
  }

  std::string_view TokenAt(uint64_t offset) const {
    return text_.substr(offset,
                        TTokenStream::TokenEnd(text_.data(), text_.size(), offset) - offset);
  }

  // Copies the text up to `at`, then `what`.
  void Insert(size_t at, std::string_view what) {
    if (result_.Text.empty()) result_.Text.reserve(text_.size() + text_.size() / 64 + 64);
    result_.Text.append(text_.substr(copied_, at - copied_));
    result_.Text.append(what);
    copied_ = at;
  }

  void Warn(long line, std::string message) {
    FlushSpecialValues();
    result_.Warnings.push_back(
        {static_cast<int>(std::min<long>(line, INT_MAX)), std::move(message)});
  }

  void FlushSpecialValues() {
    if (specialCount_ == 0) return;
    std::string message = Quoted(specialFirst_) + " read as 0";
    if (specialCount_ > 1) {
      message = std::to_string(specialCount_) + " values such as " + message;
    }
    specialCount_ = 0;
    Warn(specialLine_, std::move(message));
  }

  // Closes the blocks that cannot hold the top-level keyword at `start`.
  // The blocks of one entry share their reader, so whole entries close.
  void CloseBefore(size_t start, std::string_view keyword, Kw kw, long line) {
    std::string closers;
    std::optional<Block> outermost;
    while (!Holds(Current(), kw)) {
      if (const auto closed = Close()) outermost = closed;
      closers += "} ";
    }
    if (closers.empty()) return;
    Warn(line, Quoted(TokenAt(outermost->opener)) + " opened at line " +
                   std::to_string(outermost->line) + " was not closed before " + Quoted(keyword) +
                   " at line " + std::to_string(line));
    Insert(start, closers);
  }

  void Scan() {
    const char* const data = text_.data();
    const size_t size = text_.size();
    size_t pos = 0;
    size_t lastEnd = 0;  // end of the last token
    long line = 1;
    std::string_view keyword;  // the last keyword since the last brace
    long keywordLine = 0;
    bool numberNext = false;  // the last token was a "*MATERIAL" that takes a number
    long numberLine = 0;
    for (;;) {
      while (pos < size && IsDelimiter(data[pos])) {
        if (data[pos] == '\n' || (data[pos] == '\r' && (pos + 1 >= size || data[pos + 1] != '\n')))
          ++line;
        ++pos;
      }
      if (pos == size) break;
      const size_t start = pos;
      pos = TTokenStream::TokenEnd(data, size, pos);
      lastEnd = pos;
      const std::string_view token(data + start, pos - start);

      if (numberNext) {
        numberNext = false;
        int64_t& next = numbers_.back();
        if (token == "{") {
          Warn(numberLine,
               "No number after " + Quoted(keyword) + ": numbered " + std::to_string(next));
          Insert(start, std::to_string(next++) + " ");
        } else if (const auto number = ParseWholeNumber(token); number && *number >= 0) {
          next = std::max<int64_t>(next, int64_t{*number} + 1);
        }
      }

      if (token == "{") {
        const Reader outer = Current();
        if (keyword.empty()) {
          Open(start, line, outer, Reader::None);
        } else {
          Open(static_cast<size_t>(keyword.data() - data), keywordLine, outer,
               OwnReader(outer, LookupKeyword(keyword)));
        }
        keyword = {};
      } else if (token == "}") {
        // The strict reading stops at a "}" that no block is open for.
        if (open_.empty()) return;
        Close();
        keyword = {};
      } else if (token.starts_with('*')) {
        const Kw kw = LookupKeyword(token);
        if (IsTopLevelBlock(kw)) CloseBefore(start, token, kw, line);
        keyword = token;
        keywordLine = line;
        if (TakesNumber(Current(), kw) && !KeptAside(Current(), kw)) {
          numberNext = true;
          numberLine = line;
        }
      } else if (const auto zero = SpecialValueZero(token)) {
        if (specialCount_ > 0 && specialLine_ != line) FlushSpecialValues();
        if (specialCount_++ == 0) {
          specialLine_ = line;
          specialFirst_ = token;
        }
        Insert(start, *zero);
        copied_ = pos;
      }
    }

    if (open_.empty()) return;
    // The line of the end of the text: a final line break opens no line.
    if (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r')) --line;
    Warn(std::max(line, 1L), std::to_string(depth_) + (depth_ == 1 ? " block" : " blocks") +
                                 " not closed at the end of the file");
    std::string closers;
    for (size_t i = 0; i < depth_; ++i)
      closers += " }";
    Insert(lastEnd, closers);
  }
};

}  // namespace

TASEMendedText MendText(std::string_view text) {
  return Mender(text).Run();
}

}  // namespace tessaly
