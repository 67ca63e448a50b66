// The level of the microphone the board mixes into the virtual one, which the person can change
// while it runs. The program provides one on the context in runs that mix a microphone in (none
// otherwise, and the options panel then shows no level). Main thread only.
#pragma once

namespace engine {

class MicLevelChoice {
 public:
  virtual ~MicLevelChoice() = default;

  // The level in dB, and the range it keeps within.
  virtual double LevelDb() const = 0;
  virtual double MinDb() const = 0;
  virtual double MaxDb() const = 0;
  // Mixes the microphone at `decibels` (kept within the range) from the next buffer on, and
  // remembers it for the next run.
  virtual void SetLevelDb(double decibels) = 0;
};

}  // namespace engine
