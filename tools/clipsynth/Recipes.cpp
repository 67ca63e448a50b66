// The recipes behind the soundboard's built-in clips, each a short toy sound made from the DSP
// toolkit: oscillators, FM, filtered noise, envelopes and pitch sweeps. Every recipe starts
// sounding within the first millisecond and shapes its own release; the finishing pass in
// RenderClip sets the level and guarantees click-free edges.
#include "tools/clipsynth/Recipes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace clipsynth {
namespace {

double SineAt(double frequencyHz, double t) { return std::sin(2.0 * kPi * frequencyHz * t); }

// Two short blasts of a detuned saw cluster through a brassy, envelope-driven low-pass.
Samples Airhorn() {
  std::array<Oscillator, 4> saws{Oscillator(Wave::Saw, 0.0), Oscillator(Wave::Saw, 0.31), Oscillator(Wave::Saw, 0.57),
                                 Oscillator(Wave::Saw, 0.83)};
  const std::array<double, 4> ratios{1.0, 1.007, 1.26, 1.497};
  Filter lowPass(FilterMode::LowPass, 2000.0, 0.9);
  const Envelope level{{0.0, 0.0},  {0.003, 1.0}, {0.16, 1.0}, {0.19, 0.0},
                       {0.24, 0.0}, {0.245, 1.0}, {0.85, 0.9}, {1.0, 0.0}};
  return Render(1.0, [&](double t) {
    const double blastAge = t < 0.24 ? t : t - 0.24;
    const double base = 370.0 * ExpGlide(blastAge, 0.05, 0.93, 1.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < saws.size(); ++i) sum += saws[i].Next(base * ratios[i]);
    const double env = level.At(t);
    lowPass.Set(900.0 + 2600.0 * env, 0.9);
    return lowPass.Process(sum) * env;
  });
}

// A spring twang: FM tone whose pitch wobbles with a decaying depth and sags a little.
Samples Boing() {
  Oscillator carrier(Wave::Sine, 0.25);
  Oscillator modulator(Wave::Sine);
  const Envelope release{{0.0, 1.0}, {0.7, 1.0}, {0.9, 0.0}};
  return Render(0.9, [&](double t) {
    const double wobble = std::sin(2.0 * kPi * 11.0 * t) * ExpDecay(t, 0.16);
    const double pitch = 170.0 * (1.0 + 0.4 * wobble) * ExpGlide(t, 0.9, 1.0, 0.85);
    const double index = 0.4 + 2.2 * ExpDecay(t, 0.12);
    const double mod = modulator.Next(pitch * 2.0);
    const double tone = carrier.Next(pitch + index * pitch * 2.0 * mod);
    return tone * ExpDecay(t, 0.2) * release.At(t);
  });
}

// "Pew": a fast downward sweep of a lightly modulated sine with a square edge on top.
Samples Laser() {
  Oscillator carrier(Wave::Sine, 0.25);
  Oscillator modulator(Wave::Sine);
  Oscillator edge(Wave::Square);
  Filter lowPass(FilterMode::LowPass, 5000.0);
  const Envelope release{{0.0, 1.0}, {0.3, 0.6}, {0.4, 0.0}};
  return Render(0.4, [&](double t) {
    const double pitch = ExpGlide(t, 0.3, 2400.0, 180.0);
    const double tone = carrier.Next(pitch * (1.0 + 0.25 * modulator.Next(pitch * 1.5)));
    const double buzz = lowPass.Process(edge.Next(pitch * 0.5));
    return (0.75 * tone + 0.25 * buzz) * ExpDecay(t, 0.14) * release.At(t);
  });
}

// A tom-like drum: a sine body diving from 185 Hz to 55 Hz plus a short filtered-noise stick.
Samples Drum() {
  Oscillator body(Wave::Sine, 0.25);
  Oscillator overtone(Wave::Sine, 0.25);
  Noise noise(0x5eed0001u);
  Filter stick(FilterMode::BandPass, 2500.0, 1.2);
  const Envelope release{{0.0, 1.0}, {0.45, 1.0}, {0.6, 0.0}};
  return Render(0.6, [&](double t) {
    const double pitch = 55.0 + 130.0 * ExpDecay(t, 0.03);
    const double thump = body.Next(pitch) * ExpDecay(t, 0.11);
    const double ring = 0.25 * overtone.Next(pitch * 1.59) * ExpDecay(t, 0.04);
    const double click = 0.6 * stick.Process(noise.Next()) * ExpDecay(t, 0.006);
    return (thump + ring + click) * release.At(t);
  });
}

// A bright FM bell: inharmonic 1 : 1.4 modulation whose index fades as the bell rings out.
Samples Bell() {
  Oscillator carrier(Wave::Sine, 0.25);
  Oscillator modulator(Wave::Sine);
  const Envelope release{{0.0, 1.0}, {1.1, 1.0}, {1.5, 0.0}};
  return Render(1.5, [&](double t) {
    const double pitch = 660.0;
    const double index = 0.6 + 3.0 * ExpDecay(t, 0.15);
    const double mod = modulator.Next(pitch * 1.4);
    const double tone = carrier.Next(pitch + index * pitch * 1.4 * mod);
    return tone * ExpDecay(t, 0.35) * release.At(t);
  });
}

// A pea whistle: a high sine trilled in pitch and level, with a little breath noise.
Samples Whistle() {
  Oscillator tone(Wave::Sine, 0.25);
  Noise noise(0x5eed0002u);
  Filter breath(FilterMode::BandPass, 2000.0, 6.0);
  const Envelope level{{0.0, 0.0}, {0.002, 1.0}, {0.6, 0.9}, {0.7, 0.0}};
  return Render(0.7, [&](double t) {
    const double trill = std::sin(2.0 * kPi * 26.0 * t);
    const double pitch = 1900.0 * (1.0 + 0.035 * trill) * ExpGlide(t, 0.04, 0.94, 1.0);
    const double amplitude = 0.75 + 0.25 * trill;
    const double air = 0.5 * breath.Process(noise.Next());
    return (tone.Next(pitch) * amplitude + air) * level.At(t);
  });
}

// A cork pop: a very quick upward chirp over a soft low thump, then silence.
Samples Pop() {
  Oscillator chirp(Wave::Sine, 0.25);
  Noise noise(0x5eed0003u);
  Filter thump(FilterMode::LowPass, 700.0);
  return Render(0.25, [&](double t) {
    const double pitch = ExpGlide(t, 0.03, 380.0, 1150.0);
    const double tone = chirp.Next(pitch) * ExpDecay(t, 0.018);
    const double body = 1.5 * thump.Process(noise.Next()) * ExpDecay(t, 0.005);
    return tone + body;
  });
}

// A rising C major arpeggio of small metal chimes, each with a faint inharmonic partial.
Samples Chime() {
  struct Strike {
    double start;
    double pitch;
  };
  const std::array<Strike, 4> strikes{{{0.0, 1046.5}, {0.09, 1318.5}, {0.18, 1568.0}, {0.27, 2093.0}}};
  const Envelope release{{0.0, 1.0}, {1.0, 1.0}, {1.3, 0.0}};
  return Render(1.3, [&](double t) {
    double sum = 0.0;
    for (const Strike& s : strikes) {
      const double age = t - s.start;
      if (age < 0.0) continue;
      const double onset = std::min(1.0, age / 0.001);  // a 1 ms strike, no click
      const double ring = SineAt(s.pitch, age) * ExpDecay(age, 0.22);
      const double shimmer = 0.2 * SineAt(s.pitch * 2.76, age) * ExpDecay(age, 0.06);
      sum += onset * (ring + shimmer);
    }
    return 0.45 * sum * release.At(t);
  });
}

// An electric zap: a buzzing saw diving in pitch with random jitter, over crackling noise.
Samples Zap() {
  Oscillator saw(Wave::Saw);
  Oscillator ring(Wave::Sine);
  Noise jitter(0x5eed0004u);
  Noise crackle(0x5eed0005u);
  Filter sparks(FilterMode::BandPass, 3500.0, 2.0);
  Filter tame(FilterMode::LowPass, 6000.0);
  double jitterValue = 0.0;
  int hold = 0;
  const Envelope release{{0.0, 1.0}, {0.25, 0.7}, {0.35, 0.0}};
  return Render(0.35, [&](double t) {
    if (hold-- <= 0) {
      jitterValue = jitter.Next();
      hold = 96;  // a new random pitch offset every 2 ms
    }
    const double pitch = ExpGlide(t, 0.3, 700.0, 70.0) * (1.0 + 0.3 * jitterValue);
    const double buzz = saw.Next(pitch) * (0.6 + 0.4 * ring.Next(pitch * 3.3));
    const double spark = sparks.Process(crackle.Next()) * (0.5 + 0.5 * std::abs(jitterValue));
    return tame.Process(0.7 * buzz + 0.5 * spark) * ExpDecay(t, 0.12) * release.At(t);
  });
}

// The classic two-note coin pickup: B5 then a ringing E6 on a softened square.
Samples Coin() {
  Oscillator square(Wave::Square);
  Filter soften(FilterMode::LowPass, 5000.0);
  const Envelope release{{0.0, 1.0}, {0.5, 1.0}, {0.6, 0.0}};
  return Render(0.6, [&](double t) {
    const bool second = t >= 0.08;
    const double pitch = second ? 1318.5 : 987.8;
    const double level = second ? ExpDecay(t - 0.08, 0.12) : 1.0;
    return soften.Process(square.Next(pitch)) * level * release.At(t);
  });
}

// A platform-game jump: a narrow pulse wave gliding upward.
Samples Jump() {
  Oscillator pulse(Wave::Square, 0.0, 0.25);
  Filter soften(FilterMode::LowPass, 4000.0);
  const Envelope level{{0.0, 1.0}, {0.2, 0.8}, {0.35, 0.0}};
  return Render(0.35, [&](double t) {
    const double pitch = ExpGlide(t, 0.22, 260.0, 780.0);
    return soften.Process(pulse.Next(pitch)) * level.At(t);
  });
}

// A toy siren: a rounded tone sweeping between 650 Hz and 1350 Hz about twice a second.
Samples Siren() {
  Oscillator tone(Wave::Sine, 0.25);
  Oscillator edge(Wave::Triangle);
  const Envelope level{{0.0, 1.0}, {1.3, 1.0}, {1.45, 0.0}};
  return Render(1.45, [&](double t) {
    const double sweep = 0.5 - 0.5 * std::cos(2.0 * kPi * 1.5 * t);
    const double pitch = 650.0 + 700.0 * sweep;
    return (0.8 * tone.Next(pitch) + 0.2 * edge.Next(pitch)) * level.At(t);
  });
}

// A small gong: low inharmonic partials with their own decays and slow pitch drifts, struck
// by a soft mallet.
Samples Gong() {
  struct Partial {
    double ratio;
    double gain;
    double halfLife;
    double drift;
  };
  const std::array<Partial, 8> partials{{{1.0, 1.0, 0.55, 0.000},
                                         {1.52, 0.7, 0.45, 0.004},
                                         {2.02, 0.55, 0.40, -0.003},
                                         {2.44, 0.45, 0.35, 0.006},
                                         {2.97, 0.35, 0.30, -0.005},
                                         {3.58, 0.25, 0.25, 0.008},
                                         {4.21, 0.18, 0.20, 0.010},
                                         {5.07, 0.12, 0.15, -0.008}}};
  // Scattered starting phases, so the partials do not all peak together on the first sample.
  std::array<Oscillator, 8> oscillators{Oscillator(Wave::Sine, 0.25), Oscillator(Wave::Sine, 0.6),
                                        Oscillator(Wave::Sine, 0.1),  Oscillator(Wave::Sine, 0.85),
                                        Oscillator(Wave::Sine, 0.4),  Oscillator(Wave::Sine, 0.7),
                                        Oscillator(Wave::Sine, 0.15), Oscillator(Wave::Sine, 0.95)};
  Noise noise(0x5eed0006u);
  Filter mallet(FilterMode::LowPass, 900.0);
  const Envelope release{{0.0, 1.0}, {1.15, 1.0}, {1.5, 0.0}};
  return Render(1.5, [&](double t) {
    const double base = 110.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < partials.size(); ++i) {
      const Partial& p = partials[i];
      const double pitch = base * p.ratio * (1.0 + p.drift * std::min(t, 1.0));
      sum += p.gain * oscillators[i].Next(pitch) * ExpDecay(t, p.halfLife);
    }
    const double strike = 0.8 * mallet.Process(noise.Next()) * ExpDecay(t, 0.01);
    return (0.3 * sum + strike) * release.At(t);
  });
}

