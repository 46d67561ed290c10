#include "core/CfgFile.h"

#include "core/Core.h"
#include "core/EventHandler.h"
#include "core/Exception.h"
#include "core/Split.h"
#include "core/TextStream.h"
#include "platform/os/Files.h"

namespace Thornwick {

bool isStartupCompleteLine(const std::vector<std::string>& words) {
  return words.size() >= 2 && words[0] == "event" && words[1] == kStartupCompleteEvent;
}

CfgFile::CfgFile(const std::string& fileName) : fileName(fileName) {
  if (fileName.empty()) throw Exception(0, "Can not instantiate CfgFile with empty file name!");
  read();
}

void CfgFile::read() {
  TextInput in(fileName, os::limits::kConfiguration);
  if (!in.is_open()) {
    error = in.error();
    return;
  }
  if (in.good()) skipBlanks(in);
  while (in.good()) {
    skipBlanks(in);
    if (!in.good()) break;
    // A 0xFF byte at the start of a line ends it at once: nothing to keep.
    if (std::string line = readLine(in); !line.empty()) lines.push_back(std::move(line));
  }
}

std::string CfgFile::startupProblem() const {
  const std::string file = "Configuration file " + os::quoted(fileName);
  if (!error.empty())
    return file + ": " + error + "; without its line \"event " + kStartupCompleteEvent +
           "\" the game cannot start";
  for (const std::string& line : lines)
    if (isStartupCompleteLine(split(line, " "))) return {};
  return file + ": no line says \"event " + kStartupCompleteEvent + "\", and without it the game cannot start";
}

// The engine pointer rather than Core::instance: a test that runs a core of
// its own points it there, and the lines must reach that core's router.
void CfgFile::queueCommands() const {
  EventHandler& router = gEngine->eventHandler;
  for (const std::string& line : lines) router.queueCommand(line);
}

}  // namespace Thornwick
