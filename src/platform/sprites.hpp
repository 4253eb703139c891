// Vector sprites: the game's art is SVG (content/sprites/, see its README for the look), and
// this library turns a sprite name into pixels the renderer can upload.
//
// Why it is shaped so:
// - A sprite file is read and parsed once per name, by us (so we decide what a name may
//   reach: names come from scene files, which are outside input). The parsed document is
//   kept; pixels are rasterised once per (name, pixel size) and kept in an LRU cache with a
//   memory cap, because a scene draws the same few sprites at the same sizes every frame and
//   a raster costs milliseconds while a cache hit costs a hash lookup.
// - Asking for a sprite at a size means "stretch the whole document to exactly w x h", the
//   way a sprite quad is stretched by its rectangle. Rasterising at the size it will be
//   drawn keeps outlines crisp on every screen; the renderer should ask for stable sizes
//   (a bubble that grows should scale its texture, not ask for a new raster each frame).
// - Bad content never stops the game and never reaches the renderer as a null: a missing,
//   unreadable or broken file, or a name that tries to leave the sprites folder, gives one
//   warning on the default logger (per name, however often it is drawn) and a loud
//   magenta/white checker with a cross, at the size asked, so QA sees it at once.
// - Surfaces are SDL_PIXELFORMAT_ARGB8888 with straight (not premultiplied) alpha and
//   SDL_BLENDMODE_BLEND set, which is what SDL_CreateTextureFromSurface expects.
//
// - One file, several colour sets: the library applies a CSS stylesheet to a document before
//   rasterising it (librsvg's cascade, in which a stylesheet rule outranks a presentation
//   attribute such as fill="#FDE1CF"). The file's attributes are its look with no stylesheet;
//   a rule like `.skin{fill:#8F5B3E}` recolours the shapes that carry the class. A library has
//   a default stylesheet for plain names and named ones that a name asks for with "@style"
//   ("shell/character@friend2"). The stylesheet is part of the raster key, so a sprite drawn
//   under two stylesheets is two rasters and one is never handed out for the other. Each
//   stylesheet gets its own parsed document: librsvg keeps what a first stylesheet set when a
//   second is applied to the same handle, so handles are never restyled. Stylesheets style
//   classes: a file with no class attribute is drawn as it is under any stylesheet (one
//   raster, not one per stylesheet).
// - A stylesheet we refuse (not UTF-8, unbalanced braces or comments, over 64 KiB, refused by
//   librsvg) is logged once and used as none: the file's own colours. So is a style name that
//   nobody defined.
// - Prefetch: a scene about to start (the loading screen's next scene, the first scene while
//   the window opens) names the rasters it will draw, and a worker thread of the library makes
//   them, so the scene's first frame finds them made. The worker only reads copies of a
//   sprite's bytes and stylesheet and draws into surfaces of its own; the cache itself is the
//   main thread's. A finished raster joins the cache at the next call that looks into it; one
//   asked for while it is still queued is made right away by the caller instead, one being made
//   is waited for. Pixels are the same either way (the same drawing, the same inputs).
// - Disk cache (optional folder): a raster is kept as a file named by a hash of the sprite's
//   bytes, its stylesheet, the size and the part, so a changed SVG or another size is another
//   file. A file is read back only when its header, sizes and checksum all match; a short,
//   garbage or foreign file is drawn again and replaced. A folder that cannot be written costs
//   the cache only (one line in the log). Files are run-length coded 32-bit pixels: flat art
//   packs well and reads back at memory speed.
//
// The library's calls are for the main thread only; the worker shares nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.hpp"

struct SDL_Surface;

