#pragma once
// An X server (Xvfb) on a display number it picks itself, for the life of
// the object: tests of the real window on a display of their own.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace Thornwick::testing {

class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    // Only the abstract socket, which no other server can take over (a
    // server on a file socket that another also chose would take it away).
    // No reset when the last client leaves: a reset drops a client accepted
    // in the same pass, such as the window system connecting just as an
    // xdotool call ends.
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                          "-nolisten", "tcp", "-nolisten", "unix", "-noreset", nullptr};
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      pid = 0;
    close(fds[1]);
    char buffer[16] = {};
    ssize_t n = pid ? read(fds[0], buffer, sizeof buffer - 1) : 0;
    close(fds[0]);
    if (n > 0) display = ":" + std::string(buffer, buffer + n - (buffer[n - 1] == '\n'));
  }
  ~VirtualDisplay() {
    if (pid) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Points this process's video system (SDL, X11 driver) at the display;
  // call it before the video starts. False when the server did not start.
  bool selectForVideo() const {
    if (display.empty()) return false;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
  }

  // Runs xdotool with these arguments on the display; its exit status. A
  // time limit: a focus request with no window manager can wait for ever.
  int xdotool(const std::string& arguments) const {
    return std::system(("DISPLAY=" + display + " timeout 10 xdotool " + arguments + " >/dev/null 2>&1").c_str());
  }

  std::string display;  // empty when the server did not start

 private:
  pid_t pid = 0;
};

}  // namespace Thornwick::testing
