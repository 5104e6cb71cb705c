// The reader every ASE block reads through: the value readers (whole number,
// real, quoted text, one word, yes/no), the state of one load (decimal
// separator, element budget), and the one loop that reads a braced block by
// its keyword table.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ase_model/ase_grammar.h"
#include "ase_model/ase_numbers.h"
#include "ase_model/ase_tokens.h"
#include "ase_model/ase_types.h"
#include "ase_model/ase_warning.h"
#include "token_stream/token_stream.h"

namespace tessaly {

class TASEFile;
class TASEScene;
class TASEMaterialList;
class TASEMaterial;
class TASEMap;
class TASEGeomObject;
class TASENodeTM;
class TASEMesh;
class TASEMeshVertexList;
class TASEMeshFaceList;
class TASEMeshTVertexList;
class TASEMeshCVertexList;
class TASEMeshTFaceList;
class TASEMeshCFaceList;
class TASEMeshNormals;
class TASEGroup;
class TASEMapChannel;
class TASEAnimation;
class TASEPositionTrack;
class TASERotationTrack;
class TASEScaleTrack;
class TASEMeshAnimation;
class TASEHelperObject;
class TASECameraObject;
class TASECameraSettings;
class TASELightObject;
class TASELightSettings;

// The reader each block class reads its block with, as the nesting
// declaration (ase_grammar.h) names it; None for what reads no block.
template <class T>
inline constexpr Reader kReaderOf = Reader::None;
template <>
inline constexpr Reader kReaderOf<TASEFile> = Reader::Top;
template <>
inline constexpr Reader kReaderOf<TASEScene> = Reader::Scene;
template <>
inline constexpr Reader kReaderOf<TASEMaterialList> = Reader::MaterialList;
template <>
inline constexpr Reader kReaderOf<TASEMaterial> = Reader::Material;
template <>
inline constexpr Reader kReaderOf<TASEMap> = Reader::Map;
template <>
inline constexpr Reader kReaderOf<TASEGeomObject> = Reader::GeomObject;
template <>
inline constexpr Reader kReaderOf<TASENodeTM> = Reader::NodeTM;
template <>
inline constexpr Reader kReaderOf<TASEMesh> = Reader::Mesh;
template <>
inline constexpr Reader kReaderOf<TASEMeshVertexList> = Reader::VertexList;
template <>
inline constexpr Reader kReaderOf<TASEMeshFaceList> = Reader::FaceList;
template <>
inline constexpr Reader kReaderOf<TASEMeshTVertexList> = Reader::TVertexList;
template <>
inline constexpr Reader kReaderOf<TASEMeshCVertexList> = Reader::CVertexList;
template <>
inline constexpr Reader kReaderOf<TASEMeshTFaceList> = Reader::TFaceList;
template <>
inline constexpr Reader kReaderOf<TASEMeshCFaceList> = Reader::CFaceList;
template <>
inline constexpr Reader kReaderOf<TASEMeshNormals> = Reader::Normals;
template <>
inline constexpr Reader kReaderOf<TASEGroup> = Reader::Group;
template <>
inline constexpr Reader kReaderOf<TASEMapChannel> = Reader::MapChannel;
template <>
inline constexpr Reader kReaderOf<TASEAnimation> = Reader::Animation;
template <>
inline constexpr Reader kReaderOf<TASEPositionTrack> = Reader::PositionTrack;
template <>
inline constexpr Reader kReaderOf<TASERotationTrack> = Reader::RotationTrack;
template <>
inline constexpr Reader kReaderOf<TASEScaleTrack> = Reader::ScaleTrack;
template <>
inline constexpr Reader kReaderOf<TASEMeshAnimation> = Reader::MeshAnimation;
template <>
inline constexpr Reader kReaderOf<TASEHelperObject> = Reader::Helper;
template <>
inline constexpr Reader kReaderOf<TASECameraObject> = Reader::Camera;
template <>
inline constexpr Reader kReaderOf<TASECameraSettings> = Reader::CameraSettings;
template <>
inline constexpr Reader kReaderOf<TASELightObject> = Reader::Light;
template <>
inline constexpr Reader kReaderOf<TASELightSettings> = Reader::LightSettings;

class TASEReader {
 public:
  // Numbered tables of one load may grow, in total, to the length of the
  // text plus this many slots.
  static constexpr size_t kBudgetAllowance = 1048576;

  explicit TASEReader(TTokenStream& stream)
      : Stream(stream), budget_(stream.Text().size() + kBudgetAllowance) {}

  TTokenStream& Stream;