// Four underwater bubbles: short sine blips whose pitch shoots upward as they rise.
Samples Bubble() {
  struct Blip {
    double start;
    double pitch;
  };
  const std::array<Blip, 4> blips{{{0.0, 520.0}, {0.13, 720.0}, {0.25, 600.0}, {0.4, 880.0}}};
  return Render(0.65, [&](double t) {
    double sum = 0.0;
    for (const Blip& b : blips) {
      const double age = t - b.start;
      if (age < 0.0 || age > 0.25) continue;
      // Pitch rising linearly at 12 times the base per second; phase is its integral.
      const double phase = b.pitch * (age + 6.0 * age * age);
      const double edges = std::min({1.0, age / 0.0015, (0.25 - age) / 0.05});
      sum += edges * std::sin(2.0 * kPi * phase) * ExpDecay(age, 0.03);
    }
    return sum;
  });
}

// A round single "ding": A5 with a quicker second partial and a slow beat from a twin tone.
Samples Ding() {
  const Envelope release{{0.0, 1.0}, {0.8, 1.0}, {1.0, 0.0}};
  return Render(1.0, [&](double t) {
    const double tone = std::cos(2.0 * kPi * 880.0 * t) + 0.6 * std::cos(2.0 * kPi * 881.3 * t);
    const double upper = 0.35 * std::cos(2.0 * kPi * 1760.0 * t) * ExpDecay(t, 0.08);
    return (tone * ExpDecay(t, 0.22) + upper) * release.At(t);
  });
}

