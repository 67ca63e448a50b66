// The soundboard binary (or any program) as a child process for tests that watch it from outside:
// its standard output and error go to files, its environment is the test's own without a display
// and with HOME and the XDG folders inside a scratch folder, so a run never touches the real home.
// The child can be waited for or killed. Single-threaded test use.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ChildOptions {
  std::vector<std::string> args;                // after the program
  std::filesystem::path home;                   // HOME and the XDG data, cache and config folders live here
  std::filesystem::path workDir;                // empty: the test's own
  std::map<std::string, std::string> extraEnv;  // set last, over everything else
};

class ChildProcess {
 public:
  // Starts `program`; its output goes to `outFile` and `errFile`. started() tells whether it did.
  ChildProcess(const std::string& program, const ChildOptions& options, std::filesystem::path outFile,
               std::filesystem::path errFile)
      : outFile_(std::move(outFile)), errFile_(std::move(errFile)) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "HOME" || name.starts_with("XDG_")) continue;
      env.push_back(entry);
    }
    env.push_back("HOME=" + options.home.string());
    env.push_back("XDG_DATA_HOME=" + (options.home / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (options.home / "cache").string());
    env.push_back("XDG_CONFIG_HOME=" + (options.home / "config").string());
    for (const auto& [k, v] : options.extraEnv) env.push_back(k + "=" + v);

    std::vector<std::string> argvStore = {program};
    argvStore.insert(argvStore.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      error_ = "cannot start " + program + ": " + std::strerror(spawned);
      pid_ = -1;
    }
  }
  ~ChildProcess() { Kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0 || status_.has_value(); }
  const std::string& error() const { return error_; }

  // True once the child has ended (by itself or killed); does not wait.
  bool Ended() {
    if (status_) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) Reap(status);
    return status_.has_value();
  }
  // Waits for the end; the exit code, or -1 when a signal ended it.
  int Wait() {
    if (!status_ && pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      Reap(status);
    }
    return exitCode();
  }
  // SIGKILL, then waits. Nothing happens for a child that has already ended.
  void Kill() {
    if (Ended() || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Wait();
  }
  // Sends `signal` to a child that is still running.
  void Signal(int signal) {
    if (!Ended() && pid_ > 0) ::kill(pid_, signal);
  }
  int exitCode() const { return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1; }
  bool killedBySignal() const { return status_ && WIFSIGNALED(*status_); }

  std::string out() const { return ReadWholeFile(outFile_); }
  std::string err() const { return ReadWholeFile(errFile_); }

 private:
  void Reap(int status) {
    status_ = status;
    pid_ = -1;
  }

  std::filesystem::path outFile_;
  std::filesystem::path errFile_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string error_;
};

}  // namespace testsupport
