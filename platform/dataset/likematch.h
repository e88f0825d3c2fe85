#pragma once
// LIKE patterns on UTF-8 text: '%' matches any run of characters (also none), '_' exactly one
// character (one code point, so one Chinese character too). There is no escape character: a
// pattern cannot match a literal '%' or '_' other than by those wildcards.
//
// A pattern is compiled once; the common shapes ('x%', '%x', '%x%', no wildcard) become a single
// memcmp or substring search. Matching never allocates and is linear in the text for those
// shapes, O(text x pattern) at worst otherwise (no backtracking blow-up on hostile patterns).
//
// The case-insensitive option compares simple Unicode case folds code point by code point
// (ASCII, Latin, Greek, Cyrillic...); characters without case, such as Chinese, compare exactly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TLikeMatch {
public:
    TLikeMatch() = default; // the empty pattern: matches only the empty text
    explicit TLikeMatch(std::string_view pattern, bool caseInsensitive = false);

    bool matches(std::string_view text) const;

    // One-off match without keeping the compiled pattern.
    static bool match(std::string_view text, std::string_view pattern, bool caseInsensitive = false);

    // The fold used by the case-insensitive option, exposed so that '=' and '<' on text can
    // compare exactly as LIKE does.
    static char32_t fold(char32_t c);
    // Decodes one code point at text[pos] and advances pos. Bytes that do not start a valid
    // UTF-8 sequence come back one at a time as values above U+10FFFF, so they stay distinct.
    static char32_t decode(std::string_view text, size_t &pos);
    // The folded code points of a UTF-8 text, and the order of a text against such a sequence
    // (negative, zero, positive): case-insensitive '=' and '<' without building a folded copy.
    static std::u32string foldedCodePoints(std::string_view text);
    static int compareFolded(std::string_view text, std::u32string_view folded);

private:
    enum class Shape : uint8_t { Exact, Prefix, Suffix, Contains, Anything, General };
    // A chunk of a segment: either literal code points or a run of '_' (count in anyCount).
    struct Chunk {
        std::u32string literal;
        uint32_t anyCount = 0;
    };
    struct Segment {
        std::vector<Chunk> chunks;
        size_t codePoints = 0;
    };

    bool matchGeneral(std::string_view text) const;
    size_t matchSegmentAt(std::string_view text, size_t pos, const Segment &segment) const;
    char32_t next(std::string_view text, size_t &pos) const;

    Shape m_shape = Shape::Exact;
    bool m_caseInsensitive = false;
    bool m_asciiLiteral = true; // the literal of a fast shape holds only ASCII bytes
    std::string
        m_literal; // fast shapes: the text between the wildcards (folded when ASCII and case-insensitive)
    // General: the parts between '%' signs; the first is anchored at the start of the text and
    // the last at its end (either may be empty).
    std::vector<Segment> m_segments;
};
