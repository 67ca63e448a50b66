// The one way tests start a process (the soundboard binary, Xvfb, xdotool, pactl, a sound daemon,
// the test binary itself): in a process group of its own, as a made-up user whose HOME, XDG
// folders and TMPDIR live in a scratch folder (SDL's disk audio file too), its output in files
// there, working in that folder unless told otherwise. Every wait has a bound; a child that runs
// over it, or is still running when its object goes, is killed with its whole group. Header-only
// and free of the test framework (the benchmarks use it too); one thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/WaitFor.h"

extern char** environ;

namespace testsupport {

inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// True when `program` is an executable file in one of the folders of PATH.
inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path folder(std::string(rest.substr(0, colon)));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (!folder.empty() && ::access((folder / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The folders of the made-up user of a scratch folder. Children started on one scratch folder
// share them, as the programs of one person do: a board and the commands that talk to it.
struct UserFolders {
  explicit UserFolders(const std::filesystem::path& scratchFolder)
      : scratch(scratchFolder),
        home(scratch / "home"),
        data(home / ".local" / "share"),
        cache(home / ".cache"),
        config(home / ".config"),
        runtime(scratch / "run"),
        tmp(scratch / "tmp") {}

  // Makes the folders that are missing; the runtime folder is the user's alone (0700).
  void Make() const {
    for (const auto* folder : {&data, &cache, &config, &runtime, &tmp}) std::filesystem::create_directories(*folder);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  }

  std::filesystem::path scratch, home, data, cache, config, runtime, tmp;
};

// Standard output and error in two files, or both in one (in the order they were written).
enum class Output { Apart, Together };

struct ChildOptions {
  std::filesystem::path scratch{};  // the made-up user's folders, the output and the disk audio live here
  std::vector<std::string> args{};  // after the program
  std::string name = "child";       // output in <scratch>/<name>.out and .err, or .log when Together
  Output output = Output::Apart;
  std::filesystem::path outFile{};  // instead of the named one
  std::filesystem::path errFile{};
  std::filesystem::path workDir{};  // empty: the scratch folder
  // Applied last, over everything else: a value sets the variable, none removes it.
  std::map<std::string, std::optional<std::string>> env{};
  // Descriptors beyond the standard three, each opened for writing on its file (Xvfb's -displayfd).
  std::map<int, std::filesystem::path> extraFiles{};
};

// The child's environment: this process's, less what would reach the real user's session (the
// display, the sound server, the session bus, HOME, the XDG folders, TMPDIR, SDL's settings), plus the scratch
// folder's user, SDL's disk audio files in the scratch folder, and then `options.env`.
inline std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
  static constexpr std::string_view kDropped[] = {"DISPLAY", "WAYLAND_DISPLAY", "HOME", "TMPDIR"};
  static constexpr std::string_view kDroppedPrefixes[] = {"XDG_",      "SDL_",  "PULSE_",
                                                          "PIPEWIRE_", "DBUS_", "SOUNDBOARD_TEST_"};
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    const std::string name(entry.substr(0, entry.find('=')));
    bool dropped = false;
    for (const auto d : kDropped) dropped = dropped || name == d;
    for (const auto p : kDroppedPrefixes) dropped = dropped || name.starts_with(p);
    if (!dropped && entry.find('=') != std::string_view::npos) env[name] = entry.substr(name.size() + 1);
  }
  const UserFolders user(options.scratch);
  env["HOME"] = user.home.string();
  env["XDG_DATA_HOME"] = user.data.string();
  env["XDG_CACHE_HOME"] = user.cache.string();
  env["XDG_CONFIG_HOME"] = user.config.string();
  env["XDG_RUNTIME_DIR"] = user.runtime.string();
  env["TMPDIR"] = user.tmp.string();
  env["SDL_DISKAUDIOFILE"] = (options.scratch / (options.name + ".disk-audio.raw")).string();
  env["SDL_DISKAUDIOFILEIN"] = (options.scratch / (options.name + ".disk-audio-in.raw")).string();
  for (const auto& [name, value] : options.env) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  return entries;
}

class ChildProcess {
 public:
  // Starts `program` (a path, or a name looked up on PATH); started() tells whether it did.
  ChildProcess(const std::string& program, const ChildOptions& options) {
    const bool together = options.output == Output::Together;
    outFile_ =
        !options.outFile.empty() ? options.outFile : options.scratch / (options.name + (together ? ".log" : ".out"));
    errFile_ = together                   ? outFile_
               : !options.errFile.empty() ? options.errFile
                                          : options.scratch / (options.name + ".err");
    UserFolders(options.scratch).Make();

    std::vector<std::string> argvStore = {program};
    argvStore.insert(argvStore.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envStore = ChildEnvironment(options);
    std::vector<char*> argv, envp;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (together) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (const auto& [fd, file] : options.extraFiles)
      posix_spawn_file_actions_addopen(&actions, fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto workDir = options.workDir.empty() ? options.scratch : options.workDir;
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);  // a group of its own, led by the child
    const bool search = program.find('/') == std::string::npos;
    const int spawned = search ? posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data())
                               : posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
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
  // The child's process id (and its group's), also once it has ended; -1 when it never started.
  pid_t pid() const { return startedPid_ > 0 ? startedPid_ : pid_; }

  // True once the child has ended (by itself or killed); does not wait. What it left running in
  // its group is killed then.
  bool Ended() {
    if (status_) return true;
    if (pid_ <= 0) return false;
    siginfo_t info{};
    // WNOWAIT: still a zombie, so its id (and its group's) cannot have gone to another process.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_)
      return false;
    ::kill(-pid_, SIGKILL);
    Reap();
    return true;
  }
  // Waits up to `seconds` for the end; a child still running then is killed with its group and
  // timedOut() says so. The exit code, or -1 when a signal ended it or it never started.
  int Wait(double seconds) {
    if (pid_ > 0 && !WaitFor([&] { return Ended(); }, seconds)) {
      timedOut_ = true;
      Kill();
    }
    return exitCode();
  }
  // Sends `signal` to the child alone (how it takes SIGTERM or SIGINT is what a test looks at).
  void Signal(int signal) {
    if (!Ended() && pid_ > 0) ::kill(pid_, signal);
  }
  // SIGKILL to the whole group, then reaps the child. Nothing happens for one that has ended.
  void Kill() {
    if (Ended() || pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    Reap();
  }

  int exitCode() const { return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1; }
  bool killedBySignal() const { return status_ && WIFSIGNALED(*status_); }
  bool timedOut() const { return timedOut_; }
  // How it ended, for a failure's message.
  std::string Describe() const {
    if (!started()) return error_;
    if (timedOut_) return "ran over its time and was killed";
    if (!status_) return "still running";
    if (WIFSIGNALED(*status_)) return std::string("ended by signal ") + strsignal(WTERMSIG(*status_));
    return "exited with " + std::to_string(exitCode());
  }

  std::string out() const { return ReadWholeFile(outFile_); }
  std::string err() const { return ReadWholeFile(errFile_); }
  const std::filesystem::path& outFile() const { return outFile_; }
  const std::filesystem::path& errFile() const { return errFile_; }

 private:
  void Reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = status;
    startedPid_ = pid_;
    pid_ = -1;
  }

  std::filesystem::path outFile_;
  std::filesystem::path errFile_;
  pid_t pid_ = -1;
  pid_t startedPid_ = -1;
  std::optional<int> status_;
  bool timedOut_ = false;
  std::string error_;
};

// A child run to its end.
struct ChildRun {
  int exitCode = -1;  // -1: ended by a signal, ran over its time or never started
  std::string out;    // Output::Together: standard output and error, in order
  std::string err;
  std::string status;  // how it ended, for a failure's message
};

// Runs `program` and waits up to `seconds` for it (then it is killed, and `status` says so).
inline ChildRun RunChild(const std::string& program, const ChildOptions& options, double seconds) {
  ChildProcess child(program, options);
  ChildRun run;
  run.exitCode = child.Wait(seconds);
  run.status = child.Describe();
  if (!child.started()) return run;
  run.out = child.out();
  if (options.output == Output::Apart) run.err = child.err();
  return run;
}

}  // namespace testsupport
