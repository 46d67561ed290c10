/*
 * Starts programs through posix_spawn with the caller's environment, moving the child into another
 * folder by a chdir file action, and gives each child a detached thread that waits for its exit.
 * It also finds the executable's folder by reading the /proc/self/exe link.
 */
#include "platform/process/Spawn.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/os/Thread.h"

extern char** environ;

namespace Thornwick::process {

bool startProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory) {
  // words owns the strings that argv points into, so it must outlive the posix_spawn call.
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (!directory.empty() && posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  pid_t pid = 0;
  const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) return false;
  // Nobody waits for the program, but its exit must still be collected, or
  // it stays behind as a zombie for the rest of the run.
  os::startThread([pid] {
    int status = 0;
    // The wait is retried only after a signal interrupts it; any other error ends it.
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::string runningProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // A link that fills all 4096 bytes may have been cut short, so it counts as unknown.
  if (length <= 0 || (size_t)length >= path.size()) return {};
  path.resize((size_t)length);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace Thornwick::process
