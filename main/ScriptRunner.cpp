// The script runner: each step queues input on the runtime's input module and runs whole frames,
// so the scene sees exactly what a person's press and release would give it.
#include "main/ScriptRunner.h"

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <thread>
#include <unordered_map>

#include "ads/sdk/WallClock.h"
#include "app/BoardGrid.h"
#include "control/BoardCommands.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTraversal.h"
#include "main/SceneDump.h"

namespace soundboard {
namespace {

using engine::SceneObject;

// Depth first over every live object: the scene's roots, then the roots kept across loads.
void ForEachObject(engine::Engine& engine, const std::function<void(SceneObject&)>& visit) {
  // Parents are visited before their children, and a destroyed object hides its whole subtree. The
  // child lists are iterated in place, so `visit` must not add or remove objects.
  std::function<void(SceneObject&)> walk = [&](SceneObject& object) {
    if (object.destroyed()) return;
    visit(object);
    for (const auto& child : object.children()) walk(*child);
  };
  for (const auto& root : engine.roots()) walk(*root);
  for (const auto& root : engine.keptRoots()) walk(*root);
}

// Starts with `object` itself and does not filter out destroyed parts, so the visitor has to test
// what it finds.
void ForEachInTree(SceneObject& object, const std::function<void(SceneObject&)>& visit) {
  visit(object);
  for (const auto& child : object.children()) ForEachInTree(*child, visit);
}

// "A/B/C" is split into the root name "A" and the rest "B/C", which is looked up below that root.
// When several roots share the name, one without the rest is passed over and the search goes on.
SceneObject* FindByPath(engine::Engine& engine, const std::string& path) {
  const auto slash = path.find('/');
  const std::string rootName = path.substr(0, slash);
  const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  for (const auto* roots : {&engine.roots(), &engine.keptRoots()})
    for (const auto& root : *roots) {
      if (root->destroyed() || root->name() != rootName) continue;
      if (auto* found = root->transform().Find(rest)) return &found->gameObject();
    }
  return nullptr;
}

SceneObject* FindButtonByLabel(engine::Runtime& runtime, const std::string& label) {
  auto& ui = runtime.ui();
  // Maps each drawn object to its place in the draw order; a higher number is drawn later and so
  // lies on top.
  std::unordered_map<const SceneObject*, int> rank;
  const auto order = ui.DrawOrder();
  for (std::size_t i = 0; i < order.size(); ++i) rank[order[i]] = static_cast<int>(i);

  SceneObject* best = nullptr;
  // One below the -1 that a button gets when none of its parts is in the draw order, so that even
  // such a button beats having found nothing.
  int bestRank = -2;
  ForEachObject(runtime.engine(), [&](SceneObject& object) {
    if (!object.GetComponent<engine::Button>() || !ui.IsVisible(object)) return;
    bool reads = false;
    int top = -1;
    // The label may sit on the button or on any object below it, and the button ranks by its
    // topmost part, not by the part with the text.
    ForEachInTree(object, [&](SceneObject& part) {
      if (const auto it = rank.find(&part); it != rank.end()) top = std::max(top, it->second);
      const auto* text = part.GetComponent<engine::Text>();
      // The whole text must be equal here, unlike `expect`, which accepts a part of it.
      if (text && text->text == label && ui.IsVisible(part) && ui.IsInView(part)) reads = true;
    });
    // A button drawn later lies on top; the first in hierarchy order wins a tie.
    if (reads && top > bestRank) {
      best = &object;
      bestRank = top;
    }
  });
  return best;
}

// True when a playing Animator is taking the alpha of `object`'s canvas group above zero: one of
// the keys still ahead on its alpha track for the object is above zero.
bool AlphaRising(const SceneObject& object) {
  for (const auto* animator : engine::Animator::Live()) {
    const auto* clip = animator->currentClip();
    const auto* owner = animator->gameObject();
    // An animator that is stopped, or whose speed is zero or negative, never gets to the keys
    // ahead, so it does not count.
    if (!clip || !owner || !animator->IsPlaying() || animator->speed <= 0) continue;
    // Brings the position into the unit of the key times. In a clip of length 0.5 at normalized
    // time 0.4, now is 0.2: a key at 0.5 is still ahead, one at 0.1 is past.
    const float now = animator->normalizedTime() * clip->length;
    for (const auto& track : clip->tracks) {
      if (track.property != engine::AnimatedProperty::Alpha) continue;
      const SceneObject* target = owner;
      // An empty path means the animator's own object; any other is looked up below it, and one
      // that leads nowhere matches no object.
      if (!track.path.empty()) {
        const auto* found = owner->transform().Find(track.path);
        target = found ? &found->gameObject() : nullptr;
      }
      if (target != &object) continue;
      // In a looping clip every key counts, since the ones already past come round again.
      for (const auto& key : track.keys)
        if ((clip->loop || key.time >= now) && key.value[0] > 0) return true;
    }
  }
  return false;
}

// What a script sees: what the UI shows on the screen, uncovered by a later canvas, and what is
// fading in. A window opened in a frame shows its first key then, often alpha 0; a person sees it a
// frame later, and so does `expect`. Only a zero alpha can be on its way in: an inactive, clipped,
// off-screen, covered or undrawn object stays unseen.
bool SeenByScript(engine::Runtime& runtime, SceneObject& object) {
  // Being out of view is final, fading or not, so it is tested before anything else.
  if (!runtime.ui().IsInView(object)) return false;
  if (runtime.ui().IsVisible(object)) return true;
  // From here on the object is known not to be visible. The tests below rule out the causes other
  // than a zero alpha, so that a fade is the one left to excuse.
  if (!object.activeInHierarchy() || !engine::IsInDrawnCanvas(object)) return false;
  if (engine::UiNodeFor(object).ClipsAway(engine::RectTransform::RectOf(object))) return false;
  // Alpha works down the hierarchy, so the object and each ancestor are examined. A single enabled
  // group at zero that is not rising hides the object, even when another one is fading in.
  for (const SceneObject* o = &object; o; o = o->parent())
    for (const auto& component : o->components())
      if (const auto* group = dynamic_cast<const engine::CanvasGroup*>(component.get());
          group && group->enabled() && group->alpha <= 0 && !AlphaRising(*o))
        return false;
  return true;
}

// The word none stands without quotes, which keeps an empty list apart from a visible text that
// reads "none".
std::string QuoteList(const std::vector<std::string>& texts) {
  if (texts.empty()) return "none";
  std::string out;
  for (const auto& t : texts) {
    if (!out.empty()) out += ", ";
    out += "\"" + t + "\"";
  }
  return out;
}

}  // namespace

// These codes become the exit code of the program: a missing target shares 2 with a bad script,
// and a failed expectation has 3 to itself. The return after the switch covers a value outside the
// enum.
int ScriptOutcome::ExitCode() const {
  switch (status) {
    case ScriptStatus::Running:
    case ScriptStatus::Finished:
    case ScriptStatus::Quit:
    case ScriptStatus::AppQuit: return 0;
    case ScriptStatus::ExpectationFailed: return 3;
    case ScriptStatus::NoTarget: return 2;
    case ScriptStatus::Failed: return 1;
  }
  return 1;
}

// Looking up a target can change the scene: a name or label of a folder board may scroll the grid
// and lay out the UI again.
SceneObject* FindTarget(engine::Runtime& runtime, const ScriptTarget& target) {
  switch (target.kind) {
    case ScriptTarget::Kind::Name:
      // A folder board makes only the rows in sight: a name of its view is scrolled into sight and
      // made, and laid out so that its rect is right.
      if (auto* icon = board::RevealBoardIcon(target.text)) {
        runtime.ui().Layout();
        return icon;
      }
      return SceneObject::Find(target.text);
    case ScriptTarget::Kind::Path: return FindByPath(runtime.engine(), target.text);
    case ScriptTarget::Kind::Label:
      // What is already on the screen is preferred, so the board scrolls only when no visible
      // button reads the label.
      if (auto* found = FindButtonByLabel(runtime, target.text)) return found;
      // An icon of a folder board's view that is not in sight is scrolled into it.
      if (board::RevealBoardLabel(target.text)) {
        runtime.ui().Layout();
        // Searched anew, because the button may have come into sight only through the scrolling
        // and the layout.
        return FindButtonByLabel(runtime, target.text);
      }
      return nullptr;
    // A point belongs to no object; TargetPoint answers it before it would get here.
    case ScriptTarget::Kind::Point: return nullptr;
  }
  return nullptr;
}

// Answers the centre of the target's rect. Nothing comes back both for a missing object and for
// one without a RectTransform; PressOnTarget tells the two apart for its message.
std::optional<engine::Vector2> TargetPoint(engine::Runtime& runtime, const ScriptTarget& target) {
  if (target.kind == ScriptTarget::Kind::Point) return target.point;
  auto* object = FindTarget(runtime, target);
  if (!object) return std::nullopt;
  const auto* rect = object->GetComponent<engine::RectTransform>();
  if (!rect) return std::nullopt;
  return rect->worldRect().center();
}

// Texts come in hierarchy order and duplicates are kept.
std::vector<std::string> VisibleTexts(engine::Runtime& runtime) {
  std::vector<std::string> texts;
  ForEachObject(runtime.engine(), [&](SceneObject& object) {
    const auto* text = object.GetComponent<engine::Text>();
    if (text && SeenByScript(runtime, object)) texts.push_back(text->text);
  });
  return texts;
}

ScriptRunner::ScriptRunner(engine::Runtime& runtime, Script script) : runtime_(runtime), script_(std::move(script)) {}

ScriptOutcome ScriptRunner::Run() {
  for (;;) {
    auto outcome = Step();
    if (outcome.status != ScriptStatus::Running) return outcome;
  }
}

// Runs one step and decides whether the script goes on. Once any outcome other than Running has
// been given, further calls answer Finished, even after a failure, so the caller must keep the
// first one.
ScriptOutcome ScriptRunner::Step() {
  if (done_) return {ScriptStatus::Finished, {}};
  // Catches a quit requested between two calls, before another step touches the scene.
  if (runtime_.engine().quitRequested()) {
    done_ = true;
    return {ScriptStatus::AppQuit, {}};
  }
  if (next_ >= script_.steps.size()) {
    done_ = true;
    return {ScriptStatus::Finished, {}};
  }
  // The index moves on before the step runs, so no step is run twice.
  const ScriptStep& step = script_.steps[next_++];
  engine::Log::Debug(fmt::format("script: line {}: {}", step.line, Excerpt(step.source)));
  auto outcome = RunStep(step);
  // A quit during the step's frames replaces only Running, so a failure in the same step is still
  // reported as one. It is tested before the end of the script, so a quit in the last step gives
  // AppQuit and not Finished.
  if (outcome.status == ScriptStatus::Running && runtime_.engine().quitRequested())
    outcome.status = ScriptStatus::AppQuit;
  if (outcome.status == ScriptStatus::Running && next_ >= script_.steps.size()) outcome.status = ScriptStatus::Finished;
  if (outcome.status != ScriptStatus::Running) done_ = true;
  return outcome;
}

// The message is built through ScriptError so that a failing step reads like a parse error, with
// file and line in front.
ScriptOutcome ScriptRunner::Fail(ScriptStatus status, const ScriptStep& step, const std::string& problem) const {
  return {status, ScriptError(script_.file, step.line, problem).what()};
}

// The release is only queued on the input module; the frame after it lets the scene see it.
void ScriptRunner::Release() {
  runtime_.input().ReleasePrimary();
  runtime_.RunFrame(kFrameSeconds);
  engine::Log::Debug(fmt::format("script: released at {:.3f} s", engine::Time::time()));
}

ScriptOutcome ScriptRunner::RunStep(const ScriptStep& step) {
  switch (step.command) {
    case ScriptCommand::Wait: runtime_.RunFor(step.seconds, kFrameSeconds); return Running();
    case ScriptCommand::Tap:
    case ScriptCommand::Hold:
    case ScriptCommand::Press: return PressOnTarget(step);
    case ScriptCommand::Release: Release(); return Running();
    case ScriptCommand::Key: TypeKey(step); return Running();
    case ScriptCommand::RightTap: return PressOnTarget(step);
    case ScriptCommand::Type:
      runtime_.input().TypeText(step.text);
      runtime_.RunFrame(kFrameSeconds);
      return Running();
    case ScriptCommand::Drop:
      runtime_.input().DropPaths(step.paths);
      runtime_.RunFrame(kFrameSeconds);
      return Running();
    case ScriptCommand::Expect:
    case ScriptCommand::ExpectNot: return CheckTexts(step);
    case ScriptCommand::Dump: return WriteDump(step);
    case ScriptCommand::Screenshot: return WriteScreenshot(step);
    case ScriptCommand::Quit: return QuitApp();
    case ScriptCommand::Clock:
      // Moves the wall clock alone: no frame runs and game time stands still, so the scene can
      // react only in the frames of a later step.
      ads::sdk::WallClock::Advance(ads::sdk::WallClock::Seconds(step.seconds));
      return Running();
    case ScriptCommand::Background:
    case ScriptCommand::Foreground: SendAppState(step.command == ScriptCommand::Foreground); return Running();
    case ScriptCommand::AwaitCommand: return AwaitCommand(step);
  }
  return Running();
}

ScriptOutcome ScriptRunner::PressOnTarget(const ScriptStep& step) {
  const auto point = TargetPoint(runtime_, step.target);
  if (!point) {
    // Looked up a second time just to choose the message: an object without a rect, or no object
    // at all.
    if (FindTarget(runtime_, step.target))
      return Fail(ScriptStatus::NoTarget, step,
                  "target " + Excerpt(step.target.ToString()) + " has no RectTransform to press on");
    return Fail(ScriptStatus::NoTarget, step, "no target " + Excerpt(step.target.ToString()));
  }
  // Handled before PressPrimary below, so the primary button is left alone. Press and release each
  // get a frame of their own.
  if (step.command == ScriptCommand::RightTap) {
    runtime_.input().PressSecondary(*point);
    runtime_.RunFrame(kFrameSeconds);
    runtime_.input().ReleaseSecondary();
    runtime_.RunFrame(kFrameSeconds);
    return Running();
  }
  // Queued ahead of any frame; a tap then takes two frames, one with the button down and one after
  // the release.
  runtime_.input().PressPrimary(*point);
  switch (step.command) {
    case ScriptCommand::Tap:
      runtime_.RunFrame(kFrameSeconds);
      Release();
      break;
    case ScriptCommand::Hold:
      runtime_.RunFor(step.seconds, kFrameSeconds);
      Release();
      break;
    default: runtime_.RunFrame(kFrameSeconds); break;  // a press stays down until a release
  }
  return Running();
}

ScriptOutcome ScriptRunner::AwaitCommand(const ScriptStep& step) {
  using Clock = std::chrono::steady_clock;
  // Measured on the steady clock, so changes to the system time, or a `clock` step, do not alter
  // the wait.
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step.seconds));
  const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
  auto next = start;
  // Compares totals, so a command that acted before this step began, but after the last await,
  // ends the wait at once.
  while (control::BoardCommandsActed() <= commandsAwaited_) {
    // The count is tested before the time. With 0 seconds the step passes only if a command has
    // already acted.
    if (Clock::now() >= end) return Fail(ScriptStatus::ExpectationFailed, step, "no control command came in time");
    // Step sees the same request and turns this Running into AppQuit.
    if (runtime_.engine().quitRequested()) return Running();
    // A window's frame driver follows real time itself (and sleeps while nothing moves); a
    // headless frame is paced here.
    if (runtime_.frameDriver()) {
      runtime_.RunFor(kFrameSeconds, kFrameSeconds);
    } else {
      runtime_.RunFrame(kFrameSeconds);
      // The next wake-up is counted from the start and not from now, so a slow frame is made up
      // for by shorter sleeps and the pace does not drift.
      next += frame;
      std::this_thread::sleep_until(next);
    }
  }
  // Takes over the whole total: if two commands acted since the last await, this one uses up both,
  // and the next await needs a third.
  commandsAwaited_ = control::BoardCommandsActed();
  return Running();
}

