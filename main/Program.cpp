// Mode selection, the headless loop, and the hand-over to the window loop. Everything that can be
// checked without the engine (the command line, the script, the folders) is checked before the
// Runtime is built.
#include "main/Program.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "app/AppTypes.h"
#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowLoop.h"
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
  if (env.HasDisplay()) {
    plan.window = true;
    return plan;
  }
  plan.notice = "No display found: running the default board headless with the demo script.";
  if (!plan.scriptFile) plan.scriptFile = LocateDemoScript();
  if (!plan.audioOut) plan.audioOut = DefaultDemoAudioPath(env);
  return plan;
}

int RunProgram(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err) {
  if (cmd.logLevel) engine::Log::SetLevel(*cmd.logLevel);

  RunPlan plan;
  std::optional<Script> script;
  std::string dataDir;
  // A script is read whole before anything is built; a bad one ends the run with exit code 2.
  const auto loadScript = [&]() -> bool {
    try {
      if (plan.scriptFile && !script) script = LoadScript(*plan.scriptFile);
      return true;
    } catch (const ScriptError& e) {
      err << e.what() << '\n';
      return false;
    }
  };
  try {
    plan = PlanRun(cmd, env);
    dataDir = cmd.dataDir ? *cmd.dataDir : DefaultDataDir(env);
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
  if (plan.notice) out << *plan.notice << std::endl;
  if (!loadScript()) return 2;
  if (cmd.continuous && !plan.window)
    engine::Log::Debug("--continuous only changes window mode; headless runs step as fast as they can");

  int exitCode = 0;
  try {
    CreateFolder(dataDir, "data folder");
    const auto makeRuntime = [&] {
      engine::RuntimeOptions options;
      options.profile = cmd.device;
      options.dataDir = dataDir;
      options.audio = plan.audioOut ? engine::AudioOutput::Recording
                      : plan.window ? engine::AudioOutput::Device
                                    : engine::AudioOutput::Offline;
      options.audioBufferFrames = cmd.audioBufferFrames;
      options.seed = cmd.seed;
      options.video = plan.window ? engine::VideoOutput::Window : engine::VideoOutput::None;
      return std::make_unique<engine::Runtime>(std::move(options));
    };
    std::unique_ptr<engine::Runtime> runtime;
    if (plan.window) {
      try {
        runtime = makeRuntime();
      } catch (const engine::WindowUnavailable& e) {
        // A display that cannot be used is as good as none: the default headless run.
        Environment headless = env;
        headless.display.reset();
        headless.waylandDisplay.reset();
        plan = PlanRun(cmd, headless);
        out << (cmd.script ? "Running headless: " : "Running the default board headless with the demo script: ")
            << e.what() << "." << std::endl;
        if (!loadScript()) return 2;
      }
    }
    if (!runtime) runtime = makeRuntime();
    RegisterAppTypes();
    runtime->LoadScene(cmd.scene);
    engine::Log::Debug(std::string(plan.window ? "window" : "headless") + " run of scene " + cmd.scene + " on " +
                       cmd.device.ToString());

    const engine::WindowLoopOptions loopOptions{cmd.continuous ? engine::FramePolicy::Continuous
                                                                 : engine::FramePolicy::OnDemand};
    if (script) {
      // In a window the script's frames and waits follow real time, with frames on demand.
      std::optional<engine::WindowLoop> loop;
      if (plan.window) {
        loop.emplace(*runtime, loopOptions);
        runtime->SetFrameDriver(&*loop);
      }
      ScriptRunner runner(*runtime, std::move(*script));
      const auto outcome = runner.Run();
      runtime->SetFrameDriver(nullptr);
      if (!outcome.message.empty()) err << outcome.message << '\n';
      exitCode = outcome.ExitCode();
    } else if (plan.window) {
      engine::RunWindowLoop(*runtime, loopOptions);
    } else {
      runtime->RunFor(kUnscriptedSeconds, ScriptRunner::kFrameSeconds);
    }
    if (plan.window) engine::Log::Debug("frames drawn: " + std::to_string(runtime->video()->framesDrawn()));
    if (cmd.screenshot) {
      // A screenshot that cannot be written fails the run, but the audio is still written.
      try {
        runtime->Screenshot(*cmd.screenshot);
        engine::Log::Debug("wrote the screenshot " + *cmd.screenshot);
      } catch (const engine::VideoError& e) {
        err << "--screenshot: " << e.what() << '\n';
        if (exitCode == 0) exitCode = 1;
      }
    }
    runtime->Shutdown();

    if (plan.audioOut) {
      CreateFolder(std::filesystem::path(*plan.audioOut).parent_path(), "audio folder");
      runtime->offlineAudio()->WriteWav(*plan.audioOut, engine::WavSampleFormat::Pcm16);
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
