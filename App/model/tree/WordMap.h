#pragma once
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace nb {

// A map from 16-bit keys that iterates exactly as the class library's word maps do: the bucket
// of a key is (key >> 4) modulo the table size, buckets are visited in ascending order, and
// within a bucket the newest entry comes first (new entries go to the head of their chain).
// The order matters: it decides the order of cyclic requests and of map entries in archives.
template <typename V>
class CWordMap {
public:
    static constexpr unsigned defaultHashSize = 17;

    explicit CWordMap(unsigned hashSize = defaultHashSize) : m_buckets(hashSize ? hashSize : 1) {}

    static unsigned HashKey(uint16_t key) { return unsigned(key) >> 4; }
    unsigned GetHashTableSize() const { return unsigned(m_buckets.size()); }

    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // The value stored under the key, or nullptr.
    V* Find(uint16_t key)
    {
        for (auto& e : bucketOf(key))
            if (e.first == key)
                return &e.second;
        return nullptr;
    }
    const V* Find(uint16_t key) const { return const_cast<CWordMap*>(this)->Find(key); }

    bool Lookup(uint16_t key, V& value) const
    {
        if (const V* v = Find(key)) {
            value = *v;
            return true;
        }
        return false;
    }

    // Replaces the value of a key that is present (keeping its place), else adds the key.
    void SetAt(uint16_t key, V value) { (*this)[key] = std::move(value); }

    // The value of the key; a missing key is added with a value-initialised value.
    V& operator[](uint16_t key)
    {
        if (V* v = Find(key))
            return *v;
        auto& chain = bucketOf(key);
        chain.insert(chain.begin(), Entry(key, V{}));
        ++m_count;
        return chain.front().second;
    }

    bool RemoveKey(uint16_t key)
    {
        auto& chain = bucketOf(key);
        for (auto it = chain.begin(); it != chain.end(); ++it) {
            if (it->first == key) {
                chain.erase(it);
                --m_count;
                return true;
            }
        }
        return false;
    }

    void RemoveAll()
    {
        for (auto& chain : m_buckets)
            chain.clear();
        m_count = 0;
    }

    using Entry = std::pair<uint16_t, V>;

    // Iteration in the class library's order. Entries may not be added or removed meanwhile.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        reference operator*() const { return (*m_buckets)[m_bucket][m_index]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++()
        {
            ++m_index;
            skipEmpty();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const { return m_bucket == o.m_bucket && m_index == o.m_index; }

    private:
        friend class CWordMap;
        const_iterator(const std::vector<std::vector<Entry>>* buckets, size_t bucket)
            : m_buckets(buckets), m_bucket(bucket)
        {
            skipEmpty();
        }
        void skipEmpty()
        {
            while (m_bucket < m_buckets->size() && m_index >= (*m_buckets)[m_bucket].size()) {
                ++m_bucket;
                m_index = 0;
            }
        }
        const std::vector<std::vector<Entry>>* m_buckets = nullptr;
        size_t m_bucket = 0;
        size_t m_index = 0;
    };

    const_iterator begin() const { return const_iterator(&m_buckets, 0); }
    const_iterator end() const { return const_iterator(&m_buckets, m_buckets.size()); }

    // The keys in iteration order.
    std::vector<uint16_t> Keys() const
    {
        std::vector<uint16_t> keys;
        keys.reserve(size_t(m_count));
        for (const auto& e : *this)
            keys.push_back(e.first);
        return keys;
    }

private:
    std::vector<Entry>& bucketOf(uint16_t key) { return m_buckets[HashKey(key) % m_buckets.size()]; }

    std::vector<std::vector<Entry>> m_buckets;
    int m_count = 0;
};

} // namespace nb
