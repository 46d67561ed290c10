#include "platform/os/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Thornwick::os {

namespace {

std::string megabytes(std::uint64_t bytes) {
  // Whole megabytes, rounded up, so that a file just over a limit never
  // reads as the limit itself.
  return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + " MB";
}

std::string tooLarge(std::uint64_t size, std::uint64_t limit) {
  return "it is too large (" + std::to_string(size) + " bytes; a file of its kind holds at most " +
         megabytes(limit) + ")";
}

std::string systemReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return std::string(kFileIsMissing);
    case EISDIR: return "it is a folder, not a file";
    case ENAMETOOLONG: return "its name is too long to be a file's";
    default: return std::string("it cannot be read (") + std::strerror(error) + ")";
  }
}

// The file read into any byte container; the container is left empty on a
// failure.
template <class Bytes>
std::string readInto(std::string_view path, Bytes& bytes, std::uint64_t limit) {
  bytes.clear();
  if (path.empty()) return "it has no name";
  if (path.find('\0') != std::string_view::npos) return "it is not a file (its name holds a NUL byte)";
  const std::string native = nativePath(path);
  // Not blocking: opening a pipe for reading would wait for a writer.
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return systemReason(errno);
  struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return systemReason(errno);
  if (S_ISDIR(info.st_mode)) return systemReason(EISDIR);
  if (!S_ISREG(info.st_mode)) return "it is not a file (a device, pipe or socket)";
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > limit) return tooLarge(size, limit);
  // One byte more than the size, so that the end is seen without growing
  // the buffer; a file that grows while it is read is read on, and refused
  // once it passes the limit.
  bytes.resize(static_cast<size_t>(size + 1));
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (done > limit) {
        bytes.clear();
        return tooLarge(done, limit);
      }
      bytes.resize(static_cast<size_t>(std::min<std::uint64_t>(limit + 1, done + 65536)));
    }
    const ssize_t n = ::read(fd, reinterpret_cast<char*>(bytes.data()) + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      bytes.clear();
      return systemReason(error);
    }
  }
  if (done > limit) {
    bytes.clear();
    return tooLarge(done, limit);
  }
  bytes.resize(done);
  return {};
}

// The write failure a test asked for: after `budget` more bytes, `error`.
struct WriteFault {
  std::int64_t budget = -1;
  int error = 0;
} writeFault;

// Writes all of `bytes` to `fd`, through the test's fault when one is set.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t chunk = bytes.size();
    if (writeFault.budget >= 0) {
      if (writeFault.budget == 0) return writeFault.error;
      chunk = std::min<size_t>(chunk, static_cast<size_t>(writeFault.budget));
    }
    const ssize_t n = ::write(fd, bytes.data(), chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (writeFault.budget >= 0) writeFault.budget -= n;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

std::string writeReason(int error) {
  if (error == EISDIR) return systemReason(EISDIR);
  return std::string("it cannot be written (") + std::strerror(error) + ")";
}

}  // namespace

std::string nativePath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::ifstream openInput(std::string_view path, bool binary) {
  std::ios::openmode mode = std::ios::in;
  if (binary) mode |= std::ios::binary;
  return std::ifstream(nativePath(path), mode);
}

std::ofstream openOutput(std::string_view path, bool binary, bool append) {
  std::ios::openmode mode = std::ios::out | (append ? std::ios::app : std::ios::trunc);
  if (binary) mode |= std::ios::binary;
  return std::ofstream(nativePath(path), mode);
}

bool fileExists(std::string_view path) {
  std::error_code ec;
  return std::filesystem::exists(nativePath(path), ec);
}

std::string readWholeFile(std::string_view path, std::string& bytes, std::uint64_t limit) {
  return readInto(path, bytes, limit);
}

std::string readWholeFile(std::string_view path, std::vector<std::uint8_t>& bytes, std::uint64_t limit) {
  return readInto(path, bytes, limit);
}

FileReplacement::~FileReplacement() {
  for (const Staged& file : staged) ::unlink(file.temporary.c_str());
}

bool FileReplacement::stage(std::string_view path, std::string_view bytes) {
  if (path.empty() || path.find('\0') != std::string_view::npos) {
    why = "it is not a file (its name is empty or holds a NUL byte)";
    return false;
  }
  const std::string target = nativePath(path);
  // Whatever stands in the file's place must be a file: a folder of that
  // name would otherwise be found only when the rename fails.
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    why = S_ISDIR(info.st_mode) ? systemReason(EISDIR) : "it is not a file (a device, pipe or socket)";
    return false;
  }
  static unsigned serial = 0;
  const std::string temporary =
      target + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = writeReason(errno);
    return false;
  }
  int error = writeAll(fd, bytes);
  // On the disk before it takes the file's place, or a crash could leave
  // the new name on an empty file.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    why = writeReason(error);
    return false;
  }
  staged.push_back({target, temporary});
  return true;
}

bool FileReplacement::commit() {
  while (!staged.empty()) {
    const Staged& file = staged.front();
    if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
      why = writeReason(errno);
      return false;
    }
    staged.erase(staged.begin());
  }
  return true;
}

std::string writeWholeFile(std::string_view path, std::string_view bytes) {
  FileReplacement file;
  if (!file.stage(path, bytes) || !file.commit()) return file.error();
  return {};
}

void failWritesAfter(std::int64_t bytes, int error) {
  writeFault.budget = bytes < 0 ? -1 : bytes;
  writeFault.error = error;
}

std::string quoted(std::string_view name, size_t longest) {
  static const char digits[] = "0123456789abcdef";
  const bool cut = name.size() > longest;
  if (cut) name = name.substr(0, longest);
  std::string out = "\"";
  for (size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // A whole UTF-8 sequence stays as it is (names in other scripts read as
    // they are); any other byte that would not print is written as \xNN.
    const size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3
                        : byte >= 0xF0 && byte <= 0xF4                    ? 4
                                                                          : 0;
    bool whole = length > 1 && i + length <= name.size();
    for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
    if (whole) {
      out.append(name.substr(i, length));
      i += length;
    } else if (length == 1 && byte >= 0x20 && byte != 0x7F) {
      out += name[i++];
    } else {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
      ++i;
    }
  }
  if (cut) out += "...";
  out += "\"";
  return out;
}

}  // namespace Thornwick::os
