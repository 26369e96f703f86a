/*
 * Turns the text collected for one frame into at most 16 finished rows. Split text goes into
 * reused strings with a changed flag per row; Finish then looks for clock markers in the changed
 * rows, reads the clock if a marker is present, and expands the rows that are out of date. Begin,
 * the appends and Finish must run in that order each frame, because the flags and split memos
 * carry over from one frame to the next.
 */
#include "framework/Brand/BrandLines.h"

#include "platform/Platform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace fxbrand
{
namespace
{
constexpr std::string_view kTimeMarker = "{TIME}";
constexpr std::string_view kDateMarker = "{DATE}";

std::tm PlatformLocalTime(void*)
{
    return fxplat::LocalTimeNow();
}
} // namespace

TextLineSlot MakeTextLineSlot(const TextLineEntry& entry)
{
    return TextLineSlot{entry.name, std::max(1, entry.lineCount)};
}

// --- collection -------------------------------------------------------------

void TextLineList::Clear()
{
    // Only the counters go back; the strings and memos stay, since the next appends compare
    // against them to detect unchanged text.
    total = 0;
    memoNext = 0;
}

void TextLineList::Set(int64_t k, std::string_view text)
{
    if (k < 0 || k >= kMaxBrandLines) return;
    std::string& line = lines[size_t(k)];
    // Equal text leaves the flag alone rather than clearing it, so a change made earlier in the
    // frame is still seen by Finish.
    if (line == text) return;
    line.assign(text.data(), text.size());
    changed[size_t(k)] = true;
}

void TextLineList::Append(std::string_view line)
{
    Set(total, line);
    ++total;
}

void TextLineList::AppendItems(std::string_view text)
{
    if (memoNext == memos.size()) memos.emplace_back();
    SplitInto(text, -1, memos[memoNext++]);
}

void TextLineList::AppendItems(std::string_view text, int lineCount)
{
    if (lineCount < 1) return;
    if (memoNext == memos.size()) memos.emplace_back();
    SplitInto(text, lineCount, memos[memoNext++]);
}

void TextLineList::SplitInto(std::string_view text, int lineCount, SplitMemo& memo)
{
    // The same text at the same place as last frame: its lines are still there.
    if (memo.start == total && memo.lineCount == lineCount && memo.text == text)
    {
        total += memo.produced;
        return;
    }
    const int64_t start = total;
    ForEachTextItem(text,
                    [&](std::string_view item)
                    {
                        // A negative lineCount means no limit. With lineCount 2, "A|B|C" stores A
                        // and B and stops the walk at C.
                        if (lineCount >= 0 && total - start >= lineCount) return false;
                        Set(total, item);
                        ++total;
                        return true;
                    });
    if (lineCount >= 0)
    {
        const int64_t end = start + lineCount;
        // Padding overwrites what an earlier frame left in these rows: "A" with lineCount 3 at row
        // 4 empties rows 5 and 6. The loop stops at row 16 and the max below jumps to the end, so
        // a huge lineCount costs no extra iterations.
        for (; total < end && total < kMaxBrandLines; ++total)
            Set(total, {});
        total = std::max(total, end);
    }
    memo.start = start;
    memo.lineCount = lineCount;
    memo.produced = total - start;
    memo.text.assign(text.data(), text.size());
}

size_t TextLineList::HeldBytes() const
{
    size_t bytes = memos.capacity() * sizeof(SplitMemo);
    for (const std::string& line : lines)
        bytes += line.capacity();
    for (const SplitMemo& memo : memos)
        bytes += memo.text.capacity();
    return bytes;
}

// --- markers ------------------------------------------------------------------

// Formats into a roomy buffer and keeps what a 16-character buffer holds, so
// out-of-range fields (never produced by the platform clock) only truncate.
template <class... Args> void FormatClock(char (&out)[16], const char* format, Args... args)
{
    char wide[64] = {};
    std::snprintf(wide, sizeof wide, format, args...);
    std::memcpy(out, wide, sizeof out - 1);
    out[sizeof out - 1] = 0;
}

void FormatBrandTime(const std::tm& t, char (&out)[16])
{
    FormatClock(out, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

void FormatBrandDate(const std::tm& t, char (&out)[16])
{
    // std::tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 125 print as 01
    // and 2025.
    FormatClock(out, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
}

bool ReplaceMarker(std::string_view line, std::string_view marker, std::string_view value,
                   std::string& out)
{
    // Clearing first means `line` must not view `out`; Expand keeps two scratch strings for this
    // reason.
    out.clear();
    bool any = false;
    size_t pos = 0;
    for (size_t hit; (hit = line.find(marker, pos)) != std::string_view::npos;)
    {
        out.append(line.data() + pos, hit - pos);
        out.append(value.data(), value.size());
        pos = hit + marker.size();
        any = true;
    }
    out.append(line.data() + pos, line.size() - pos);
    return any;
}

BrandLines::BrandLines() : clock(&PlatformLocalTime) {}

void BrandLines::SetClock(Clock fn, void* user)
{
    // A null function restores the platform clock and drops the user pointer with it.
    clock = fn ? fn : &PlatformLocalTime;
    clockUser = fn ? user : nullptr;
}

size_t BrandLines::HeldBytes() const
{
    size_t bytes = list.HeldBytes() + timeScratch.capacity() + dateScratch.capacity();
    for (const std::string& line : out)
        bytes += line.capacity();
    return bytes;
}

TextLineList& BrandLines::Begin()
{
    list.Clear();
    return list;
}

void BrandLines::Finish()
{
    count = list.Count();
    bool anyMarker = false;
    for (int k = 0; k < count; ++k)
    {
        // The marker flags are cached per row, so unchanged rows are not searched again.
        if (list.changed[size_t(k)])
        {
            const std::string& line = list.Line(k);
            hasTime[size_t(k)] = line.find(kTimeMarker) != std::string::npos;
            hasDate[size_t(k)] = line.find(kDateMarker) != std::string::npos;
        }
        anyMarker = anyMarker || hasTime[size_t(k)] || hasDate[size_t(k)];
    }
    if (anyMarker)
    {
        // One reading serves all rows, so they cannot show different seconds within a frame.
        const std::tm now = clock(clockUser);
        char text[16];
        FormatBrandTime(now, text);
        // The generation moves only when the formatted text differs, so a row with a time marker
        // is rebuilt about once a second, not once a frame.
        if (std::strcmp(text, time) != 0) std::memcpy(time, text, sizeof text), ++timeGen;
        FormatBrandDate(now, text);
        if (std::strcmp(text, date) != 0) std::memcpy(date, text, sizeof text), ++dateGen;
    }
    for (int k = 0; k < count; ++k)
    {
        const size_t i = size_t(k);
        // Each marker is checked against its own generation, so a row with only a date is not
        // rebuilt when the seconds change.
        const bool stale = list.changed[i] || (hasTime[i] && timeSeen[i] != timeGen) ||
                           (hasDate[i] && dateSeen[i] != dateGen);
        if (stale) Expand(k);
        list.changed[i] = false;
    }
}

void BrandLines::Expand(int k)
{
    const size_t i = size_t(k);
    std::string_view text = list.Line(k);
    if (hasTime[i])
    {
        // The date step below may read from timeScratch, so it writes to a different string.
        ReplaceMarker(text, kTimeMarker, time, timeScratch);
        text = timeScratch;
    }
    if (hasDate[i])
    {
        ReplaceMarker(text, kDateMarker, date, dateScratch);
        text = dateScratch;
    }
    // A rebuilt row can end up with the text it had; its version then stays, and the caller need
    // not render it again.
    if (out[i] != text)
    {
        out[i].assign(text.data(), text.size());
        ++version[i];
    }
    // Recorded even when the text came out the same, otherwise the row would count as stale on
    // every frame.
    timeSeen[i] = timeGen;
    dateSeen[i] = dateGen;
}

// --- uniforms -------------------------------------------------------------------

int RoundIndex(double value)
{
    // NaN fails both comparisons below and would reach the cast. Converting NaN or an out-of-range
    // double to int is undefined, so these cases return first.
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    return int(std::round(value));
}

} // namespace fxbrand
