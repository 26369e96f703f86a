// Text lines of the branding overlay: collection, splitting, padding and
// cutting, the 16-line limit, {TIME}/{DATE} markers, change tracking, and the
// small per-frame helpers (font entry, row table).
#include "framework/Brand/BrandLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Counts every allocation in this test binary, so a test can show that a
// steady-state frame allocates nothing.
static std::atomic<long> gAllocations{0};
void* operator new(std::size_t n)
{
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using fxbrand::BrandLines;
using fxbrand::TextLineList;

namespace
{
struct FakeClock
{
    std::tm now{};
    int reads = 0;
    static std::tm Read(void* self)
    {
        auto* c = static_cast<FakeClock*>(self);
        ++c->reads;
        return c->now;
    }
};

std::tm At(int h, int m, int s, int day = 7, int month = 3, int year = 2025)
{
    std::tm t{};
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    return t;
}

std::vector<std::string> Lines(const BrandLines& b)
{
    std::vector<std::string> out;
    for (int k = 0; k < b.Count(); ++k)
        out.push_back(b.Line(k));
    return out;
}

// The three slots HeatSweep declares: 4, 1 and 8 lines.
std::vector<std::string> Table(BrandLines& b, const std::string& top, const std::string& bottom,
                               const std::string& names)
{
    TextLineList& list = b.Begin();
    list.AppendItems(top, 4);
    list.AppendItems(bottom, 1);
    list.AppendItems(names, 8);
    b.Finish();
    return Lines(b);
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    fxbrand::ForEachTextItem(text,
                             [&](std::string_view item)
                             {
                                 out.emplace_back(item);
                                 return true;
                             });
    return out;
}
} // namespace

TEST(BrandLinesSplit, SeparatorsAndEmptyItems)
{
    using V = std::vector<std::string>;
    struct Case
    {
        std::string text;
        V items;
    } cases[] = {
        {"A|B", {"A", "B"}},
        {"A|", {"A", ""}},
        {"", {""}},
        {"|", {"", ""}},
        {"A\r\nB", {"A", "B"}},         // CR LF is one break
        {"A\rB", {"A", "B"}},           // CR alone
        {"A\nB", {"A", "B"}},           // LF alone
        {"A\n\rB", {"A", "", "B"}},     // LF then CR: two breaks
        {"A\r\n\r\nB", {"A", "", "B"}}, // two CR LF pairs
        {"A|\r\nB\r", {"A", "", "B", ""}},
        {"x\r", {"x", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.items) << "text: " << c.text;
}

TEST(BrandLinesTable, PadsCutsAndKeepsSlotNumbering)
{
    BrandLines b;
    // A|B fills lines 0 and 1, pads 2 and 3; Bottom_Bar still lands on line 4.
    auto lines = Table(b, "A|B", "Bottom", "N1|N2");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "A");
    EXPECT_EQ(lines[1], "B");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Bottom");
    EXPECT_EQ(lines[5], "N1");
    EXPECT_EQ(lines[6], "N2");
    EXPECT_EQ(lines[12], "");

    // Five items in a four-line slot: E is shown nowhere.
    lines = Table(b, "A|B|C|D|E", "Bottom", "");
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"A", "B", "C", "D", "Bottom"}));
    for (const std::string& l : lines)
        EXPECT_NE(l, "E");

    // A missing parameter is empty text: its lines are empty, the rest stay put.
    lines = Table(b, "", "Bottom", "");
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[4], "Bottom");
}

TEST(BrandLinesTable, SingleTextKeepsAllItemsUpToSixteen)
{
    BrandLines b;
    std::string text;
    for (int i = 0; i < 17; ++i)
        text += (i ? "\n" : "") + std::to_string(i);
    b.Begin().AppendItems(text);
    b.Finish();
    EXPECT_EQ(b.Count(), 16);
    EXPECT_EQ(b.Line(15), "15");

    b.Begin().AppendItems("");
    b.Finish();
    EXPECT_EQ(b.Count(), 1); // empty text is one empty item
    EXPECT_EQ(b.Line(0), "");

    // A huge item count costs no storage beyond the sixteen rows.
    TextLineList& list = b.Begin();
    list.AppendItems(std::string(1 << 20, '|'));
    EXPECT_EQ(list.Total(), (1 << 20) + 1);
    list.AppendItems("x", 1000000000);
    EXPECT_EQ(list.Total(), (1 << 20) + 1 + 1000000000);
    b.Finish();
    EXPECT_EQ(b.Count(), 16);
}

