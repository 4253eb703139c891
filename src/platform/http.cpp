// The web client's worker and the link opener (see http.hpp for the rules).
//
// One worker thread drives a curl multi handle. New requests wait in a queue under a mutex;
// the worker picks them up, runs every transfer side by side, and when one ends builds the
// result (decoding a picture there too) and posts a closure to the main-loop executor that
// fills in the Request and writes the one log line. Nothing the game can see changes off the
// main loop. When the program ends the worker drops whatever is still running.
#include "platform/http.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/ads_sdk.hpp"

namespace spa::web {

namespace {

// Addresses in log lines are cut to this length (they come from content or downloads).
constexpr std::size_t kLogUrl = 160;

// Control bytes and DEL become '?', so an address cannot break a log line in two. A text of 161
// bytes gives its first 160 and "...", one of exactly 160 stays whole.
std::string forLog(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, kLogUrl)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (s.size() > kLogUrl) out += "...";
    return out;
}

// A game without a network asks the same addresses again at every menu visit: the first failure
// of an address for a reason is a warning, the same failure again only a debug line, so the
// log keeps what is news. Touched on the main loop only (where answers are delivered).
std::unordered_set<std::string>& failuresSaid() {
    static std::unordered_set<std::string> said;
    return said;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast keeps bytes of 0x80 and up from reaching tolower as negative values, which is
    // undefined.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The scheme of an address (lower case), or empty when it has none.
std::string schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                        (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
    }
    return lower(url.substr(0, colon));
}

// Characters an address may hold as it is (RFC 3986 unreserved, reserved and '%').
bool urlChar(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    // Spaces, double quotes, backslashes and angle brackets are not in the list, so an address has
    // to carry them percent-encoded.
    static constexpr std::string_view kOk = "-._~:/?#[]@!$&'()*+,;=%";
    return kOk.find(c) != std::string_view::npos;
}

// Why an address may not be requested (http or https with a host), or empty.
std::string requestProblem(std::string_view url) {
    if (url.empty()) return "no address";
    if (url.size() > kMaxLinkLength) return "the address is too long";
    const std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https") return "only http and https addresses are requested";
    if (!std::all_of(url.begin(), url.end(), urlChar)) return "the address holds characters an address may not";
    const std::string_view rest = url.substr(scheme.size() + 1);
    if (rest.substr(0, 2) != "//" || rest.size() == 2 || rest[2] == '/') return "the address has no host";
    return {};
}

// ---- the picture registry ------------------------------------------------------------------

struct PictureRegistry {
    // Guards byName and next: the worker registers pictures while other threads may look them up.
    std::mutex mutex;
    // Weak, so the registry never keeps a picture alive. The entry of a picture that is gone stays
    // until findPicture is asked for that name.
    std::unordered_map<std::string, std::weak_ptr<const Picture>> byName;
    // Only grows, so the name of a picture that is gone is not given to a later one.
    std::uint64_t next = 1;
    static PictureRegistry& get() {
        static PictureRegistry r;
        return r;
    }
};

// ---- the opened-link record ----------------------------------------------------------------

struct LinkRecord {
    // Guards opened only; the opener is atomic and is read without the lock.
    std::mutex mutex;
    std::deque<std::string> opened;
    // Until setOpener chooses System, links are written down and logged but not handed to the
    // platform.
    std::atomic<Opener> opener{Opener::RecordOnly};
    static LinkRecord& get() {
        static LinkRecord r;
        return r;
    }
};

bool readInt(std::string_view v, long long& out) {
    const auto* end = v.data() + v.size();
    auto [p, ec] = std::from_chars(v.data(), end, out);
    // The whole text must be the number: "12x" stops at the x and fails, and an empty or
    // overflowing value fails through ec. Use out only after true, since "12x" has already stored
    // 12.
    return ec == std::errc() && p == end;
}

bool readDouble(std::string_view v, double& out) {
    try {
        std::size_t used = 0;
        const std::string s(v);
        out = std::stod(s, &used);
        // stod stops at the first character it cannot use, so "1.5s" uses 3 of 4 and is refused.
        // It also reads "inf" and "nan", which isfinite keeps out. For empty or overflowing text
        // it throws, which ends in the catch below.
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// PNG: the width and height of its IHDR chunk.
bool pngSize(std::string_view b, long long& w, long long& h) {
    static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then width and height of 4 each.
    if (b.size() < 24 || std::memcmp(b.data(), kSig, 8) != 0 || b.substr(12, 4) != "IHDR") return false;
    auto be32 = [&](std::size_t at) {
        // Each byte goes through unsigned char into 64 bits, so a first byte of 0x80 gives a size
        // of 2147483648 and not a negative one, and the side limit then refuses it.
        return (static_cast<long long>(static_cast<unsigned char>(b[at])) << 24) |
               (static_cast<long long>(static_cast<unsigned char>(b[at + 1])) << 16) |
               (static_cast<long long>(static_cast<unsigned char>(b[at + 2])) << 8) |
               static_cast<long long>(static_cast<unsigned char>(b[at + 3]));
    };
    w = be32(16);
    h = be32(20);
    return true;
}

// JPEG: the size in its first start-of-frame segment.
bool jpegSize(std::string_view b, long long& w, long long& h) {
    // Walks the segments from the start marker on without decoding anything. Text that ends early
    // or breaks the marker pattern gives false, and w and h are then untouched.
    auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(b[at]); };
    if (b.size() < 4 || u8(0) != 0xFF || u8(1) != 0xD8) return false;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (u8(at) != 0xFF) return false;
        const unsigned char marker = u8(at + 1);
        // A marker may be preceded by extra 0xFF fill bytes; stepping one byte makes the last 0xFF
        // the start of the marker.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // The length counts its own two bytes but not the marker, hence the lower bound of 2.
        const std::size_t len = (static_cast<std::size_t>(u8(at + 2)) << 8) | u8(at + 3);
        if (len < 2) return false;
        // C4, C8 and CC lie within the start-of-frame range but are not frames: Huffman tables, a
        // reserved code and arithmetic coding conditions.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // After marker and length comes one byte of sample precision, then the height and then
            // the width, so the last byte needed is at + 8.
            if (at + 9 > b.size()) return false;
            h = (static_cast<long long>(u8(at + 5)) << 8) | u8(at + 6);
            w = (static_cast<long long>(u8(at + 7)) << 8) | u8(at + 8);
            return true;
        }
        // Skips the marker and the segment: one at 2 with length 16 leads to 20. Since len is at
        // least 2, each step moves forward and the loop ends.
        at += 2 + len;
    }
    return false;
}

}  // namespace

