// The entry of our services layer: the settings in use, the platform's start (asynchronous, may
// fail), and the anonymous sign-in, whose random id is kept in the services' own file in the data
// folder (not in the preference store). Its state lives on the current engine context, so a second
// runtime in the process starts from nothing; without settings the layer runs with the defaults
// (no remote address, files in memory). Results are delivered on the main thread at the
// posted-callback step of a later frame. Main thread only.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/core/Routine.h"
#include "services/sdk/ServicesSettings.h"

namespace services::sdk {

class ServicesInitializationException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class AuthenticationException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ServicesPlatform {
 public:
  // The settings every later call follows; the context keeps them until it goes.
  static void Use(ServicesSettings settings);
  static const ServicesSettings& Settings();

  // Each call is a request of its own; all of them complete (or fail with
  // ServicesInitializationException) on a later frame.
  static engine::Task<void> InitializeAsync();
  static bool IsInitialized();
};

class AuthenticationService {
 public:
  static bool IsSignedIn();
  // Takes the id kept in the services' file, or makes and keeps one. Fails with
  // AuthenticationException before the platform has started.
  static engine::Task<void> SignInAnonymouslyAsync();
  // The signed-in id; empty before sign-in.
  static std::string PlayerId();
};

}  // namespace services::sdk
