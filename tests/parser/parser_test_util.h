// Helpers shared by the parser tests: loading ASE text held in memory and
// capturing the error a load ends with, and scratch files on disk.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "ase_model/ase_document.h"
#include "dump/json_dump.h"
#include "token_stream/token_stream.h"

namespace tessaly::test {

// The outcome of one load: the document as far as it was read, and the
// error that ended the load (empty message when it loaded).
struct Loaded {
  std::unique_ptr<TASEFile> doc = std::make_unique<TASEFile>();
  bool failed = false;
  std::string message;
  int line = 0;
};

inline Loaded LoadText(std::string text) {
  Loaded result;
  try {
    result.doc->LoadFromText(std::move(text));
  } catch (const EParseError& e) {
    result.failed = true;
    result.message = e.what();
    result.line = e.Line();
  }
  return result;
}

// Loads text that must load; fails the test with the message otherwise.
inline std::unique_ptr<TASEFile> MustLoad(const std::string& text) {
  Loaded result = LoadText(text);
  EXPECT_FALSE(result.failed) << "line " << result.line << ": " << result.message
                              << "\n--- text ---\n"
                              << text;
  return std::move(result.doc);
}

// The whole document as tessaly-dump writes it, to compare loads.
inline std::string DumpJson(const TASEFile& doc) {
#ifdef _WIN32
  // No memory streams: a scratch file, read back.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("tessaly_dump_" + std::to_string(::getpid()) + ".json");
  std::FILE* out = _wfopen(path.c_str(), L"w+b");
  {
    JsonWriter json(out);
    WriteDocument(json, doc);
  }
  std::rewind(out);
  std::string text;
  char chunk[1 << 16];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
    text.append(chunk, got);
  std::fclose(out);
  std::filesystem::remove(path);
  return text;
#else
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  {
    JsonWriter json(out);
    WriteDocument(json, doc);
  }
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
#endif
}

// The end of the JSON value that starts at `at`: a string, a number, a
// word, or an array or object up to its matching bracket.
inline size_t JsonValueEnd(const std::string& json, size_t at) {
  size_t end = at;
  if (json[at] != '"' && json[at] != '[' && json[at] != '{') {
    while (end < json.size() && std::string_view(",]} \n").find(json[end]) == std::string::npos)
      ++end;
    return end;
  }
  int depth = 0;
  bool inString = false;
  do {
    const char c = json[end++];
    if (inString) {
      if (c == '\\') ++end;
      inString = c != '"';
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  } while ((depth > 0 || inString) && end < json.size());
  return end;
}

// The nesting of groups inside a group (TASEGroup::Groups), the last field
// of each group's object, taken out; the document's own "Groups" stays.
inline std::string WithoutGroupNesting(std::string json) {
  const std::string_view key = ", \"Groups\": ";
  for (size_t at = json.find(key); at != std::string::npos;) {
    const size_t end = JsonValueEnd(json, at + key.size());
    if (end < json.size() && json[end] == '}') {
      json.erase(at, end - at);
      at = json.find(key, at);
    } else {
      at = json.find(key, at + key.size());  // groups inside this value too
    }
  }
  return json;
}

// The JSON of a document without the keys that later fields brought
// (sub-materials, smoothing groups, node parents, mapping channels,
// animations, helpers, cameras and lights, two-sided materials, the
// animations' warnings, nested groups): what the dump wrote before them.
inline std::string WithoutNewKeys(std::string json) {
  json = WithoutGroupNesting(std::move(json));
  // Quotes inside JSON strings are escaped, so these keys only match as keys.
  for (const std::string_view key :
       {",\"SmoothingGroups\":", ", \"SubMaterials\": ", ", \"NodeParent\": ",
        ", \"MapChannels\": ", ", \"Animations\": ", ", \"MeshAnimation\": ",
        ", \"HelperObjects\": ", ", \"CameraObjects\": ", ", \"LightObjects\": ",
        ", \"TwoSided\": ", ", \"Warnings\": "}) {
    for (size_t at; (at = json.find(key)) != std::string::npos;)
      json.erase(at, JsonValueEnd(json, at + key.size()) - at);
  }
  return json;
}

// The text with the keywords that `keywords` matches (a regular expression
// of the spellings without their "*") made unknown: how it read before they
// were kept.
inline std::string WithoutKeywords(const std::string& text, const std::string& keywords) {
  const std::regex pattern("(^|\\s)\\*(" + keywords + ")(?=\\s|$)", std::regex::icase);
  return std::regex_replace(text, pattern, "$1*UNKNOWN_KEYWORD");
}

// Loads the text, and the text with `keywords` unknown, and checks that both
// end with the same error at the same line and hold the same earlier fields:
// what is kept aside changes nothing else.
inline Loaded LoadAsBefore(const std::string& text, const std::string& keywords,
                           const std::string& what) {
  Loaded now = LoadText(text);
  const Loaded before = LoadText(WithoutKeywords(text, keywords));
  EXPECT_EQ(now.message, before.message) << what;
  EXPECT_EQ(now.line, before.line) << what;
  EXPECT_EQ(WithoutNewKeys(DumpJson(*now.doc)), WithoutNewKeys(DumpJson(*before.doc))) << what;
  return now;
}

// A file in the system's temporary folder, unique to this process and name,
// removed when the object goes.
class ScratchFile {
 public:
  ScratchFile(const std::string& name, const std::string& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("tessaly_" + std::to_string(::getpid()) + "_" + name)) {
    std::ofstream out(path_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tessaly::test
