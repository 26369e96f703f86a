#pragma once
// The text lines of the branding overlay: the per-frame text work that sits
// between the effect's text parameters and the brand texture.
//
// Per frame, Branded<T> collects the lines into Begin()'s list (a missing
// text parameter counts as empty text: one empty item, padded to the slot's
// line count, so later slots keep their line numbers), calls Finish(), and
// sets Line(k) into row k of the brand texture for k < Count().
//
// Splitting: "|", a carriage return, a carriage return followed by a line
// feed, and a line feed each end one item; the stretch after the last
// separator is always an item (so "" gives one empty item, "A|" gives "A"
// and ""). Markers are case-sensitive: every "{TIME}" becomes "hh:mm:ss" and
// then every "{DATE}" "dd/mm/yyyy" from the local time, read at most once per
// frame and only when some line holds a marker.
//
// Nothing here allocates once the strings have grown to their working sizes:
// line storage is reused, a text identical to last frame's is not split
// again, and a line is rebuilt only when its text or the clock text it shows
// changed. Version(k) grows whenever line k's final text changes, so the
// caller can skip re-rendering unchanged rows.
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Brand/BrandTexture.h"

namespace fxbrand
{
constexpr int kMaxBrandLines = 16; // rows of the brand texture
constexpr int kBrandTextureWidth = 2048;
constexpr int kBrandRowHeight = 64;
constexpr int kBrandTextureHeight = kMaxBrandLines * kBrandRowHeight;

// One entry of the table an effect declares its text parameters with.
struct TextLineEntry
{
    std::string name;        // text parameter name
    std::string defaultText; // UTF-8
    int lineCount = 1;       // values below 1 count as 1
};

// A text parameter that supplies exactly `lineCount` lines.
struct TextLineSlot
{
    std::string name;
    int lineCount = 1;
};
TextLineSlot MakeTextLineSlot(const TextLineEntry& entry);

// Calls `item(std::string_view)` for every item of `text`, in order, until it
// returns false. Returns the number of items visited.
template <class F> size_t ForEachTextItem(std::string_view text, F&& item)
{
    size_t count = 0, start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        const bool end = i == text.size();
        const char c = end ? 0 : text[i];
        if (!end && c != '|' && c != '\r' && c != '\n') continue;
        ++count;
        if (!item(text.substr(start, i - start))) return count;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return count;
}

// This frame's lines as collected, before markers are filled in. Keeps at
// most kMaxBrandLines lines and counts the rest.
class TextLineList
{
  public:
    // Appends one line.
    void Append(std::string_view line);
    // Appends every item of `text`.
    void AppendItems(std::string_view text);
    // Appends the items of `text` padded with empty lines, or cut, to exactly
    // `lineCount` lines (none for lineCount < 1).
    void AppendItems(std::string_view text, int lineCount);

    int Count() const { return total < kMaxBrandLines ? int(total) : kMaxBrandLines; }
    int64_t Total() const { return total; } // including the lines dropped
    size_t HeldBytes() const;               // the lines' and split texts' storage
    const std::string& Line(int k) const { return lines[size_t(k)]; }

  private:
    friend class BrandLines;
    struct SplitMemo
    {
        std::string text;
        int lineCount = 0;
        int64_t start = -1;
        int64_t produced = 0;
    };
    void Clear();
    void Set(int64_t k, std::string_view text);
    void SplitInto(std::string_view text, int lineCount, SplitMemo& memo);

    std::array<std::string, kMaxBrandLines> lines;
    std::array<bool, kMaxBrandLines> changed{};
    int64_t total = 0;
    std::vector<SplitMemo> memos; // one per AppendItems call of a frame
    size_t memoNext = 0;
};

// The lines as they reach the brand texture.
class BrandLines
{
  public:
    using Clock = std::tm (*)(void* user);

    BrandLines();

    // Starts a frame: returns the emptied collection to append to.
    TextLineList& Begin();
    // Ends it: at most 16 lines, "{TIME}" and "{DATE}" filled in.
    void Finish();

    int Count() const { return count; }
    const std::string& Line(int k) const { return out[size_t(k)]; }
    uint64_t Version(int k) const { return version[size_t(k)]; }

    // The local-time source (default: the platform's local time).
    void SetClock(Clock clock, void* user);

    // Bytes of memory held for the lines, for memory censuses.
    size_t HeldBytes() const;

  private:
    void Expand(int k);

    TextLineList list;
    std::array<std::string, kMaxBrandLines> out;
    std::array<uint64_t, kMaxBrandLines> version{};
    std::array<bool, kMaxBrandLines> hasTime{};
    std::array<bool, kMaxBrandLines> hasDate{};
    std::array<uint64_t, kMaxBrandLines> timeSeen{}; // clock generation used
    std::array<uint64_t, kMaxBrandLines> dateSeen{};
    int count = 0;
    char time[16] = {};
    char date[16] = {};
    uint64_t timeGen = 0;
    uint64_t dateGen = 0;
    std::string timeScratch;
    std::string dateScratch;
    Clock clock;
    void* clockUser = nullptr;
};

// Formats the clock texts exactly as the lines show them.
void FormatBrandTime(const std::tm& t, char (&out)[16]); // "%02d:%02d:%02d"
void FormatBrandDate(const std::tm& t, char (&out)[16]); // "%02d/%02d/%04d"

// Replaces every `marker` in `line` by `value`; false when there was none.
// The values never contain a marker, so one left-to-right pass gives the
// same text as searching again from the start after each replacement.
bool ReplaceMarker(std::string_view line, std::string_view marker, std::string_view value,
                   std::string& out);

// Rounds halves away from zero; NaN gives 0, values beyond int saturate.
int RoundIndex(double value);
} // namespace fxbrand