// A woosh: noise through a resonant band-pass whose centre swings up and back down while the
// level swells and fades.
Samples Woosh() {
  Noise noise(0x5eed0007u);
  Filter band(FilterMode::BandPass, 800.0, 1.4);
  const Envelope level{{0.0, 0.45}, {0.32, 1.0}, {0.8, 0.0}};
  const Envelope centre{{0.0, 900.0}, {0.32, 3200.0}, {0.8, 500.0}};
  return Render(0.8, [&](double t) {
    band.Set(centre.At(t), 1.4);
    return band.Process(noise.Next()) * level.At(t);
  });
}

// A game-show buzzer: two detuned low squares, softened, with a slight rattle.
Samples Buzzer() {
  Oscillator a(Wave::Square);
  Oscillator b(Wave::Square, 0.4);
  Filter soften(FilterMode::LowPass, 1600.0, 0.8);
  const Envelope level{{0.0, 1.0}, {0.62, 1.0}, {0.7, 0.0}};
  return Render(0.7, [&](double t) {
    const double rattle = 0.85 + 0.15 * std::sin(2.0 * kPi * 28.0 * t);
    return soften.Process(a.Next(146.8) + b.Next(148.2)) * rattle * level.At(t);
  });
}

// "Ta-da!": a short pickup chord, then a held C major brass chord that opens up and gains
// vibrato.
Samples Tada() {
  const std::array<double, 3> pickup{392.0, 493.9, 587.3};
  const std::array<double, 4> chord{523.3, 659.3, 784.0, 1046.5};
  std::array<Oscillator, 8> saws{Oscillator(Wave::Saw, 0.0),  Oscillator(Wave::Saw, 0.13), Oscillator(Wave::Saw, 0.29),
                                 Oscillator(Wave::Saw, 0.41), Oscillator(Wave::Saw, 0.53), Oscillator(Wave::Saw, 0.67),
                                 Oscillator(Wave::Saw, 0.79), Oscillator(Wave::Saw, 0.91)};
  Filter brass(FilterMode::LowPass, 1500.0, 0.8);
  const Envelope level{{0.0, 0.0},   {0.003, 1.0}, {0.1, 0.8},  {0.14, 0.0}, {0.17, 0.0},
                       {0.175, 1.0}, {0.45, 0.85}, {1.15, 0.7}, {1.45, 0.0}};
  return Render(1.45, [&](double t) {
    double sum = 0.0;
    double cutoff = 0.0;
    if (t < 0.16) {
      for (std::size_t i = 0; i < pickup.size(); ++i) {
        sum += saws[2 * i].Next(pickup[i]) + saws[2 * i + 1].Next(pickup[i] * 1.004);
      }
      cutoff = 2500.0;
    } else {
      const double age = t - 0.17;
      const double vibratoDepth = 0.006 * std::clamp((age - 0.3) * 3.0, 0.0, 1.0);
      const double vibrato = 1.0 + vibratoDepth * std::sin(2.0 * kPi * 5.5 * age);
      for (std::size_t i = 0; i < chord.size(); ++i) {
        sum += saws[2 * i].Next(chord[i] * vibrato) + saws[2 * i + 1].Next(chord[i] * 1.004 * vibrato);
      }
      cutoff = 1200.0 + 2200.0 * (1.0 - ExpDecay(age, 0.08)) * ExpDecay(age, 0.9);
    }
    brass.Set(cutoff, 0.8);
    return brass.Process(sum) * level.At(t);
  });
}

