#include "core/FilePath.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/Split.h"

namespace Thornwick {

namespace {

std::string workingDirectoryOverride;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Split at every '/' and '\\', keeping empty pieces; nothing is cut.
std::vector<std::string> splitSegments(const std::string& text) { return split(text, "/\\"); }

bool sameSegment(const std::string& a, const std::string& b, bool ignoreCase) {
  if (!ignoreCase) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

FilePath::FilePath(const std::string& text) : path(text) { parse(text); }

std::string FilePath::getFileName() const { return extension.empty() ? name : name + "." + extension; }

void FilePath::parse(std::string text) {
  relative = true;
  if (text.empty()) return;

  // A drive letter, or on hosts without drives a leading '/', makes the text
  // absolute; it is then kept as written, with the drive letter lower-cased.
  if ((text.size() > 1 && text[1] == ':') || text[0] == '/') {
    relative = false;
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    absolutePath = text;
  }
  std::replace(text.begin(), text.end(), '\\', '/');

  const size_t slash = text.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = text.rfind('.');
  const bool hasDot = dot != std::string::npos && dot >= start;
  extension = hasDot ? text.substr(dot + 1) : std::string();
  name = hasDot ? text.substr(start, dot - start) : text.substr(start);

  std::vector<std::string> cwd = splitSegments(getWorkingDirectory());

  if (relative) {
    relativePath = text;
    // Each leading ".." step climbs one folder; the root segment stays.
    size_t pos = 0;
    while (pos + 2 <= text.size() && text.compare(pos, 2, "..") == 0 &&
           (pos + 2 == text.size() || text[pos + 2] == '/')) {
      if (cwd.size() > 1) cwd.pop_back();
      pos += 3;
    }
    absolutePath.clear();
    for (const std::string& segment : cwd) absolutePath += segment + "/";
    if (pos < text.size()) absolutePath += text.substr(pos);
    return;
  }

  // From the working directory to the file: "../" for every folder of the
  // working directory below the common start, then the text's own folders.
  std::vector<std::string> folders = splitPathSegments(text);
  folders.pop_back();  // the file's own segment
  size_t common = 0;
  while (common < folders.size() && common < cwd.size() &&
         sameSegment(folders[common], cwd[common], /*ignoreCase=*/common == 0))
    ++common;
  if (common == 0) {  // another drive: there is no way there from the working directory
    relativePath = text;
    return;
  }
  relativePath.clear();
  for (size_t i = common; i < cwd.size(); ++i) relativePath += "../";
  for (size_t i = common; i < folders.size(); ++i) relativePath += folders[i] + "/";
  relativePath += getFileName();
}

std::string getWorkingDirectory() {
  if (!workingDirectoryOverride.empty()) return workingDirectoryOverride;
  std::error_code error;
  std::filesystem::path dir = std::filesystem::current_path(error);
  return error ? std::string() : dir.string();
}

void setWorkingDirectoryOverride(const std::string& dir) { workingDirectoryOverride = dir; }

std::string getAssetPath(const std::string& sub) {
  std::string assets = getWorkingDirectory() + "\\assets";
  if (!sub.empty()) assets += "\\" + sub;
  return assets;
}

std::vector<std::string> splitPathSegments(const std::string& text) {
  std::string cut = text;
  const auto last = std::find_if(cut.rbegin(), cut.rend(), isSeparator);
  if (last != cut.rend()) {
    const size_t after = static_cast<size_t>(cut.rend() - last);  // index just past the separator
    const size_t dot = cut.find('.', after);
    if (dot != std::string::npos) cut.erase(dot);
  }
  return splitSegments(cut);
}

}  // namespace Thornwick
