// The options panel's phone remote over a stand-in RemotePageChoice: the switch, the address
// without its token, the QR code read back module by module from a screenshot (against
// libqrencode's own modules for the whole address, in the dark and the light look), a new address
// that changes both, the switch off hiding them, the reason shown where the board cannot listen,
// and no section at all without a choice on the context.
#include <gtest/gtest.h>
#include <qrencode.h>

#include <memory>
#include <string>

#include "app/ButtonToggle.h"
#include "app/PanelOptions.h"
#include "app/RemotePageChoice.h"
#include "app/Theme.h"
#include "engine/core/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/AppFixture.h"
#include "support/Screenshot.h"

namespace {

// Listens at a fixed address while chosen and `reachable`; each new token is the next number.
class FakeRemote : public RemotePageChoice {
 public:
  bool reachable = true;
  bool on = false;
  int token = 1;
  int chooses = 0;

  bool chosen() const override { return on; }
  void Choose(bool value) override {
    on = value;
    ++chooses;
    Changed();
  }
  std::string Url() const override {
    return on && reachable ? "http://192.168.1.20:8787/?t=" + std::string(31, '0') + std::to_string(token) : "";
  }
  std::string problem() const override { return on && !reachable ? kNoReachableAddress : ""; }
  void NewToken() override {
    ++token;
    Changed();
  }
  void SetOnChanged(std::function<void()> listener) override { listener_ = std::move(listener); }
  void Changed() const {
    if (listener_) listener_();
  }

 private:
  std::function<void()> listener_;
};

class PanelRemotePageTest : public AppFixture {
 protected:
  ~PanelRemotePageTest() override {
    if (rt) rt->context().Withdraw<RemotePageChoice>(&remote);
  }
  void Boot(bool offered = true) {
    Start("soundboard");
    if (offered) rt->context().Provide<RemotePageChoice>(&remote);
    Frames(2);
    panel = Find("CanvasOptions")->transform().Find("PanelOptions")->gameObject().GetComponent<PanelOptions>();
    ASSERT_NE(panel, nullptr);
    panel->SlideIn();
    Seconds(0.5);
  }
  static engine::Rect RectOf(const char* card_child) {
    return Find("CanvasOptions")
        ->transform()
        .Find(std::string("PanelOptions/Card/") + card_child)
        ->gameObject()
        .GetComponent<engine::RectTransform>()
        ->worldRect();
  }
  static bool Shown(const engine::SceneObject* object) { return object && object->activeInHierarchy(); }
  bool QrShown() const { return Shown(panel->remoteQr->gameObject()); }

  // The code in the screenshot, module by module, matches libqrencode's for `url`, with its quiet
  // zone white; black modules are black and white ones white, whatever the look.
  void ExpectCodeOf(const std::string& url) {
    const auto file = Scratch().path() / "panel.png";
    rt->Screenshot(file.string());
    const testsupport::Screenshot shot(file);
    ASSERT_TRUE(shot.loaded());
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(url.c_str(), 0, QR_ECLEVEL_M),
                                                               &QRcode_free);
    ASSERT_TRUE(code);
    const auto rect = panel->remoteQr->gameObject()->GetComponent<engine::RectTransform>()->worldRect();
    const int across = code->width + 8;
    const float module = rect.width / static_cast<float>(across);
    ASSERT_GE(module, 4.0f);
    ASSERT_EQ(module, std::floor(module));  // whole pixels
    int wrong = 0;
    for (int y = -4; y < code->width + 4; ++y)
      for (int x = -4; x < code->width + 4; ++x) {
        const bool inside = x >= 0 && y >= 0 && x < code->width && y < code->width;
        const bool dark = inside && (code->data[y * code->width + x] & 1);
        const auto p =
            shot.At(static_cast<int>(rect.x + (x + 4.5f) * module), static_cast<int>(rect.y + (y + 4.5f) * module));
        const testsupport::Screenshot::Rgb want =
            dark ? testsupport::Screenshot::Rgb{0, 0, 0} : testsupport::Screenshot::Rgb{255, 255, 255};
        wrong += p != want;
      }
    EXPECT_EQ(wrong, 0) << "modules of " << across << " x " << across;
  }

  FakeRemote remote;
  PanelOptions* panel = nullptr;
};

