// Helpers of the install and package tests: a fresh user's run of an installed soundboard on a tap
// script from a folder of its own, and the tools the checks need. Commands are shell command lines
// run as the made-up user of a scratch folder (e2e/E2eSupport.h).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/E2eSupport.h"
#include "support/ChildProcess.h"

namespace packaging {

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// True when `tool` is on the PATH.
inline bool HasTool(const std::string& tool) { return testsupport::OnPath(tool); }

// Runs `binary` headless from `folder` (made here) with a tap script there, as the made-up user of
// that folder, so nothing of the real user's is read or written. `extraArgs` go first.
inline e2e::RunResult RunTapFrom(const std::filesystem::path& binary, const std::filesystem::path& folder,
                                 const std::string& extraArgs = "") {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "tap.txt") << "wait 0.2\ntap \"Continue\"\nwait 0.5\ntap boing\nwait 1.0\nquit\n";
  return e2e::RunShell(folder, Quoted(binary) + " " + extraArgs +
                                   " --headless --seed 1 --ads-config none --log-level debug --script tap.txt"
                                   " --audio-out tap.wav");
}

// The run ended well and its WAV holds the tap's sound.
inline ::testing::AssertionResult PlayedTheTap(const e2e::RunResult& run, const std::filesystem::path& folder) {
  if (run.exitCode != 0) return ::testing::AssertionFailure() << "exit code " << run.exitCode << "\n" << run.output;
  const auto wav = e2e::ReadWav((folder / "tap.wav").string());
  if (wav.samples.empty()) return ::testing::AssertionFailure() << "no audio written\n" << run.output;
  if (e2e::FirstSoundFrame(wav, 0.01f) < 0) return ::testing::AssertionFailure() << "the WAV is silent\n" << run.output;
  return ::testing::AssertionSuccess();
}

// The debug log's list of the run's resource folders.
inline std::string ResourceFoldersOf(const e2e::RunResult& run) {
  const std::string tag = "resource folders: ";
  const auto at = run.output.find(tag);
  if (at == std::string::npos) return "";
  const auto begin = at + tag.size();
  return run.output.substr(begin, run.output.find('\n', begin) - begin);
}

}  // namespace packaging
