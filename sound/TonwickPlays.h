// Lookups shared by the sound-effect and music plays of the sound manager. Main thread only.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "sound/Tonwick.h"

namespace Vintrel::Tonwick::plays {

inline Tonwick::ChannelList::const_iterator FindById(const Tonwick::ChannelList& list, int id) {
  return std::find_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; });
}

// The entry of this very play: its id and its own channel object. A later play that drew the
// same id after this one was stopped or evicted has another object.
inline Tonwick::ChannelList::iterator FindPlay(Tonwick::ChannelList& list, int id, const engine::SceneObject* go) {
  return std::find_if(list.begin(), list.end(), [id, go](const auto& e) { return e.first == id && e.second == go; });
}

inline void Notify(const Tonwick::CompletionCallback& onComplete, int id) {
  if (!onComplete) return;
  // A faulty callback must not leave the play half-finished: log it and go on.
  engine::Engine::Guard("Tonwick completion callback", [&] { onComplete(id); });
}

// Destroys every channel object under `container` (null: none).
inline void DestroyChannels(engine::SceneObject* container) {
  if (!container) return;
  // Destroy detaches each child at once, so walk a copy of the list.
  std::vector<engine::SceneObject*> channels;
  for (const auto& child : container->children()) channels.push_back(child.get());
  for (auto* channel : channels) engine::Destroy(channel);
}

}  // namespace Vintrel::Tonwick::plays
