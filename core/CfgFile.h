#pragma once
// A configuration file of console lines, such as "assets\\userconfig.cfg":
// read whole at construction and handed to the router as pending console
// lines, which the next frame runs. There is no comment syntax; blank lines
// and the blanks around a line are dropped, so every stored line starts and
// ends with something other than a blank (and is never empty).
//
// Its line "event startupComplete" is what lets the first level load; a
// configuration without it would leave the game waiting for ever, so the
// file can say whether it has one (startupProblem).
#include <string>
#include <vector>

namespace Thornwick {

// The event the configuration names to let the first level load: the
// console line "event startupComplete", on which the input system sends
// "EventsReady".
constexpr const char* kStartupCompleteEvent = "startupComplete";

// Whether the words of a console line are that line ("event", then the name).
bool isStartupCompleteLine(const std::vector<std::string>& words);

class CfgFile {
 public:
  // Reads the file at once. An empty name throws Exception code 0 before
  // the file system is touched. A file that cannot be read (missing, a
  // folder, larger than a configuration can be) gives no lines.
  explicit CfgFile(const std::string& fileName);

  // Appends every line, in file order, to the engine's pending console lines.
  void queueCommands() const;

  const std::string& getFileName() const { return fileName; }
  const std::vector<std::string>& getLines() const { return lines; }
  // Why the file could not be read ("it is missing"...); empty when it was.
  const std::string& readError() const { return error; }
  // Empty when a line of the file lets the first level load; otherwise one
  // line (without its line end) saying what is wrong, naming the file.
  std::string startupProblem() const;

 private:
  void read();

  std::string fileName;
  std::vector<std::string> lines;
  std::string error;
};

}  // namespace Thornwick