// ---- limits --------------------------------------------------------------------------------

bool parseLimits(std::string_view text, Limits& out, std::string& error) {
    // Works on a copy that is stored only at the end, so a bad item leaves out as it was even when
    // earlier items were good. Keys that are not named keep the values they came with.
    Limits l = out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        // After the last item start goes one past the size, which is what ends the loop. Empty
        // items are skipped, so "timeout=5,,side=512" and an empty text are both accepted.
        start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
        if (item.empty()) continue;
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) {
            error = "web settings: \"" + std::string(item) + "\" is not KEY=VALUE";
            return false;
        }
        const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
        double d = 0;
        long long n = 0;
        if (key == "timeout" || key == "connect") {
            if (!readDouble(value, d) || d <= 0 || d > 3600) {
                error = "web settings: " + std::string(key) + " must be seconds above 0, got \"" + std::string(value) + "\"";
                return false;
            }
            (key == "timeout" ? l.timeoutSeconds : l.connectTimeoutSeconds) = d;
        } else if (key == "bytes" || key == "redirects" || key == "side") {
            // Zero redirects is a valid choice, meaning none is followed; zero bytes or a side of
            // zero is refused.
            const long long lo = key == "redirects" ? 0 : 1;
            if (!readInt(value, n) || n < lo || n > (1ll << 30)) {
                error = "web settings: " + std::string(key) + " must be a whole number from " + std::to_string(lo) +
                        ", got \"" + std::string(value) + "\"";
                return false;
            }
            // Values too high for their key but within the common bound are lowered without an
            // error: redirects=500 becomes 100 and side=20000 becomes 16384.
            if (key == "bytes") l.maxBodyBytes = static_cast<std::size_t>(n);
            else if (key == "redirects") l.maxRedirects = static_cast<int>(std::min(n, 100ll));
            else l.maxPictureSide = static_cast<int>(std::min(n, 16384ll));
        } else {
            error = "web settings: unknown key \"" + std::string(key) + "\" (timeout, connect, bytes, redirects, side)";
            return false;
        }
    }
    out = l;
    return true;
}

