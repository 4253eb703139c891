/*
 * Adds both demo scenes' component classes to the shared class registry: three for the sponge
 * scene, five for the kit scene.
 */
#include "demo/register.hpp"

#include "demo/demo_components.hpp"
#include "demo/kit_demo.hpp"

namespace spa {

void registerDemoComponents() {
    auto& r = Registry::instance();
    r.add<DemoScore>();
    r.add<DemoSponge>();
    r.add<DemoScrubber>();
    r.add<KitDemoScrollView>();
    r.add<KitDemoController>();
    r.add<KitDemoSoap>();
    r.add<KitDemoShower>();
    r.add<KitDemoTowel>();
}

}  // namespace spa
