// The values of our ad SDK layer: formats, requests with string extras, the request configuration
// with its child-directed tag, banner sizes and positions, errors, rewards, paid values and the app
// states. Plain values; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace ads::sdk {

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };
// "banner", "interstitial", "rewarded" or "appOpen": the format's key in the network settings.
std::string_view FormatKey(AdFormat format);

// One ad request: string extras for the network (such as "npa" = "1", non-personalised ads).
class AdRequest {
 public:
  class Builder {
   public:
    Builder& AddExtra(std::string key, std::string value) {
      extras_[std::move(key)] = std::move(value);
      return *this;
    }
    AdRequest Build() const { return AdRequest(extras_); }

   private:
    std::map<std::string, std::string> extras_;
  };

  AdRequest() = default;
  const std::map<std::string, std::string>& extras() const { return extras_; }

 private:
  explicit AdRequest(std::map<std::string, std::string> extras) : extras_(std::move(extras)) {}
  std::map<std::string, std::string> extras_;
};

// How the app wants requests treated, set once for every request made after it.
enum class TagForChildDirectedTreatment : std::int8_t { Unspecified = -1, False = 0, True = 1 };
using ChildDirectedTag = TagForChildDirectedTreatment;

struct RequestConfiguration {
  TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
  friend bool operator==(const RequestConfiguration&, const RequestConfiguration&) = default;
};

class RequestConfigurationBuilder {
 public:
  RequestConfigurationBuilder& SetTagForChildDirectedTreatment(TagForChildDirectedTreatment tag) {
    config_.tagForChildDirectedTreatment = tag;
    return *this;
  }
  RequestConfiguration Build() const { return config_; }

 private:
  RequestConfiguration config_;
};
std::string_view TagName(ChildDirectedTag tag);

// A banner's size in density-independent units (160 to the inch).
struct AdSize {
  // A width that stands for the full width of the screen.
  static constexpr int FullWidth = -1;
  // The tallest an anchored adaptive banner gets on screen, in layout units (pixels): the strip an
  // app leaves free for it under its content.
  static constexpr int MaxAdaptivePixelHeight = 240;
  int width = 320;
  int height = 50;

  // The anchored adaptive size for the screen's current orientation at `width` (or FullWidth):
  // the full width, and a height of 15 per cent of it held between 50 and 90, capped to what fits
  // in MaxAdaptivePixelHeight on the current screen (dense screens would outgrow the strip).
  static AdSize CurrentOrientationAnchoredAdaptive(int width);
  // The size on the current screen in layout units (pixels), FullWidth resolved.
  int PixelWidth() const;
  int PixelHeight() const;
  friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { Top, Bottom };

// The screen orientation an app-open ad is laid out for; the values of the platform's own.
enum class ScreenOrientation : std::int32_t {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4
};

struct AdError {
  std::string message;
  const std::string& GetMessage() const { return message; }
};
// The error of a failed load.
struct LoadAdError : AdError {};

struct Reward {
  std::string type;
  double amount = 0;
};

// Revenue of one showing: a currency code and a value in millionths of it.
struct AdValue {
  std::string currencyCode;
  std::int64_t value = 0;
};

enum class AppState { Background = 0, Foreground = 1 };
std::string_view AppStateName(AppState state);

// Passed to the initialisation-complete callback; the app does not examine it.
struct InitializationStatus {
  bool networkReady = false;
};

}  // namespace ads::sdk
