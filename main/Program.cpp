// Mode selection and the headless loop. Everything that can be checked without the engine (the
// command line, the script, the folders) is checked before the Runtime is built.
#include "main/Program.h"

#include <filesystem>
#include <iostream>

#include "app/AppTypes.h"
#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "main/Script.h"
#include "main/ScriptRunner.h"

namespace soundboard {
namespace {

// How long a headless run without a script lasts, in seconds of game time.
constexpr double kUnscriptedSeconds = 10.0;

void CreateFolder(const std::filesystem::path& folder, const std::string& what) {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::runtime_error(what + " " + folder.string() + " cannot be created: " + ec.message());
}

}  // namespace

std::string LocateDemoScript() {
  for (const auto& root : engine::Runtime::BuiltInResourceRoots()) {
    const auto file = std::filesystem::path(root) / "scripts" / "demo.txt";
    if (std::filesystem::is_regular_file(file)) return file.string();
  }
  std::string roots;
  for (const auto& root : engine::Runtime::BuiltInResourceRoots()) roots += (roots.empty() ? "" : ", ") + root;
  throw std::runtime_error("demo script scripts/demo.txt not found in the resources (" + roots + ")");
}

RunPlan PlanRun(const CommandLine& cmd, const Environment& env) {
  RunPlan plan;
  plan.scriptFile = cmd.script;
  plan.audioOut = cmd.audioOut;
  if (cmd.headless) return plan;
  plan.notice = env.HasDisplay() ? "Window mode is not available yet: running headless."
                                 : "No display found: running the default board headless with the demo script.";
  if (!plan.scriptFile) plan.scriptFile = LocateDemoScript();
  if (!plan.audioOut) plan.audioOut = DefaultDemoAudioPath(env);
  return plan;
}

int RunProgram(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err) {
  if (cmd.logLevel) engine::Log::SetLevel(*cmd.logLevel);

  RunPlan plan;
  std::optional<Script> script;
  std::string dataDir;
  try {
    plan = PlanRun(cmd, env);
    dataDir = cmd.dataDir ? *cmd.dataDir : DefaultDataDir(env);
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
  if (plan.notice) out << *plan.notice << std::endl;
  try {
    if (plan.scriptFile) script = LoadScript(*plan.scriptFile);
  } catch (const ScriptError& e) {
    err << e.what() << '\n';
    return 2;
  }
  if (cmd.screenshot) engine::Log::Info("--screenshot " + *cmd.screenshot + ": screenshots are not available yet");
  if (cmd.continuous) engine::Log::Debug("--continuous only changes window mode; headless runs step as fast as they can");

  int exitCode = 0;
  try {
    CreateFolder(dataDir, "data folder");
    engine::RuntimeOptions options;
    options.profile = cmd.device;
    options.dataDir = dataDir;
    options.audio = plan.audioOut ? engine::AudioOutput::Recording : engine::AudioOutput::Offline;
    options.audioBufferFrames = cmd.audioBufferFrames;
    options.seed = cmd.seed;
    engine::Runtime runtime(std::move(options));
    RegisterAppTypes();
    runtime.LoadScene(cmd.scene);
    engine::Log::Debug("headless run of scene " + cmd.scene + " on " + cmd.device.ToString());

    if (script) {
      ScriptRunner runner(runtime, std::move(*script));
      const auto outcome = runner.Run();
      if (!outcome.message.empty()) err << outcome.message << '\n';
      exitCode = outcome.ExitCode();
    } else {
      runtime.RunFor(kUnscriptedSeconds, ScriptRunner::kFrameSeconds);
    }
    runtime.Shutdown();

    if (plan.audioOut) {
      CreateFolder(std::filesystem::path(*plan.audioOut).parent_path(), "audio folder");
      runtime.offlineAudio()->WriteWav(*plan.audioOut, engine::WavSampleFormat::Pcm16);
      out << "Wrote the audio of this run to " << *plan.audioOut << std::endl;
    }
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
  return exitCode;
}

int RunProgram(int argc, const char* const* argv) {
  auto parsed = ParseCommandLine(argc, argv);
  std::cout << parsed.output;
  std::cerr << parsed.error;
  if (!parsed.options) return parsed.exitCode;
  return RunProgram(*parsed.options, Environment::FromProcess(), std::cout, std::cerr);
}

}  // namespace soundboard
