#include "token_stream/token_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "base/file_path.h"

namespace tessaly {

namespace {

std::string FullPath(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(PathFromUtf8(fileName), ec);
  return ec ? fileName : Utf8FromPath(path.lexically_normal());
}

// The file's bytes as they are: no text-mode translation of line ends, and on
// Windows the name goes to the wide API.
#ifdef _WIN32
using FileStatus = struct _stat64;
int OpenForReading(const std::string& fileName) {
  const int fd = ::_wopen(PathFromUtf8(fileName).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  // The run-time says "Permission denied" for a directory; say what it is.
  std::error_code ec;
  if (fd < 0 && errno == EACCES && std::filesystem::is_directory(PathFromUtf8(fileName), ec))
    errno = EISDIR;
  return fd;
}
long long ReadBytes(int fd, char* into, size_t room) {
  return ::_read(fd, into, static_cast<unsigned>(std::min<size_t>(room, 1u << 30)));
}
int CloseFile(int fd) {
  return ::_close(fd);
}
int StatusOf(int fd, FileStatus& info) {
  return ::_fstat64(fd, &info);
}
bool IsRegular(const FileStatus& info) {
  return (info.st_mode & _S_IFMT) == _S_IFREG;
}
#else
using FileStatus = struct stat;
int OpenForReading(const std::string& fileName) {
  return ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
}
long long ReadBytes(int fd, char* into, size_t room) {
  return ::read(fd, into, room);
}
int CloseFile(int fd) {
  return ::close(fd);
}
int StatusOf(int fd, FileStatus& info) {
  return ::fstat(fd, &info);
}
bool IsRegular(const FileStatus& info) {
  return S_ISREG(info.st_mode);
}
#endif

[[noreturn]] void ThrowCannotOpen(const std::string& fileName, int error) {
  throw EParseError(
      std::string(kCannotOpenFile) + FullPath(fileName) + "\". " + std::strerror(error), 0);
}

std::string DecodeUtf16(const std::string& bytes, bool bigEndian) {
  std::string text;
  text.reserve((bytes.size() - 2) / 2);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const unsigned lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    text.push_back(hi == 0 ? static_cast<char>(lo) : '?');
  }
  return text;
}

// The first NUL byte of the piece, or nullptr. The C library's memchr where
// it is fast; Windows' run-time compares byte by byte and WebAssembly's
// four at a time, so there the search goes eight bytes at a time.
const char* FindNul(const char* data, size_t size) {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    if (((word - kOnes) & ~word & kHigh) != 0) break;  // a zero byte in this word
  }
  for (; i < size; ++i)
    if (data[i] == '\0') return data + i;
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(data, 0, size));
#endif
}

bool HasByteOrderMark(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
         bytes.starts_with("\xEF\xBB\xBF");
}

}  // namespace

std::string TTokenStream::PrepareText(std::string bytes) {
  auto startsWith = [&](std::string_view mark) {
    return std::string_view(bytes).starts_with(mark);
  };
  if (startsWith("\xFF\xFE")) {
    bytes = DecodeUtf16(bytes, false);
  } else if (startsWith("\xFE\xFF")) {
    bytes = DecodeUtf16(bytes, true);
  } else if (startsWith("\xEF\xBB\xBF")) {
    bytes.erase(0, 3);
  }
  // Nothing after a NUL byte belongs to the text.
  if (const void* nul = std::memchr(bytes.data(), 0, bytes.size())) {
    bytes.resize(static_cast<const char*>(nul) - bytes.data());
  }
  return bytes;
}

void TTokenStream::BufferFree::operator()(char* p) const {
#ifndef _WIN32
  if (mapped != 0) {
    ::munmap(p, mapped);
    return;
  }
#endif
  delete[] p;
}

