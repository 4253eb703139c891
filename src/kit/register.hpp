#pragma once
namespace spa {
// Registers the interaction kit's component classes with the class registry.
void registerKitComponents();
}  // namespace spa