namespace spa {

// Longest side of a raster; larger requests are clamped (and logged once per sprite).
inline constexpr int kMaxSpriteSide = 4096;
// Default memory cap of the raster cache.
inline constexpr std::size_t kDefaultSpriteCacheBytes = std::size_t{256} << 20;
// Sprite files larger than this are refused as not ours.
inline constexpr std::size_t kMaxSpriteFileBytes = std::size_t{16} << 20;
// Side of the raster surface(name) draws when the sprite has no size of its own.
inline constexpr int kFallbackSpriteSide = 64;

// Stylesheets longer than this are refused.
inline constexpr std::size_t kMaxStylesheetBytes = std::size_t{64} << 10;

// Why `name` cannot be a sprite name, or nullopt when it can. Sprite names are relative
// paths without the ".svg": segments of letters, digits, '_' and '-', joined by '/',
// optionally followed by "@" and a style name (letters, digits, '_', '-').
std::optional<std::string> spriteNameProblem(std::string_view name);

// A sprite name's file part and style part: "a/b@s" is {"a/b", "s"}, "a/b" is {"a/b", ""}.
struct SpriteNameParts {
    std::string_view file;
    std::string_view style;
};
SpriteNameParts splitSpriteName(std::string_view name);

// Why `css` cannot be a sprite stylesheet, or nullopt when it can (empty is fine: none).
std::optional<std::string> spriteStylesheetProblem(std::string_view css);

// The stylesheets sprites are drawn with: `stylesheet` for plain names, `named` for names
// that end in "@style".
struct SpriteStyles {
    std::string stylesheet;
    std::map<std::string, std::string, std::less<>> named;
    friend bool operator==(const SpriteStyles&, const SpriteStyles&) = default;
};

// Game code publishes the stylesheets here for whatever draws sprites: the renderer hands
// them to its library before a frame when the version moved. Publishing the same styles
// again changes nothing (no version step, no textures remade).
void publishSpriteStyles(SpriteStyles styles);
const SpriteStyles& publishedSpriteStyles();
std::uint64_t publishedSpriteStylesVersion();

// What the library knows about one sprite name.
struct SpriteInfo {
    std::string name;
    std::filesystem::path file;      // where it was looked for; empty when the name is refused
    bool placeholder = false;        // true: every raster of it is the placeholder checker
    std::string problem;             // why it is a placeholder (as logged)
    std::optional<Vec2> nativeSize;  // intrinsic size in pixels (width/height, else viewBox)
    bool styled = false;             // the file has class attributes: stylesheets apply to it
};

// A raster someone will ask for: the sprite, its pixel size and (optionally) the part shown,
// as surface(name, w, h[, part]) would be called.
struct SpriteRequest {
    std::string name;
    int w = 0, h = 0;
    std::optional<std::array<float, 4>> part;
    friend bool operator==(const SpriteRequest&, const SpriteRequest&) = default;
};

// Upper bound of the disk cache folder; older files go first when it is passed.
inline constexpr std::uintmax_t kSpriteDiskCacheBytes = std::uintmax_t{256} << 20;

// The raster cache folder of this user: $XDG_CACHE_HOME/spagame/sprites, else
// ~/.cache/spagame/sprites; empty when neither is known.
std::filesystem::path spriteCacheFolder();

struct SpriteCacheStats {
    std::uint64_t hits = 0;       // surface() calls served from the cache
    std::uint64_t misses = 0;     // surface() calls that had to rasterise
    std::uint64_t evictions = 0;  // rasters dropped to stay under the cap
    std::uint64_t prefetched = 0; // rasters the worker made (or read) that joined the cache
    std::uint64_t diskReads = 0;  // rasters read back from the disk cache
    std::uint64_t diskWrites = 0; // rasters written to the disk cache
    std::uint64_t released = 0;   // rasters dropped by release() once their texture was made
    std::size_t bytes = 0;        // pixel memory held now
    std::size_t surfaces = 0;     // rasters held now
    double hitRate() const {
        const auto total = hits + misses;
        return total == 0 ? 0.0 : static_cast<double>(hits) / static_cast<double>(total);
    }
};

class SpriteLibrary {
public:
    // `folder` is the sprites folder (<content>/sprites). A folder that does not exist is
    // reported once here; every sprite is then a placeholder.
    explicit SpriteLibrary(std::filesystem::path folder, std::size_t cacheBytes = kDefaultSpriteCacheBytes);
    ~SpriteLibrary();
    SpriteLibrary(SpriteLibrary&&) noexcept;
    SpriteLibrary& operator=(SpriteLibrary&&) noexcept;
    SpriteLibrary(const SpriteLibrary&) = delete;
    SpriteLibrary& operator=(const SpriteLibrary&) = delete;
    // A moved-from library may only be destroyed or assigned to.

