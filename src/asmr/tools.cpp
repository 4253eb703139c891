// The ASMR scene's tools (see tools.hpp).
#include "asmr/tools.hpp"

#include <array>
#include <functional>
#include <string_view>

#include "asmr/mainscene.hpp"
#include "asmr/sound.hpp"
#include "kit/effects.hpp"
#include "platform/animation.hpp"
#include "platform/camera.hpp"
#include "platform/hash_tween.hpp"
#include "platform/particles.hpp"
#include "platform/physics.hpp"
#include "platform/tween.hpp"
#include "shell/game_manager.hpp"

namespace spa {

namespace {

GameManager1& manager() { return GameManager1::Instance(); }
Mainscene* scene() { return Mainscene::Instance.get(); }
void on(std::initializer_list<int> items) {
    if (Mainscene* m = scene()) m->on(items);
}
void off(std::initializer_list<int> items) {
    if (Mainscene* m = scene()) m->off(items);
}
// The helpers from here to child() take null and do nothing with it, so an item or child that the
// scene lacks costs one step and the rest of the action still runs.
void restart(GameObject* o, const char* id) {
    if (o) TweenAnimation::restart(*o, id);
}
void box(GameObject* o, bool enabled) {
    if (!o) return;
    if (auto* b = o->getComponent<BoxCollider2D>()) b->setEnabled(enabled);
}
// Removes the box for good, where box() can switch it on again. Several callers use the missing
// box as their sign that a spot is done.
void destroyBox(GameObject* o) {
    if (!o) return;
    if (auto* b = o->getComponent<BoxCollider2D>()) engine().destroy(*b);
}
void imageOn(GameObject* o, bool enabled) {
    if (!o) return;
    if (auto* img = o->getComponent<Image>()) img->setEnabled(enabled);
}
void particles(GameObject* o, bool play) {
    if (!o) return;
    if (auto* p = o->getComponent<ParticleSystem>()) play ? p->play() : p->stop();
}
// Null in gives null out, so lookups can be nested, as in child(child(&other, 0), 1).
GameObject* child(GameObject* o, int k) { return o ? o->child(k) : nullptr; }

// ---- what a tool does when it is pressed, by its object name (or tag) -------------------------

enum class Carrier { Canvas, World };

// What a press hands to its action. It holds references to the tool and to the drag that took the
// press, so it is good for the length of the call and must not be stored.
struct PressContext {
    GameObject& tool;
    Component& ownDrag;
    Carrier carrier;
    // "Disable the own drag": the canvas drag switches itself off, the world Drag goes.
    void dropOwnDrag() const {
        if (carrier == Carrier::World) engine().destroy(ownDrag);
        else ownDrag.setEnabled(false);
    }
};

// The plain function pointer takes lambdas without captures only, so an action gets all it needs
// from the context and the helpers above.
struct NameAction {
    std::string_view name;
    void (*act)(const PressContext&);
};

void movetoplaceAndDrop(const PressContext& c) {
    // The drag goes together with the start of the tween, so that the pointer does not pull the
    // tool while the tween moves it.
    restart(&c.tool, "Movetoplace");
    c.dropOwnDrag();
}

// Rows are matched by the exact object name. The size is written out: with fewer than 14 rows the
// rest would have an empty name and a null act, so change the size along with the rows.
constexpr std::array<NameAction, 14> kPressActions{{
    {"Soaptool",
     [](const PressContext& c) {
         // A set check1 is used up by this press: the soap goes to its place, the scene moves on
         // and the flag is cleared. With the flag unset the press makes the soap work, and the box
         // switched on there is what lets the spots' Collision notice it.
         if (manager().check1) {
             c.ownDrag.setEnabled(false);  // both drags only switch off here
             restart(&c.tool, "Movetoplace");
             if (Mainscene* m = scene()) m->Nextsoapworking();
             manager().check1 = false;
         } else {
             particles(child(&c.tool, 4), true);
             asmr::startLoop(0);
             box(&c.tool, true);
         }
     }},
    {"Shower",
     [](const PressContext& c) {
         // showerReleased() undoes these three steps, so a step added here needs its counterpart
         // there.
         particles(child(&c.tool, 0), true);
         asmr::startLoop(1);
         box(child(&c.tool, 1), true);
     }},
    {"Lenspicker",
     [](const PressContext& c) {
         movetoplaceAndDrop(c);
         // Tells FInishLens1 which lens is being finished; Lenspicker1 leaves the flag as it is.
         manager().check1 = true;
     }},
    {"Lenspicker1", movetoplaceAndDrop},
    {"hair",
     [](const PressContext& c) {
         auto* img = c.tool.getComponent<Image>();
         if (!img) return;
         // Each press takes a tenth off the fill. From a full 1.0 the eighth press brings it to
         // about 0.2, which ends the step: the items are switched and the object is destroyed.
         img->setFillAmount(img->fillAmount() - 0.1f);
         if (img->fillAmount() <= 0.2f) {
             on({32, 30, 31, 33});
             off({38});
             engine().destroy(c.tool);
         }
     }},
    {"Bandage3",
     [](const PressContext& c) {
         off({32});
         restart(&c.tool, "Movetoplace");
         // A canvas drag stays enabled here, unlike with dropOwnDrag(); only the world Drag is
         // removed.
         if (c.carrier == Carrier::World) engine().destroy(c.ownDrag);
     }},
    {"Bandage4",
     [](const PressContext& c) {
         off({36});
         restart(&c.tool, "Movetoplace");
         if (c.carrier == Carrier::World) engine().destroy(c.ownDrag);
     }},
    {"EyeBandage",
     [](const PressContext& c) {
         off({41});
         movetoplaceAndDrop(c);
     }},
    {"EyeBandage1",
     [](const PressContext& c) {
         off({41});
         movetoplaceAndDrop(c);
     }},
    {"tube",
     [](const PressContext& c) {
         if (GameObject* k = child(&c.tool, 1)) k->setActive(false);
         // The pulse rests from the press on; Collision1 switches it on again when the tube meets
         // a dab of cream.
         if (auto* p = c.tool.getComponent<PulseEffect>()) p->setEnabled(false);
     }},
    {"towel",
     [](const PressContext& c) {
         off({41});
         // Only the world Drag starts the loop, but both drags stop loop 0 on release.
         if (c.carrier == Carrier::World) asmr::startLoop(0);
     }},
    {"wipe1", movetoplaceAndDrop},
    {"wipe3", movetoplaceAndDrop},
    {"dustremover",
     [](const PressContext& c) {
         // check1 is only read here, so the choice of tween stays the same until another step
         // changes the flag.
         restart(&c.tool, manager().check1 ? "Movetoplace" : "Movetoplace1");
         c.ownDrag.setEnabled(false);
     }},
}};

void maskOrBottle(const PressContext& c) {
    // Reached only when no row of the table matches. A name unknown here as well does nothing, so
    // a tool without a press action can use the same drags.
    const std::string& n = c.tool.name();
    if (n == "mask") {
        off({64, 56, 50, 41, 71});
        restart(&c.tool, "Movein");
        c.dropOwnDrag();
    } else if (n == "dropbottle") {
        // The flag tells two bottles of the same name apart. While it is set, a press hides item
        // 69 and plays Moveintoplace1, then clears it; the next press therefore hides item 70 and
        // plays Moveintoplace2.
        if (manager().check13) {
            off({69});
            restart(&c.tool, "Moveintoplace1");
            manager().check13 = false;
        } else {
            restart(&c.tool, "Moveintoplace2");
            off({70});
        }
        c.dropOwnDrag();
    }
}

void pressActions(const PressContext& c) {
    // The tag is tested before the names, so a tool tagged "wipes" never reaches the table,
    // whatever it is called. The wipe is put at its fixed starting place before its animator is
    // switched on.
    if (c.tool.compareTag("wipes")) {
        c.tool.transform().setPosition({143, -804, 0});
        if (auto* a = c.tool.getComponent<Animator>()) a->setEnabled(true);
        if (Mainscene* m = scene()) m->Enablesounds();
        engine().destroy(c.ownDrag);
        return;
    }
    // Leaves with the first match, so at most one row runs for a press.
    for (const NameAction& a : kPressActions)
        if (a.name == c.tool.name()) return a.act(c);
    maskOrBottle(c);
}

// The shower's water and its rinsing part stop when it is let go (both drags).
void showerReleased(GameObject& tool) {
    if (tool.name() != "Shower") return;
    particles(child(&tool, 0), false);
    asmr::stopLoop(1);
    box(child(&tool, 1), false);
}

}  // namespace

// ---- ASMR_MyDragScript1 ------------------------------------------------------------------------

void ASMR_MyDragScript1::bind(ClassBuilder<ASMR_MyDragScript1>& b) {
    b.field("Indicate", &ASMR_MyDragScript1::Indicate, {{"No", 0}, {"Yes", 1}})
        .field("IndicatorImg", &ASMR_MyDragScript1::IndicatorImg)
        .field("IndicatorImg2", &ASMR_MyDragScript1::IndicatorImg2);
}

void ASMR_MyDragScript1::start() {
    Super::start();
    // The canvas is found by its object name; if there is none, the field stays as Super::start()
    // left it.
    if (GameObject* c = engine().find("Canvas"))
        if (auto* cv = c->getComponent<Canvas>()) canvas = cv;
}

void ASMR_MyDragScript1::indicator(bool shown) {
    if (Indicate == ASMR_Indicator::Yes && IndicatorImg) IndicatorImg->setActive(shown);
}

void ASMR_MyDragScript1::onPointerDown(const PointerEvent& e) {
    // Every press takes the place to come back to anew.
    StartPosition = transform().position();
    LocalPosition = transform().localPosition();
    indicator(true);
    // The base class takes the press before the room's action does. An action may switch this drag
    // off, and in this order that is the last word.
    Super::onPointerDown(e);
    asmr::sound(1);
    pressActions({gameObject(), *this, Carrier::Canvas});
}

void ASMR_MyDragScript1::onDrag(const PointerEvent& e) {
    indicator(false);
    Super::onDrag(e);
}

void ASMR_MyDragScript1::onPointerUp(const PointerEvent& e) {
    indicator(false);
    Super::onPointerUp(e);
    asmr::stopLoop(0);
    asmr::stopLoop(1);
    // The press switched this box on; taking it away on release keeps a soap that nobody holds
    // from foaming the spots it lies on.
    if (gameObject().name() == "Soaptool") box(&gameObject(), false);
    showerReleased(gameObject());
}

void ASMR_MyDragScript1::onDisable() {
    Super::onDisable();
    // A press action can switch the drag off while the tool is still held. The raycasts are given
    // back here, so that the tool can be touched again in that case too.
    if (canvasgroup) canvasgroup->setBlocksRaycasts(true);
}

// ---- Drag --------------------------------------------------------------------------------------

void Drag::bind(ClassBuilder<Drag>& b) {
    b.field("screenPoint", &Drag::screenPoint).field("offset", &Drag::offset);
    b.field("ActionDownEvent", &Drag::ActionDownEvent)
        .field("ActionMoveEvent", &Drag::ActionMoveEvent)
        .field("ActionUpEvent", &Drag::ActionUpEvent);
}

// Finds the world point under the pointer at the depth screenPoint.z. Without a camera it returns
// false and leaves out unchanged, so callers must test the result before using the point.
bool Drag::pointerWorld(Vec3& out) {
    Camera* cam = Camera::main();
    if (!cam) {
        warned_("camera", "Drag on \"{}\": the scene has no camera; the tool does not follow", gameObject().path());
        return false;
    }
    const Vec2 p = engine().pointer().position;
    out = cam->screenToWorld({p.x, p.y, screenPoint.z});
    return true;
}

void Drag::onPointerPress() {
    const Vec3 pos = transform().position();
    // Keeps the distance between tool and pointer, so the tool does not jump on the first move.
    // With the tool at x 5 and the pointer at 3 the offset is 2; a pointer moved to 4 then puts
    // the tool at 6.
    if (Vec3 p; pointerWorld(p)) offset = pos - p;
    setPosOnUP = pos.xy();
    asmr::sound(1);
    pressActions({gameObject(), *this, Carrier::World});
    // Comes after the built-in action, so the scene's own bindings see the items as that action
    // left them.
    if (!ActionDownEvent.empty()) invokeBindings(ActionDownEvent);
}

void Drag::onPointerDrag() {
    if (Vec3 p; pointerWorld(p)) transform().setPosition(p + offset);
    if (!ActionMoveEvent.empty()) invokeBindings(ActionMoveEvent);
}

void Drag::onPointerRelease() {
    // Only x and y of the pressed place were kept, and z becomes 0: a tool picked up at (2, 3, -1)
    // comes back to (2, 3, 0).
    transform().setPosition({setPosOnUP.x, setPosOnUP.y, 0});
    asmr::stopLoop(0);
    asmr::stopLoop(1);
    showerReleased(gameObject());
    if (gameObject().name() == "towel") asmr::stopLoop(0);
    if (!ActionUpEvent.empty()) invokeBindings(ActionUpEvent);
}

// ---- Collision ---------------------------------------------------------------------------------

namespace {
// Returns the place of the name in the list, or -1 for any other object. The order matters: the
// number is passed to Finishpicker1 and indexes kHidden in Collision1, so damagskin2 must stay
// number 1.
int plasterSpot(const std::string& name) {
    constexpr std::array<std::string_view, 3> kSpots{"damagskin1", "damagskin2", "damagskin3"};
    for (int k = 0; k < 3; ++k)
        if (name == kSpots[static_cast<std::size_t>(k)]) return k;
    return -1;
}
}  // namespace

void Collision::onTriggerEnter(Collider& otherCollider) {
    // One component serves three kinds of object, told apart by what they touch: a carried plaster
    // on a damaged spot, a skin spot under the soap, and a spot that meets "boxc". The counts are
    // kept in the manager because each spot has a component of its own.
    GameObject& other = otherCollider.gameObject();
    Mainscene* m = scene();
    if (const int spot = plasterSpot(other.name()); spot >= 0) {
        if (m) {
            off({3});
            if (auto* img = m->image(3)) img->setEnabled(false);
        }
        // With its box off the spot cannot take a second plaster. The carried one is hidden
        // through the parent, and the images under the spot's child 0 appear in its place.
        box(&other, false);
        if (GameObject* p = gameObject().parent()) p->setActive(false);
        imageOn(child(&other, 0), true);
        if (GameObject* c2 = child(&other, 2)) c2->setActive(false);
        imageOn(child(child(&other, 0), 1), true);
        if (m) m->Finishpicker1(spot);
    } else if (other.name() == "Soaptool") {
        // A soap already finished (it goes at the end of the frame) foams nothing more, so the
        // soaping finishes once even when several spots meet it in the step of the 80th.
        if (other.destroyPending()) return;
        // The spot's own box goes off first, so that a spot is counted once however often the soap
        // passes over it.
        box(&gameObject(), false);
        imageOn(&gameObject(), true);
        if (!gameObject().getComponent<Scallings>()) gameObject().addComponent<Scallings>();
        // Spots 1 to 79 leave here and the 80th goes on to finish the soaping. SPritefilling and
        // the pimples in Collision1 count in the same variable, so each of these tasks depends on
        // the value it starts from.
        if (++manager().i < 80) return;
        asmr::stopLoop(0);
        asmr::taskFinish();
        if (m) m->Enable_colliders();
        engine().destroy(other);
        if (!m) return;
        if (!m->Allsprites.empty()) m->setSprite(24, m->Allsprites[0]);
        m->on({25, 26, 82, 19});
        m->off({20, 21, 23});
    } else if (other.name() == "boxc") {
        if (gameObject().destroyPending()) return;
        destroyBox(&gameObject());
        // The increment stands left of &&, so spots are counted even without a Mainscene. From the
        // 80th on, each further spot calls Showerenable() again.
        if (++manager().DRESSCOUNTER >= 80 && m) m->Showerenable();
        engine().destroy(gameObject());
    }
}

void Collision::onTriggerStay(Collider& otherCollider) {
    GameObject& other = otherCollider.gameObject();
    constexpr std::array<std::string_view, 4> kEyeSpots{"b1", "b2", "b3", "b4"};
    int spot = -1;
    for (int s = 0; s < 4; ++s)
        if (other.name() == kEyeSpots[static_cast<std::size_t>(s)]) spot = s;
    if (spot < 0 || other.destroyPending()) return;
    auto* img = other.getComponent<Image>();
    if (!img) return;
    // Each call while the tool stays on the spot takes 0.03 off its alpha. An opaque spot
    // therefore needs about 30 calls to reach 0.1, where it counts as wiped; lifting the tool only
    // pauses the fading.
    img->color = Color{1, 1, 1, img->color.a - 0.03f};
    if (img->color.a > 0.1f) return;
    // Same order as kEyeSpots: b3 is spot 2 and sets i_check3. The flag is set before the check
    // below, so the last spot finds all four set. The spots themselves are destroyed, which leaves
    // the flags as the record of what is done.
    bool* flags[4] = {&manager().i_check1, &manager().i_check2, &manager().i_check3, &manager().i_check4};
    *flags[spot] = true;
    img->color = Color{1, 1, 1, 0};
    eyeAreaFinishCheck();
    engine().destroy(other);
}

void Collision::eyeAreaFinishCheck() {
    const GameManager1& g = manager();
    // Called after each wiped spot, in whatever order they are done; only the call that finds all
    // four flags set goes on.
    if (!(g.i_check1 && g.i_check2 && g.i_check3 && g.i_check4)) return;
    asmr::stopLoop(0);
    if (Mainscene* m = scene()) {
        for (int n : {46, 47, 48, 49})
            if (Image* img = m->image(n)) img->color = Color{1, 1, 1, 0};
        asmr::taskFinish();
        m->restartTween(52, "Moveouit");
    } else {
        asmr::taskFinish();
    }
}

// ---- Collision1 --------------------------------------------------------------------------------

void Collision1::onTriggerEnter(Collider& otherCollider) {
    // For the plasters and the cream this component sits on a part of the tool, and the parent is
    // what moves. With the tweezers it is the other way round: the component sits on the pimple,
    // and the tool is the parent of the object that was hit.
    GameObject& other = otherCollider.gameObject();
    GameObject* parent = gameObject().parent();
    if (const int spot = plasterSpot(other.name()); spot >= 0) {
        // Indexed by the spot number: damagskin1 hides item 10, damagskin2 item 9 and damagskin3
        // item 5.
        constexpr int kHidden[3] = {10, 9, 5};
        if (Mainscene* m = scene())
            if (GameObject* o = m->item(kHidden[spot])) o->setActive(false);
        destroyBox(&other);
        if (GameObject* c2 = child(&other, 2)) c2->setActive(false);
        restart(parent, "Movetoskin");
    } else if (other.name() == "damageye") {
        off({11});
        destroyBox(&other);
        restart(parent, "Movetoskin");
    } else if (other.compareTag("cream")) {
        if (!other.getComponent<BoxCollider2D>()) return;  // this dab is done (its box goes at the frame's end)
        // Everything that turns or moves the dab is stopped before its angle is set to zero; an
        // effect still running could turn it again.
        if (auto* r = other.getComponent<RotationAnim>()) engine().destroy(*r);
        for (auto* h : other.getComponents<HashTweenComponent>()) h->stop();
        other.transform().setLocalEulerAngles({0, 0, 0});
        if (parent)
            if (auto* d = parent->getComponent<Drag>()) d->setEnabled(false);
        destroyBox(&other);
        // The pairs do not follow the numbers: the first dab plays pos3 and the third pos1.
        // handBack() waits for these same four names, so a tween added here has to be added there
        // too.
        constexpr std::array<std::pair<std::string_view, const char*>, 4> kMoves{
            {{"Creamindications1", "pos3"}, {"Creamindications2", "pos2"}, {"Creamindications3", "pos1"}, {"Creamindications4", "pos4"}}};
        for (const auto& [name, tween] : kMoves)
            if (other.name() == name) restart(parent, tween);
        imageOn(&other, false);
        if (parent)
            if (auto* p = parent->getComponent<PulseEffect>()) p->setEnabled(true);
        restart(child(&other, 0), "scalecream");
        asmr::sound(7);
        // The first three dabs hand the tube back after its glide. The fourth ends the task, and
        // the tube's drag stays off.
        if (++i >= 4) {
            asmr::taskFinish();
            if (Mainscene* m = scene()) m->Finishtube();
        } else if (parent) {
            startSequence(handBack(parent));
        }
    } else if (other.name() == "teuzer1") {
        GameObject* tweezers = other.parent();
        // The box is destroyed a few lines below, so a pimple without one has had its turn and
        // must not be counted again.
        if (!getComponent<Collision1>() || !gameObject().getComponent<BoxCollider2D>()) return;
        if (tweezers) {
            if (auto* d = tweezers->getComponent<Drag>()) engine().destroy(*d);
            box(tweezers, false);
        }
        destroyBox(&gameObject());
        off({80});
        on({86});
        asmr::sound(9);
        // The number of the tween runs one behind that of the pimple: pimple1 plays "movein" and
        // pimple3 plays "movein2".
        constexpr std::array<std::pair<std::string_view, const char*>, 5> kMoves{
            {{"pimple1", "movein"}, {"pimple2", "movein1"}, {"pimple3", "movein2"}, {"pimple4", "movein3"}, {"pimple5", "movein4"}}};
        for (const auto& [name, tween] : kMoves)
            if (gameObject().name() == name) restart(tweezers, tween);
        restart(child(&gameObject(), 0), "scaling");
        if (++manager().i >= 5) startSequence(pimplesDone(tweezers));
    }
}

// The tube squeezes a dab and glides on (onto the next dab, if the scene put one there). Where
// it stops with dabs still to do, the child gets it back: its drag was switched off for the
// glide and nothing else would switch it on again.
Sequence Collision1::handBack(Ref<GameObject> tube) {
    for (;;) {
        co_await nextFrame();
        // The Ref turns null when the tube is destroyed during the glide, so it is tested anew
        // after each wait.
        if (!tube) co_return;
        bool gliding = false;
        for (const char* id : {"pos1", "pos2", "pos3", "pos4"}) gliding = gliding || TweenAnimation::isPlaying(*tube, id);
        if (gliding) continue;
        // The count is read after the glide, not when it began. If the glide itself carried the
        // tube onto the fourth dab, the drag stays off, even though this sequence was started by
        // an earlier one.
        if (i < 4)
            if (auto* d = tube->getComponent<Drag>()) d->setEnabled(true);
        co_return;
    }
}

// The fifth pimple: 2.7 s, a cue; 1 s, item 55, the face's tweens, a cue, item 56. The
// tweezers go 3.2 s after the hit.
Sequence Collision1::pimplesDone(Ref<GameObject> tweezers) {
    co_await seconds(2.7);
    asmr::taskFinish();
    co_await seconds(0.5);
    if (tweezers) engine().destroy(*tweezers);
    co_await seconds(0.5);
    // Looked up only after the waits, since the scene may have gone in the meantime.
    if (Mainscene* m = scene()) {
        m->on({55});
        m->restartTween(24, "Movein3");
        m->restartTween(24, "scale3");
        asmr::taskFinish();
        m->on({56});
    }
}

// ---- SPritefilling -----------------------------------------------------------------------------

void SPritefilling::pressed() {
    // Locking the button first lets a pad count once and keeps a second emptying sequence from
    // starting on the same image.
    if (auto* b = getComponent<Button>()) b->setInteractable(false);
    if (GameObject* c = gameObject().child(1)) c->setActive(false);
}

void SPritefilling::Fillspriteanimm() {
    pressed();
    // The third press brings in item 12 at once, while its own pad is still emptying; empty()
    // gives its own cue later, when the pad is done.
    if (++manager().i >= 3) {
        on({12});
        asmr::taskFinish();
    }
    startSequence(empty());
}

void SPritefilling::Fillspriteanimm1() {
    pressed();
    if (Mainscene* m = scene()) m->Finisheyeplaster();
    startSequence(empty());
    on({84});
}

Sequence SPritefilling::empty() {
    auto* img = getComponent<Image>();
    for (;;) {
        co_await seconds(0.01);
        if (!img) co_return;
        // Takes 0.01 off after each wait of 0.01 s, so a full pad needs about 90 rounds, or at
        // least 0.9 s. It stops near 0.1 and hides the whole object with what is left.
        img->setFillAmount(img->fillAmount() - 0.01f);
        if (img->fillAmount() <= 0.1f) {
            asmr::taskFinish();
            gameObject().setActive(false);
            co_return;
        }
    }
}

// ---- Animatorfunctions -------------------------------------------------------------------------

void Animatorfunctions::bind(ClassBuilder<Animatorfunctions>& b) {
    // The strings are the names by which the animation events find these methods, so they have to
    // keep the scene's spelling exactly.
    b.op("Finishhandsanim", &Animatorfunctions::Finishhandsanim)
        .op("Finishwipesanim", &Animatorfunctions::Finishwipesanim)
        .op("FInishpicker", &Animatorfunctions::FInishpicker)
        .op("FInishLens1", &Animatorfunctions::FInishLens1)
        .op("Disablesoap", &Animatorfunctions::Disablesoap)
        .op("Enablecheck1", &Animatorfunctions::Enablecheck1)
        .op("Enablecheck2", &Animatorfunctions::Enablecheck2)
        .op("Finishlastanim", &Animatorfunctions::Finishlastanim);
}

void Animatorfunctions::ownAnimationOff() {
    if (auto* a = getComponent<Animator>()) a->setEnabled(false);
}

void Animatorfunctions::Finishhandsanim() {
    if (Mainscene* m = scene()) {
        m->on({52});
        m->off({50, 51});
        if (Image* img = m->image(49)) img->color = Color{1, 1, 1, 0};
        m->Animenable = false;
    }
    ownAnimationOff();
    asmr::stopLoop(3);
    asmr::taskFinish();
    // Comes last, when the items are already switched, and runs without a Mainscene too.
    done();
}

void Animatorfunctions::Finishwipesanim() {
    asmr::sound(12);
    ownAnimationOff();
    if (Mainscene* m = scene()) {
        m->off({55});
        m->restartTween(24, "Movein3");
        m->restartTween(24, "scale3");
    }
    asmr::taskFinish();
    done();
}

void Animatorfunctions::FInishpicker() {
    if (Mainscene* m = scene()) m->Enableagain();
    done();
}

void Animatorfunctions::FInishLens1() {
    if (Mainscene* m = scene()) {
        // With check1 set by Lenspicker, items 27 and 28 come on, item 29 turns and the flag is
        // cleared. The next call then turns item 28, which has to be on by that time.
        if (manager().check1) {
            m->Enablesecondagain();
            m->restartTween(29, "Rotate1");
            manager().check1 = false;
        } else {
            m->restartTween(28, "Rotate1");
        }
    }
    asmr::taskFinish();
    done();
}

void Animatorfunctions::Disablesoap() {
    // The animator goes off before the Drag comes on, so that the two do not both move the object.
    // The raycasts are needed as well, or the pointer would not reach it.
    ownAnimationOff();
    if (auto* d = getComponent<Drag>()) d->setEnabled(true);
    if (auto* g = getComponent<CanvasGroup>()) g->setBlocksRaycasts(true);
    if (Mainscene* m = scene()) m->Nextsoapworking();
}

void Animatorfunctions::Enablecheck1() { manager().check10 = true; }
void Animatorfunctions::Enablecheck2() { manager().check11 = true; }

void Animatorfunctions::Finishlastanim() {
    ownAnimationOff();
    if (Mainscene* m = scene()) {
        m->off({66, 65});
        m->blink(true);
        m->Animdisable = false;
        m->off({25, 26, 82});
        m->restartTween(24, "scalreturn");
        m->restartTween(24, "movebacks");
    }
    asmr::stopLoop(3);
    asmr::taskFinish();
    on({84});
    done();
}

// ---- StepSwitch --------------------------------------------------------------------------------

void StepSwitch::Next() {
    // Moves on only from a step that has another after it. With three steps, current goes from 1
    // to 2 and the next call does nothing; an empty list or a negative current also changes
    // nothing, and the objects in hide stay as they are.
    if (current + 1 >= static_cast<int>(steps.size()) || current < 0) return;
    for (auto& h : hide)
        if (h) h->setActive(false);
    // The old step goes off before the new one comes on, so an object that is also listed in hide
    // or in the old step still ends up shown. An empty entry shows nothing but counts as a step.
    if (GameObject* o = steps[static_cast<std::size_t>(current)].get()) o->setActive(false);
    ++current;
    if (GameObject* o = steps[static_cast<std::size_t>(current)].get()) o->setActive(true);
}

}  // namespace spa
