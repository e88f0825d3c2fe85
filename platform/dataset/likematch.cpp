#include "platform/dataset/likematch.h"

#include <QChar>
#include <cstring>

namespace {

constexpr char32_t InvalidByteBase = 0x110000; // decode() result for a byte that starts no valid sequence

unsigned char asciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool hasAsciiLetter(std::string_view text)
{
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    return false;
}

// ASCII text against an ASCII literal already in lower case.
bool equalsFoldedAscii(const char *text, std::string_view lowered)
{
    for (size_t i = 0; i < lowered.size(); ++i)
        if (asciiLower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lowered[i]))
            return false;
    return true;
}

} // namespace

char32_t TLikeMatch::fold(char32_t c)
{
    if (c < 0x80)
        return asciiLower(static_cast<unsigned char>(c));
    if (c > 0x10FFFF)
        return c;
    return QChar::toCaseFolded(c);
}

char32_t TLikeMatch::decode(std::string_view text, size_t &pos)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    const unsigned char b0 = s[pos];
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return InvalidByteBase + b0;
    }
    if (pos + size_t(extra) >= n) {
        ++pos;
        return InvalidByteBase + b0;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = s[pos + size_t(i)];
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return InvalidByteBase + b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return InvalidByteBase + b0;
    }
    pos += size_t(extra) + 1;
    return cp;
}

std::u32string TLikeMatch::foldedCodePoints(std::string_view text)
{
    std::u32string folded;
    for (size_t pos = 0; pos < text.size();)
        folded.push_back(fold(decode(text, pos)));
    return folded;
}

int TLikeMatch::compareFolded(std::string_view text, std::u32string_view folded)
{
    size_t pos = 0;
    for (const char32_t want : folded) {
        if (pos >= text.size())
            return -1;
        const char32_t have = fold(decode(text, pos));
        if (have != want)
            return have < want ? -1 : 1;
    }
    return pos < text.size() ? 1 : 0;
}

char32_t TLikeMatch::next(std::string_view text, size_t &pos) const
{
    const char32_t c = decode(text, pos);
    return m_caseInsensitive ? fold(c) : c;
}

TLikeMatch::TLikeMatch(std::string_view pattern, bool caseInsensitive) : m_caseInsensitive(caseInsensitive)
{
    // Only letters have case, and no character outside ASCII folds to an ASCII character that
    // is not a letter: a pattern of ASCII without letters ("1%", "%-07%") matches the same texts
    // either way, so it takes the exact byte comparisons.
    if (caseInsensitive && isAscii(pattern) && !hasAsciiLetter(pattern))
        m_caseInsensitive = caseInsensitive = false;
    // Split into segments at '%' (runs of '%' act as one) and chunks at '_' runs.
    std::vector<Segment> segments(1);
    bool hasUnderscore = false;
    size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        if (c == '%') {
            ++pos;
            if (!(segments.size() > 1 && segments.back().chunks.empty()))
                segments.emplace_back();
            continue;
        }
        Segment &seg = segments.back();
        if (c == '_') {
            ++pos;
            hasUnderscore = true;
            if (seg.chunks.empty() || seg.chunks.back().anyCount == 0)
                seg.chunks.emplace_back();
            ++seg.chunks.back().anyCount;
            ++seg.codePoints;
            continue;
        }
        const char32_t cp = decode(pattern, pos);
        if (seg.chunks.empty() || seg.chunks.back().anyCount != 0)
            seg.chunks.emplace_back();
        seg.chunks.back().literal.push_back(caseInsensitive ? fold(cp) : cp);
        ++seg.codePoints;
    }

    // The literal between the wildcards of a fast shape: the pattern without its '%' signs.
    const size_t first = pattern.find_first_not_of('%');
    const size_t last = pattern.find_last_not_of('%');
    const bool leading = !pattern.empty() && pattern.front() == '%';
    const bool trailing = !pattern.empty() && pattern.back() == '%';
    if (first == std::string_view::npos) {
        m_shape = pattern.empty() ? Shape::Exact : Shape::Anything;
        return;
    }
    const std::string_view core = pattern.substr(first, last - first + 1);
    const bool simpleCore = !hasUnderscore && core.find('%') == std::string_view::npos;
    m_asciiLiteral = isAscii(core);
    if (simpleCore && (!caseInsensitive || m_asciiLiteral)) {
        // The case-insensitive loops fall back to the general path when the text holds a
        // non-ASCII byte (a character such as the Kelvin sign folds to an ASCII letter).
        Shape shape = Shape::General;
        if (!leading && !trailing)
            shape = Shape::Exact;
        else if (!leading && trailing)
            shape = Shape::Prefix;
        else if (leading && !trailing)
            shape = Shape::Suffix;
        else
            shape = Shape::Contains;
        if (shape != Shape::General) {
            m_shape = shape;
            m_literal.assign(core);
            if (caseInsensitive)
                for (char &ch : m_literal)
                    ch = static_cast<char>(asciiLower(static_cast<unsigned char>(ch)));
            // The general form is kept as the fallback of the case-insensitive loops.
            m_segments = std::move(segments);
            return;
        }
    }
    m_shape = Shape::General;
    m_segments = std::move(segments);
}

