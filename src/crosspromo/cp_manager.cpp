// The promotion records and their downloads (see cp_manager.hpp).
#include "crosspromo/cp_manager.hpp"

#include <spdlog/spdlog.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/application.hpp"
#include "platform/engine.hpp"
#include "shell/persistent.hpp"

namespace spa {

namespace {
// Downloaded texts go to the log cut to this length (one may be a whole web page).
constexpr std::size_t kLogText = 200;

// The cut counts bytes, not characters, and the suffix gives the full size: a 5000-byte page logs
// its first 200 bytes and then "... (5000 bytes)". Control characters other than the newline
// become '?'. The cast to unsigned char matters where char is signed: without it, bytes above 0x7F
// would compare as negative and be replaced too.
std::string shortText(const std::string& t) {
    std::string out;
    for (char c : t.substr(0, kLogText)) out += (static_cast<unsigned char>(c) < 0x20 && c != '\n') ? '?' : c;
    if (t.size() > kLogText) out += "... (" + std::to_string(t.size()) + " bytes)";
    return out;
}
}  // namespace

// The content fills the three parallel lists, not _links itself; awake() joins them into records.
void cpManager::bind(ClassBuilder<cpManager>& b) {
    b.field("_links.name", &cpManager::names_)
        .field("_links.TextUrl", &cpManager::textUrls_)
        .field("_links.ImageUrl", &cpManager::imageUrls_)
        .field("isAdBackendCall", &cpManager::isAdBackendCall)
        .field("AdsStatusLink", &cpManager::AdsStatusLink)
        .field("getAdsStatus", &cpManager::getAdsStatus)
        .field("bannerAdLink", &cpManager::bannerAdLink)
        .field("getBannerStatus", &cpManager::getBannerStatus)
        .field("AdsVersionID", &cpManager::AdsVersionID)
        .field("versionID", &cpManager::versionID);
}

bool cpManager::kept() const { return isKept(instance, *this); }

// The pointer leads into _links, so it holds only while the manager lives and the vector is not
// rebuilt. Code that waits for a frame looks the record up again by index instead of keeping the
// pointer.
cpManager::Links* cpManager::record(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= _links.size()) return nullptr;
    return &_links[static_cast<std::size_t>(i)];
}

void cpManager::awake() {
    // A later instance leaves here with its _links unbuilt; start() tests kept() again so that
    // such a duplicate does not download anything.
    if (!keepFirstInstance(instance, *this, true)) return;
    // The records from the content's parallel lists; a list shorter than the others leaves
    // its field empty in the last records (said once), it does not drop them.
    const std::size_t n = std::max({names_.size(), textUrls_.size(), imageUrls_.size()});
    if (names_.size() != n || textUrls_.size() != n || imageUrls_.size() != n)
        spdlog::warn("cpManager on \"{}\": _links.name, _links.TextUrl and _links.ImageUrl have {}, {} and {} entries; "
                     "the missing ones are empty",
                     gameObject().path(), names_.size(), textUrls_.size(), imageUrls_.size());
    // With 3 names, 3 text addresses and 2 picture addresses, n is 3 and record 2 has an empty
    // ImageUrl.
    _links.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
        if (i < names_.size()) _links[i].name = names_[i];
        if (i < textUrls_.size()) _links[i].TextUrl = textUrls_[i];
        if (i < imageUrls_.size()) _links[i].ImageUrl = imageUrls_[i];
    }
}

void cpManager::start() {
    if (!kept()) return;
    // The records must exist by now: both loops run over _links, which awake() fills.
    startSequence(pictures());
    startSequence(texts());
    if (isAdBackendCall) {
        startSequence(adsStatus());
        startSequence(bannerStatus());
        // A version such as "1.0.0" is not a plain number, so versionID then keeps the value it
        // had from the content.
        float v = 0;
        if (readNumber(Application::version(), v)) versionID = v;
    }
}

// The whole trimmed text has to be one number of at most 64 characters.
bool cpManager::readNumber(const std::string& text, float& out) {
    const std::string_view t = web::trimLink(text);
    if (t.empty() || t.size() > 64) return false;
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string s(t);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // For "1.0.0" strtod stops at the second dot, short of the end, and the text is refused. The
    // size limit lies just under the largest float, so the conversion below stays in range.
    if (end != s.c_str() + s.size() || !std::isfinite(d) || std::fabs(d) > 3.4e38) return false;
    out = static_cast<float>(d);
    return true;
}

// An index without a record is ignored, and a refused text leaves the earlier link in place.
void cpManager::storeLink(int i, const web::Request& r) {
    Links* rec = record(i);
    if (!rec) return;
    spdlog::info("{}", shortText(r.text()));
    const std::string_view link = web::trimLink(r.text());
    if (auto problem = web::linkProblem(link)) {
        spdlog::warn("cpManager: the text from {} is not a link the game opens ({}); record {} keeps its link", r.url(),
                     *problem, i);
        return;
    }
    rec->Link = std::string(link);
}

// One request at a time, in record order. A failed download leaves that record's CpTexture as it
// was and the loop goes on with the next.
Sequence cpManager::pictures() {
    for (std::size_t i = 0; i < _links.size(); ++i) {
        auto r = web::Client::shared().getPicture(_links[i].ImageUrl);
        while (pending(r)) co_await nextFrame();
        if (r->ok()) _links[i].CpTexture = r->picture();
    }
}

// Works like pictures(), but each text passes through storeLink(), which decides whether it
// becomes the link.
Sequence cpManager::texts() {
    for (std::size_t i = 0; i < _links.size(); ++i) {
        auto r = web::Client::shared().getText(_links[i].TextUrl);
        while (pending(r)) co_await nextFrame();
        if (r->ok()) storeLink(static_cast<int>(i), *r);
    }
}

Sequence cpManager::adsStatus() {
    auto r = web::Client::shared().getText(AdsStatusLink);
    while (pending(r)) co_await nextFrame();
    if (!r->ok()) co_return;
    spdlog::info("{}", shortText(r->text()));
    // At most 4096 bytes are kept, whether or not they form a number; AdsVersionID changes only
    // when they do. A failed request has already returned, leaving both fields untouched.
    getAdsStatus = r->text().substr(0, 4096);
    float v = 0;
    if (readNumber(getAdsStatus, v)) AdsVersionID = v;
}

// Same steps as adsStatus(), but the text is stored without being read as a number.
Sequence cpManager::bannerStatus() {
    auto r = web::Client::shared().getText(bannerAdLink);
    while (pending(r)) co_await nextFrame();
    if (!r->ok()) co_return;
    spdlog::info("{}", shortText(r->text()));
    getBannerStatus = r->text().substr(0, 4096);
}

void cpManager::describeState(Json& out) const {
    Json list = Json::array();
    for (const Links& l : _links) {
        // Stays null in the output until the record's picture has arrived.
        Json pic = nullptr;
        if (l.CpTexture) pic = {{"name", l.CpTexture->name}, {"width", l.CpTexture->width}, {"height", l.CpTexture->height}};
        list.push_back({{"name", l.name}, {"TextUrl", l.TextUrl}, {"ImageUrl", l.ImageUrl}, {"Link", l.Link}, {"CpTexture", pic}});
    }
    out["_links"] = list;
    out["kept"] = kept();
}

}  // namespace spa
