// Runs the real soundboard binary for end-to-end tests, as the made-up user of a scratch folder
// (ChildProcess.h), and reads back what it wrote. Arguments are shell words, as a person types
// them. Single-threaded test use.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace e2e {

using testsupport::WaitFor;
using Env = std::map<std::string, std::optional<std::string>>;

// The longest a run of the binary may take before it is killed (and its output says so).
constexpr double kRunSeconds = 300;

struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

inline testsupport::ChildOptions ShellOptions(const std::filesystem::path& scratch, const std::string& command,
                                              const std::string& name, const std::filesystem::path& workDir, Env env) {
  testsupport::ChildOptions options;
  options.scratch = scratch;
  options.name = name;
  options.output = testsupport::Output::Together;
  options.args = {"-c", command};
  options.workDir = workDir;
  options.env = std::move(env);
  return options;
}

// Runs the shell command line `command` as the user of `scratch`, in `workDir` (none: the scratch
// folder), with `env` over the user's environment.
inline RunResult RunShell(const std::filesystem::path& scratch, const std::string& command,
                          const std::filesystem::path& workDir = {}, Env env = {}) {
  const auto run =
      testsupport::RunChild("/bin/sh", ShellOptions(scratch, command, "command", workDir, std::move(env)), kRunSeconds);
  RunResult result{run.exitCode, run.out};
  if (run.exitCode == -1) result.output += "[the run " + run.status + "]\n";
  return result;
}

// Runs the soundboard binary of this build with `args` as the user of `scratch`, in `workDir`.
inline RunResult Run(const std::filesystem::path& scratch, const std::string& args,
                     const std::filesystem::path& workDir = {}, Env env = {}) {
  return RunShell(scratch, "exec '" + std::string(SOUNDBOARD_BINARY) + "' " + args, workDir, std::move(env));
}

// Starts the binary with `args` in the background as the user of `scratch`, its standard output
// and error in <scratch>/<name>.log.
inline std::unique_ptr<testsupport::ChildProcess> Start(const std::filesystem::path& scratch, const std::string& args,
                                                        const std::string& name) {
  return std::make_unique<testsupport::ChildProcess>(
      "/bin/sh", ShellOptions(scratch, "exec '" + std::string(SOUNDBOARD_BINARY) + "' " + args, name, {}, {}));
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

}  // namespace e2e
