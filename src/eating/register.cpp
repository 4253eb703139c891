/*
 * Adds the eating room's single component class to the shared registry.
 */
#include "eating/register.hpp"

#include "eating/eating_scene.hpp"
#include "platform/reflection.hpp"

namespace spa {

void registerEatingComponents() { Registry::instance().add<Eating_scene>(); }

}  // namespace spa
