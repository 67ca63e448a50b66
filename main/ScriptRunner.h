// Runs a parsed script against a live Runtime: feeds the pointer and keys through the input
// module, steps the engine at the fixed headless frame (1/60 s of game time; in a window the
// Runtime's frame driver follows real time instead), checks texts and takes screenshots.
// The runner holds a reference to the Runtime, which must outlive it. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/runtime/Runtime.h"
#include "main/Script.h"

namespace soundboard {

enum class ScriptStatus {
  Running,            // steps are left
  Finished,           // every step ran
  Quit,               // a `quit` step
  AppQuit,            // the app asked to quit (Engine::quitRequested)
  ExpectationFailed,  // an expect / expect-not did not hold
  NoTarget,           // a target that is not in the scene (or has no rect)
  Failed,             // anything else that stops the run (a dump that cannot be written)
};

struct ScriptOutcome {
  ScriptStatus status = ScriptStatus::Running;
  std::string message;  // "script FILE line N: ..." for the failures, empty otherwise
  // The process exit code: 0 ended normally, 3 failed expectation, 2 bad target, 1 other failure.
  int ExitCode() const;
};

class ScriptRunner {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

  ScriptRunner(engine::Runtime& runtime, Script script);

  // Runs the steps that are left until the script ends, fails or the app quits.
  ScriptOutcome Run();
  // Runs the next step only; the outcome stays Running while steps are left.
  ScriptOutcome Step();

 private:
  static ScriptOutcome Running() { return {ScriptStatus::Running, {}}; }
  ScriptOutcome RunStep(const ScriptStep& step);
  // Tap, hold and press: the pointer goes down on the target's centre.
  ScriptOutcome PressOnTarget(const ScriptStep& step);
  void Release();
  // The app state a window's focus would give (a headless run has no focus of its own), and one frame.
  void SendAppState(bool foreground);
  // One frame with the key down (with Ctrl held too when `ctrl`), one with it up.
  void TypeKey(const ScriptStep& step);
  // Expect and expect-not against the visible texts.
  ScriptOutcome CheckTexts(const ScriptStep& step) const;
  ScriptOutcome WriteDump(const ScriptStep& step) const;
  ScriptOutcome WriteScreenshot(const ScriptStep& step);
  // Quits the app and runs the frame that ends it.
  ScriptOutcome QuitApp();
  // Frames in real time until a control command acts on the board (since the last such wait),
  // for at most the step's seconds; an expectation that fails when none came.
  ScriptOutcome AwaitCommand(const ScriptStep& step);
  ScriptOutcome Fail(ScriptStatus status, const ScriptStep& step, const std::string& problem) const;

  engine::Runtime& runtime_;
  Script script_;
  std::size_t next_ = 0;
  bool done_ = false;
  std::int64_t commandsAwaited_ = 0;  // control commands that had acted when the last await-command ended
};

// The object a target names, or null. Labels pick the visible Button whose Text (on it or below
// it) reads exactly the label and is in view (on the screen, not under a later canvas's graphic
// that takes the pointer), the topmost in drawing order when several do. Names and paths find
// their object wherever it is; the name of an icon of a folder board's view scrolls it into sight
// (its row made when it was not), as does its label when no button in sight reads it. Point
// targets name no object (null).
engine::SceneObject* FindTarget(engine::Runtime& runtime, const ScriptTarget& target);
// Where a step presses for the target: the centre of the object's RectTransform world rect, or
// the point itself. None when the target is missing or has no RectTransform.
std::optional<engine::Vector2> TargetPoint(engine::Runtime& runtime, const ScriptTarget& target);
// The texts of every visible Text in view (UiSystem::IsInView) in the scene, in hierarchy order
// (scene roots, then kept roots).
// A text fading in counts as visible: one whose only hiding is a canvas group at alpha 0 that a
// playing Animator is raising (a window that opened in the last frame). Expect and expect-not
// both look at this list.
std::vector<std::string> VisibleTexts(engine::Runtime& runtime);

}  // namespace soundboard