  // The next token; the empty token at the end of the text. After Hold(),
  // the held token is delivered once more instead.
  TESSALY_INLINE std::string_view Next() {
    if (held_) {
      held_ = false;
      return token_;
    }
    return token_ = Stream.NextToken();
  }
  // Gives the token just read back, so that the next Next() delivers it again
  // (to the block loop, which then handles it as its next token).
  void Hold() { held_ = true; }
  int Depth() const { return Stream.Depth; }

  // The token read last (the held one after Hold()).
  std::string_view Token() const { return token_; }
  // The 1-based line of the token read last. Counted on from where the last
  // call counted to, so that asking once per block costs one pass over the
  // text in all.
  int TokenLine() { return LineAt(Stream.Here().tokenStart); }
  // The same for an offset in the text.
  int LineAt(size_t offset);

  // Value readers: each reads one token (the quoted text as many as it takes).
  int32_t ReadInt() { return ToInt(Next()); }
  // A whole number, also when written with a fraction of zeros ("160.000000",
  // "0,0"), as some exporters write the numbers of animation keys.
  int32_t ReadIntOrZeroFraction();
  TESSALY_INLINE float ReadReal() { return ToReal(Next()); }
  bool ReadBool() { return Next() != "0"; }
  std::string ReadWord() { return std::string(Next()); }
  std::string ReadQuoted() { return ReadQuotedFrom(Next()); }
  // The quoted-text reading starting with a token already read: tokens up to
  // and including the first that ends with a double quote, joined by single
  // blanks, with one quote removed at each end.
  std::string ReadQuotedFrom(std::string_view first);

  // The whole-number conversion, or "'<token>' is not a valid integer value".
  int32_t ToInt(std::string_view token) {
    int32_t value;
    return QuickWholeNumber(token, value) ? value : ToIntInFull(token);
  }
  // The real-number conversion with this load's decimal separator: the first
  // real value of the load fixes it (a comma if that token has one, a full
  // stop otherwise); a value written with the other one does not convert.
  TESSALY_INLINE float ToReal(std::string_view token) {
    if (separator_ != 0) {
      float value;
      // A whole token of the stream's text ends at a delimiter or at the
      // NUL padding after the text, either of which stops the digits.
      const std::string_view text = Stream.Text();
      const bool inText =
          reinterpret_cast<uintptr_t>(token.data()) - reinterpret_cast<uintptr_t>(text.data()) <=
          text.size();
      if (inText && TTokenStream::kDelimiter[static_cast<unsigned char>(token.data()[token.size()])]
              ? QuickRealDelimited(token, separator_, value)
              : QuickReal(token, separator_, value)) {
        return value;
      }
    }
    return ToRealInFull(token);
  }
  char DecimalSeparator() const { return separator_; }

  // The slot of a numbered table for an index read from the file, growing the
  // table to index + 1 entries. A negative index, or growth beyond the load's
  // element budget, fails with "Index N out of range in <name> list".
  template <class V>
  V& Slot(std::vector<V>& table, int32_t index, const char* name) {
    CheckSlot(table, index, name);
    const size_t need = static_cast<size_t>(index) + 1;
    if (need > table.size()) {
      budget_ -= need - table.size();
      // Entries nearly always come in order: one more zero entry, with the
      // capacity doubling as it fills.
      if (need == table.size() + 1) {
        table.emplace_back();
      } else {
        table.resize(need);
      }
    }
    return table[static_cast<size_t>(index)];
  }

  // Fails as Slot does for an index the table cannot grow to, without
  // growing it: for a reader that must look one token ahead before it
  // stores, so that the error still names the entry's own line.
  template <class V>
  void CheckSlot(const std::vector<V>& table, int32_t index, const char* name) const {
    if (!HasRoom(table, index)) FailIndex(index, name);
  }

  // A new last entry of a list that grows one entry at a time (the keys of
  // a track), from the load's element budget as Slot's tables are. Fails
  // with "Too many <name>s" when the budget is spent.
  template <class V>
  V& Append(std::vector<V>& list, const char* name) {
    if (budget_ == 0) Fail(std::string("Too many ") + name + "s");
    --budget_;
    return list.emplace_back();
  }

  // Slot's slot, or nullptr where Slot would fail: for a copy kept beside a
  // field, whose keeping must never end a load.
  template <class V>
  V* SlotIfRoom(std::vector<V>& table, int32_t index) {
    return HasRoom(table, index) ? &Slot(table, index, "") : nullptr;
  }

  // Nested read-aheads go at most this deep (a read-ahead reads its stretch
  // once more for each one around it).
  static constexpr int kReadAheadDepth = 8;