// ---- pictures ------------------------------------------------------------------------------

bool isWebPictureName(std::string_view name) { return name.substr(0, 4) == "web:"; }

std::shared_ptr<const Picture> findPicture(std::string_view name) {
    auto& r = PictureRegistry::get();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(std::string(name));
    if (it == r.byName.end()) return nullptr;
    // Taking a strong pointer under the lock means the caller either gets a picture that stays
    // alive while held, or null. A dead entry is removed on the way.
    auto p = it->second.lock();
    if (!p) r.byName.erase(it);
    return p;
}

std::shared_ptr<Picture> decodePicture(std::string_view bytes, int maxSide, std::string& error) {
    long long w = 0, h = 0;
    const char* type = nullptr;
    // Both type and size come from the header bytes, so a picture of another format or with too
    // large sides is refused before memory for its pixels is allocated.
    if (pngSize(bytes, w, h)) type = "PNG";
    else if (jpegSize(bytes, w, h)) type = "JPG";
    if (!type) {
        error = bytes.empty() ? "the picture is empty" : "not a PNG or JPEG picture";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        error = "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels (at most " +
                std::to_string(maxSide) + " a side)";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL_image close rw itself, also when loading fails, so there is nothing to free
    // on the error path.
    SDL_Surface* s = rw ? IMG_LoadTyped_RW(rw, 1, type) : nullptr;
    if (!s) {
        error = std::string("the picture cannot be decoded (") + IMG_GetError() + ")";
        return nullptr;
    }
    // Whatever layout the file had, the rest of the program gets 32-bit ARGB. The source surface
    // is freed before the result is checked, so neither outcome leaks it.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!argb) {
        error = std::string("the picture cannot be converted (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_BLEND);
    auto pic = std::make_shared<Picture>();
    pic->width = argb->w;
    pic->height = argb->h;
    pic->surface = std::shared_ptr<SDL_Surface>(argb, SDL_FreeSurface);
    // The lock is taken only now, so a slow decode does not hold up findPicture. Number and entry
    // are made under the same lock, which keeps names unique.
    auto& r = PictureRegistry::get();
    std::lock_guard lock(r.mutex);
    pic->name = "web:" + std::to_string(r.next++);
    // Stores a weak reference: the picture can be found by name only as long as the returned
    // pointer or a copy of it is held.
    r.byName[pic->name] = pic;
    return pic;
}

// ---- the client ----------------------------------------------------------------------------

struct Client::Impl {
    // curl keeps raw pointers to the job and its errbuf, so a job must stay at its address until
    // its handle is cleaned up. It is passed on by moving the unique_ptr, which leaves the job in
    // place.
    struct Job {
        // Shared with the caller, so the answer has somewhere to go even when the caller has let
        // go of the request.
        std::shared_ptr<Request> target;
        std::string url;
        Kind kind = Kind::Text;
        // Copied when the request is made; a later setLimits does not change a transfer already
        // asked for.
        Limits limits;
        CURL* easy = nullptr;
        std::string body;
        bool tooBig = false;
        char errbuf[CURL_ERROR_SIZE] = {};
        // Counted from the client's first record, not a position in the deque; subtract
        // historyBase to get that.
        std::size_t historyIndex = 0;
        std::size_t received = 0;  // body bytes held when the transfer ended
    };

    // Guards limits, incoming, stopping, history, historyBase and stats. The multi handle has no
    // lock: while the worker runs, other threads only call curl_multi_wakeup on it, which curl
    // allows.
    mutable std::mutex mutex;
    Limits limits;
    std::deque<std::unique_ptr<Job>> incoming;
    bool stopping = false;
    std::deque<RequestRecord> history;
    std::uint64_t historyBase = 0;  // number of records dropped from the front
    ClientStats stats;
    CURLM* multi = nullptr;
    std::thread worker;

    static std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
        auto* job = static_cast<Job*>(user);
        const std::size_t bytes = size * n;
        // Tested before appending, so body never grows past the limit. This also stops answers
        // that did not announce their length, which the size option set in begin cannot judge in
        // advance.
        if (job->body.size() + bytes > job->limits.maxBodyBytes) {
            job->tooBig = true;
            return 0;  // curl ends the transfer with a write error
        }
        job->body.append(data, bytes);
        return bytes;
    }

    void begin(Job& job) {
        CURL* e = curl_easy_init();
        job.easy = e;
        // easy stays null here, and run hands such a job straight to finish.
        if (!e) return;
        // Rounds up and gives at least 1, because curl reads 0 as "use the default" and not as "at
        // once": 0.0002 seconds becomes 1 ms.
        const auto ms = [](double s) { return static_cast<long>(std::max(1.0, std::ceil(s * 1000))); };
        curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errbuf);
        // Without this curl may use signals for time-outs, which does not work in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are held to the same schemes as the first address; otherwise a server could
        // send the client on to another protocol.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(job.limits.maxRedirects));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms(job.limits.timeoutSeconds));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms(std::min(job.limits.connectTimeoutSeconds, job.limits.timeoutSeconds)));
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.limits.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_USERAGENT, "spagame");
        // The game asks for a handful of small things: no connection is kept open afterwards.
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        curl_multi_add_handle(multi, e);
    }

    // Why a finished transfer failed, in words a log reader understands (empty: it did not).
    static std::string failure(const Job& job, CURLcode code, long status) {
        // Comes before the code is looked at, because a body cut off by onBody ends as a plain
        // write error that says nothing of the size.
        if (job.tooBig || code == CURLE_FILESIZE_EXCEEDED)
            return "the answer is larger than " + std::to_string(job.limits.maxBodyBytes) + " bytes";
        switch (code) {
            case CURLE_OK: break;
            case CURLE_OPERATION_TIMEDOUT: return "no complete answer within the time-out";
            case CURLE_TOO_MANY_REDIRECTS: return "more than " + std::to_string(job.limits.maxRedirects) + " redirects";
            case CURLE_UNSUPPORTED_PROTOCOL: return "redirected to an address that is not http or https";
            case CURLE_COULDNT_CONNECT: return "the server cannot be reached";
            case CURLE_COULDNT_RESOLVE_HOST: return "the host name is unknown";
            default: return std::string(job.errbuf[0] ? job.errbuf : curl_easy_strerror(code));
        }
        // curl counts an error page as a completed transfer, so the status has to be judged here:
        // 404 ends in this line, 304 in the next one.
        if (status >= 400) return "the server answered " + std::to_string(status);
        if (status < 200 || status >= 300) return "the server answered " + std::to_string(status) + ", not a page";
        return {};
    }

    void finish(std::unique_ptr<Job> job, CURLcode code) {
        long status = 0;
        if (job->easy) curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
        std::string error = job->easy ? failure(*job, code, status) : "the request cannot be made";
        std::shared_ptr<const Picture> pic;
        // Noted before the body is cleared or moved away, since the record and the statistics need
        // the size.
        job->received = job->body.size();
        if (error.empty() && job->kind == Kind::Picture) {
            // A failed decode fills error, so a picture request can fail although the server
            // answered 200. On success the body is dropped and the request's text stays empty.
            pic = decodePicture(job->body, job->limits.maxPictureSide, error);
            job->body.clear();
        }
        if (job->easy) {
            // The handle leaves the multi handle before it is cleaned up, as curl requires. Status
            // and error text were read above, while it still existed.
            curl_multi_remove_handle(multi, job->easy);
            curl_easy_cleanup(job->easy);
            job->easy = nullptr;
        }
        deliver(std::move(job), status, std::move(error), std::move(pic));
    }

    // Reached from the worker through finish and from the thread calling get for a refused
    // address. Record and statistics change here under the lock; the Request itself changes only
    // in the posted closure.
    void deliver(std::unique_ptr<Job> job, long status, std::string error, std::shared_ptr<const Picture> pic) {
        {
            std::lock_guard lock(mutex);
            stats.peakBodyBytes = std::max(stats.peakBodyBytes, job->received);
            // Older records may have been dropped meanwhile. With historyBase 5, index 7 is at
            // position 2, while index 4 is gone and is skipped.
            if (job->historyIndex >= historyBase) {
                RequestRecord& r = history[job->historyIndex - historyBase];
                r.done = true;
                r.ok = error.empty();
                r.status = status;
                r.error = error;
                r.bytes = job->received;
            }
            if (stats.inFlight > 0) --stats.inFlight;
            (error.empty() ? stats.succeeded : stats.failed)++;
        }
        // Posted after the lock is released. The closure owns all it needs, so the job can be
        // destroyed as soon as this returns.
        ads::MainLoopExecutor::instance().post(
            [target = job->target, status, error = std::move(error), text = std::move(job->body), pic = std::move(pic)]() mutable {
                target->status_ = status;
                target->error_ = error;
                if (error.empty()) {
                    target->text_ = std::move(text);
                    target->picture_ = std::move(pic);
                    spdlog::debug("web: GET {} done ({})", forLog(target->url_), status);
                } else if (failuresSaid().insert(target->url_ + '\n' + error).second) {
                    spdlog::warn("web: GET {} failed: {}", forLog(target->url_), error);
                } else {
                    spdlog::debug("web: GET {} failed again: {}", forLog(target->url_), error);
                }
                // Set last, so a request that says it is done already has its result or error in
                // place.
                target->done_ = true;
            });
    }

    void run() {
        std::unordered_map<CURL*, std::unique_ptr<Job>> running;
        for (;;) {
            std::deque<std::unique_ptr<Job>> fresh;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                // Swapping takes the whole queue at once, so the lock is held only briefly and get
                // does not wait for transfers.
                fresh.swap(incoming);
            }
            for (auto& job : fresh) {
                begin(*job);
                if (!job->easy) {
                    finish(std::move(job), CURLE_FAILED_INIT);
                    continue;
                }
                // Read before the job is moved into the map; afterwards job is null.
                CURL* e = job->easy;
                running.emplace(e, std::move(job));
            }
            int still = 0;
            curl_multi_perform(multi, &still);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = running.find(msg->easy_handle);
                if (it == running.end()) continue;
                // Taken out of the map first, because finish destroys the handle that serves as
                // the key. The result code is passed by value, as the message is no longer valid
                // once the handle is removed.
                std::unique_ptr<Job> job = std::move(it->second);
                running.erase(it);
                finish(std::move(job), msg->data.result);
            }
            // Sleeps until a socket is ready, a wake-up comes or 200 ms pass. A wake-up sent just
            // before this call is not lost; it makes the poll return at once.
            curl_multi_poll(multi, nullptr, 0, 200, nullptr);
        }
        // The program is ending: whatever still runs is dropped without a word.
        for (auto& [e, job] : running) {
            // The handles must be gone before the destructor cleans up the multi handle. Requests
            // dropped here get no closure and so never become done.
            curl_multi_remove_handle(multi, e);
            curl_easy_cleanup(e);
        }
        // SDL keeps an error text per thread (a decode that failed set one); this thread is
        // not SDL's own, so it frees its copy itself.
        SDL_TLSCleanup();
    }
};

