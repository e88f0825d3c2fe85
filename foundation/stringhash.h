#pragma once
// A hash from text to integer for repeated look-ups (joined record keys, field names).
// Keys compare exactly (case-sensitive). A key added twice keeps its first value, so a
// look-up always answers the value added first.
#include <QHash>
#include <QString>

class TStringHash {
public:
    void Add(const QString &key, int value)
    {
        if (!m_map.contains(key))
            m_map.insert(key, value);
    }
    int ValueOf(const QString &key) const { return m_map.value(key, -1); } // -1 when absent
    bool Contains(const QString &key) const { return m_map.contains(key); }
    void Clear() { m_map.clear(); }
    int Count() const { return int(m_map.size()); }

private:
    QHash<QString, int> m_map;
};
