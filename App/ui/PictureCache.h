#pragma once
#include "Dib.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace nb {

// The decoded bitmaps that the windows show, one per file however many windows show it.
//
// A picture is known by its file: the canonical path, the size, the modification time and the
// file's identity, so a file that was changed or replaced is decoded again while the windows
// still holding the old picture keep it. An entry lives as long as someone holds it; the last
// holder dropping it frees the picture and its bytes leave the count of held bytes.
//
// Bounds: a picture whose decoded size is over the picture limit is not decoded, and neither is
// one that would take the held bytes over the total limit. Each refusal is said once per file
// (as it is now), so a page of many windows on one picture gives one message; a file that was
// read and is no bitmap shows its message once too. A file that cannot be looked at, opened or
// read (missing, no permission, an I/O error) is not remembered: it goes to CDib again, with its
// message, each time.
//
// Thread-safe: any thread may acquire and drop pictures. Two threads that miss the same file at
// once may both decode it; the first to finish is kept and both get it.
class CPictureCache {
public:
    enum class Status {
        Ok,
        Failed,        // not a bitmap that can be shown (CDib said so)
        TooLarge,      // decoded size over the picture limit
        OverTotal,     // would take the held pictures over the total limit
    };

    struct Limits {
        int64_t pictureBytes = -1; // negative: no limit
        int64_t totalBytes = -1;
    };

    struct Result {
        std::shared_ptr<const CDib> dib; // null unless Ok
        Status status = Status::Failed;
        // Decoded bytes of the picture (also of a refused one, when known).
        int64_t bytes = 0;
        // Set on the first refusal of this file as it is now: the caller says it then only.
        bool firstRefusal = false;
    };

    // The program's cache.
    static CPictureCache& instance();

    CPictureCache();
    ~CPictureCache();
    CPictureCache(const CPictureCache&) = delete;
    CPictureCache& operator=(const CPictureCache&) = delete;

    Result Acquire(const QString& path, const Limits& limits);

    // Pictures held now, and the bytes they take.
    int GetHeldCount() const;
    int64_t GetHeldBytes() const;

    struct PictureKey;

private:
    struct State;
    static bool takeHeld(State& state, const PictureKey& key, Result& result);

    std::shared_ptr<State> m_state;
};

} // namespace nb
