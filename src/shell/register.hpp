#pragma once
namespace spa {
// Registers the app shell's component classes (and the ad facade's) with the class registry.
void registerShellComponents();
}  // namespace spa
