#pragma once
// Row numbers by keys of a fixed count of whole numbers (an SKU's goods, colour and size; a
// stock row's warehouse too), for the fills that meet each key of their rows once and look
// it up again for every later row. A map of vectors cost a hundred instructions a look-up and
// an allocation a key; here the keys lie side by side in one array and the slots hold only
// their hash and place, so a look-up is a hash of the numbers and a compare or two.
#include <cstddef>
#include <cstdint>
#include <vector>

class TWholeTupleRows {
public:
    // The row kept for the key of `count` numbers, or null; a count other than the keys'
    // finds nothing.
    const uint32_t *Find(const int64_t *values, size_t count) const
    {
        if (m_slots.empty() || count != m_parts)
            return nullptr;
        const uint32_t hash = hashOf(values, count);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const TSlot &s = m_slots[i];
            if (s.entry == Empty)
                return nullptr;
            if (s.hash == hash && same(s.entry, values))
                return &m_rows[s.entry];
        }
    }
    const uint32_t *Find(const std::vector<int64_t> &values) const { return Find(values.data(), values.size()); }

    // Keeps `row` for the key; a key kept already keeps its first row. The first key sets
    // the count of numbers; a key of another count is not kept.
    void Add(const int64_t *values, size_t count, uint32_t row)
    {
        if (m_rows.empty())
            m_parts = count;
        if (count != m_parts || count == 0 || Find(values, count))
            return;
        if ((m_rows.size() + 1) * 2 > m_slots.size())
            grow();
        const uint32_t hash = hashOf(values, count);
        place(hash, uint32_t(m_rows.size()));
        m_keys.insert(m_keys.end(), values, values + count);
        m_rows.push_back(row);
    }
    void Add(const std::vector<int64_t> &values, uint32_t row) { Add(values.data(), values.size(), row); }

    size_t Size() const { return m_rows.size(); }

private:
    struct TSlot {
        uint32_t hash = 0;
        uint32_t entry = Empty;
    };
    static constexpr uint32_t Empty = UINT32_MAX;

    static uint32_t hashOf(const int64_t *values, size_t count)
    {
        uint64_t mix = 0x9e3779b97f4a7c15ULL;
        for (size_t i = 0; i < count; ++i)
            mix = (mix ^ uint64_t(values[i])) * 0xff51afd7ed558ccdULL;
        return uint32_t(mix ^ (mix >> 32));
    }
    bool same(uint32_t entry, const int64_t *values) const
    {
        const int64_t *key = m_keys.data() + size_t(entry) * m_parts;
        for (size_t i = 0; i < m_parts; ++i)
            if (key[i] != values[i])
                return false;
        return true;
    }
    void place(uint32_t hash, uint32_t entry)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].entry != Empty)
            i = (i + 1) & mask;
        m_slots[i] = {hash, entry};
    }
    void grow()
    {
        std::vector<TSlot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 16 : old.size() * 2, TSlot{});
        for (const TSlot &s : old)
            if (s.entry != Empty)
                place(s.hash, s.entry);
    }

    size_t m_parts = 0;
    std::vector<int64_t> m_keys; // m_parts numbers an entry, in the order added
    std::vector<uint32_t> m_rows;
    std::vector<TSlot> m_slots; // a power of two long, at most half used; or empty
};
