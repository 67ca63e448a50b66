// The outputs the person can switch the board to while it runs, and the one in use. The program
// provides one on the context in window runs that play to a device of their own choosing, and in
// virtual-microphone runs, where the choice moves the monitor the person hears the board on (the
// board itself keeps playing into the microphone's sink); none in headless runs, nor without the
// monitor. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace engine {

class AudioOutputChoice {
 public:
  virtual ~AudioOutputChoice() = default;

  // The outputs on offer, by the names the audio layer opens.
  virtual std::vector<std::string> Names() const = 0;
  // The output in use; empty: the system's default output.
  virtual std::string Current() const = 0;
  // Plays to `name` (empty: the default) from now on and remembers it for the next run. False
  // (logged) when it cannot be opened; the output in use then stays.
  virtual bool Choose(const std::string& name) = 0;
};

}  // namespace engine
