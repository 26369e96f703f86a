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
    total_ = 0;
    memoNext_ = 0;
}

void TextLineList::Set(int64_t k, std::string_view text)
{
    if (k < 0 || k >= kMaxBrandLines) return;
    std::string& line = lines_[size_t(k)];
    if (line == text) return;
    line.assign(text.data(), text.size());
    changed_[size_t(k)] = true;
}

void TextLineList::Append(std::string_view line)
{
    Set(total_, line);
    ++total_;
}

void TextLineList::AppendItems(std::string_view text)
{
    if (memoNext_ == memos_.size()) memos_.emplace_back();
    SplitInto(text, -1, memos_[memoNext_++]);
}

void TextLineList::AppendItems(std::string_view text, int lineCount)
{
    if (lineCount < 1) return;
    if (memoNext_ == memos_.size()) memos_.emplace_back();
    SplitInto(text, lineCount, memos_[memoNext_++]);
}

void TextLineList::SplitInto(std::string_view text, int lineCount, SplitMemo& memo)
{
    // The same text at the same place as last frame: its lines are still there.
    if (memo.start == total_ && memo.lineCount == lineCount && memo.text == text)
    {
        total_ += memo.produced;
        return;
    }
    const int64_t start = total_;
    ForEachTextItem(text,
                    [&](std::string_view item)
                    {
                        if (lineCount >= 0 && total_ - start >= lineCount) return false;
                        Set(total_, item);
                        ++total_;
                        return true;
                    });
    if (lineCount >= 0)
    {
        const int64_t end = start + lineCount;
        for (; total_ < end && total_ < kMaxBrandLines; ++total_)
            Set(total_, {});
        total_ = std::max(total_, end);
    }
    memo.start = start;
    memo.lineCount = lineCount;
    memo.produced = total_ - start;
    memo.text.assign(text.data(), text.size());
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
    FormatClock(out, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
}

bool ReplaceMarker(std::string_view line, std::string_view marker, std::string_view value,
                   std::string& out)
{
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

BrandLines::BrandLines() : clock_(&PlatformLocalTime) {}

void BrandLines::SetClock(Clock clock, void* user)
{
    clock_ = clock ? clock : &PlatformLocalTime;
    clockUser_ = clock ? user : nullptr;
}

TextLineList& BrandLines::Begin()
{
    list_.Clear();
    return list_;
}

void BrandLines::Finish()
{
    count_ = list_.Count();
    bool anyMarker = false;
    for (int k = 0; k < count_; ++k)
    {
        if (list_.changed_[size_t(k)])
        {
            const std::string& line = list_.Line(k);
            hasTime_[size_t(k)] = line.find(kTimeMarker) != std::string::npos;
            hasDate_[size_t(k)] = line.find(kDateMarker) != std::string::npos;
        }
        anyMarker = anyMarker || hasTime_[size_t(k)] || hasDate_[size_t(k)];
    }
    if (anyMarker)
    {
        const std::tm now = clock_(clockUser_);
        char text[16];
        FormatBrandTime(now, text);
        if (std::strcmp(text, time_) != 0) std::memcpy(time_, text, sizeof text), ++timeGen_;
        FormatBrandDate(now, text);
        if (std::strcmp(text, date_) != 0) std::memcpy(date_, text, sizeof text), ++dateGen_;
    }
    for (int k = 0; k < count_; ++k)
    {
        const size_t i = size_t(k);
        const bool stale = list_.changed_[i] || (hasTime_[i] && timeSeen_[i] != timeGen_) ||
                           (hasDate_[i] && dateSeen_[i] != dateGen_);
        if (stale) Expand(k);
        list_.changed_[i] = false;
    }
}

void BrandLines::Expand(int k)
{
    const size_t i = size_t(k);
    std::string_view text = list_.Line(k);
    if (hasTime_[i])
    {
        ReplaceMarker(text, kTimeMarker, time_, timeScratch_);
        text = timeScratch_;
    }
    if (hasDate_[i])
    {
        ReplaceMarker(text, kDateMarker, date_, dateScratch_);
        text = dateScratch_;
    }
    if (out_[i] != text)
    {
        out_[i].assign(text.data(), text.size());
        ++version_[i];
    }
    timeSeen_[i] = timeGen_;
    dateSeen_[i] = dateGen_;
}

// --- uniforms -------------------------------------------------------------------

int RoundIndex(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    return int(std::round(value));
}

} // namespace fxbrand
