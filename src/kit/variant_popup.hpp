// The variant popup: a row of look variants for one tool (a soap, a roller ...), the first
// three free and the last ones locked until the player watches a rewarded video. A chosen
// variant shows in the popup's preview and on the tool; the popup's close button then makes
// the tool usable.
//
// Every popup of this kind does the same steps and differs only in names (its key prefix, the
// child index of the lock icon on a variant button, the fields it keeps its id, first sprite
// list, opener and tool parts under) and in what a choice changes, so VariantPopup does the
// steps and a named popup class is its VariantPopupNames plus show(j):
//
//   class SoapLooks : public VariantPopupOf<SoapLooks> {
//       SPA_COMPONENT(SoapLooks, VariantPopupOf<SoapLooks>)
//   public:
//       static constexpr VariantPopupNames names{"soap", 2, "unlockSoapID", "soapunlockReward",
//                                                "cleaningatoms", "soapparent", {"soapchild"}};
//   protected:
//       void show(int j) override;   // the preview and the tool take variant j
//   };
//
// Stored keys: prefix + id ("soap3") = 2 means that variant is open for good; any other value
// (or none) means locked. The lock icon of a locked variant goes only when the reward is paid:
// a video that never pays leaves the variant locked and shown locked. The reward is kept even
// when the popup has gone by the time the ad pays (the player left the scene).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/reflection.hpp"
#include "shell/sound.hpp"

namespace spa {

struct VariantPopupNames {
    std::string_view keyPrefix;  // "soap": keys "soap3" .. "soap5"
    int lockChild = 2;           // child index of the lock icon on each variant button
    std::string_view idField;    // the remembered id of the variant whose video was asked for
    std::string_view rewardOperation;
    std::string_view firstList;  // the sprite list whose length bounds allfals()
    std::string_view opener;     // the tool button disabled on a choice
    std::array<std::string_view, 2> toolParts{};  // made usable by the close button (collider, animator)
};

class VariantPopup : public Component {
    SPA_COMPONENT(VariantPopup, Component)
public:
    static constexpr int kFirstLocked = 3;
    static constexpr int kLastLocked = 5;
    static constexpr int kUnlockedValue = 2;
    static constexpr int kPickSound = 23;

    std::vector<Ref<GameObject>> buttons;  // index = variant id
    Ref<GameObject> closingbutton;         // carries a Button and an Animator
    Ref<SoundManager> Forsound;
    std::vector<std::string> firstList;
    Ref<GameObject> opener;
    Ref<GameObject> toolPart0, toolPart1;  // registered under the class's names
    int rememberedId = 0;

    static void bind(ClassBuilder<VariantPopup>& b);

    void awake() override;
    void start() override;

    // Clears the popup: close button still, preview hidden, every selection mark off.
    void allfals();
    // Choose variant j (ids outside the buttons are ignored).
    void selectionatoms(int j);
    // A locked variant's button: choose it if it is open, else ask for a rewarded video.
    void unlockOnWatchVideo(int ID);
    // The close button: the tool's parts take touches and animate.
    void ColliderEnables();
    // What the paid reward does: choose the remembered variant and store it open.
    void rewardPaid();

    std::string keyFor(int id) const { return std::string(names_.keyPrefix) + std::to_string(id); }
    bool unlocked(int id) const;
    GameObject* lockIcon(int id) const;
    const VariantPopupNames& popupNames() const { return names_; }

protected:
    explicit VariantPopup(const VariantPopupNames& n) : names_(n) {}
    virtual void registerInstance() = 0;
    // The preview object the popup shows for a choice (hidden by allfals()).
    virtual GameObject* preview() const = 0;
    // The preview and the tool take variant j of their sprite lists.
    virtual void show(int j) = 0;
    // After the lock icons are set when the popup first runs.
    virtual void locksSet() {}

private:
    static void reward(const Ref<VariantPopup>& self, std::string key, int id);
    const VariantPopupNames& names_;
    WarnOnce warned_;
};

template <class D> class VariantPopupOf : public VariantPopup {
public:
    static inline Ref<D> Instance;
    VariantPopupOf() : VariantPopup(D::names) {}
    static void bind(ClassBuilder<D>& b) {
        constexpr const VariantPopupNames& n = D::names;
        b.template field<int>(std::string(n.idField), &VariantPopup::rememberedId);
        b.template field<std::vector<std::string>>(std::string(n.firstList), &VariantPopup::firstList);
        b.template field<Ref<GameObject>>(std::string(n.opener), &VariantPopup::opener);
        if (!n.toolParts[0].empty()) b.template field<Ref<GameObject>>(std::string(n.toolParts[0]), &VariantPopup::toolPart0);
        if (!n.toolParts[1].empty()) b.template field<Ref<GameObject>>(std::string(n.toolParts[1]), &VariantPopup::toolPart1);
        b.op(std::string(n.rewardOperation), &VariantPopup::rewardPaid);
    }

protected:
    void registerInstance() override { Instance = static_cast<D*>(this); }
};

// Helpers for the pictures a popup swaps: the sprite of a UI image or of a world sprite,
// whichever the object has; false when it has neither.
bool setPicture(GameObject* o, const std::string& sprite);
// The sprite at index i of a list, or "" (a list shorter than the buttons is content's slip).
std::string pictureAt(const std::vector<std::string>& list, int i);

void registerVariantPopupComponents();

}  // namespace spa
