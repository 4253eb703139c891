// "The first one wins": the guard shared by every object the game keeps for its whole run
// (the sound objects, the haptic gate, the back key, Dont_Destroy).
//
// A scene may place its own copy so that it also works when opened on its own; when a copy
// wakes while an earlier instance is still alive, the copy removes its own object. The instance is a Ref, so once the kept object is gone (a test's engine ends, a
// non-persistent guard's scene unloads) the next copy takes over instead of deferring to a
// dead pointer. Destruction is deferred to the end of the frame, so a losing copy still
// gets its start() in that frame: components check isKept() before acting.
#pragma once

#include "platform/engine.hpp"

namespace spa {

// Returns true when self is (now) the kept instance. A later copy destroys its own object
// and returns false. With makePersistent the kept object survives scene loads.
template <class T> bool keepFirstInstance(Ref<T>& instance, T& self, bool makePersistent) {
    if (T* kept = instance.get(); kept && kept != &self) {
        self.engine().destroy(self.gameObject());
        return false;
    }
    instance = &self;
    if (makePersistent) self.engine().dontDestroyOnLoad(self.gameObject());
    return true;
}

template <class T> bool isKept(const Ref<T>& instance, const T& self) { return instance.get() == &self; }

}  // namespace spa
