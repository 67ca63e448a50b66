// The type builder, declared only: a component header declares its description with it,
// `static void Describe(engine::TypeBuilder<T>& type);`, and defines it in its .cpp, which
// includes "engine/reflect/TypeRegistry.h". Keeps the registry out of the component headers.
#pragma once

namespace engine {

template <class T>
class TypeBuilder;

}  // namespace engine
