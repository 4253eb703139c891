// The spa scenes' tool bars as a child sees them: on a 16:9 screen and on a phone held upright
// (the game in a 4:3 band), before the first scroll and after every scroll step, each tool icon
// that is drawn at all is drawn whole, inside the cream card of the bar's panel (not over its
// frame, not below it), the panel itself is drawn whole, and the icon of every stage is in view
// when its stage is open. Checked on the draw list the renderer uses, so the masks count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "platform/engine.hpp"
#include "platform/reflection.hpp"
#include "platform/ui.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

using test::TempDir;

// The cream card inside the lavender frame of shared/panel.svg (512 x 384): x 38..474, y 34..330
// from the top, inside the card's outline.
constexpr float kCardLeft = 38.0f / 512, kCardRight = 38.0f / 512, kCardTop = 34.0f / 384, kCardBottom = 54.0f / 384;

struct Box {
    float x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool contains(const Box& o, float slack) const {
        return o.x0 >= x0 - slack && o.x1 <= x1 + slack && o.y0 >= y0 - slack && o.y1 <= y1 + slack;
    }
    Box meet(const Box& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.x0 << ", " << b.y0 << " .. " << b.x1 << ", " << b.y1 << "]";
}

// A rect in world space (the bars are never turned, so its corners span it).
Box worldBox(const RectTransform& rt) {
    const auto c = rt.worldCorners();
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const Vec3& p : c) b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
    return b;
}

Box card(const Box& panel) {
    const float w = panel.x1 - panel.x0, h = panel.y1 - panel.y0;
    return {panel.x0 + w * kCardLeft, panel.y0 + h * kCardBottom, panel.x1 - w * kCardRight, panel.y1 - h * kCardTop};
}

bool isUnder(const GameObject& o, const GameObject& root) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

struct Bar {
    const char* scene;
    const char* bar;      // the sliding bar, which holds Panel and Content
    const char* scroll;   // the scroll component's object, class and operation
    const char* scrollClass;
    const char* scrollOp;
    int stages;           // stages 0 .. stages-1; the bar scrolls before stages 4 ..
    const char* hide;     // the bar's tween that slides it out while a tool works
};

const Bar kBars[] = {
    {"FacialSPA", "Canvas/ToolBar", "ScrollView", "ScrollViewS", "scrollContent", 12, "Back"},
    {"HandSPA", "Canvas/Dock/ToolBar", "ScrollView", "ScrollViewHand", "Scrollnext", 7, "Back"},
    {"BackSPA", "Canvas/ToolBar", "ScrollView", "BackScrolView", "scrollContent", 11, "Forward"},
    {"FootSPA", "Canvas/ToolBar", "ScrollView", "ScrollViewFoot", "scrollContent", 7, "Back"},
    {"HairSPA", "Canvas/ToolBar", "ScrollView", "ScrollViewHair", "ScrolltoNext", 7, "Back"},
};

struct Shape {
    const char* name;
    Vec2 size;
};
const Shape kShapes[] = {{"16:9", {1280, 720}}, {"phone held upright", {1080, 2340}}, {"phone held sideways", {2340, 1080}}};

// The scene on a headless screen of the shape, a few frames in.
bool start(GameApp& app, const TempDir& data, const Bar& bar, const Shape& shape) {
    GameOptions o;
    o.contentDir = SPA_SOURCE_CONTENT;
    o.dataDir = data.path();
    o.headless = true;
    o.scene = bar.scene;
    o.screen = shape.size;
    std::string err;
    if (!app.init(o, err) || !app.loadFirstScene()) {
        ADD_FAILURE() << err;
        return false;
    }
    for (int k = 0; k < 3; ++k) app.frame();
    return true;
}

// What the main camera shows, in world units (on a phone held upright, the band the game is
// drawn in).
Box inView(const Engine& e) {
    const Camera* cam = e.mainCamera();
    const Vec2 view = e.screenSize();
    const Vec3 lo = cam->screenToWorld({0, 0, 0}), hi = cam->screenToWorld({view.x, view.y, 0});
    return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y)};
}

