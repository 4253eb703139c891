// Cross-promotion: tiles that promote the studio's other apps with a picture and a link
// fetched at run time.
//
// cpManager (one, kept for the whole run: the first instance wins) holds the promotion
// records and, when its first scene starts, fetches every record's picture and text (the
// link) in order, and, with isAdBackendCall, the two status texts; four timed sequences side
// by side, each awaiting its own requests (platform/http.hpp) without holding up a frame.
// LoadCp shows one record's picture on a tile and opens its link, after the parental gate,
// when the tile is pressed; a tile made before its record's picture or link has arrived
// fetches them itself. Every address is scene content ("_links.TextUrl" and so on); the
// tiles hide themselves when "removeads" holds 1.
//
// A downloaded text is outside input: it becomes a record's Link only when it is a
// well-formed http(s) or store address (web::linkProblem), and opening checks again, so a
// broken or hostile server can never make the game open another scheme or a junk address.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/http.hpp"
#include "platform/reflection.hpp"
#include "platform/sequence.hpp"

namespace spa {

class cpManager : public Component {
    SPA_COMPONENT(cpManager, Component)
public:
    // One promotion record.
    struct Links {
        std::string name;      // a label
        std::string TextUrl;   // address of the text that holds the link
        std::string ImageUrl;  // address of the picture
        std::string Link;      // filled from TextUrl at run time
        std::shared_ptr<const web::Picture> CpTexture;  // filled at run time
    };

    static inline Ref<cpManager> instance;

    std::vector<Links> _links;
    bool isAdBackendCall = false;
    std::string AdsStatusLink;
    std::string getAdsStatus;
    std::string bannerAdLink;
    std::string getBannerStatus;
    float AdsVersionID = 0;
    float versionID = 0;

    static void bind(ClassBuilder<cpManager>& b);
    void awake() override;
    void start() override;
    void describeState(Json& out) const override;

    static cpManager* get() { return instance.get(); }
    bool kept() const;
    // Record i, or null when there is none.
    Links* record(int i);

    // Stores a downloaded text as record i's link when it is one we open (else logs why not).
    // Shared by the manager's and the tiles' text sequences.
    void storeLink(int i, const web::Request& r);

    // "1.5" reads as 1.5; "", "abc", "1.0.0" or "nan" do not (false; `out` untouched).
    static bool readNumber(const std::string& text, float& out);

private:
    Sequence pictures();
    Sequence texts();
    Sequence adsStatus();
    Sequence bannerStatus();
    // The content's record fields, parallel lists (a record is one index of each).
    std::vector<std::string> names_, textUrls_, imageUrls_;
    WarnOnce warned_;
};

// Waits, inside a sequence, until a request is done: `co_await untilDone(r)` cannot be
// written with our awaiters, so sequences loop on this.
inline bool pending(const web::RequestPtr& r) { return r && !r->done(); }

}  // namespace spa
