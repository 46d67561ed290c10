#pragma once
// A configuration file of console lines, such as "assets\\userconfig.cfg":
// read whole at construction and handed to the router as pending console
// lines, which the next frame runs. There is no comment syntax; blank lines
// and the blanks around a line are dropped, so every stored line starts and
// ends with something other than a blank.
#include <string>
#include <vector>

namespace Thornwick {

class CfgFile {
 public:
  // Reads the file at once. An empty name throws Exception code 0 before
  // the file system is touched. A file that cannot be opened gives no lines.
  explicit CfgFile(const std::string& fileName);

  // Appends every line, in file order, to the engine's pending console lines.
  void queueCommands() const;

  const std::string& getFileName() const { return fileName; }
  const std::vector<std::string>& getLines() const { return lines; }

 private:
  void read();

  std::string fileName;
  std::vector<std::string> lines;
};

}  // namespace Thornwick