TEST(ToolBarFit, EveryDrawnIconSitsWholeInsideThePanelsCardAtEveryScrollStep) {
    for (const Bar& bar : kBars) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(bar.scene) + " on " + shape.name);
            TempDir data;
            GameApp app;
            ASSERT_TRUE(start(app, data, bar, shape));
            Engine& e = app.engine();
            GameObject* toolBar = e.findByPath(bar.bar);
            ASSERT_NE(toolBar, nullptr);
            GameObject* panel = e.findByPath(std::string(bar.bar) + "/Panel");
            GameObject* content = e.findByPath(std::string(bar.bar) + "/Content");
            GameObject* scroller = e.findByPath(bar.scroll);
            ASSERT_TRUE(panel && content && scroller);
            Component* scroll = scroller->getComponent(bar.scrollClass);
            ASSERT_NE(scroll, nullptr);
            // The tool icons: Content's children with a button, in stage order.
            std::vector<GameObject*> icons;
            for (const auto& ch : content->children())
                if (ch->getComponent("Button")) icons.push_back(ch.get());
            ASSERT_EQ(static_cast<int>(icons.size()), bar.stages);

            ASSERT_NE(e.mainCamera(), nullptr);
            const Box screen = inView(e);
            const float slack = 0.01f;  // world units (under a pixel)
            for (int step = 0; step <= bar.stages - 4; ++step) {
                SCOPED_TRACE("after " + std::to_string(step) + " scroll steps");
                if (step > 0) {
                    ASSERT_EQ(callOperation(*scroll, bar.scrollOp, nullptr), "");
                }
                const UiDrawList list = UiDrawList::build(e);
                const Box cardBox = card(worldBox(*panel->getComponent<RectTransform>()));
                EXPECT_TRUE(screen.contains(cardBox, slack)) << "the panel's card " << cardBox << " is on screen " << screen;
                std::vector<bool> whole(icons.size(), false);
                bool panelDrawn = false;
                for (const auto& el : list.elements()) {
                    const GameObject& owner = el.graphic->gameObject();
                    Box clip{-1e9f, -1e9f, 1e9f, 1e9f};
                    for (const UiDrawList::Clip* c = el.clip; c; c = c->outer) clip = clip.meet(worldBox(*c->rect));
                    const Box box = worldBox(*el.rect);
                    if (&owner == panel) {
                        panelDrawn = true;
                        EXPECT_TRUE(clip.contains(box, slack)) << "the panel is cut by " << clip;
                        continue;
                    }
                    const auto icon = std::find_if(icons.begin(), icons.end(), [&](GameObject* i) { return isUnder(owner, *i); });
                    if (icon == icons.end() || box.meet(clip).empty()) continue;
                    SCOPED_TRACE((*icon)->name() + " (" + owner.name() + ")");
                    EXPECT_TRUE(clip.contains(box, slack)) << box << " is cut by the mask " << clip;
                    EXPECT_TRUE(cardBox.contains(box, slack)) << box << " is outside the panel's card " << cardBox;
                    if (&owner == *icon) whole[static_cast<std::size_t>(icon - icons.begin())] = true;
                }
                EXPECT_TRUE(panelDrawn);
                // Before the first scroll stages 0..3 are played; after step s, stage 3 + s.
                const int first = step == 0 ? 0 : 3 + step, last = step == 0 ? 3 : 3 + step;
                for (int s = first; s <= last; ++s) EXPECT_TRUE(whole[static_cast<std::size_t>(s)]) << "stage " << s << "'s icon in view";
            }
        }
    }
}