void ScriptRunner::SendAppState(bool foreground) {
  runtime_.input().SetFocus(foreground);
  runtime_.RunFrame(kFrameSeconds);
}

// Modifiers go down before the key and up after it, so the frame in between sees the full
// combination. The second frame delivers the releases, so nothing stays held for later steps.
void ScriptRunner::TypeKey(const ScriptStep& step) {
  auto& input = runtime_.input();
  if (step.ctrl) input.PressKey(engine::Key::Ctrl);
  if (step.shift) input.PressKey(engine::Key::Shift);
  input.PressKey(step.key);
  runtime_.RunFrame(kFrameSeconds);
  input.ReleaseKey(step.key);
  if (step.shift) input.ReleaseKey(engine::Key::Shift);
  if (step.ctrl) input.ReleaseKey(engine::Key::Ctrl);
  runtime_.RunFrame(kFrameSeconds);
}

// Looks at the scene as the last frame left it and runs none itself. A part of a text is enough:
// "Save" matches "Saved".
ScriptOutcome ScriptRunner::CheckTexts(const ScriptStep& step) const {
  const auto texts = VisibleTexts(runtime_);
  std::vector<std::string> matching;
  for (const auto& t : texts)
    if (t.find(step.text) != std::string::npos) matching.push_back(t);
  const std::string quoted = "\"" + Excerpt(step.text) + "\"";
  if (step.command == ScriptCommand::Expect && matching.empty())
    return Fail(ScriptStatus::ExpectationFailed, step,
                "expect " + quoted + " failed: no visible text contains it (visible texts: " + QuoteList(texts) + ")");
  if (step.command == ScriptCommand::ExpectNot && !matching.empty())
    return Fail(ScriptStatus::ExpectationFailed, step,
                "expect-not " + quoted + " failed: a visible text contains it (" + QuoteList(matching) + ")");
  return Running();
}

// Exceptions stop here and become a Failed outcome, so a file that cannot be written ends the
// script with a message naming its line.
ScriptOutcome ScriptRunner::WriteDump(const ScriptStep& step) const {
  try {
    WriteSceneDump(runtime_.engine(), step.text);
  } catch (const std::exception& e) {
    return Fail(ScriptStatus::Failed, step, e.what());
  }
  engine::Log::Debug("script: dumped the scene to " + step.text);
  return Running();
}

ScriptOutcome ScriptRunner::WriteScreenshot(const ScriptStep& step) {
  try {
    runtime_.Screenshot(step.text);
  } catch (const std::exception& e) {
    return Fail(ScriptStatus::Failed, step, e.what());
  }
  engine::Log::Debug("script: wrote the screenshot " + step.text);
  return Running();
}

// The frame gives the scene a chance to act on the quit. The status is Quit and not Running, so
// Step does not turn it into AppQuit although a quit is now requested.
ScriptOutcome ScriptRunner::QuitApp() {
  engine::Application::Quit();
  runtime_.RunFrame(kFrameSeconds);
  return {ScriptStatus::Quit, {}};
}

}  // namespace soundboard
