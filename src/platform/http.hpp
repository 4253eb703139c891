// Web requests and links: GET a text or a picture from an address, and open an address in
// the desktop's browser or store.
//
// Why it is shaped so:
// - Game code runs on the main loop and must never wait there for the network. A request is
//   handed to one worker thread (libcurl's multi interface, so a server that never answers
//   holds up nobody else) and its result comes back through the main-loop executor
//   (ads::MainLoopExecutor, which the engine drains at the start of every frame). A request
//   is therefore "done" only on the main loop, between frames, and a timed sequence awaits
//   it with `while (!r->done()) co_await nextFrame();`.
// - Addresses and bodies are outside input. Only http and https are requested or followed
//   through redirects; every request has a total time-out, a connect time-out, a cap on the
//   body (checked against the announced length and again while the bytes arrive, so a
//   server that lies about the length is cut off too) and a cap on redirects. A status of
//   400 or more is a failure: an error page is not the text the game asked for. Every
//   failure is one warning line naming the address and the reason.
// - Pictures are PNG or JPEG, checked by their first bytes (not by what the server says),
//   with their size read from the header before decoding so a small file that claims to be
//   a huge picture is refused without allocating it; decoding happens on the worker. A
//   decoded picture gets a name ("web:N") under which the renderer draws it as a raw image's
//   texture.
// - Opening a link: only a well-formed http, https or app-store address (market:,
//   itms-apps:) opens, through SDL_OpenURL (never a shell). Anything else is one warning and
//   nothing opens. Every opened link is recorded; unless the application asks for the
//   system's opener (the windowed game does), a link is only logged and recorded, so tests
//   and headless runs never start a browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace spa::web {

// The bounds of every request. Tests set short ones; the game reads them from `--web`.
struct Limits {
    double timeoutSeconds = 10;         // whole request, redirects included
    double connectTimeoutSeconds = 5;   // to open the connection
    std::size_t maxBodyBytes = 2u << 20;  // larger bodies fail (texts and pictures alike)
    int maxRedirects = 5;
    int maxPictureSide = 2048;          // wider or taller pictures are refused
};

// Parses "timeout=0.5,connect=0.2,bytes=65536,redirects=2,side=512". Unknown keys and bad
// numbers give false with a message, leaving `out` untouched.
bool parseLimits(std::string_view text, Limits& out, std::string& error);

enum class Kind { Text, Picture };

// A decoded picture, owned by whoever keeps the handle (a promotion record, say).
struct Picture {
    std::string name;  // "web:N": the raw image texture name that draws it
    int width = 0, height = 0;
    std::shared_ptr<SDL_Surface> surface;  // ARGB8888, straight alpha
};

class Request {
public:
    const std::string& url() const { return url_; }
    Kind kind() const { return kind_; }
    // True once the result has been handed to the main loop.
    bool done() const { return done_; }
    // Done without a network error (and, for pictures, decoded).
    bool ok() const { return done_ && error_.empty(); }
    const std::string& error() const { return error_; }
    long status() const { return status_; }  // HTTP status; 0 when none arrived
    const std::string& text() const { return text_; }
    std::shared_ptr<const Picture> picture() const { return picture_; }

private:
    friend class Client;
    std::string url_;
    Kind kind_ = Kind::Text;
    bool done_ = false;
    long status_ = 0;
    std::string error_;
    std::string text_;
    std::shared_ptr<const Picture> picture_;
};
using RequestPtr = std::shared_ptr<const Request>;

// What the client did, for the driver and tests (the last kHistory requests).
struct RequestRecord {
    std::string url;
    Kind kind = Kind::Text;
    bool done = false;
    bool ok = false;
    long status = 0;
    std::string error;
    std::size_t bytes = 0;
};

struct ClientStats {
    std::uint64_t started = 0, succeeded = 0, failed = 0;
    std::size_t inFlight = 0;
    std::size_t peakBodyBytes = 0;  // the most body bytes one request held at once
};

class Client {
public:
    static constexpr std::size_t kHistory = 64;
    // The one client (its worker starts on first use and stops when the program ends).
    static Client& shared();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void setLimits(const Limits& l);
    Limits limits() const;

    // Starts a GET. The handle is done on a later frame, never at once (an address that is
    // refused before any network work fails on the next drain too).
    RequestPtr get(std::string url, Kind kind = Kind::Text);
    RequestPtr getText(std::string url) { return get(std::move(url), Kind::Text); }
    RequestPtr getPicture(std::string url) { return get(std::move(url), Kind::Picture); }

    std::vector<RequestRecord> history() const;
    ClientStats stats() const;
    // Forgets the history and the counts, and which failures were already warned about (a
    // failure is a warning the first time for its address and reason, then a debug line).
    // On the main loop.
    void resetHistory();

private:
    Client();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A picture decoded by the client, by its name ("web:N"), while any handle to it lives.
std::shared_ptr<const Picture> findPicture(std::string_view name);
bool isWebPictureName(std::string_view name);

// Decodes a PNG or JPEG held in memory (what the worker does with a picture body). Returns
// nullopt-like (null) with a reason when the bytes are not such a picture or it is too big.
std::shared_ptr<Picture> decodePicture(std::string_view bytes, int maxSide, std::string& error);

// ---- links ---------------------------------------------------------------------------------

// Why `link` may not be opened, or nullopt when it may: a well-formed http(s) address with a
// host, or a store address (market://, itms-apps://), printable ASCII without spaces, at most
// kMaxLinkLength characters. Leading and trailing white space is not part of the address
// (a downloaded text often ends with a newline): check trimLink(link).
inline constexpr std::size_t kMaxLinkLength = 2048;
std::optional<std::string> linkProblem(std::string_view link);
std::string_view trimLink(std::string_view link);

enum class Opener {
    RecordOnly,  // log and record (tests, headless runs): the default
    System,      // SDL_OpenURL: the desktop's browser or store
};
void setOpener(Opener o);
Opener opener();

// Opens a link when linkProblem says it may be opened; otherwise one warning. Returns true
// when it was opened (or recorded as opened).
bool openLink(std::string_view link);
// Links opened so far (trimmed), oldest first; the last kHistory are kept.
std::vector<std::string> openedLinks();
void clearOpenedLinks();

}  // namespace spa::web
