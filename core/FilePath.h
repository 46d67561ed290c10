#pragma once
// A path text taken apart once, when it is made: whether it names a drive
// (or, on hosts without drives, the root), its name and extension, and its
// forms relative to and resolved against the working directory. A value:
// later changes of the working directory do not affect it.
//
// What it keeps true:
// - The working directory is used whole. A folder name with a '.' in it
//   ("game-1.0", "build.release") is a folder, not a file with an extension.
// - Only leading ".." steps of a relative text climb out of the working
//   directory, one folder each; "a..b" is a name. A ".." step further in
//   is left in the text for the file system to resolve.
// - The extension comes from the file-name part only: "dir.old/file" has
//   none.
// - The texts keep the separators of the original platform where the engine
//   wrote them ('\\' in `getAssetPath`); files are opened through
//   platform/os, which turns '\\' into '/'.
#include <string>
#include <vector>

namespace Thornwick {

class FilePath {
 public:
  bool relative = true;       // false when a drive ("c:") or the root ("/") starts the text
  std::string path;           // the text as given
  std::string relativePath;   // relative to the working directory, '/' separators
  std::string absolutePath;   // resolved against the working directory; files open through it
  std::string extension;      // after the file name's last '.', empty when there is none
  std::string name;           // the file name without folder and extension

  FilePath() = default;
  explicit FilePath(const std::string& text);

  // Fills every field but `path` from the text. An empty text only sets
  // `relative` to true and leaves the other fields as they were.
  void parse(std::string text);

  std::string getPath() const { return path; }
  std::string getExtension() const { return extension; }
  std::string getName() const { return name; }
  // name.extension, or the name alone when there is no extension.
  std::string getFileName() const;
};

// The process's current directory as the system gives it (on Linux
// "/home/u/game/bin"; no length limit). Tests can put another in its place.
std::string getWorkingDirectory();

// Until cleared with an empty text, `getWorkingDirectory` answers `dir`.
void setWorkingDirectoryOverride(const std::string& dir);

// getWorkingDirectory() + "\\assets", then "\\" + sub when sub is not empty
// (sub is appended unchanged).
std::string getAssetPath(const std::string& sub);

// The text cut at the first '.' after its last separator (the extension of
// a file text), then split at every '/' and '\\'. Empty pieces stay: a
// leading separator gives a leading empty segment.
std::vector<std::string> splitPathSegments(const std::string& text);

}  // namespace Thornwick