  // Reads a stretch of text with `read`, then takes the stream back to where
  // it was, so that the caller's loop reads the same tokens again as if
  // nothing had happened. A parse error inside `read` is dropped: the
  // caller's own reading of those tokens meets whatever error it has to
  // meet. Returns whether `read` ran to its end; false without reading when
  // kReadAheadDepth read-aheads are already open. The tokens it read no
  // longer count as a first reading.
  template <class F>
  bool ReadAhead(F&& read) {
    if (readAheads_ == kReadAheadDepth) return false;
    ++readAheads_;
    const bool done = ReadAndGoBack(read);
    --readAheads_;
    return done;
  }
  // The same for a look at the next few tokens, which still count as not
  // read yet.
  template <class F>
  bool LookAhead(F&& look) {
    const size_t farthest = farthest_;
    const bool done = ReadAndGoBack(look);
    farthest_ = farthest;
    return done;
  }
  // Whether the token just read is read for the first time, and not again
  // after a read-ahead.
  bool FirstReading() const { return Stream.Offset() > farthest_; }

  // Reads, with `read`, the stretch of text after the keyword just read,
  // into something kept aside, then takes the stream back to the keyword, so
  // that the caller's loop reads the same tokens as if nothing had happened
  // (like LookAhead). The stretch is what `read` reads; when `read` fails,
  // it ends before the token it failed on, or, when that is inside braces
  // opened after the keyword, where they close. A parse error inside `read`
  // is dropped. Does nothing when the keyword stands in
  // a stretch already read aside for the same keyword, so that every token
  // is read aside at most once for each keyword, whatever the nesting.
  // Returns whether `read` ran to its end.
  template <class F>
  bool ReadAside(Kw keyword, F&& read) {
    size_t& end = asideEnd_[static_cast<size_t>(keyword)];
    if (Stream.Offset() <= end) return false;
    const int depth = Stream.Depth;
    bool done = false;
    LookAhead([&] {
      try {
        read();
        done = true;
      } catch (const EParseError&) {
        if (Stream.Depth <= depth) {
          end = Stream.Here().tokenStart;
          return;
        }
        while (Stream.Depth > depth && !Next().empty()) {
        }
      }
      end = Stream.Offset();
    });
    return done;
  }
  // Whether the token just read stands in a stretch read aside for
  // `keyword`.
  bool InsideAside(Kw keyword) const {
    return Stream.Offset() <= asideEnd_[static_cast<size_t>(keyword)];
  }

  // Where the readers of a block that goes on after a part of it fails
  // (the keys of an animation) put what they could not read; nullptr when
  // no such block is being read. Set with WarningsInto.
  std::vector<TASEWarning>* Warnings() const { return warnings_; }
  // Sets the list for the lifetime of the returned guard.
  class WarningsGuard {
   public:
    WarningsGuard(TASEReader& reader, std::vector<TASEWarning>* list)
        : reader_(reader), before_(reader.warnings_) {
      reader.warnings_ = list;
    }
    ~WarningsGuard() { reader_.warnings_ = before_; }
    WarningsGuard(const WarningsGuard&) = delete;
    WarningsGuard& operator=(const WarningsGuard&) = delete;

   private:
    TASEReader& reader_;
    std::vector<TASEWarning>* before_;
  };
  WarningsGuard WarningsInto(std::vector<TASEWarning>& list) { return {*this, &list}; }

  // Raises a parse error at the line of the current token.
  [[noreturn]] void Fail(const std::string& message) const { Stream.ThrowAtToken(message); }
  [[noreturn]] void FailIndex(int32_t index, const char* name) const;

 private:
  std::string_view token_;
  bool held_ = false;
  char separator_ = 0;  // 0 until the first real value of the load
  size_t budget_;
  int readAheads_ = 0;   // read-aheads open
  size_t farthest_ = 0;  // the farthest offset any read-ahead reached
  // By keyword: where the last stretch read aside for it ends.
  std::array<size_t, kKeywordCount> asideEnd_{};
  size_t lineOffset_ = 0;  // TokenLine counted up to here
  int line_ = 1;           // the line at lineOffset_
  std::vector<TASEWarning>* warnings_ = nullptr;

  template <class V>
  bool HasRoom(const std::vector<V>& table, int32_t index) const {
    const size_t need = static_cast<size_t>(index) + 1;
    return index >= 0 && (need <= table.size() || need - table.size() <= budget_);
  }

