// The text an ASE file is made of, written the way 3ds Max's exporter lays
// it out: one tab of indent per open block, a space after the keyword, tabs
// between values, CRLF line ends. Numbers never go through the C locale:
// reals in fixed notation with the fewest digits that read back to the same
// float (the reader's own quick path, else fmt's shortest digits, the same
// on every platform), whole numbers in decimal.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ase_model/ase_tokens.h"
#include "ase_model/ase_types.h"

namespace tessaly {

// A real as the reader reads it back to the same float, bit for bit: fixed
// notation with the shortest digits, always with a decimal point ("0.0",
// "-0.0", "0.5", "1024.0"). Infinity is a number too large for a float,
// which reads back as infinity; NaN, which no file can give, is written as
// 0.0 and false is returned. `out` needs room for kMaxRealChars bytes.
inline constexpr size_t kMaxRealChars = 64;
bool FormatReal(float value, char* out, size_t& length);

// Whether a quoted text ("*NODE_NAME "...") written between two double quotes
// reads back as the same text: the reader joins the words of a quoted text
// with single blanks and ends it at the first word that ends with a double
// quote, and a lone brace among its words moves the block depth. So the text
// must be words separated by single blanks, no word but the last may end
// with a double quote, and no word between the first and the last may be a
// lone brace.
bool QuotedReadsBack(std::string_view text);
// The nearest text that does: blanks of any kind between words become one,
// a double quote that would end the text early becomes a single quote, and
// a lone brace inside it a parenthesis.
std::string QuotedThatReadsBack(std::string_view text);

// Whether a one-word value (*MATERIAL_SHADING Blinn) reads back as itself:
// one token, not a brace. The empty word is not written at all.
bool WordReadsBack(std::string_view word);

class TASEText {
 public:
  // The text written so far, but for up to a buffer's worth (Finish() adds
  // the rest); or, with a sink, nothing: each buffer's worth goes to the
  // sink instead.
  std::string Text;
  std::function<void(std::string_view)> Sink;

  // "*KEYWORD {" on a line of its own, and the block's closing brace.
  void Open(Kw keyword) { Open(KeywordSpelling(keyword)); }
  void Open(std::string_view keyword);
  // "*KEYWORD value {": a numbered block (*MATERIAL 0 {), or a group's
  // quoted name.
  void OpenNumbered(Kw keyword, int32_t number);
  void OpenNamed(Kw keyword, std::string_view name);
  void Close();

  // A line: its keyword, then values appended one by one, then End().
  void Begin(Kw keyword) { Begin(KeywordSpelling(keyword)); }
  void Begin(std::string_view keyword);
  void End() { Raw("\r\n"); }
  // The text whole, the last line included.
  std::string Finish() {
    Flush();
    return std::move(Text);
  }

  // Values: the first after the keyword follows a blank, the others a tab.
  void Int(int64_t value) {
    Separate();
    Digits(value);
  }
  void Real(float value);
  void Bool(bool value) { Value(value ? "1" : "0"); }
  void Quoted(std::string_view text);
  void Value(std::string_view text) {
    Separate();
    Raw(text);
  }
  void Vector(const TASEVector3& v) {
    Real(v.X);
    Real(v.Y);
    Real(v.Z);
  }
  void RGB(const TASEColor& c) {
    Real(c.R);
    Real(c.G);
    Real(c.B);
  }

  // Raw text at the end of the line.
  void Raw(std::string_view text) {
    if (used_ + text.size() > sizeof line_) {
      Flush();
      if (text.size() > sizeof line_) {
        if (Sink) {
          Sink(text);
        } else {
          Text += text;
        }
        return;
      }
    }
    std::memcpy(line_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  // A whole number right-aligned in `width` characters, as 3ds Max writes
  // the indices of vertices and faces; with a width, a blank before it at
  // least, so that it stays a token of its own.
  void Padded(int64_t value, int width);
  // A whole number as it is.
  void Digits(int64_t value);
  // A real alone, after a tab (the values of the element lists).
  void TabReal(float value);

  // Whole lines of one keyword and one value.
  void IntLine(Kw keyword, int64_t value) {
    Begin(keyword);
    Int(value);
    End();
  }
  void RealLine(Kw keyword, float value) {
    Begin(keyword);
    Real(value);
    End();
  }
  void BoolLine(Kw keyword, bool value) {
    Begin(keyword);
    Bool(value);
    End();
  }
  void VectorLine(Kw keyword, const TASEVector3& v) {
    Begin(keyword);
    Vector(v);
    End();
  }
  void RGBLine(Kw keyword, const TASEColor& c) {
    Begin(keyword);
    RGB(c);
    End();
  }
  void QuotedLine(Kw keyword, std::string_view text) {
    Begin(keyword);
    Quoted(text);
    End();
  }

  // What could not be written as it is: the number of NaN reals, and one
  // message for each text written otherwise.
  int NotANumber = 0;
  std::vector<std::string> TextsChanged;

 private:
  void Separate() { Raw(first_ ? " " : "\t"), first_ = false; }
  // Lines are put together here and go into Text a buffer at a time.
  void Flush() {
    if (Sink) {
      Sink(std::string_view(line_, used_));
    } else {
      Text.append(line_, used_);
    }
    used_ = 0;
  }
  char* Room(size_t size) {
    if (used_ + size > sizeof line_) Flush();
    return line_ + used_;
  }

  int depth_ = 0;
  bool first_ = true;
  size_t used_ = 0;
  char line_[65536];
};

}  // namespace tessaly
