#include "ase_model/ase_document.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

#include "ase_model/ase_reader.h"
#include "ase_model/ase_recover.h"

namespace tessaly {

void TASEHeader::Parse(TASEReader& reader) {
  Version = reader.ReadWord();
}

void TASEComment::Parse(TASEReader& reader) {
  const std::string_view first = reader.Next();
  if (!first.starts_with('"')) {
    reader.Fail("Comment not in quotes? (Last token: \"" + std::string(first) + "\")");
  }
  Text = reader.ReadQuotedFrom(first);
}

namespace {

// The top level knows nine keywords; every other token, the braces of
// unknown blocks included, is passed over one at a time. Helpers, cameras and
// lights are read aside, and then passed over so: a keyword inside them acts
// at the top level as it always has.
constinit const BlockTable<TASEFile> kTopLevel{
    {Kw::AsciiExport, [](TASEReader& r, TASEFile& f) { ReadChild(r, f.Header); }},
    {Kw::Comment, [](TASEReader& r, TASEFile& f) { ReadAppended(r, f.Comments); }},
    Child<&TASEFile::Scene>(Kw::Scene),
    Child<&TASEFile::MaterialList>(Kw::MaterialList),
    Appended<&TASEFile::GeomObjects>(Kw::GeomObject),
    Appended<&TASEFile::Groups>(Kw::Group),
    Aside<&TASEFile::HelperObjects, Kw::HelperObject>(),
    Aside<&TASEFile::CameraObjects, Kw::CameraObject>(),
    Aside<&TASEFile::LightObjects, Kw::LightObject>(),
};

}  // namespace

void TASEFile::Parse(TTokenStream& stream) {
  TASEReader reader(stream);
  for (std::string_view token = reader.Next(); !token.empty(); token = reader.Next()) {
    if (const auto action = kTopLevel.actions[static_cast<size_t>(LookupKeyword(token))]) {
      action(reader, *this);
    }
  }
}

void TASEFile::LoadFromFile(const std::string& fileName) {
  TTokenStream stream = TTokenStream::LoadFromFile(fileName);
  Parse(stream);
}

void TASEFile::LoadFromText(std::string text) {
  TTokenStream stream = TTokenStream::FromText(std::move(text));
  Parse(stream);
}

std::vector<TASEWarning> TASEFile::AnimationWarnings() const {
  std::vector<TASEWarning> warnings;
  auto nodes = [&](const auto& list) {
    for (const auto& node : list)
      for (const auto& animation : node->Animations)
        warnings.insert(warnings.end(), animation->Warnings.begin(), animation->Warnings.end());
  };
  nodes(GeomObjects);
  nodes(HelperObjects);
  nodes(CameraObjects);
  nodes(LightObjects);
  for (const auto& group : Groups) {
    nodes(group->GeomObjects);
    nodes(group->HelperObjects);
    nodes(group->CameraObjects);
    nodes(group->LightObjects);
  }
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const TASEWarning& a, const TASEWarning& b) { return a.Line < b.Line; });
  return warnings;
}

namespace {

// The warnings of both lists, in the order of their lines (`first`'s before
// `second`'s on the same line).
std::vector<TASEWarning> Merged(std::vector<TASEWarning> first,
                                const std::vector<TASEWarning>& second) {
  const size_t middle = first.size();
  first.insert(first.end(), second.begin(), second.end());
  std::inplace_merge(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(middle),
                     first.end(),
                     [](const TASEWarning& a, const TASEWarning& b) { return a.Line < b.Line; });
  return first;
}

// Moves a document read on its own into `into` the way loading it there
// would have: comments, objects, groups and the other nodes appended,
// header, scene and material list replaced when it has them.
void Absorb(TASEFile& into, TASEFile&& read) {
  if (read.Header) into.Header = std::move(read.Header);
  if (read.Scene) into.Scene = std::move(read.Scene);
  if (read.MaterialList) into.MaterialList = std::move(read.MaterialList);
  auto append = [](auto& to, auto& from) {
    if (to.empty()) {
      to = std::move(from);
    } else {
      to.insert(to.end(), std::make_move_iterator(from.begin()),
                std::make_move_iterator(from.end()));
    }
  };
  append(into.Comments, read.Comments);
  append(into.GeomObjects, read.GeomObjects);
  append(into.Groups, read.Groups);
  append(into.HelperObjects, read.HelperObjects);
  append(into.CameraObjects, read.CameraObjects);
  append(into.LightObjects, read.LightObjects);
}

// The recovering reading: the strict reading first; only when it fails,
// the strict reading once more over the text as MendText mends it. Each
// attempt reads into a document of its own, so a failed attempt leaves
// nothing behind.
std::vector<TASEWarning> LoadRecovering(TASEFile& document, TTokenStream stream) {
  std::vector<TASEWarning> warnings;
  std::optional<TASEMendedText> mended;
  {
    TASEFile strict;
    try {
      strict.Parse(stream);
      warnings = strict.AnimationWarnings();
      Absorb(document, std::move(strict));
      return warnings;
    } catch (const EParseError& error) {
      mended = MendText(stream.Text());
      if (mended->Warnings.empty()) {
        // Nothing to mend: reading again would stop at the same error.
        // Keys read aside may stand beyond the error: the error takes its
        // place among them by its line.
        warnings = Merged(strict.AnimationWarnings(), {{error.Line(), error.what()}});
        Absorb(document, std::move(strict));
        return warnings;
      }
    }
  }
  {
    TTokenStream original = std::move(stream);  // its text is no longer needed
  }
  stream = TTokenStream::FromPrepared(mended->Text);
  mended->Text = std::string();
  warnings = std::move(mended->Warnings);
  TASEFile recovered;
  try {
    recovered.Parse(stream);
  } catch (const EParseError& error) {
    // The reading stopped there: mends beyond it were never read.
    std::erase_if(warnings, [&](const TASEWarning& w) { return w.Line > error.Line(); });
    warnings = Merged(Merged(std::move(warnings), recovered.AnimationWarnings()),
                      {{error.Line(), error.what()}});
    Absorb(document, std::move(recovered));
    return warnings;
  }
  warnings = Merged(std::move(warnings), recovered.AnimationWarnings());
  Absorb(document, std::move(recovered));
  return warnings;
}

}  // namespace

std::vector<TASEWarning> TASEFile::LoadFromFile(const std::string& fileName,
                                                const TASELoadOptions& options) {
  if (!options.Recover) {
    LoadFromFile(fileName);
    return {};
  }
  return LoadRecovering(*this, TTokenStream::LoadFromFile(fileName));
}

std::vector<TASEWarning> TASEFile::LoadFromText(std::string text, const TASELoadOptions& options) {
  if (!options.Recover) {
    LoadFromText(std::move(text));
    return {};
  }
  return LoadRecovering(*this, TTokenStream::FromText(std::move(text)));
}

}  // namespace tessaly
