// The benchmarks' baseline: the least an SDL2 program can do for what the app does. It opens a
// window, presents one frame, and on each click release queues a short tone on a 48 kHz stereo
// float device with the same buffer as the app's. It prints, on standard error and in the app's
// debug-log wording, when it first presented and when a tone's first sample was rendered, on the
// steady clock, so that a benchmark can set them beside the app's. With --no-audio it opens no
// device and only waits for window events: the CPU floor of an idle window. With --software it
// draws with SDL's software renderer on the window's plain framebuffer, as the app does, instead
// of SDL's default (a GL renderer where there is one). Exits on a close or a key.
// Usage: trivial_sdl [--audio-buffer FRAMES] [--no-audio] [--software]
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> gToneRequested{false};
std::atomic<long long> gToneStartedAt{0};
int gPhase = 0;
int gRemaining = 0;

long long SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Render(void*, Uint8* stream, int bytes) {
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  if (gToneRequested.exchange(false)) {
    gRemaining = 48000 / 10;
    gPhase = 0;
    gToneStartedAt.store(SteadyNanoseconds());
  }
  for (int i = 0; i < frames; ++i) {
    float v = 0;
    if (gRemaining > 0) {
      v = 0.25f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(gPhase++) / 48000.0f);
      --gRemaining;
    }
    out[2 * i] = out[2 * i + 1] = v;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int buffer = 256;
  bool audio = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--audio-buffer") == 0 && i + 1 < argc) buffer = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--no-audio") == 0) audio = false;
    else if (std::strcmp(argv[i], "--software") == 0) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO | (audio ? SDL_INIT_AUDIO : 0)) != 0) {
    std::fprintf(stderr, "trivial_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(buffer);
  want.callback = Render;
  const SDL_AudioDeviceID device = audio ? SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0) : 0;
  if (!renderer || (audio && device == 0)) {
    std::fprintf(stderr, "trivial_sdl: %s\n", SDL_GetError());
    return 1;
  }
  if (audio) SDL_PauseAudioDevice(device, 0);
  SDL_SetRenderDrawColor(renderer, 40, 40, 60, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  std::fprintf(stderr, "[debug] timing: frame presented at %lld ns\n", SteadyNanoseconds());

  long long reported = 0;
  for (bool running = true; running;) {
    SDL_Event e;
    // With audio it looks every 5 ms for a tone to report; without, it sleeps until an event.
    if (audio ? SDL_WaitEventTimeout(&e, 5) : SDL_WaitEvent(&e)) {
      if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN) running = false;
      if (e.type == SDL_MOUSEBUTTONUP) gToneRequested.store(true);
    }
    const long long started = gToneStartedAt.load();
    if (started != reported) {
      std::fprintf(stderr, "[debug] timing: first sound at %lld ns\n", started);
      reported = started;
    }
  }
  if (audio) SDL_CloseAudioDevice(device);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
