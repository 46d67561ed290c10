#include "core/CfgFile.h"

#include "core/Core.h"
#include "core/EventHandler.h"
#include "core/Exception.h"
#include "core/TextStream.h"
#include "platform/os/Debug.h"

namespace Thornwick {

CfgFile::CfgFile(const std::string& fileName) : fileName(fileName) {
  if (fileName.empty()) throw Exception(0, "Can not instantiate CfgFile with empty file name!");
  read();
}

void CfgFile::read() {
  auto in = openInputFile(fileName);
  if (!in.is_open()) {
    // Without its configuration the game waits for "startupComplete" that
    // never comes; one line on the debugger output makes that diagnosable.
    os::debugOutput("Configuration file not found or unreadable: " + fileName + "\n");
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

// The engine pointer rather than Core::instance: a test that runs a core of
// its own points it there, and the lines must reach that core's router.
void CfgFile::queueCommands() const {
  EventHandler& router = gEngine->eventHandler;
  for (const std::string& line : lines) router.queueCommand(line);
}

}  // namespace Thornwick
