// The promotion tile and the promotion switch (see load_cp.hpp).
#include "crosspromo/load_cp.hpp"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "crosspromo/cp_manager.hpp"
#include "crosspromo/parental_gate.hpp"
#include "platform/application.hpp"
#include "platform/engine.hpp"
#include "platform/http.hpp"

namespace spa {

void LoadCp::bind(ClassBuilder<LoadCp>& b) {
    b.field("CpID", &LoadCp::CpID).field("YourRawImage", &LoadCp::YourRawImage).field("link", &LoadCp::link);
    b.op("OpenLink", &LoadCp::OpenLink);
}

void LoadCp::start() {
    if (Prefs::getInt("removeads", 0) == 1) {
        gameObject().setActive(false);
        return;
    }
    // Switched off before the record is looked up, so a tile without a record shows no picture
    // either.
    if (YourRawImage) YourRawImage->setEnabled(false);
    cpManager* m = cpManager::get();
    cpManager::Links* r = m ? m->record(CpID) : nullptr;
    if (!r) {
        warned_("record", "LoadCp on \"{}\": {}; the tile stays empty", gameObject().path(),
                m ? "CpID " + std::to_string(CpID) + " is not one of the " + std::to_string(m->_links.size()) + " records"
                  : std::string("there is no cpManager"));
        return;
    }
    // Picture and link are settled separately: a record may have one and still lack the other, and
    // then only the missing one is fetched.
    if (r->CpTexture) show(r->CpTexture->name);
    else startSequence(fetchPicture());
    if (!r->Link.empty()) link = r->Link;
    else startSequence(fetchText());
}

// Reached from start() when the picture is already there, otherwise from fetchPicture(). The
// element takes the picture by name; the button and the badge are optional.
void LoadCp::show(const std::string& pictureName) {
    if (!YourRawImage) return;
    YourRawImage->texture = pictureName;
    YourRawImage->setEnabled(true);
    if (auto* button = YourRawImage->gameObject().getComponent<Button>()) button->setInteractable(true);
    if (GameObject* badge = YourRawImage->gameObject().child(0)) badge->setActive(true);
}

Sequence LoadCp::fetchPicture() {
    cpManager* m = cpManager::get();
    cpManager::Links* r = m ? m->record(CpID) : nullptr;
    if (!r) co_return;
    auto req = web::Client::shared().getPicture(r->ImageUrl);
    while (pending(req)) co_await nextFrame();
    if (!req->ok()) co_return;
    // Frames have passed since the request began, so the manager and the record are looked up
    // afresh rather than through the old pointer.
    m = cpManager::get();
    r = m ? m->record(CpID) : nullptr;
    if (!r) co_return;
    // Stored in the shared record, so a tile with the same CpID that starts later finds the
    // picture without a request.
    r->CpTexture = req->picture();
    show(r->CpTexture->name);
}

Sequence LoadCp::fetchText() {
    cpManager* m = cpManager::get();
    // The count is taken once, before the first wait. With 3 records, this tile requests its own
    // record's text three times, each request starting after the previous one is done; without a
    // manager the count is 0 and nothing is requested.
    const std::size_t times = m ? m->_links.size() : 0;
    for (std::size_t k = 0; k < times; ++k) {
        m = cpManager::get();
        cpManager::Links* r = m ? m->record(CpID) : nullptr;
        if (!r) co_return;
        auto req = web::Client::shared().getText(r->TextUrl);
        while (pending(req)) co_await nextFrame();
        m = cpManager::get();
        // A failed round changes nothing, so a link stored by an earlier round survives. The
        // tile's own `link` field is not updated here.
        if (m && req->ok()) m->storeLink(CpID, *req);
    }
}

void LoadCp::OpenLink() {
    cpManager* m = cpManager::get();
    cpManager::Links* r = m ? m->record(CpID) : nullptr;
    // Read from the record and not from `link`, so an address that arrived after the tile started
    // is used.
    const std::string target = r ? r->Link : std::string();
    spdlog::info("link is {}", target);
    if (target.empty()) return;
    // Not even the question for an address that would not open.
    if (auto problem = web::linkProblem(web::trimLink(target))) {
        spdlog::warn("LoadCp on \"{}\": link not opened: {}", gameObject().path(), *problem);
        return;
    }
    ParentalGate* gate = ParentalGate::find();
    if (!gate) {
        warned_("gate", "LoadCp on \"{}\": the scene has no ParentalGate, so links stay closed", gameObject().path());
        return;
    }
    // The target is captured by value because the gate may run the action long after this function
    // has returned.
    gate->ask([target] { web::openLink(target); });
}

void LoadCp::describeState(Json& out) const {
    out["pictureShown"] = YourRawImage && YourRawImage->enabled();
    // Remains false when the tile has no picture element or that element has no button.
    out["interactable"] = false;
    if (YourRawImage)
        if (auto* button = YourRawImage->gameObject().getComponent<Button>()) out["interactable"] = button->interactable;
}

void CrossPromotion::bind(ClassBuilder<CrossPromotion>& b) {
    b.field("AdsArray", &CrossPromotion::AdsArray);
    b.op("CallCrossPromoAd", &CrossPromotion::CallCrossPromoAd);
}

void CrossPromotion::CallCrossPromoAd() {
    // One of the objects, drawn at random; the draw runs over the first only.
    const int i = Random::range(0, 1);
    // The bounds test covers an empty list, and the second test an unset entry; in both cases
    // nothing is shown.
    if (static_cast<std::size_t>(i) < AdsArray.size() && AdsArray[static_cast<std::size_t>(i)])
        AdsArray[static_cast<std::size_t>(i)]->setActive(true);
}

}  // namespace spa