Client& Client::shared() {
    static Client c;
    return c;
}

Client::Client() : impl_(std::make_unique<Impl>()) {
    // Built before the client, so they are destroyed after it: the worker posts to the
    // executor and registers pictures until it is joined.
    ads::MainLoopExecutor::instance();
    PictureRegistry::get();
    LinkRecord::get();
    // Decoders are set up here, on the main thread, not lazily on the worker.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // Has to come before any other curl call and before the thread starts, as older curl versions
    // do not allow it to run beside other threads.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    impl_->multi = curl_multi_init();
    // Started last, since run uses the multi handle from its first round.
    impl_->worker = std::thread([this] { impl_->run(); });
}

Client::~Client() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    // Ends the worker's poll now instead of after up to 200 ms. The join must follow before the
    // multi handle is cleaned up, because the worker uses it to the end.
    curl_multi_wakeup(impl_->multi);
    if (impl_->worker.joinable()) impl_->worker.join();
    curl_multi_cleanup(impl_->multi);
}

void Client::setLimits(const Limits& l) {
    std::lock_guard lock(impl_->mutex);
    impl_->limits = l;
}

Limits Client::limits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->limits;
}

RequestPtr Client::get(std::string url, Kind kind) {
    auto req = std::make_shared<Request>();
    req->url_ = url;
    req->kind_ = kind;
    auto job = std::make_unique<Impl::Job>();
    job->target = req;
    job->url = std::move(url);
    job->kind = kind;
    const std::string problem = requestProblem(job->url);
    {
        std::lock_guard lock(impl_->mutex);
        job->limits = impl_->limits;
        RequestRecord r;
        // The address has not been accepted yet and may be of any length, so the record keeps only
        // a bounded part.
        r.url = job->url.substr(0, kMaxLinkLength);
        r.kind = kind;
        impl_->history.push_back(std::move(r));
        // Computed before old records are dropped; each drop raises historyBase by one, so the
        // number stays right.
        job->historyIndex = impl_->historyBase + impl_->history.size() - 1;
        while (impl_->history.size() > kHistory) {
            impl_->history.pop_front();
            ++impl_->historyBase;
        }
        ++impl_->stats.started;
        ++impl_->stats.inFlight;
    }
    if (!problem.empty()) {
        // A refused address takes the same way as a failed transfer: its record is completed,
        // inFlight goes down again, and the error reaches the request through the executor.
        impl_->deliver(std::move(job), 0, problem, nullptr);
        return req;
    }
    {
        std::lock_guard lock(impl_->mutex);
        // Queued only after the record exists and the counters are raised, so the worker cannot
        // deliver an answer that is not yet counted.
        impl_->incoming.push_back(std::move(job));
    }
    curl_multi_wakeup(impl_->multi);
    return req;
}