bool TLikeMatch::match(std::string_view text, std::string_view pattern, bool caseInsensitive)
{
    return TLikeMatch(pattern, caseInsensitive).matches(text);
}

bool TLikeMatch::matches(std::string_view text) const
{
    switch (m_shape) {
    case Shape::Anything:
        return true;
    case Shape::Exact:
    case Shape::Prefix: {
        const size_t n = m_literal.size();
        if (!m_caseInsensitive) {
            if (m_shape == Shape::Exact)
                return text.size() == n && std::memcmp(text.data(), m_literal.data(), n) == 0;
            return text.size() >= n && std::memcmp(text.data(), m_literal.data(), n) == 0;
        }
        for (size_t i = 0; i < n; ++i) {
            if (i >= text.size())
                return false;
            const auto t = static_cast<unsigned char>(text[i]);
            if (t >= 0x80)
                return matchGeneral(text);
            if (asciiLower(t) != static_cast<unsigned char>(m_literal[i]))
                return false;
        }
        // Folding maps one code point to one, so an exact match needs nothing left over.
        return m_shape == Shape::Prefix || text.size() == n;
    }
    case Shape::Suffix:
    case Shape::Contains: {
        const size_t n = m_literal.size();
        if (!m_caseInsensitive) {
            if (m_shape == Shape::Suffix)
                return text.size() >= n && std::memcmp(text.data() + text.size() - n, m_literal.data(), n) == 0;
            return text.find(m_literal) != std::string_view::npos;
        }
        if (!isAscii(text))
            return matchGeneral(text);
        if (text.size() < n)
            return false;
        if (m_shape == Shape::Suffix)
            return equalsFoldedAscii(text.data() + text.size() - n, m_literal);
        for (size_t i = 0; i + n <= text.size(); ++i)
            if (equalsFoldedAscii(text.data() + i, m_literal))
                return true;
        return false;
    }
    case Shape::General:
        return matchGeneral(text);
    }
    return false;
}

size_t TLikeMatch::matchSegmentAt(std::string_view text, size_t pos, const Segment &segment) const
{
    for (const Chunk &chunk : segment.chunks) {
        if (chunk.anyCount != 0) {
            for (uint32_t i = 0; i < chunk.anyCount; ++i) {
                if (pos >= text.size())
                    return std::string_view::npos;
                decode(text, pos);
            }
            continue;
        }
        for (char32_t want : chunk.literal) {
            if (pos >= text.size() || next(text, pos) != want)
                return std::string_view::npos;
        }
    }
    return pos;
}

bool TLikeMatch::matchGeneral(std::string_view text) const
{
    const size_t count = m_segments.size();
    if (count == 0)
        return text.empty();
    size_t pos = matchSegmentAt(text, 0, m_segments.front());
    if (pos == std::string_view::npos)
        return false;
    if (count == 1)
        return pos == text.size();

    // Middle segments: the leftmost match of each is always the best choice, because every
    // segment spans a fixed number of code points and an earlier end leaves more text to the rest.
    for (size_t s = 1; s + 1 < count; ++s) {
        const Segment &seg = m_segments[s];
        size_t start = pos;
        for (;;) {
            const size_t end = matchSegmentAt(text, start, seg);
            if (end != std::string_view::npos) {
                pos = end;
                break;
            }
            if (start >= text.size())
                return false;
            decode(text, start);
        }
    }

    // The last segment ends at the end of the text: it starts exactly its length in code points
    // before the end. Counting forward keeps invalid UTF-8 decoded the same way throughout.
    const Segment &lastSeg = m_segments.back();
    size_t remaining = 0;
    for (size_t p = pos; p < text.size();) {
        decode(text, p);
        ++remaining;
    }
    if (remaining < lastSeg.codePoints)
        return false;
    for (size_t skip = remaining - lastSeg.codePoints; skip > 0; --skip)
        decode(text, pos);
    return matchSegmentAt(text, pos, lastSeg) == text.size();
}
