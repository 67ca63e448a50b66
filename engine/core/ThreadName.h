// Names the calling thread for the system's tools and our benchmarks, which tell our threads
// ("sb-decode", "sb-fetch", ...) from the libraries' by it; at most 15 characters are kept. Any thread.
#pragma once

#include <pthread.h>

namespace engine {

inline void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace engine