TTokenStream::Buffer TTokenStream::NewBuffer(size_t size) {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  // A large text goes into an anonymous mapping whose pages are all made
  // present at once, which costs far less than the fault per page that
  // filling a fresh heap block takes as the read goes. (WebAssembly has no
  // pages to fault, and its mmap clears the block it allocates: the heap
  // is faster there.)
  constexpr size_t kMapFrom = size_t{1} << 20;
  if (size >= kMapFrom) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p != MAP_FAILED) return Buffer(static_cast<char*>(p), BufferFree{size});
  }
#endif
  return Buffer(new char[size], BufferFree{});
}

TTokenStream::TTokenStream(Buffer buffer, size_t size)
    : storage_(std::move(buffer)), text_(storage_.get()), size_(size) {
  std::memset(storage_.get() + size, 0, kPadding);
}

TTokenStream TTokenStream::FromPrepared(std::string_view text) {
  Buffer buffer = NewBuffer(text.size() + kPadding);
  std::memcpy(buffer.get(), text.data(), text.size());
  return TTokenStream(std::move(buffer), text.size());
}

TTokenStream TTokenStream::FromText(std::string text) {
  return FromPrepared(PrepareText(std::move(text)));
}

TTokenStream TTokenStream::LoadFromFile(const std::string& fileName) {
  const int fd = OpenForReading(fileName);
  if (fd < 0) ThrowCannotOpen(fileName, errno);
  struct Closer {
    int fd;
    ~Closer() { CloseFile(fd); }
  } closer{fd};
  auto readSome = [&](char* into, size_t room) -> size_t {
    for (;;) {
      const long long got = ReadBytes(fd, into, room);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) ThrowCannotOpen(fileName, errno);
    }
  };
  // Read the whole file at once, straight into the stream's buffer (not
  // cleared first: the read fills it) for the size a regular file reports.
  size_t expected = 0;
  FileStatus info{};
  if (StatusOf(fd, info) == 0 && IsRegular(info) && info.st_size > 0) {
    expected = static_cast<size_t>(info.st_size);
  }
  // The read goes in pieces, each searched for a NUL byte while it is still
  // in the cache.
  Buffer buffer = NewBuffer(expected + kPadding);
  constexpr size_t kPiece = size_t{256} << 10;
  size_t filled = 0;
  const char* nul = nullptr;
  while (filled < expected) {
    char* into = buffer.get() + filled;
    const size_t got = readSome(into, std::min(kPiece, expected - filled));
    if (got == 0) break;
    if (!nul) nul = FindNul(into, got);
    filled += got;
  }
  // Whatever else there is (a pipe has no size, a file may grow while it is
  // read) comes in chunks and takes the general path.
  char chunk[1 << 16];
  size_t got = filled < expected ? 0 : readSome(chunk, sizeof chunk);
  const std::string_view bytes(buffer.get(), filled);
  if (got > 0 || HasByteOrderMark(bytes)) {
    std::string all(bytes);
    buffer.reset();
    for (; got > 0; got = readSome(chunk, sizeof chunk))
      all.append(chunk, got);
    return FromPrepared(PrepareText(std::move(all)));
  }
  // Nothing after a NUL byte belongs to the text.
  const size_t size = nul ? static_cast<size_t>(nul - buffer.get()) : filled;
  return TTokenStream(std::move(buffer), size);
}

int TTokenStream::LineAt(size_t offset) const {
  const char* data = text_;
  const size_t size = size_;
  if (offset > size) offset = size;
  long line = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= size || data[i + 1] != '\n'))) ++line;
  }
  // At the end of the text, a final line break does not open another line.
  if (offset == size && size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r')) --line;
  if (line < 1) line = 1;
  return line > INT32_MAX ? INT32_MAX : static_cast<int>(line);
}

void TTokenStream::ThrowAtToken(const std::string& message) const {
  throw EParseError(message, TokenLine());
}

std::string StripQuotes(std::string_view source) {
  auto isQuote = [](char c) { return c == '"' || c == '\''; };
  if (!source.empty() && isQuote(source.front())) source.remove_prefix(1);
  if (!source.empty() && isQuote(source.back())) source.remove_suffix(1);
  return std::string(source);
}

}  // namespace tessaly