  template <class F>
  bool ReadAndGoBack(F& read) {
    const TTokenStream::Mark mark = Stream.Here();
    const std::string_view token = token_;
    const bool held = held_;
    bool done = false;
    try {
      read();
      done = true;
    } catch (const EParseError&) {
    }
    if (Stream.Offset() > farthest_) farthest_ = Stream.Offset();
    Stream.GoBackTo(mark);
    token_ = token;
    held_ = held;
    return done;
  }

  int32_t ToIntInFull(std::string_view token);
  float ToRealInFull(std::string_view token);
};

// What a block does with a token that is none of its keywords.
enum class Others { Skip, Reject };

// A keyword of a block and its action, which reads the keyword's values or a
// whole sub-block from the reader. An action that reads a sub-block names
// its reader (Child and the like below make such entries from the field the
// block goes in), whether it reads a number first, and whether it keeps the
// block aside (reading it with TASEReader::ReadAside).
template <class T>
struct BlockEntry {
  Kw keyword;
  void (*action)(TASEReader&, T&);
  Reader reads = Reader::None;
  bool numbered = false;
  bool aside = false;
};

namespace reader_detail {

// Not constant: a table that disagrees with the nesting declaration stops
// the build at their calls.
inline void EntryDisagreesWithTheNesting() {}
inline void DeclaredBlockWithoutEntry() {}

}  // namespace reader_detail

// A block's keywords and their actions. Built when the program is compiled,
// with every entry checked against the nesting declaration: the sub-blocks
// it reads, and those it keeps aside, are exactly those ase_grammar.h
// declares for the block's reader.
template <class T>
struct BlockTable {
  using Action = void (*)(TASEReader&, T&);
  static constexpr Reader kReader = kReaderOf<T>;
  static_assert(kReader != Reader::None, "kReaderOf names no reader for the block class");

  constexpr BlockTable(std::initializer_list<BlockEntry<T>> entries, Others others = Others::Skip,
                       const char* rejectPrefix = "", Kw expected = Kw::None)
      : others(others), rejectPrefix(rejectPrefix), expected(expected) {
    std::array<bool, kKeywordCount> listed{};
    for (const BlockEntry<T>& entry : entries) {
      actions[static_cast<size_t>(entry.keyword)] = entry.action;
      listed[static_cast<size_t>(entry.keyword)] = true;
      if (entry.reads != Opened(kReader, entry.keyword) ||
          entry.numbered != TakesNumber(kReader, entry.keyword) ||
          entry.aside != KeptAside(kReader, entry.keyword)) {
        reader_detail::EntryDisagreesWithTheNesting();
      }
    }
    for (const SubBlock& s : kSubBlocks) {
      if (s.outer == kReader && !listed[static_cast<size_t>(s.keyword)]) {
        reader_detail::DeclaredBlockWithoutEntry();
      }
    }
  }

