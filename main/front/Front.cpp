// Entry point of the `soundboard` command: a control command is answered here, everything else is
// the app's (main/front/FrontCommand.h).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "control/client/ControlCommand.h"
#include "main/front/FrontCommand.h"

#ifndef SOUNDBOARD_APP_FROM_BIN
// Taken from the folder of this executable, not the working directory: /usr/bin/soundboard leads
// to /usr/libexec/soundboard/soundboard-app.
#define SOUNDBOARD_APP_FROM_BIN "../libexec/soundboard"
#endif

int main(int argc, char** argv) {
  using namespace soundboard::front;
  if (const auto command = ReadControlCommand(argc, argv))
    return control::RunControlCommand(command->request, command->dataDir, control::ClientEnvironment::FromProcess(),
                                      std::cout, std::cerr);
  std::error_code error;
  // The kernel's link gives the full path of the running file, where argv[0] may be a bare name
  // found through PATH.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto app = error ? std::nullopt : LocateApp(self, SOUNDBOARD_APP_FROM_BIN);
  if (!app) {
    std::cerr << "soundboard: the app (soundboard-app) is missing: it is installed in " SOUNDBOARD_APP_FROM_BIN
                 " beside the soundboard command's folder "
              << (error ? std::string("(unknown: ") + error.message() + ")" : self.parent_path().string()) << '\n';
    return 1;
  }
  // On success this never returns, as the app replaces the process; the lines below run only on
  // failure, with errno still set by execv.
  execv(app->c_str(), argv);
  std::cerr << "soundboard: cannot start the app " << app->string() << ": " << std::strerror(errno) << '\n';
  return 1;
}
