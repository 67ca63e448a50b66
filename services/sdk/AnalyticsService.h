// Analytics and data privacy in our services layer. The analytics service records its own events
// (a session start when the platform starts, or when the user opts in again) as JSON lines in
// analytics-events.jsonl in the data folder, and only while the user has not opted out; the
// opt-out is kept in the services' own file. The consent check and the consent operations fail with
// ConsentCheckException when the settings say so. The data-privacy fetch answers on a later frame.
// Main thread only.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace services::sdk {

class ConsentCheckException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AnalyticsService {
 public:
  // The consents the user's situation requires (none here); may fail with ConsentCheckException.
  static engine::Task<std::vector<std::string>> CheckForRequiredConsentsAsync();
  static void OptOut();
  static void ProvideOptInConsent(const std::string& identifier, bool consent);
  static bool OptedOut();
  static std::string PrivacyUrl();
  // The events recorded in this context, oldest first ("sessionStart", ...).
  static std::vector<std::string> RecordedEvents();
};

class DataPrivacy {
 public:
  // Asks for the user's data-privacy page address; exactly one callback follows on a later frame.
  static void FetchPrivacyUrl(std::function<void(const std::string&)> onSuccess,
                              std::function<void(const std::string&)> onFailure);
};

}  // namespace services::sdk