// A soft UI click: a short, muffled tick of a high sine and a puff of filtered noise.
Samples IconClick() {
  Noise noise(0x5eed0008u);
  Filter muffle(FilterMode::LowPass, 3500.0);
  return Render(0.06, [&](double t) {
    const double tick = std::cos(2.0 * kPi * 1700.0 * t) * ExpDecay(t, 0.004);
    const double body = 0.5 * std::cos(2.0 * kPi * 520.0 * t) * ExpDecay(t, 0.007);
    const double puff = 0.6 * noise.Next() * ExpDecay(t, 0.0015);
    return muffle.Process(tick + body + puff);
  });
}

// A chainsaw: a rough sawtooth engine whose revs rise, hold and fall, through a growling band-pass
// with a rattle of noise.
Samples Chainsaw() {
  Oscillator engineSaw(Wave::Saw);
  Oscillator chop(Wave::Square, 0.0, 0.3);
  Noise noise(0x5eed0009u);
  Filter growl(FilterMode::BandPass, 900.0, 1.5);
  const Envelope revs{{0.0, 70.0}, {0.25, 140.0}, {1.1, 150.0}, {1.4, 90.0}};
  const Envelope level{{0.0, 0.0}, {0.005, 1.0}, {1.3, 1.0}, {1.5, 0.0}};
  return Render(1.5, [&](double t) {
    const double f = revs.At(t);
    const double rough = engineSaw.Next(f * (1.0 + 0.02 * noise.Next()));
    const double gate = 0.6 + 0.4 * chop.Next(f * 0.5);
    growl.Set(700.0 + 4.0 * f, 1.5);
    return (growl.Process(rough * gate) + 0.15 * noise.Next() * gate) * level.At(t);
  });
}