  std::array<Action, kKeywordCount> actions{};
  Others others;
  const char* rejectPrefix;  // "Invalid token in vertex list! (" and the like
  // The keyword of most of the block's lines, if it has one: tried before
  // the lookup (an element list's entry keyword).
  Kw expected;
};

// Composite values: three reals into a vector, or into a colour's R, G, B.
TASEVector3 ReadVector3(TASEReader& reader);
void ReadRGB(TASEReader& reader, TASEColor& color);

// A child block: created with its defaults, put in its place (replacing and
// releasing what was there, or appended), and only then read, so a child
// whose reading fails is still owned.
template <class C>
void ReadChild(TASEReader& reader, std::unique_ptr<C>& place) {
  place = std::make_unique<C>();
  place->Parse(reader);
}
template <class C>
void ReadAppended(TASEReader& reader, std::vector<std::unique_ptr<C>>& list) {
  list.push_back(std::make_unique<C>());
  list.back()->Parse(reader);
}

namespace reader_detail {

template <class Member>
struct MemberOf;
template <class T, class F>
struct MemberOf<F T::*> {
  using Owner = T;
  using Field = F;
};

// The block class a field holds.
template <class F>
struct BlockIn;
template <class C>
struct BlockIn<std::unique_ptr<C>> {
  using Type = C;
};
template <class C>
struct BlockIn<std::vector<std::unique_ptr<C>>> {
  using Type = C;
};
template <class C, size_t n>
struct BlockIn<std::array<std::unique_ptr<C>, n>> {
  using Type = C;
};

template <auto field>
using Owner = typename MemberOf<decltype(field)>::Owner;

// The reader of the blocks the field holds.
template <auto field>
inline constexpr Reader kReaderIn =
    kReaderOf<typename BlockIn<typename MemberOf<decltype(field)>::Field>::Type>;

}  // namespace reader_detail

// The entries of keywords whose block a child reads, made from the field
// that holds the child, so that each names the reader of the child's class.
//
// "*KEYWORD {": a new child replaces the one in `field`.
template <auto field>
constexpr BlockEntry<reader_detail::Owner<field>> Child(Kw keyword) {
  static_assert(reader_detail::kReaderIn<field> != Reader::None);
  return {keyword, [](TASEReader& r, reader_detail::Owner<field>& t) { ReadChild(r, t.*field); },
          reader_detail::kReaderIn<field>};
}
// The same for the slot `index` of an array of children.
template <auto field, size_t index>
constexpr BlockEntry<reader_detail::Owner<field>> Child(Kw keyword) {
  static_assert(reader_detail::kReaderIn<field> != Reader::None);
  return {keyword,
          [](TASEReader& r, reader_detail::Owner<field>& t) { ReadChild(r, (t.*field)[index]); },
          reader_detail::kReaderIn<field>};
}
// "*KEYWORD {": a new child is appended to the list in `field`.
template <auto field>
constexpr BlockEntry<reader_detail::Owner<field>> Appended(Kw keyword) {
  static_assert(reader_detail::kReaderIn<field> != Reader::None);
  return {keyword, [](TASEReader& r, reader_detail::Owner<field>& t) { ReadAppended(r, t.*field); },
          reader_detail::kReaderIn<field>};
}
namespace reader_detail {

// Where a child read aside goes: in the place of the one before, or at the
// end of the list.
template <class C>
void Keep(std::unique_ptr<C>& place, std::unique_ptr<C> child) {
  place = std::move(child);
}
template <class C>
void Keep(std::vector<std::unique_ptr<C>>& list, std::unique_ptr<C> child) {
  list.push_back(std::move(child));
}

}  // namespace reader_detail

// "*KEYWORD {" read aside (TASEReader::ReadAside): a new child, once read
// whole, replaces the one in `field`, or is appended to the list in it.
template <auto field, Kw keyword>
constexpr BlockEntry<reader_detail::Owner<field>> Aside() {
  static_assert(reader_detail::kReaderIn<field> != Reader::None);
  using C = typename reader_detail::BlockIn<
      typename reader_detail::MemberOf<decltype(field)>::Field>::Type;
  return {keyword,
          [](TASEReader& r, reader_detail::Owner<field>& t) {
            r.ReadAside(keyword, [&r, &t] {
              auto child = std::make_unique<C>();
              child->Parse(r);
              reader_detail::Keep(t.*field, std::move(child));
            });
          },
          reader_detail::kReaderIn<field>, false, true};
}
// "*KEYWORD <number> {": the number picks the slot of the numbered table in
// `field` (named `name` in its errors); a new child replaces what the slot
// held.
template <auto field, const char* name>
constexpr BlockEntry<reader_detail::Owner<field>> Numbered(Kw keyword) {
  static_assert(reader_detail::kReaderIn<field> != Reader::None);
  return {keyword,
          [](TASEReader& r, reader_detail::Owner<field>& t) {
            const int32_t number = r.ReadInt();
            ReadChild(r, r.Slot(t.*field, number, name));
          },
          reader_detail::kReaderIn<field>, true};
}

[[noreturn]] void FailBadBlockStart(TASEReader& reader, std::string_view token);
[[noreturn]] void FailRejected(TASEReader& reader, const char* prefix, std::string_view token);

// Reads one braced block: the first token must be "{"; then every token until
// the depth is back where it was is matched against the table, at any nesting
// level inside the block; the closing "}" is consumed.
//
// A block class with a Line member gets the line of the token read just
// before its "{": its keyword's (or the number's or name's after it).
template <class T>
void ReadBlock(TASEReader& reader, T& target, const BlockTable<T>& table) {
  if constexpr (requires { target.Line = 0; }) target.Line = reader.TokenLine();
  const int entryDepth = reader.Depth();
  std::string_view token = reader.Next();
  if (token != "{") FailBadBlockStart(reader, token);
  token = reader.Next();
  while (reader.Depth() > entryDepth) {
    const Kw keyword = table.expected != Kw::None && IsKeyword(token, table.expected)
                           ? table.expected
                           : LookupKeyword(token);
    if (const auto action = table.actions[static_cast<size_t>(keyword)]) {
      action(reader, target);
    } else if (table.others == Others::Reject) {
      FailRejected(reader, table.rejectPrefix, token);
    } else if (token.empty()) {
      reader.Fail("Brackets do not match!");
    }
    token = reader.Next();
  }
  if (reader.Depth() != entryDepth) reader.Fail("Brackets do not match!");
}

}  // namespace tessaly
