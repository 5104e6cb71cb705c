// libFuzzer target: arbitrary bytes through the whole parser, from memory.
//
// Each input is cut into tokens on its own (checking what every token must
// be, and that the quick number conversions agree with the full ones), then loaded as an ASE text
// and, whether the load ends in a document or in a parse error, the whole document is walked by the
// JSON writer, so every field of a partly read document is touched too. The
// same bytes then go through the recovering reading. A parse error is an
// expected outcome; anything else that escapes (std::bad_alloc, a length
// error) and every sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ase_model/ase_document.h"
#include "ase_model/ase_numbers.h"
#include "ase_model/ase_recover.h"
#include "dump/json_dump.h"
#include "token_stream/token_stream.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// The quick number conversions must agree with the full ones wherever they
// give a value. The quick real conversion gets a copy of the token followed
// by bytes that are not part of it (the filler), which must not change the
// result.
void CompareConversions(std::string_view token, char filler) {
  int32_t whole = 0;
  if (tessaly::QuickWholeNumber(token, whole)) {
    const auto full = tessaly::ParseWholeNumberInFull(token);
    Check(full.has_value() && *full == whole, "quick and full whole numbers differ");
  }
  char padded[64];
  if (token.size() + 16 > sizeof padded) return;
  std::memset(padded, filler, sizeof padded);
  std::memcpy(padded, token.data(), token.size());
  const std::string_view copy(padded, token.size());
  for (const char separator : {'.', ','}) {
    float quick = 0;
    if (!tessaly::QuickReal(copy, separator, quick)) continue;
    const auto full = tessaly::ParseRealInFull(token, separator);
    Check(full.has_value(), "quick real accepts what the full conversion refuses");
    Check(std::memcmp(&quick, &*full, sizeof quick) == 0, "quick and full reals differ");
  }
  // The variant for tokens that a delimiter ends, as every stream token is.
  padded[token.size()] = ' ';
  for (const char separator : {'.', ','}) {
    float quick = 0;
    if (!tessaly::QuickRealDelimited(copy, separator, quick)) continue;
    const auto full = tessaly::ParseRealInFull(token, separator);
    Check(full.has_value(), "delimited quick real accepts what the full conversion refuses");
    Check(std::memcmp(&quick, &*full, sizeof quick) == 0, "delimited quick and full reals differ");
  }
}

// Every token is a run of non-delimiter bytes; only whole "{" / "}" tokens
// move the depth; the end of the text is the empty token, for good.
void CutTokens(const std::string& text) {
  tessaly::TTokenStream stream = tessaly::TTokenStream::FromText(text);
  int depth = 0;
  try {
    for (;;) {
      const std::string_view token = stream.NextToken();
      if (token.empty()) break;
      for (const char c : token) {
        Check(!tessaly::TTokenStream::kDelimiter[static_cast<unsigned char>(c)],
              "delimiter inside a token");
      }
      CompareConversions(token, text[text.size() / 2]);
      if (token == "{") ++depth;
      if (token == "}") --depth;
      Check(stream.Depth == depth, "depth out of step with the braces");
      Check(depth >= 0, "negative depth delivered");
    }
    Check(stream.NextToken().empty() && stream.Depth == depth, "stream moved after its end");
  } catch (const tessaly::EParseError& e) {
    Check(std::string_view(e.what()) == "Brackets do not match!", "unexpected stream error");
    Check(depth == 0, "brace error at a positive depth");
  }
}

std::FILE* Sink() {
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  return sink;
}

// The whole document as JSON.
std::string Dump(const tessaly::TASEFile& document) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  {
    tessaly::JsonWriter json(out);
    tessaly::WriteDocument(json, document);
  }
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

size_t LineBreaks(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    count += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
  }
  return count;
}

// The recovering reading never fails on text; a text the strict reading
// loads comes out the same, with no warning but the animation keys the strict
// reading left out too; warnings come in line order; the mends keep every
// line where it was.
void Recover(const std::string& text, bool strictLoads, const std::string& strictDump,
             const std::vector<tessaly::TASEWarning>& strictWarnings) {
  tessaly::TASEFile document;
  const auto warnings = document.LoadFromText(text, tessaly::TASELoadOptions{.Recover = true});
  if (strictLoads) {
    Check(warnings == strictWarnings, "a good file's warnings are not its animations' own");
  } else {
    Check(!warnings.empty(), "no warning for a file the strict reading refuses");
  }
  if (strictLoads) Check(Dump(document) == strictDump, "recovering reading changed a good file");
  for (size_t i = 0; i < warnings.size(); ++i) {
    Check(warnings[i].Line >= 1 && !warnings[i].Message.empty(), "warning without line or text");
    Check(i == 0 || warnings[i - 1].Line <= warnings[i].Line, "warnings out of line order");
  }
  if (!strictLoads) {
    const std::string prepared = tessaly::TTokenStream::PrepareText(text);
    const tessaly::TASEMendedText mended = tessaly::MendText(prepared);
    if (!mended.Warnings.empty()) {
      Check(LineBreaks(mended.Text) == LineBreaks(prepared), "a mend moved a line");
    }
  }
  tessaly::JsonWriter json(Sink());
  tessaly::WriteDocument(json, document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CutTokens(text);

  tessaly::TASEFile document;
  bool loads = true;
  try {
    document.LoadFromText(text);
  } catch (const tessaly::EParseError& e) {
    loads = false;
    Check(e.what()[0] != '\0', "parse error without a message");
    Check(e.Line() >= 1, "parse error without a line");
  }
  const std::string dump = Dump(document);
  std::fwrite(dump.data(), 1, dump.size(), Sink());

  Recover(text, loads, dump, document.AnimationWarnings());
  return 0;
}