// A cartoon effect: a slide whistle going up, then three quick descending bloops.
Samples ComicEffect() {
  Oscillator whistle(Wave::Sine, 0.25);
  Oscillator bloop(Wave::Triangle);
  return Render(1.2, [&](double t) {
    if (t < 0.5) {
      const double pitch = ExpGlide(t, 0.5, 400.0, 1600.0) * (1.0 + 0.02 * std::sin(2.0 * kPi * 7.0 * t));
      return whistle.Next(pitch) * std::min(1.0, t * 400.0) * (t < 0.48 ? 1.0 : (0.5 - t) * 50.0);
    }
    const double age = std::fmod(t - 0.5, 0.23);
    const int n = static_cast<int>((t - 0.5) / 0.23);
    const double pitch = (700.0 - 150.0 * n) * ExpGlide(age, 0.12, 1.0, 0.5);
    return 0.9 * bloop.Next(pitch) * ExpDecay(age, 0.05) * std::min(1.0, age * 600.0);
  });
}

// Congas: a short pattern of open and slapped hand drums, two pitches.
Samples Congas() {
  Oscillator body(Wave::Sine, 0.25);
  Noise noise(0x5eed000au);
  Filter slap(FilterMode::BandPass, 1800.0, 1.0);
  struct Hit {
    double at;
    double pitch;
    double slapLevel;
  };
  const std::array<Hit, 6> hits{{{0.0, 330.0, 0.2},
                                 {0.2, 330.0, 0.8},
                                 {0.3, 247.0, 0.2},
                                 {0.5, 247.0, 0.2},
                                 {0.7, 330.0, 0.8},
                                 {0.8, 247.0, 0.2}}};
  return Render(1.2, [&](double t) {
    double age = t;
    const Hit* hit = &hits[0];
    for (const Hit& h : hits)
      if (t >= h.at) {
        hit = &h;
        age = t - h.at;
      }
    const double pitch = hit->pitch * (1.0 + 0.3 * ExpDecay(age, 0.01));
    const double tone = body.Next(pitch) * ExpDecay(age, 0.07);
    const double smack = hit->slapLevel * slap.Process(noise.Next()) * ExpDecay(age, 0.01);
    return (tone + smack) * std::min(1.0, age * 2000.0);
  });
}

