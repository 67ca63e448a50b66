// The board from the keyboard, on the built-in board: digits tap the first ten icons of the view
// shown and are never a hold, typed text narrows the view in the filter box (spaces and digits too
// once it is open), Return taps the first result, Backspace edits and closes the box, Space
// silences everything while the box is closed and Ctrl+Space always, Escape still quits. And the
// keyboard's focus: the arrows move a highlight the grid scrolls to, over the filter's results too,
// Return taps it, Tab goes round the top bar's buttons and Return presses them, Escape quits over
// any panel or pop-up, and no key acts while a menu of ours is open.
#include <gtest/gtest.h>

#include <functional>

#include "app/BoardKeys.h"
#include "app/ButtonSoundEffect.h"
#include "app/FocusFrame.h"
#include "app/MenuState.h"
#include "engine/ui/Text.h"
#include "popup/Bramble.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"

using engine::Key;
using Vintrel::Tonwick::Tonwick;

namespace {

using Grid = std::vector<std::vector<std::string>>;

class BoardKeysTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start("soundboard");
    Seconds(0.2);
  }
  engine::SceneObject* Child(const char* path) { return &Find("MainUI")->transform().Find(path)->gameObject(); }
  PanelIcons* Panel() { return Find("MainUI")->GetComponent<PanelIcons>(); }
  Grid Shown() {
    Grid rows;
    for (const auto& row : Child("Viewport/Content")->children()) {
      rows.emplace_back();
      for (const auto& icon : row->children()) rows.back().push_back(icon->name());
    }
    return rows;
  }
  void TapKey(engine::Key key) {
    rt->input().TapKey(key);
    Frames(2);
  }
  void Type(const std::string& text) {
    rt->input().TypeText(text);
    Frame();
  }
  // A key as a keyboard sends it: the key's press with its text, then its release.
  void KeyWithText(engine::Key key, const std::string& text, bool ctrl = false) {
    if (ctrl) rt->input().PressKey(Key::Ctrl);
    rt->input().PressKey(key);
    rt->input().TypeText(text);
    Frame();
    rt->input().ReleaseKey(key);
    if (ctrl) rt->input().ReleaseKey(Key::Ctrl);
    Frame();
  }
  // A key with Shift held, as a keyboard sends it.
  void ShiftKey(engine::Key key) {
    rt->input().PressKey(Key::Shift);
    TapKey(key);
    rt->input().ReleaseKey(Key::Shift);
    Frame();
  }
  std::string Highlighted() { return Find("MainUI")->GetComponent<BoardKeys>()->highlightedIcon(); }
  // The object the keyboard's frame is drawn on, "" when none.
  static std::string Framed() {
    auto* target = FocusFrame::Target();
    return target ? target->name() : "";
  }
  // The object's rect lies wholly within the grid's viewport.
  bool WholeInView(engine::SceneObject* object) {
    const auto view = engine::RectTransform::RectOf(*Child("Viewport"));
    const auto rect = engine::RectTransform::RectOf(*object);
    return rect.y >= view.y && rect.y + rect.height <= view.y + view.height && rect.x >= view.x &&
           rect.x + rect.width <= view.x + view.width;
  }
  bool BoxOpen() { return Child("FilterBox")->activeSelf(); }
  std::string BoxText() { return Child("FilterBox/Text")->GetComponent<engine::Text>()->text; }
  std::size_t Sounds() { return Tonwick::Instance()->sfxObjects.size(); }
  // The icons of the view that spin now.
  std::vector<std::string> Spinning() {
    std::vector<std::string> out;
    for (const auto& row : Child("Viewport/Content")->children())
      for (const auto& icon : row->children())
        if (icon->GetComponent<ButtonSoundEffect>()->spinning()) out.push_back(icon->name());
    return out;
  }
};