TEST_F(PanelRemotePageTest, OnShowsTheAddressAndItsCodeInBothLooksNewAddressChangesThemOffHidesThem) {
  for (const board::Look look : {board::Look::Dark, board::Look::Light}) {
    SCOPED_TRACE(board::LookName(look));
    remote = FakeRemote{};
    Boot();
    board::BoardTheme::Apply(rt->engine(), look);
    EXPECT_TRUE(Shown(panel->remoteSection));
    // Off: the buttons close up under the switch's row; on, they sit below the code.
    const auto rowEnd = RectOf("Remote/ToggleRemote").y + RectOf("Remote/ToggleRemote").height;
    EXPECT_GE(RectOf("ButtonRateApp").y, rowEnd);
    EXPECT_LT(RectOf("ButtonRateApp").y, rowEnd + 60);
    EXPECT_FALSE(panel->remoteToggle->isON);
    EXPECT_FALSE(Shown(panel->remoteArea));
    EXPECT_EQ(panel->remoteAddress->text, PanelOptions::kRemoteOffNote);

    panel->ToggleRemotePage();
    Frame();
    EXPECT_TRUE(remote.on);
    EXPECT_TRUE(panel->remoteToggle->isON);
    EXPECT_EQ(panel->remoteAddress->text, "http://192.168.1.20:8787");
    EXPECT_GE(RectOf("ButtonRateApp").y, RectOf("Remote/RemoteArea").y + RectOf("Remote/RemoteArea").height);
    ASSERT_TRUE(QrShown());
    EXPECT_TRUE(Shown(panel->remoteNewAddress));
    EXPECT_FALSE(Shown(panel->remoteMessage->gameObject()));
    ExpectCodeOf(remote.Url());

    const auto before = panel->remoteQr->sprite;
    panel->NewRemoteAddress();
    Frame();
    EXPECT_EQ(remote.token, 2);
    EXPECT_NE(panel->remoteQr->sprite, before);
    ExpectCodeOf(remote.Url());

    // A change from elsewhere (the server's own new token) reaches the panel through the hook.
    remote.NewToken();
    Frame();
    ExpectCodeOf(remote.Url());

    panel->ToggleRemotePage();
    Frame();
    EXPECT_FALSE(remote.on);
    EXPECT_FALSE(panel->remoteToggle->isON);
    EXPECT_FALSE(Shown(panel->remoteArea));
    EXPECT_FALSE(QrShown());
    EXPECT_EQ(panel->remoteAddress->text, PanelOptions::kRemoteOffNote);
    EXPECT_LT(RectOf("ButtonRateApp").y, rowEnd + 60);
  }
}

TEST_F(PanelRemotePageTest, WithoutAReachableAddressItSaysSoAndShowsNoCode) {
  remote.reachable = false;
  Boot();
  panel->ToggleRemotePage();
  Frame();
  EXPECT_TRUE(panel->remoteToggle->isON);
  EXPECT_TRUE(Shown(panel->remoteMessage->gameObject()));
  EXPECT_EQ(panel->remoteMessage->text, kNoReachableAddress);
  EXPECT_FALSE(QrShown());
  EXPECT_FALSE(Shown(panel->remoteNewAddress));
  EXPECT_EQ(panel->remoteAddress->text, "");
  panel->NewRemoteAddress();  // no address to renew
  EXPECT_EQ(remote.token, 1);

  // The network comes: the page's change shows the code.
  remote.reachable = true;
  remote.Changed();
  EXPECT_TRUE(QrShown());
  EXPECT_FALSE(Shown(panel->remoteMessage->gameObject()));
}

TEST_F(PanelRemotePageTest, WithoutAChoiceOnTheContextThereIsNoSection) {
  Boot(false);
  EXPECT_FALSE(Shown(panel->remoteSection));
  // Its room closes: the buttons sit right under the boost switch.
  const auto boost = RectOf("ToggleBoost"), rate = RectOf("ButtonRateApp");
  EXPECT_GT(rate.y, boost.y + boost.height);
  EXPECT_LT(rate.y, boost.y + boost.height + 60);
  panel->ToggleRemotePage();
  EXPECT_EQ(remote.chooses, 0);
}

TEST(RemotePageAddressTest, TheAddressDropsThePathAndTheToken) {
  const struct {
    const char* url;
    const char* address;
  } cases[] = {
      {"http://192.168.1.20:8787/?t=abc", "http://192.168.1.20:8787"},
      {"http://10.0.0.2:80?t=abc", "http://10.0.0.2:80"},
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressWithoutToken(c.url), c.address) << c.url;
}

}  // namespace