// A short piece of music: a drum beat, a bass on the chord roots, a chord pad and a lead playing
// a melody of scale degrees, one note to an eighth, repeated over the progression. The pieces
// differ in tempo, key, scale, instruments and length.
struct Tune {
  double seconds;
  double bpm;
  double rootHz;
  std::array<int, 7> scale;        // semitones of the scale's degrees above the root
  std::array<int, 4> progression;  // a chord (its root degree) per bar
  std::array<int, 8> melody;       // scale degrees per eighth of a bar; -1 rests
  Wave lead;
  Wave pad;
  double leadOctave;  // the lead's pitch over the root
  bool swing;
};

double DegreeHz(const Tune& tune, int degree) {
  const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  const int inScale = degree - 7 * octave;
  return tune.rootHz * std::pow(2.0, octave + tune.scale[static_cast<std::size_t>(inScale)] / 12.0);
}

Samples Play(const Tune& tune) {
  Oscillator bass(Wave::Triangle);
  Oscillator lead(tune.lead, 0.0, 0.3);
  std::array<Oscillator, 3> pad{Oscillator(tune.pad, 0.1), Oscillator(tune.pad, 0.4), Oscillator(tune.pad, 0.7)};
  Oscillator kickTone(Wave::Sine, 0.25);
  Noise noise(0x5eed00f0u + static_cast<std::uint32_t>(tune.bpm));
  Filter hat(FilterMode::HighPass, 7000.0);
  Filter padTone(FilterMode::LowPass, 1400.0);
  const double beat = 60.0 / tune.bpm;
  const double bar = 4 * beat;
  return Render(tune.seconds, [&](double t) {
    const double inBar = std::fmod(t, bar);
    const auto barIndex = static_cast<std::size_t>(t / bar) % tune.progression.size();
    const int chord = tune.progression[barIndex];
    const double inBeat = std::fmod(t, beat);
    // Kick on every beat, hats on the off-beats.
    const double kick = kickTone.Next(50.0 + 90.0 * ExpDecay(inBeat, 0.02)) * ExpDecay(inBeat, 0.08);
    const double offBeat = std::fmod(t + beat / 2, beat);
    const double hats = 0.25 * hat.Process(noise.Next()) * ExpDecay(offBeat, 0.015);
    // Bass on the chord's root, restruck every beat.
    const double low = 0.5 * bass.Next(DegreeHz(tune, chord - 7)) * (0.4 + 0.6 * ExpDecay(inBeat, 0.2));
    double chordSum = 0.0;
    for (std::size_t i = 0; i < pad.size(); ++i)
      chordSum += pad[i].Next(DegreeHz(tune, chord + 2 * static_cast<int>(i)));
    const double chords = 0.18 * padTone.Process(chordSum);
    // The lead: a note per eighth (the second of each pair late with swing).
    const double eighth = beat / 2;
    double pos = inBar / eighth;
    auto step = static_cast<std::size_t>(pos);
    double age = (pos - static_cast<double>(step)) * eighth;
    if (tune.swing && step % 2 == 1) {
      age -= eighth / 3;
      if (age < 0) {
        --step;
        age += eighth;
      }
    }
    const int degree = tune.melody[step % tune.melody.size()];
    const double note = degree < 0 ? 0.0 : lead.Next(DegreeHz(tune, chord + degree) * tune.leadOctave);
    const double melody = 0.35 * note * ExpDecay(age, 0.18) * std::min(1.0, age * 500.0);
    const double fade = std::min(1.0, (tune.seconds - t) / 1.5);  // a tail that dies away
    return (0.6 * kick + hats + low + chords + melody) * fade;
  });
}

constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};

// C major at 120 beats a minute: a bright square lead over saw chords.
Samples Track1() {
  return Play(
      {24.0, 120.0, 261.63, kMajor, {0, 5, 3, 4}, {0, 2, 4, 2, 5, 4, 2, -1}, Wave::Square, Wave::Saw, 2.0, false});
}
// A minor at 84 beats a minute, swung: a soft sine lead over triangle chords.
Samples Track2() {
  return Play(
      {30.0, 84.0, 220.0, kMinor, {0, 3, 5, 4}, {4, -1, 2, 0, 2, 4, 6, 4}, Wave::Sine, Wave::Triangle, 2.0, true});
}
// G major at 150 beats a minute: a fast triangle lead over square chords, an octave higher.
Samples Track3() {
  return Play(
      {40.0, 150.0, 196.0, kMajor, {0, 4, 5, 3}, {0, 4, 7, 4, 2, 4, 5, 7}, Wave::Triangle, Wave::Square, 4.0, false});
}
// E minor at 100 beats a minute: a saw lead over sine chords, low and slow.
Samples Track4() {
  return Play(
      {52.0, 100.0, 164.81, kMinor, {0, 5, 6, 4}, {0, -1, 0, 2, -1, 3, 2, -1}, Wave::Saw, Wave::Sine, 1.0, true});
}

constexpr std::array<Recipe, 26> kRecipes{{
    {"airhorn", Airhorn},
    {"boing", Boing},
    {"laser", Laser},
    {"drum", Drum},
    {"bell", Bell},
    {"whistle", Whistle},
    {"pop", Pop},
    {"chime", Chime},
    {"zap", Zap},
    {"coin", Coin},
    {"jump", Jump},
    {"siren", Siren},
    {"gong", Gong},
    {"bubble", Bubble},
    {"ding", Ding},
    {"woosh", Woosh},
    {"buzzer", Buzzer},
    {"tada", Tada},
    {"iconclick", IconClick},
    {"chainsaw", Chainsaw},
    {"comiceffect", ComicEffect},
    {"congas", Congas},
    {"track1", Track1},
    {"track2", Track2},
    {"track3", Track3},
    {"track4", Track4},
}};

}  // namespace

std::span<const Recipe> AllRecipes() { return kRecipes; }

const Recipe* FindRecipe(std::string_view name) {
  const auto found = std::find_if(kRecipes.begin(), kRecipes.end(), [&](const Recipe& r) { return r.name == name; });
  return found != kRecipes.end() ? &*found : nullptr;
}

Samples RenderClip(const Recipe& recipe) {
  Samples samples = recipe.synthesise();
  Finish(samples, kClipPeakDbfs, kFadeInSeconds, kFadeOutSeconds);
  return samples;
}

}  // namespace clipsynth