// Slid out while a tool works, the bar (its frame and the hint hands with it) leaves the screen
// whole, on the widest phone too; slid back, it is where it was.
TEST(ToolBarFit, TheBarSlidesWhollyOutOfViewAndBack) {
    for (const Bar& bar : kBars) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(bar.scene) + " on " + shape.name);
            TempDir data;
            GameApp app;
            ASSERT_TRUE(start(app, data, bar, shape));
            Engine& e = app.engine();
            GameObject* toolBar = e.findByPath(bar.bar);
            ASSERT_NE(toolBar, nullptr);
            const Vec3 home = toolBar->transform().localPosition();
            Component* tweens = toolBar->getComponent("TweenAnimation");
            ASSERT_NE(tweens, nullptr);
            ASSERT_EQ(callOperation(*tweens, "restartById", bar.hide), "");
            for (int k = 0; k < 60; ++k) app.frame();
            const Box screen = inView(e);
            const UiDrawList list = UiDrawList::build(e);
            for (const auto& el : list.elements()) {
                if (!isUnder(el.graphic->gameObject(), *toolBar)) continue;
                const Box box = worldBox(*el.rect);
                EXPECT_TRUE(box.meet(screen).empty()) << el.graphic->gameObject().name() << " " << box << " still in view " << screen;
            }
            const std::string back = std::string(bar.hide) == "Back" ? "Forward" : "Back";
            ASSERT_EQ(callOperation(*tweens, "restartById", back), "");
            for (int k = 0; k < 60; ++k) app.frame();
            const Vec3 now = toolBar->transform().localPosition();
            EXPECT_NEAR(now.x, home.x, 0.01f);
            EXPECT_NEAR(now.y, home.y, 0.01f);
        }
    }
}

// The bars of fixed buttons hold them the same way, inside their panel's card: the hand spa's
// nail-care side bar once it has slid in, the facial spa's makeup categories once they show.
TEST(ToolBarFit, TheFixedBarsButtonsSitInsideTheirPanelsCard) {
    struct Row {
        int bar;              // the scene, as kBars[bar]
        const char* wake;     // an object to activate first, or ""
        const char* slideIn;  // an object whose tween "Open" brings the bar in, or ""
        const char* holder;   // the buttons' parent
        const char* panel;    // the object with the panel's picture
        int buttons;
    };
    const Row rows[] = {
        {1, "", "Canvas/SideDock/SideBar", "Canvas/SideDock/SideBar", "Canvas/SideDock/SideBar/Panel", 4},
        {0, "Canvas/MakeupItem", "", "Canvas/MakeupItem/Categories", "Canvas/MakeupItem/Categories", 8},
    };
    for (const Row& row : rows) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(row.holder) + " on " + shape.name);
            TempDir data;
            GameApp app;
            ASSERT_TRUE(start(app, data, kBars[row.bar], shape));
            Engine& e = app.engine();
            if (*row.wake) {
                GameObject* w = e.findByPath(row.wake);
                ASSERT_NE(w, nullptr);
                w->setActive(true);
            }
            if (*row.slideIn) {
                GameObject* bar = e.findByPath(row.slideIn);
                ASSERT_NE(bar, nullptr);
                ASSERT_EQ(callOperation(*bar->getComponent("TweenAnimation"), "restartById", "Open"), "");
            }
            for (int k = 0; k < 60; ++k) app.frame();
            GameObject* holder = e.findByPath(row.holder);
            GameObject* panel = e.findByPath(row.panel);
            ASSERT_TRUE(holder && panel);
            const Box cardBox = card(worldBox(*panel->getComponent<RectTransform>()));
            EXPECT_TRUE(inView(e).contains(cardBox, 0.01f)) << cardBox;
            int buttons = 0;
            for (const auto& ch : holder->children()) {
                if (!ch->getComponent("Button")) continue;
                ++buttons;
                const Box box = worldBox(*ch->getComponent<RectTransform>());
                EXPECT_TRUE(cardBox.contains(box, 0.01f)) << ch->name() << " " << box << " is outside the panel's card " << cardBox;
            }
            EXPECT_EQ(buttons, row.buttons);
        }
    }
}

}  // namespace
}  // namespace spa
