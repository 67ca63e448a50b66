// The options panel's phone remote (RemotePageChoice) over the run's remote page: the switch
// starts and stops its listening and keeps the choice as the settings file's "remotePage"."enabled"
// (the file's other keys as they were). `Page` is the run's remote page, or a test's stand-in of
// the same shape: Enable(optional address, &why), Disable(), enabled(), Url(), NewToken() and an
// onChanged hook, which this takes while it lives. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/RemotePageChoice.h"
#include "engine/core/Log.h"
#include "main/Settings.h"

namespace soundboard {

template <class Page>
class SettingsRemotePage : public RemotePageChoice {
 public:
  // `chosen`: the choice the run starts with (the settings file's, or the command line's); a page
  // chosen but not listening yet is started now, so that the panel can tell why it does not.
  SettingsRemotePage(Page& page, std::optional<std::filesystem::path> settingsFile, bool chosen)
      : page_(page), settingsFile_(std::move(settingsFile)), chosen_(chosen || page.enabled()) {
    page_.onChanged = [this] { Changed(); };
    if (chosen_ && !page_.enabled()) Listen();
  }
  ~SettingsRemotePage() override { page_.onChanged = {}; }
  SettingsRemotePage(const SettingsRemotePage&) = delete;
  SettingsRemotePage& operator=(const SettingsRemotePage&) = delete;

  bool chosen() const override { return chosen_; }

  void Choose(bool on) override {
    chosen_ = on;
    if (on && !page_.enabled()) Listen();
    if (!on) page_.Disable();
    if (settingsFile_) {
      try {
        SaveRemotePageEnabled(*settingsFile_, on);
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("the phone remote's switch is not remembered: ") + e.what());
      }
    }
    Changed();
  }

  std::string Url() const override { return page_.enabled() ? page_.Url() : std::string(); }
  std::string problem() const override { return chosen_ && !page_.enabled() ? problem_ : std::string(); }
  void NewToken() override { page_.NewToken(); }
  void SetOnChanged(std::function<void()> listener) override { listener_ = std::move(listener); }

 private:
  void Listen() {
    std::string why;
    if (page_.Enable(std::nullopt, &why)) problem_.clear();
    else problem_ = why.empty() ? kNoReachableAddress : why;
  }
  void Changed() {
    if (listener_) listener_();
  }

  Page& page_;
  std::optional<std::filesystem::path> settingsFile_;
  bool chosen_;
  std::string problem_;  // why the last start did not listen
  std::function<void()> listener_;
};

}  // namespace soundboard
