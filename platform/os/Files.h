#pragma once
// Opening and reading files. The engine keeps its path texts as they were
// written for its original platform ("assets\\userconfig.cfg",
// "./assets/script/"); this is the one place that turns them into paths the
// host can open, by making every '\\' a '/'. Everything that opens a file
// goes through here.
//
// Every loader reads its file whole through readWholeFile, so that whatever
// stands in a file's place is answered the same way everywhere: a missing
// file, a folder (or a name that can only be one, such as "."), a name that
// no file can have (a NUL byte in it), a device or pipe, a file that cannot
// be read, and a file far larger than its kind can hold are all refused
// before anything is taken from them, with the reason in a few words. The
// caller says which file it was and what comes of it.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace Thornwick::os {

// The path with every backslash turned into a forward slash.
std::string nativePath(std::string_view path);

// Opens for reading; test the stream to know whether it opened.
std::ifstream openInput(std::string_view path, bool binary = false);

// Opens for writing (truncating), or for appending.
std::ofstream openOutput(std::string_view path, bool binary = false, bool append = false);

// Whether a file or folder of that name exists.
bool fileExists(std::string_view path);

// The most bytes a file of each kind may hold. Each is far beyond what the
// kind needs (the shipped files are a small fraction of it) and far below
// what would stall the game or exhaust its memory; a larger file is refused
// unread, in one line.
namespace limits {
// userconfig.cfg: console lines, one per line (the shipped one is 2 KB).
constexpr std::uint64_t kConfiguration = std::uint64_t{1} << 20;
// Levels, archetypes and the level, menu and mesh lists.
constexpr std::uint64_t kTextData = std::uint64_t{16} << 20;
// Script sources and compiled scripts.
constexpr std::uint64_t kScript = std::uint64_t{64} << 20;
// Shader sources.
constexpr std::uint64_t kShader = std::uint64_t{1} << 20;
// Font descriptors (.fnt): 256 glyphs and every kerning pair fit in 4 MB.
constexpr std::uint64_t kFont = std::uint64_t{4} << 20;
// Sound banks (text).
constexpr std::uint64_t kBank = std::uint64_t{4} << 20;
// Ogg Vorbis media: over two hours of music at a common rate.
constexpr std::uint64_t kMedia = std::uint64_t{128} << 20;
// Mesh files (.bin): millions of vertices.
constexpr std::uint64_t kMesh = std::uint64_t{256} << 20;
// Texture files (PNG, JPEG, DDS): an 8192 x 8192 DDS of 32-bit pixels with
// all its mip levels (342 MB) fits.
constexpr std::uint64_t kImage = std::uint64_t{512} << 20;
}  // namespace limits

// Reads the whole file at `path` into `bytes`. Empty when it did; otherwise
// `bytes` is empty and the text says why, in words that read after the
// file's name and a colon: "it is missing", "it is a folder, not a file",
// "it is not a file", "it cannot be read (...)", "it is too large (...)".
// Never blocks on what is not a regular file.
std::string readWholeFile(std::string_view path, std::string& bytes, std::uint64_t limit);
// readWholeFile's answer for a file that is not there (callers that look in
// a second place when the first has nothing compare with it).
constexpr std::string_view kFileIsMissing = "it is missing";
std::string readWholeFile(std::string_view path, std::vector<std::uint8_t>& bytes, std::uint64_t limit);

// Writing files whole. New content goes to a temporary file beside its
// target, is flushed to the disk, and only then renamed over the target, so
// the target holds its old content or the new one, never a part: a full
// disk, a folder that cannot be written or a crash half-way leaves it as it
// was. Several files staged together are put in place together, after all
// of them were written.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Removes whatever was staged and not put in place.
  ~FileReplacement();

  // Writes `bytes` into a temporary file beside `path`. False when it
  // cannot be written whole, or `path` is something other than a file;
  // error() then says why, in words that follow the file's name.
  bool stage(std::string_view path, std::string_view bytes);
  // Renames every staged file over its target, in the order staged; false
  // when one fails (those before it are in place, it and the rest are not).
  bool commit();
  const std::string& error() const { return why; }

 private:
  struct Staged {
    std::string target;
    std::string temporary;
  };
  std::vector<Staged> staged;
  std::string why;
};

// Stages and commits one file: empty when it was written, otherwise why not.
std::string writeWholeFile(std::string_view path, std::string_view bytes);

// For tests that need a disk that fills up: from now on, the writes of
// FileReplacement fail with `error` (an errno value: ENOSPC for a full disk,
// EACCES for a folder that cannot be written) once `bytes` more bytes have
// been written; 0 fails the next one. A negative count lifts it.
void failWritesAfter(std::int64_t bytes, int error);

// A name as messages quote it: in double quotes, with bytes that would not
// print (line ends, NUL, 0xFF, bytes that are no UTF-8) written as \xNN,
// and a name of more than
// `longest` bytes cut to its start and "...", so that a damaged file's
// megabyte of junk never becomes a megabyte of output.
std::string quoted(std::string_view name, size_t longest = 120);

}  // namespace Thornwick::os