TEST_F(BoardKeysTest, DigitsTapTheFirstTenIconsOfTheViewShown) {
  struct DigitCase {
    engine::Key key;
    const char* icon;
  };
  const DigitCase cases[] = {{Key::Num1, "airhorn"}, {Key::Num3, "laser"}, {Key::Num9, "zap"}, {Key::Num0, "coin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon);
    TapKey(c.key);
    EXPECT_EQ(Sounds(), 1u);
    EXPECT_EQ(Spinning(), std::vector<std::string>{c.icon});
    Seconds(1.5);  // the spin ends and the sound runs out
  }

  // The favourites view: its own first icons, and a digit past its last icon does nothing.
  *PanelIcons::favIcons = {"gong", "pop"};
  Panel()->DisplayFavIcons();
  TapKey(Key::Num2);
  EXPECT_EQ(Spinning(), std::vector<std::string>{"pop"});
  Seconds(1.5);
  TapKey(Key::Num3);
  EXPECT_EQ(Sounds(), 0u);
}

TEST_F(BoardKeysTest, DigitHeldLongIsOneTapAndNeverAFavourite) {
  rt->input().PressKey(Key::Num2);
  Frame();
  EXPECT_EQ(Spinning(), std::vector<std::string>{"boing"}) << "the tap comes with the press";
  Seconds(2.0);
  rt->input().ReleaseKey(Key::Num2);
  Frames(2);
  EXPECT_TRUE(PanelIcons::favIcons->empty());
  EXPECT_TRUE(Find("Bramble")->children().empty()) << "no favourites pop-up";
  EXPECT_EQ(Sounds(), 0u) << "the release plays nothing";
  EXPECT_EQ(Find("boing")->GetComponent<ButtonSoundEffect>()->pressTime(), -1.0f) << "the press timer never started";

  // A press held long elsewhere makes a click a hold; a digit stays a tap.
  rt->input().PressPrimary({540, 1900});
  Seconds(1.5);
  TapKey(Key::Num3);
  EXPECT_TRUE(PanelIcons::favIcons->empty());
  EXPECT_EQ(Spinning(), std::vector<std::string>{"laser"});
}

TEST_F(BoardKeysTest, DigitGoesThroughTheInterstitialDrawLikeAClick) {
  GameController::adsRandomFactor = 2;  // the draw gives every tap to the ad
  TapKey(Key::Num1);
  EXPECT_EQ(Sounds(), 0u);
  EXPECT_TRUE(Spinning().empty());
}

TEST_F(BoardKeysTest, TypingNarrowsTheViewAndBackspaceEditsThenCloses) {
  EXPECT_FALSE(BoxOpen());
  Type("B");
  EXPECT_TRUE(BoxOpen());
  EXPECT_EQ(BoxText(), "B");
  // Case-insensitive on the labels, three to a row with the last row partial.
  EXPECT_EQ(Shown(), (Grid{{"boing", "bell", "bubble"}, {"buzzer"}}));
  TapKey(Key::Return);
  EXPECT_EQ(Spinning(), std::vector<std::string>{"boing"}) << "Return taps the first icon of the filtered view";

  Type("u");
  EXPECT_EQ(Shown(), (Grid{{"bubble", "buzzer"}}));
  Type("zzz");
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(Child("TextNoMatch")->activeSelf());
  EXPECT_NE(Child("TextNoMatch")->GetComponent<engine::Text>()->text.find("\"Buzzz\""), std::string::npos);

  for (int i = 0; i < 3; ++i) TapKey(Key::Backspace);
  EXPECT_EQ(BoxText(), "Bu");
  EXPECT_FALSE(Child("TextNoMatch")->activeSelf());
  EXPECT_EQ(Shown(), (Grid{{"bubble", "buzzer"}}));
  TapKey(Key::Backspace);
  TapKey(Key::Backspace);
  EXPECT_FALSE(BoxOpen());
  EXPECT_EQ(Shown().size(), 6u) << "the whole board again";
  TapKey(Key::Backspace);  // on a closed box: nothing
  EXPECT_FALSE(BoxOpen());
}

TEST_F(BoardKeysTest, OpenBoxTakesSpacesAndDigitsReturnTapsAndCtrlSpaceStops) {
  const int loop =
      Tonwick::PlaySFX(Find("boing")->GetComponent<ButtonSoundEffect>()->audioClipToPlay, Tonwick::LoopAudio::On);
  Type("bu");
  KeyWithText(Key::Space, " ");
  KeyWithText(Key::Num1, "1");
  EXPECT_EQ(BoxText(), "bu 1");
  EXPECT_TRUE(Tonwick::IsSFXPlaying(loop)) << "a space typed into the box stops nothing";
  EXPECT_EQ(Sounds(), 1u) << "a digit typed into the box taps nothing";
  TapKey(Key::Backspace);
  TapKey(Key::Backspace);
  ASSERT_EQ(Shown(), (Grid{{"bubble", "buzzer"}}));

  TapKey(Key::Return);
  EXPECT_EQ(Spinning(), std::vector<std::string>{"bubble"}) << "Return taps the first result";
  EXPECT_EQ(Sounds(), 2u);

  KeyWithText(Key::Space, " ", true);
  EXPECT_FALSE(Tonwick::IsSFXPlaying(loop));
  EXPECT_EQ(Sounds(), 0u) << "Ctrl+Space stops everything while typing";
  EXPECT_EQ(BoxText(), "bu") << "and types nothing";

  // Return goes through the interstitial draw as a click does.
  Seconds(1.5);
  GameController::adsRandomFactor = 2;
  TapKey(Key::Return);
  EXPECT_EQ(Sounds(), 0u);
  EXPECT_TRUE(Spinning().empty());
}

TEST_F(BoardKeysTest, FilterNarrowsTheFavouritesViewToo) {
  *PanelIcons::favIcons = {"gong", "pop", "bell"};
  Panel()->DisplayFavIcons();
  Type("o");
  EXPECT_EQ(Shown(), (Grid{{"gong", "pop"}}));
  Type("x");
  EXPECT_TRUE(Child("TextNoMatch")->activeSelf());
  EXPECT_FALSE(Child("TextInfo")->activeSelf()) << "the favourites exist; none matches";
}

TEST_F(BoardKeysTest, EscapeQuitsWithTheFilterOpen) {
  Type("bo");
  ASSERT_TRUE(BoxOpen());
  rt->input().PressKey(Key::Escape);
  Frame();
  EXPECT_TRUE(rt->engine().quitRequested());
  EXPECT_EQ(BoxText(), "bo") << "Escape is no edit of the filter";
}

TEST_F(BoardKeysTest, PanelOverTheBoardTakesDigitsTypingArrowsAndTabButNotSpace) {
  Find("GameController")->GetComponent<GameController>()->OptionsSlideIn();
  Seconds(1.0);
  Tonwick::Instance()->_StopAllSFX();  // the options button's click
  TapKey(Key::Num1);
  Type("bo");
  for (const Key key : {Key::Down, Key::Right, Key::Return, Key::Tab}) TapKey(key);
  EXPECT_EQ(Sounds(), 0u);
  EXPECT_FALSE(BoxOpen());
  EXPECT_EQ(Highlighted(), "") << "the arrows wait too";
  EXPECT_EQ(Framed(), "") << "and so does Tab";
  const int loop =
      Tonwick::PlaySFX(Find("boing")->GetComponent<ButtonSoundEffect>()->audioClipToPlay, Tonwick::LoopAudio::On);
  TapKey(Key::Space);
  EXPECT_FALSE(Tonwick::IsSFXPlaying(loop));
}

TEST_F(BoardKeysTest, SpaceStopsEverySoundAndTrack) {
  auto clip = Find("boing")->GetComponent<ButtonSoundEffect>()->audioClipToPlay;
  const int loop = Tonwick::PlaySFX(clip, Tonwick::LoopAudio::On);
  const int music = Tonwick::PlayMusic(clip, Tonwick::LoopAudio::On);
  TapKey(Key::Num1);
  Frames(3);
  ASSERT_TRUE(Tonwick::IsSFXPlaying(loop));
  ASSERT_TRUE(Tonwick::IsMusicPlaying(music));
  ASSERT_EQ(Sounds(), 2u);

  TapKey(Key::Space);
  EXPECT_FALSE(Tonwick::IsSFXPlaying(loop));
  EXPECT_FALSE(Tonwick::IsMusicPlaying(music));
  EXPECT_EQ(Sounds(), 0u);
  EXPECT_TRUE(Tonwick::Instance()->musicObjects.empty());
  EXPECT_FALSE(BoxOpen()) << "a space is no filter text";
}

// ---- The keyboard's focus ----

TEST_F(BoardKeysTest, ArrowsMoveTheHighlightTheGridScrollsToItAndReturnTapsIt) {
  EXPECT_EQ(Highlighted(), "");
  EXPECT_EQ(Framed(), "") << "no highlight before the first arrow";
  struct Move {
    engine::Key key;
    const char* icon;
  };
  // Rows of three: airhorn boing laser / drum bell whistle / pop chime zap / coin jump siren /
  // gong bubble ding / woosh buzzer tada; five rows make a screen.
  const Move moves[] = {
      {Key::Down, "airhorn"},  // the first arrow shows it on the first icon
      {Key::Right, "boing"},    {Key::Down, "bell"},    {Key::Right, "whistle"},
      {Key::Right, "pop"},                                                     // on across the row's end
      {Key::Left, "whistle"},   {Key::End, "tada"},     {Key::Right, "tada"},  // past the last: stays
      {Key::Up, "ding"},        {Key::Home, "airhorn"}, {Key::Up, "airhorn"},
      {Key::PageDown, "woosh"}, {Key::Left, "ding"},    {Key::PageUp, "laser"},  // stops in the first row
      {Key::PageDown, "tada"},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(engine::KeyName(m.key));
    SCOPED_TRACE(m.icon);
    TapKey(m.key);
    Frame();
    EXPECT_EQ(Highlighted(), m.icon);
    EXPECT_EQ(Framed(), m.icon);
    EXPECT_TRUE(WholeInView(Find(m.icon))) << "the grid scrolls to show the highlighted icon whole";
  }
  EXPECT_EQ(Sounds(), 0u) << "moves play nothing";
  TapKey(Key::Return);
  EXPECT_EQ(Spinning(), std::vector<std::string>{"tada"});
  EXPECT_EQ(Sounds(), 1u);

  // Return goes through the interstitial draw as a click does.
  Seconds(1.5);
  GameController::adsRandomFactor = 2;
  TapKey(Key::Return);
  EXPECT_EQ(Sounds(), 0u);
  EXPECT_TRUE(Spinning().empty());
}

TEST_F(BoardKeysTest, WithTheFilterOpenArrowsMoveOverTheResultsAndARebuildKeepsTheIcon) {
  Type("b");
  ASSERT_EQ(Shown(), (Grid{{"boing", "bell", "bubble"}, {"buzzer"}}));
  TapKey(Key::Right);
  TapKey(Key::Right);
  EXPECT_EQ(Highlighted(), "bell");
  TapKey(Key::Return);
  EXPECT_EQ(Spinning(), std::vector<std::string>{"bell"}) << "Return taps the highlighted result, not the first";
  EXPECT_EQ(BoxText(), "b");
  Seconds(1.5);

  Type("u");  // bell leaves the view: the first result takes the highlight
  EXPECT_EQ(Highlighted(), "bubble");
  EXPECT_EQ(Framed(), "bubble");
  TapKey(Key::Right);
  EXPECT_EQ(Highlighted(), "buzzer");
  TapKey(Key::Backspace);
  EXPECT_EQ(Highlighted(), "buzzer") << "still shown: the highlight stays on it";
  TapKey(Key::Backspace);
  ASSERT_FALSE(BoxOpen());
  Frame();
  EXPECT_EQ(Highlighted(), "buzzer");
  EXPECT_EQ(Framed(), "buzzer");
  EXPECT_TRUE(WholeInView(Find("buzzer"))) << "the whole board again, scrolled to the highlighted icon";

  // A click elsewhere and the favourites view: the icon while it is shown, else the first.
  *PanelIcons::favIcons = {"gong", "buzzer"};
  rt->input().PressPrimary(CentreOf(Child("TopBar/ButtonFavs")));
  Frame();
  rt->input().ReleasePrimary();
  Frames(2);
  ASSERT_TRUE(Child("TopBar/ButtonExitFavs")->activeSelf());
  EXPECT_EQ(Highlighted(), "buzzer");
  *PanelIcons::favIcons = {"gong"};
  Panel()->LoadFavIcons();
  Frame();
  EXPECT_EQ(Highlighted(), "gong");
}

TEST_F(BoardKeysTest, TabGoesRoundTheTopBarsButtonsAndTheGridAndReturnPressesAButton) {
  TapKey(Key::Tab);
  EXPECT_EQ(Framed(), "ButtonOptions") << "the top bar's buttons from the left";
  EXPECT_EQ(Highlighted(), "") << "the grid has no highlight while a button has the focus";
  TapKey(Key::Tab);
  EXPECT_EQ(Framed(), "ButtonFavs");
  TapKey(Key::Return);
  EXPECT_TRUE(Child("TopBar/ButtonExitFavs")->activeSelf()) << "Return presses the button as a click would";
  EXPECT_EQ(Framed(), "ButtonExitFavs") << "the button in its place takes the focus";
  TapKey(Key::Space);
  EXPECT_TRUE(Child("TopBar/ButtonFavs")->activeSelf()) << "Space presses a focused button too";
  EXPECT_EQ(Shown().size(), 6u);

  TapKey(Key::Tab);
  EXPECT_EQ(Framed(), "airhorn") << "the grid, its first icon highlighted";
  EXPECT_EQ(Highlighted(), "airhorn");
  TapKey(Key::Tab);
  EXPECT_EQ(Framed(), "ButtonOptions") << "from the last round to the first";
  ShiftKey(Key::Tab);
  EXPECT_EQ(Highlighted(), "airhorn") << "Shift+Tab goes back";
  ShiftKey(Key::Tab);
  ShiftKey(Key::Tab);
  EXPECT_EQ(Framed(), "ButtonOptions");

  // A panel over the button takes its keys, as it would take a click.
  TapKey(Key::Return);
  Seconds(1.0);
  const auto sounds = Sounds();  // the button's click
  TapKey(Key::Return);
  TapKey(Key::Num1);
  EXPECT_EQ(Sounds(), sounds);
}

TEST_F(BoardKeysTest, EscapeQuitsOverAnyPanelOrPopUpButNotWhileOurMenuIsOpen) {
  struct EscapeCase {
    const char* over;
    std::function<void()> setUp;
    bool quits;
  };
  const EscapeCase cases[] = {
      {"the filter", [this] { Type("bo"); }, true},
      {"the options panel", [] { Find("GameController")->GetComponent<GameController>()->OptionsSlideIn(); }, true},
      {"a pop-up", [] { Vintrel::Bramble::Bramble::Instance()->_Show("Success", "boing added"); }, true},
      {"a menu of ours", [] { SetOurMenuOpen(true); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.over);
    Start("soundboard");
    Seconds(0.2);
    c.setUp();
    Seconds(1.0);
    rt->input().PressKey(Key::Escape);
    Frame();
    EXPECT_EQ(rt->engine().quitRequested(), c.quits);
  }
}

TEST_F(BoardKeysTest, NoKeyActsWhileAMenuOfOursIsOpen) {
  TapKey(Key::Down);
  ASSERT_EQ(Highlighted(), "airhorn");
  const int loop =
      Tonwick::PlaySFX(Find("boing")->GetComponent<ButtonSoundEffect>()->audioClipToPlay, Tonwick::LoopAudio::On);
  SetOurMenuOpen(true);
  for (const Key key : {Key::Right, Key::Down, Key::Return, Key::Num1, Key::Space, Key::Tab, Key::Menu}) TapKey(key);
  KeyWithText(Key::Space, " ", true);
  Type("bo");
  EXPECT_EQ(Highlighted(), "airhorn");
  EXPECT_EQ(Framed(), "airhorn");
  EXPECT_TRUE(Tonwick::IsSFXPlaying(loop));
  EXPECT_EQ(Sounds(), 1u);
  EXPECT_FALSE(BoxOpen());

  SetOurMenuOpen(false);
  TapKey(Key::Right);
  EXPECT_EQ(Highlighted(), "boing") << "the keys are back once it closes";
}

}  // namespace
