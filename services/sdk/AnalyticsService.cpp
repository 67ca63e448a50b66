// Analytics consent and the data-privacy address on the services layer's state.
#include "services/sdk/AnalyticsService.h"

#include "services/sdk/ServicesState.h"

namespace services::sdk {
namespace {

void ThrowIfConsentCheckFails() {
  if (detail::Get().settings.consentCheckFails)
    throw ConsentCheckException("the consent check of the analytics service failed");
}

}  // namespace

// The check runs inside the delivered callback, so its failure reaches the caller through the
// task, while OptOut and ProvideOptInConsent throw straight out of the call.
engine::Task<std::vector<std::string>> AnalyticsService::CheckForRequiredConsentsAsync() {
  engine::TaskSource<std::vector<std::string>> source;
  detail::Deliver([source]() mutable {
    try {
      ThrowIfConsentCheckFails();
      source.SetResult(std::vector<std::string>{});
    } catch (const ConsentCheckException&) {
      source.SetException(std::current_exception());
    }
  });
  return source.task();
}

void AnalyticsService::OptOut() {
  // Checked before anything is written, so a failing check leaves the stored opt-out as it was.
  ThrowIfConsentCheckFails();
  detail::File()["analyticsOptOut"] = true;
  detail::SaveFile();
}

void AnalyticsService::ProvideOptInConsent(const std::string& identifier, bool consent) {
  ThrowIfConsentCheckFails();
  auto& file = detail::File();
  file["consents"][identifier] = consent;
  // Read before the next line can overwrite it: a new session is due only when consent ends an
  // opt-out, not when it is given again. Refusing consent is stored under the identifier but does
  // not set the opt-out.
  const bool wasOut = file.value("analyticsOptOut", false);
  if (consent) file["analyticsOptOut"] = false;
  detail::SaveFile();
  // Collection resumes with a session of its own once the platform runs.
  if (consent && wasOut && detail::Get().initialized) detail::StartSession();
}

bool AnalyticsService::OptedOut() { return detail::File().value("analyticsOptOut", false); }

std::string AnalyticsService::PrivacyUrl() { return detail::Get().settings.analyticsPrivacyUrl; }

std::vector<std::string> AnalyticsService::RecordedEvents() { return detail::Get().events; }

void DataPrivacy::FetchPrivacyUrl(std::function<void(const std::string&)> onSuccess,
                                  std::function<void(const std::string&)> onFailure) {
  // The settings are read when the callback runs, not when the fetch is asked for. The failure
  // branch returns early, so the two callbacks exclude each other, and either may be empty.
  detail::Deliver([onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
    const auto& settings = detail::Get().settings;
    if (settings.privacyFetchFails || settings.dataPrivacyUrl.empty()) {
      if (onFailure)
        onFailure(settings.privacyFetchFails ? "the data-privacy service did not answer"
                                             : "no data-privacy address is set");
      return;
    }
    if (onSuccess) onSuccess(settings.dataPrivacyUrl);
  });
}

}  // namespace services::sdk
