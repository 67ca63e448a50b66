// Analytics: the set-up routine and the three consent operations.
#include "services/Analytics.h"

#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "services/sdk/AnalyticsService.h"
#include "services/sdk/Services.h"

using services::sdk::AnalyticsService;
using services::sdk::ConsentCheckException;

void Analytics::Start() { StartRoutine(Setup()); }

engine::Routine Analytics::Setup() {
  // A failed start escapes the routine, which the engine logs; the app goes on without analytics.
  co_await services::sdk::ServicesPlatform::InitializeAsync();
  try {
    co_await AnalyticsService::CheckForRequiredConsentsAsync();
  } catch (const ConsentCheckException&) {
  }
}

void Analytics::ShowPrivacyPageURL() { engine::Application::OpenURL(AnalyticsService::PrivacyUrl()); }

void Analytics::OptOut() {
  try {
    AnalyticsService::OptOut();
  } catch (const ConsentCheckException&) {
  }
}

void Analytics::OptIn(const std::string& id) {
  try {
    AnalyticsService::ProvideOptInConsent(id, true);
  } catch (const ConsentCheckException&) {
  }
}

void Analytics::Describe(engine::TypeBuilder<Analytics>& type) {
  // ShowPrivacyPageURL is static, which a binding cannot name.
  type.Method("OptOut", &Analytics::OptOut).Method("OptIn", &Analytics::OptIn);
}
