// Runs the real soundboard binary for end-to-end tests and reads back what it wrote.
#pragma once

#include <signal.h>
#include <sndfile.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "support/WaitFor.h"

namespace e2e {

struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs `binary` with `args` (shell words) in `workDir` (none: the test's own folder).
inline RunResult RunBinary(const std::string& binary, const std::string& args, const std::filesystem::path& workDir = {}) {
  std::string command = binary + " " + args + " 2>&1";
  if (!workDir.empty()) command = "cd '" + workDir.string() + "' && " + command;
  RunResult result;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe.get())) result.output += buffer.data();
  const int status = pclose(pipe.release());
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs the soundboard binary of this build with `args` in `workDir`.
inline RunResult Run(const std::string& args, const std::filesystem::path& workDir = {}) {
  return RunBinary(SOUNDBOARD_BINARY, args, workDir);
}

// Starts the binary with `args` (shell words) in the background, its standard output and error
// in `log`; its process id (the shell execs the binary, so it is the app's).
inline pid_t Start(const std::string& args, const std::filesystem::path& log) {
  const std::string command = "exec " + std::string(SOUNDBOARD_BINARY) + " " + args;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    _exit(127);
  }
  return pid;
}

using testsupport::WaitFor;

// The exit code of `pid` once it ends within `seconds`; -1 when it does not (it is then killed) or
// did not exit normally.
inline int WaitForExit(pid_t pid, double seconds) {
  int status = 0;
  if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
};

inline Wav ReadWav(const std::string& path) {
  Wav wav;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return wav;
  wav.rate = info.samplerate;
  wav.channels = info.channels;
  wav.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, wav.samples.data(), info.frames);
  sf_close(file);
  return wav;
}

// Index of the first frame whose absolute level exceeds `threshold` on any channel, or -1.
inline long FirstSoundFrame(const Wav& wav, float threshold) {
  for (std::size_t i = 0; i < wav.samples.size(); ++i)
    if (wav.samples[i] > threshold || wav.samples[i] < -threshold) return static_cast<long>(i / wav.channels);
  return -1;
}

inline std::filesystem::path TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("soundboard-e2e-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace e2e
