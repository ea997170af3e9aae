#include "PictureCache.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace nb {

// A file as it is now: a changed or replaced file is another key.
struct CPictureCache::PictureKey {
    QString path;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    uint64_t device = 0;
    uint64_t inode = 0;

    bool operator<(const PictureKey& o) const
    {
        return std::tie(path, size, mtimeNs, device, inode) < std::tie(o.path, o.size, o.mtimeNs, o.device, o.inode);
    }
};

namespace {

using PictureKey = CPictureCache::PictureKey;

// Only regular files get a key; anything else goes to CDib, which says what it is.
bool keyOf(const QString& path, PictureKey& key)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    key.path = QFileInfo(path).canonicalFilePath();
    if (key.path.isEmpty())
        return false;
    key.size = int64_t(st.st_size);
    key.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    key.device = uint64_t(st.st_dev);
    key.inode = uint64_t(st.st_ino);
    return true;
}

bool overLimit(int64_t bytes, int64_t limit)
{
    return limit >= 0 && bytes > limit;
}

// Refusals are remembered so they are said once; so many files are never refused in real use.
constexpr size_t kMaxRefused = 4096;

} // namespace

struct CPictureCache::State {
    struct Held {
        std::weak_ptr<const CDib> dib;
        const CDib* raw = nullptr;
    };
    struct Refused {
        Status status = Status::Failed;
        int64_t bytes = 0;
    };

    mutable std::mutex mutex;
    std::map<PictureKey, Held> held;
    std::map<PictureKey, Refused> refused;
    int heldCount = 0;
    int64_t heldBytes = 0;
};

// The picture held for the key, when it is still alive (under the state's lock).
bool CPictureCache::takeHeld(State& state, const PictureKey& key, Result& result)
{
    auto h = state.held.find(key);
    if (h == state.held.end())
        return false;
    std::shared_ptr<const CDib> dib = h->second.dib.lock();
    if (!dib)
        return false;
    result.status = Status::Ok;
    result.bytes = dib->GetDecodedBytes();
    result.dib = std::move(dib);
    return true;
}

CPictureCache& CPictureCache::instance()
{
    // Never destroyed: pictures may be dropped by objects that outlive the statics.
    static CPictureCache* cache = new CPictureCache;
    return *cache;
}

CPictureCache::CPictureCache() : m_state(std::make_shared<State>()) {}

CPictureCache::~CPictureCache() = default;

CPictureCache::Result CPictureCache::Acquire(const QString& path, const Limits& limits)
{
    Result result;
    PictureKey key;
    if (!keyOf(path, key)) {
        auto dib = std::make_shared<CDib>();
        dib->SetDecodeLimit(limits.pictureBytes);
        if (dib->AttachMapFile(path) == 1) {
            result.status = Status::Ok;
            result.bytes = dib->GetDecodedBytes();
            result.dib = std::move(dib);
        } else if (dib->GetRefusedBytes() > 0) {
            result.status = Status::TooLarge;
            result.bytes = dib->GetRefusedBytes();
            result.firstRefusal = true;
        }
        return result;
    }

    State& state = *m_state;
    int64_t decodeLimit = limits.pictureBytes;
    {
        std::lock_guard lock(state.mutex);
        if (takeHeld(state, key, result))
            return result;
        // A file read and found no bitmap stays so, and a picture known to be too large is not
        // read again while it still is.
        auto r = state.refused.find(key);
        if (r != state.refused.end()) {
            const State::Refused& refused = r->second;
            result.bytes = refused.bytes;
            if (refused.status == Status::Failed) {
                result.status = Status::Failed;
                return result;
            }
            if (overLimit(refused.bytes, limits.pictureBytes)) {
                result.status = Status::TooLarge;
                return result;
            }
            if (overLimit(state.heldBytes + refused.bytes, limits.totalBytes)) {
                result.status = Status::OverTotal;
                return result;
            }
            result.bytes = 0;
        }
        if (limits.totalBytes >= 0) {
            const int64_t room = std::max<int64_t>(0, limits.totalBytes - state.heldBytes);
            decodeLimit = decodeLimit >= 0 ? std::min(decodeLimit, room) : room;
        }
    }

    // Decoded outside the lock: other pictures need not wait for this one.
    auto decoded = std::make_unique<CDib>();
    decoded->SetDecodeLimit(decodeLimit);
    const bool ok = decoded->AttachMapFile(path) == 1;
    const int64_t bytes = ok ? decoded->GetDecodedBytes() : decoded->GetRefusedBytes();
    // One that could not be opened or read is not known to be broken: it is tried again, and
    // says so again, the next time (after a chmod, say).
    if (!ok && decoded->IsUnreadable())
        return result;

    std::lock_guard lock(state.mutex);
    // Another thread may have decoded it meanwhile: everyone shares that one.
    if (takeHeld(state, key, result))
        return result;
    Status status = Status::Ok;
    if (!ok)
        status = bytes <= 0 ? Status::Failed : overLimit(bytes, limits.pictureBytes) ? Status::TooLarge : Status::OverTotal;
    else if (overLimit(state.heldBytes + bytes, limits.totalBytes))
        status = Status::OverTotal;
    if (status != Status::Ok) {
        if (state.refused.size() >= kMaxRefused)
            state.refused.clear();
        auto [r, inserted] = state.refused.insert({key, State::Refused{status, bytes}});
        // Said again only when the file was refused for another reason before.
        result.firstRefusal = status != Status::Failed && (inserted || r->second.status != status);
        r->second = State::Refused{status, bytes};
        result.status = status;
        result.bytes = bytes;
        return result;
    }

    state.refused.erase(key);
    const CDib* raw = decoded.get();
    std::weak_ptr<State> owner = m_state;
    std::shared_ptr<const CDib> dib(decoded.release(), [owner, key, bytes](const CDib* p) {
        if (std::shared_ptr<State> s = owner.lock()) {
            std::lock_guard lock(s->mutex);
            auto it = s->held.find(key);
            // A newer entry of the same file may have taken the place already.
            if (it != s->held.end() && it->second.raw == p)
                s->held.erase(it);
            --s->heldCount;
            s->heldBytes -= bytes;
        }
        delete p;
    });
    state.held[key] = State::Held{dib, raw};
    ++state.heldCount;
    state.heldBytes += bytes;
    result.status = Status::Ok;
    result.bytes = bytes;
    result.dib = std::move(dib);
    return result;
}

int CPictureCache::GetHeldCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->heldCount;
}

int64_t CPictureCache::GetHeldBytes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->heldBytes;
}

} // namespace nb