std::vector<RequestRecord> Client::history() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->history.begin(), impl_->history.end()};
}

ClientStats Client::stats() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stats;
}

void Client::resetHistory() {
    failuresSaid().clear();
    std::lock_guard lock(impl_->mutex);
    // Moves the base past every record handed out, so transfers still running find their index
    // below it and leave new records alone. With base 3 and 4 records it becomes 7, and job 5 is
    // ignored.
    impl_->historyBase += impl_->history.size();
    impl_->history.clear();
    // Kept across the reset, because the transfers still running will each take one off when they
    // end.
    const std::size_t inFlight = impl_->stats.inFlight;
    impl_->stats = {};
    impl_->stats.inFlight = inFlight;
}

// ---- links ---------------------------------------------------------------------------------

std::string_view trimLink(std::string_view link) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!link.empty() && space(link.front())) link.remove_prefix(1);
    while (!link.empty() && space(link.back())) link.remove_suffix(1);
    // A view into the text passed in, so it is valid only as long as that text.
    return link;
}

std::optional<std::string> linkProblem(std::string_view link) {
    if (link.empty()) return "there is no link";
    if (link.size() > kMaxLinkLength) return "the link is " + std::to_string(link.size()) + " characters long";
    const std::string scheme = schemeOf(link);
    if (scheme.empty()) return "the link has no scheme";
    if (scheme != "http" && scheme != "https" && scheme != "market" && scheme != "itms-apps")
        return "links with the scheme \"" + forLog(scheme) + "\" are not opened";
    if (!std::all_of(link.begin(), link.end(), urlChar)) return "the link holds characters a link may not";
    const std::string_view rest = link.substr(scheme.size() + 1);
    if (rest.substr(0, 2) != "//" || rest.size() == 2 || rest[2] == '/') return "the link has no host";
    return std::nullopt;
}