    const std::filesystem::path& folder() const;

    // Finds, reads and parses <folder>/<name>.svg the first time a name is seen (logging a
    // problem once), and says what came of it. The reference stays valid for the life of
    // the library.
    const SpriteInfo& lookup(std::string_view name);
    std::optional<Vec2> nativeSize(std::string_view name) { return lookup(name).nativeSize; }
    bool isPlaceholder(std::string_view name) { return lookup(name).placeholder; }

    // The sprite stretched to w x h pixels (each side clamped to 1..kMaxSpriteSide; a side out
    // of range is logged once per sprite). Broken art comes back as the placeholder at that
    // size. Never null unless the system is out of memory (logged once per sprite).
    //
    // The library owns the surface. It stays valid until the next surface() call, clearCache()
    // or setCacheLimit() (any of which may evict it) or the library's end: make the texture
    // from it right away, or take a reference (++surface->refcount, later SDL_FreeSurface).
    // Do not modify its pixels: the next caller of the same size gets the same surface.
    SDL_Surface* surface(std::string_view name, int w, int h);
    // Only part of the sprite, stretched to w x h: `part` is {x, y, width, height} as shares
    // (0..1) of the document, y down. A backdrop cropped to the screen is rasterised at the
    // size it shows, not at the size of the whole picture. Shares are kept to 1/4096.
    SDL_Surface* surface(std::string_view name, int w, int h, const std::array<float, 4>& part);
    // Sizes in pixels as floats (rect sizes) are rounded to the nearest pixel first.
    SDL_Surface* surface(std::string_view name, Vec2 size);
    // At the sprite's native size rounded up (kFallbackSpriteSide square when it has none).
    SDL_Surface* surface(std::string_view name);

    // The stylesheets from now on (see SpriteStyles). A refused one is logged (once per
    // text) and used as none. Rasters made under other stylesheets stay cached under theirs.
    void setStyles(const SpriteStyles& styles);
    // What is in force (refused stylesheets already emptied).
    const SpriteStyles& styles() const;

    // Memory cap of the raster cache; least recently used rasters go first. A new raster is
    // always kept until the next one, even when it alone is over the cap. Lowering the cap
    // evicts at once.
    void setCacheLimit(std::size_t bytes);
    std::size_t cacheLimit() const;
    // Drops every raster (parsed documents and logged problems are kept).
    void clearCache();

    SpriteCacheStats stats() const;
    void resetStats();  // zeroes the counters; held bytes and surfaces stay

    // Has the worker make these rasters (those not cached or under way already), in order.
    void prefetch(const std::vector<SpriteRequest>& requests);
    // Rasters asked for by prefetch that have not joined the cache yet.
    std::size_t prefetchPending() const;
    // The raster surface() would return for this request if it is in the cache now, else null
    // (then *pending tells whether the worker is still making it). Never waits, never draws,
    // counts neither hit nor miss.
    SDL_Surface* ready(const SpriteRequest& request, bool* pending = nullptr);
    // Drops this raster from the cache if it is there (not one the worker is still making):
    // the renderer has made its texture and needs the pixels no more. A later request draws
    // it again (or reads it from the disk cache). True when one was dropped.
    bool release(const SpriteRequest& request);
    // Waits for every prefetched raster and takes them into the cache.
    void finishPrefetch();

    // Keeps rasters in this folder too (created when needed; empty: no disk cache).
    void setDiskCache(std::filesystem::path folder);
    const std::filesystem::path& diskCache() const;
    // Waits until the worker has written what it was given (tests, benchmarks).
    void flushDiskCache();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace spa