TEST(BrandLinesMarkers, TimeAndDateFilledCaseSensitive)
{
    FakeClock clock;
    clock.now = At(9, 5, 7, 1, 12, 2024);
    BrandLines b;
    b.SetClock(&FakeClock::Read, &clock);
    TextLineList& list = b.Begin();
    list.Append("{TIME} and {TIME}");
    list.Append("on {DATE} at {TIME}");
    list.Append("{time} {Date} {TIME");
    list.Append("{TI{TIME}ME}");
    b.Finish();
    EXPECT_EQ(b.Line(0), "09:05:07 and 09:05:07");
    EXPECT_EQ(b.Line(1), "on 01/12/2024 at 09:05:07");
    EXPECT_EQ(b.Line(2), "{time} {Date} {TIME");
    EXPECT_EQ(b.Line(3), "{TI09:05:07ME}");
    EXPECT_EQ(clock.reads, 1);

    // A clock that could not be read gives all-zero fields.
    clock.now = std::tm{};
    b.Begin().Append("{TIME} {DATE}");
    b.Finish();
    EXPECT_EQ(b.Line(0), "00:00:00 00/01/1900");
}

TEST(BrandLinesMarkers, ManyMarkersInAHostSizedText)
{
    FakeClock clock;
    clock.now = At(23, 59, 58);
    BrandLines b;
    b.SetClock(&FakeClock::Read, &clock);
    std::string text;
    for (int i = 0; i < 170000; ++i)
        text += "{TIME}"; // about 1 MiB
    b.Begin().Append(text);
    b.Finish();
    ASSERT_EQ(b.Line(0).size(), 170000u * 8);
    EXPECT_EQ(b.Line(0).substr(0, 16), "23:59:5823:59:58");
    EXPECT_EQ(b.Line(0).find('{'), std::string::npos);
}

TEST(BrandLinesChanges, OnlyChangedLinesAreRebuiltAndNothingIsAllocated)
{
    FakeClock clock;
    clock.now = At(12, 0, 0);
    BrandLines b;
    b.SetClock(&FakeClock::Read, &clock);
    const std::string top = "VEYRA|{TIME}|LIVE", bottom = "{DATE}", names = "A|B|C";
    auto frame = [&]
    {
        TextLineList& list = b.Begin();
        list.AppendItems(top, 4);
        list.AppendItems(bottom, 1);
        list.AppendItems(names, 8);
        b.Finish();
    };
    frame();
    const uint64_t v0 = b.Version(0), v1 = b.Version(1), v4 = b.Version(4);

    frame(); // same texts, same second: nothing changes
    EXPECT_EQ(b.Version(0), v0);
    EXPECT_EQ(b.Version(1), v1);

    clock.now = At(12, 0, 1); // the clock ticks: only the {TIME} line moves
    frame();
    EXPECT_EQ(b.Version(0), v0);
    EXPECT_EQ(b.Version(1), v1 + 1);
    EXPECT_EQ(b.Version(4), v4);
    EXPECT_EQ(b.Line(1), "12:00:01");

    // Steady state, clock ticking every frame: not one allocation.
    const long before = gAllocations.load();
    for (int i = 0; i < 200; ++i)
    {
        clock.now = At(12, i / 60, i % 60);
        frame();
    }
    EXPECT_EQ(gAllocations.load(), before);

    // Without markers the clock is not read at all.
    BrandLines plain;
    FakeClock unused;
    plain.SetClock(&FakeClock::Read, &unused);
    plain.Begin().AppendItems("A|B", 4);
    plain.Finish();
    EXPECT_EQ(unused.reads, 0);
}

TEST(BrandLinesChanges, ShiftedSlotsAreSplitAgain)
{
    BrandLines b;
    TextLineList* list = &b.Begin();
    list->AppendItems("X", 1);
    list->AppendItems("P|Q", 2);
    b.Finish();
    // An effect's own collection puts a line in front: the slot moves down.
    list = &b.Begin();
    list->Append("first");
    list->AppendItems("X", 1);
    list->AppendItems("P|Q", 2);
    b.Finish();
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"first", "X", "P", "Q"}));
    // The clock-time line that leaves the shown range and comes back later is
    // brought up to date.
    FakeClock clock;
    clock.now = At(1, 2, 3);
    b.SetClock(&FakeClock::Read, &clock);
    b.Begin().Append("{TIME}");
    b.Finish();
    b.Begin();
    b.Finish();
    EXPECT_EQ(b.Count(), 0);
    clock.now = At(4, 5, 6);
    b.Begin().Append("{TIME}");
    b.Finish();
    EXPECT_EQ(b.Line(0), "04:05:06");
}

TEST(BrandUniformHelpers, FontEntryAndRows)
{
    EXPECT_EQ(fxbrand::RoundIndex(-2.5), -3);

    EXPECT_EQ(fxbrand::MakeTextLineSlot({"Names", "", 0}).lineCount, 1);
    EXPECT_EQ(fxbrand::MakeTextLineSlot({"Names", "", 8}).lineCount, 8);
}