void setOpener(Opener o) { LinkRecord::get().opener = o; }
Opener opener() { return LinkRecord::get().opener; }

bool openLink(std::string_view raw) {
    const std::string_view link = trimLink(raw);
    // The trimmed link is what is checked, opened and recorded, so blanks around it do no harm
    // while one inside it is refused.
    if (auto problem = linkProblem(link)) {
        spdlog::warn("link not opened: {} (\"{}\")", *problem, forLog(link));
        return false;
    }
    auto& rec = LinkRecord::get();
    const std::string url(link);
    if (rec.opener == Opener::System) {
        // Zero means the platform took the link, not that a page was shown. On failure the
        // function returns before recording, so opened holds only links that were accepted.
        if (SDL_OpenURL(url.c_str()) != 0) {
            spdlog::warn("link {} could not be opened: {}", forLog(url), SDL_GetError());
            return false;
        }
        spdlog::info("link opened: {}", forLog(url));
    } else {
        spdlog::info("link opened (recorded only): {}", forLog(url));
    }
    // Locked only for the record, so a slow platform call does not block openedLinks on another
    // thread.
    std::lock_guard lock(rec.mutex);
    rec.opened.push_back(url);
    while (rec.opened.size() > Client::kHistory) rec.opened.pop_front();
    return true;
}

std::vector<std::string> openedLinks() {
    auto& rec = LinkRecord::get();
    std::lock_guard lock(rec.mutex);
    return {rec.opened.begin(), rec.opened.end()};
}

void clearOpenedLinks() {
    auto& rec = LinkRecord::get();
    std::lock_guard lock(rec.mutex);
    rec.opened.clear();
}

}  // namespace spa::web
