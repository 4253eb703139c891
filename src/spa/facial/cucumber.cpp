// The facial spa's cucumber row (see cucumber.hpp).
#include "spa/facial/cucumber.hpp"

#include "spa/facial/steps.hpp"

namespace spa {

// Lays the two cucumber slices on the eyes and finishes the row once both are down. Each eye has
// its own EyesCum, and they meet only through the shared slider's i: the first slice raises it to
// 1, and the second finds it above 0 and starts fill(), which hands over to finishing().
void EyesCum::bind(ClassBuilder<EyesCum>& b) {
    Super::bind(b);
    b.field("cumberchild1", &EyesCum::cumberchild1)
        .field("cucumberchild2", &EyesCum::cucumberchild2)
        .field("EyesObject", &EyesCum::EyesObject)
        .field("Eyescucumbersprite", &EyesCum::Eyescucumbersprite)
        .field("EyesObect", &EyesCum::EyesObect)
        .field("steamberOBJ", &EyesCum::steamberOBJ);
}

void EyesCum::awake() {
    Super::awake();
    Instance = this;
}

void EyesCum::onTriggerEnter(Collider& other) {
    const bool first = values.own.matches(gameObject()) && values.target.matches(other.gameObject());
    const bool second = kSecondEye.matches(gameObject()) && kSecondSlice.matches(other.gameObject());
    if (first || second) hit(other);
}

void EyesCum::hit(Collider& slice) {
    vibrate();
    startWorking();
    soundIfIdle(25);
    eyesClosed();
    facial::showPicture(&gameObject(), true);  // the slice lies on the eye
    // A landed slice is switched off, so it cannot land and be counted a second time.
    slice.gameObject().setActive(false);
    ToolSlider* shared = treatment::slider(this);
    if (!shared) return;
    // The test comes before the increment below. The other way round, the first slice would see
    // its own count and start the fill alone.
    if (shared->i > 0 && !filling_) {
        filling_ = true;
        shared->show(slideval);
        startSequence(fill());
    }
    ++shared->i;
}

Sequence EyesCum::fill() {
    // Ten steps of 0.1 fill the bar. The first step is immediate, so the bar is full after about
    // 0.9 s and the last wait rounds it to one second.
    for (int k = 0; k < kFillSteps; ++k) {
        progress(0.1f);
        co_await seconds(0.1);
    }
    Ref<GameObject> passed = Eyescucumbersprite.size() > 1 ? Eyescucumbersprite[1] : Ref<GameObject>();
    startSequence(finishing(passed));
}

// The Ref is taken by value, so the sequence holds its own copy across the wait. It may be empty
// when the list has fewer than two entries, and then nothing extra is destroyed.
Sequence EyesCum::finishing(Ref<GameObject> passed) {
    co_await seconds(2);
    finish([&] {
        facial::nextStage(9, this);
        treatment::activate(steamberOBJ.get());
        sound(34);
        treatment::deactivate(EyesObect.get());
        eyesOpen();
        swapParticles();
        if (GameObject* p = passed.get()) treatment::destroy(p->parent());
        destroyParent();
    });
}

}  // namespace spa
