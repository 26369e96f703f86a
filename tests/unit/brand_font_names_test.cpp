// Naming tables and font file headers: which names a face is listed under,
// and that no malformed file makes the reader step outside the file.
#include "brand_font_fixtures.h"
#include "framework/Brand/fonts/FontNames.h"

#include <cstring>

using namespace fontfix;
using fxbrand::FontDisplayName;
using fxbrand::PickFontNames;
using fxbrand::ReadFontFaceNames;

namespace
{
// Runs the records through the whole chain: build a naming table, pick family and style from it,
// then join them into the name shown. An empty result means the face would not be listed.
std::string Display(const std::vector<NameRecord>& recs)
{
    const Bytes t = NameTable(recs);
    return FontDisplayName(PickFontNames(t.data(), t.size()));
}

// The order of the records is part of a case, because the first of two equally good names is kept.
struct NameCase
{
    const char* what;
    std::vector<NameRecord> records;
    std::string expected;
};
} // namespace

TEST(FontNames, PicksFamilyAndStyleFromNamingTable)
{
    // IDs 1 and 2 are family and style, 16 and 17 their typographic forms. In the second case ID
    // 16 gives "Foo" and, with no ID 17, the style comes from ID 2, hence "Foo Italic"; "Foo
    // Light" from ID 1 is passed over.
    const std::vector<NameCase> cases = {
        {"typographic family with its style",
         {Win(1, u"Foo Light"), Win(2, u"Regular"), Win(16, u"Foo"), Win(17, u"Light")},
         "Foo Light"},
        {"typographic family, style from ID 2 when 17 is absent",
         {Win(1, u"Foo Light"), Win(2, u"Italic"), Win(16, u"Foo")},
         "Foo Italic"},
        {"typographic family, empty ID 17 falls back to ID 2",
         {Win(16, u"Foo"), Win(17, u""), Win(2, u"Bold")},
         "Foo Bold"},
        {"Regular style is not shown", {Win(16, u"Foo"), Win(17, u"Regular")}, "Foo"},
        {"Book style is not shown", {Win(1, u"Bar"), Win(2, u"Book")}, "Bar"},
        {"other styles are appended", {Win(1, u"Bar"), Win(2, u"Bold Italic")}, "Bar Bold Italic"},
        {"no style at all", {Win(1, u"Bar")}, "Bar"},
        {"Windows US English beats Unicode and Macintosh",
         {Mac(1, "MacName"), Uni(1, u"UniName"), Win(1, u"WinName")},
         "WinName"},
        {"Unicode beats Macintosh", {Mac(1, "MacName"), Uni(1, u"UniName")}, "UniName"},
        {"Windows in another language ties with Unicode: first kept",
         {Uni(1, u"UniName"), Win(1, u"French", 0x040C)},
         "UniName"},
        {"equal scores keep the first", {Win(1, u"First"), Win(1, u"Second")}, "First"},
        {"Macintosh high bytes become ?", {Mac(1, "Caf\x8E")}, "Caf?"},
        {"Macintosh non-Roman encoding ignored", {Mac(1, "Other", 1), Mac(1, "Roman")}, "Roman"},
        {"one-byte Unicode record ignored", {{3, 1, 0x0409, 1, {0x41}}, Mac(1, "Mac")}, "Mac"},
        {"other platforms ignored", {{2, 0, 0, 1, Raw("Iso")}, Mac(1, "Mac")}, "Mac"},
        {"hidden family beginning with a dot", {Win(1, u".SF Hidden")}, ""},
        {"no family", {Win(2, u"Bold")}, ""},
        {"UTF-16 to UTF-8 of two- and three-byte characters",
         {Win(1, u"Ÿ€")},
         "\xC5\xB8\xE2\x82\xAC"},
        {"surrogate pairs are joined", {Win(1, u"A\U0001F600")}, "A\xF0\x9F\x98\x80"},
        {"a lone surrogate becomes U+FFFD", {Win(1, u"A\xD800")}, "A\xEF\xBF\xBD"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(Display(c.records), c.expected) << c.what;
}

TEST(FontNames, RecordsOutsideTheTableAreIgnored)
{
    Bytes t = NameTable({Win(1, u"Good"), Win(16, u"Outside")});
    // Point the second record's string past the end of the table.
    const size_t rec = 6 + 12;
    // The header takes 6 bytes and a record 12, so the second record starts at 18 and its string
    // offset is at 28. The high byte 0x7F moves that offset to at least 32512. Undamaged, ID 16
    // would win and give "Outside", so "Good" shows that the record was skipped.
    t[rec + 10] = 0x7F;
    EXPECT_EQ(FontDisplayName(PickFontNames(t.data(), t.size())), "Good");

    // A record count larger than the records present reads only whole records.
    Bytes u = NameTable({Win(1, u"Only")});
    // This is the high byte of the record count, so 1 becomes 0xFF01 = 65281.
    u[2] = 0xFF;
    EXPECT_EQ(FontDisplayName(PickFontNames(u.data(), u.size())), "Only");

    // Tables of 17 bytes or fewer are not read at all.
    EXPECT_EQ(PickFontNames(u.data(), 17).family, "");
    // A header and one record need 6 + 12 = 18 bytes, so the 17 above can't hold a record. Here
    // the size is large enough and the pointer itself has to be checked.
    EXPECT_EQ(PickFontNames(nullptr, 100).family, "");
}

TEST(FontFaces, SingleFontAndCollectionFaces)
{
    const Bytes single = FamilyFont(u"Solo", u"Bold");
    auto faces = ReadFontFaceNames(single.data(), single.size());
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].displayName, "Solo Bold");
    EXPECT_EQ(faces[0].faceIndex, 0);

    // A collection of 12 faces contributes its first 8, each with its own index;
    // an unnamed face keeps its place in the numbering.
    std::vector<std::vector<TableData>> twelve;
    for (int i = 0; i < 12; ++i)
    {
        // Face 2 has a style but no family, so it gets no display name and is left out of the
        // result.
        const Bytes name =
            i == 2 ? NameTable({Win(2, u"Bold")})
                   : NameTable({Win(1, u"Face" + std::u16string(1, char16_t(u'A' + i)))});
        twelve.push_back({{"name", name}});
    }
    const Bytes ttc = Collection(twelve);
    faces = ReadFontFaceNames(ttc.data(), ttc.size());
    // Of the first 8 faces, A to H, the third is unnamed and 7 remain. From there on position and
    // index differ: faces[2] is "FaceD" with index 3. LoadFont needs the index in the file, not
    // the position in this list.
    ASSERT_EQ(faces.size(), 7u);
    EXPECT_EQ(faces[0].displayName, "FaceA");
    EXPECT_EQ(faces[2].displayName, "FaceD");
    EXPECT_EQ(faces[2].faceIndex, 3);
    EXPECT_EQ(faces[6].displayName, "FaceH");
    EXPECT_EQ(faces[6].faceIndex, 7);
}

TEST(FontFaces, MalformedHeadersSkipFaces)
{
    const Bytes good = FamilyFont(u"Good");
    auto count = [](const Bytes& b) { return ReadFontFaceNames(b.data(), b.size()).size(); };
    EXPECT_EQ(count(good), 1u);

    Bytes noTables = good;
    // Bytes 4 and 5 hold the table count.
    noTables[4] = noTables[5] = 0;
    EXPECT_EQ(count(noTables), 0u);

    Bytes manyTables = good;
    manyTables[5] = 81;
    EXPECT_EQ(count(manyTables), 0u);

    // The name record is the second of two: zero and over-long lengths.
    const size_t nameLen = 12 + 16 + 12;
    Bytes emptyName = good;
    Set32(emptyName, nameLen, 0);
    EXPECT_EQ(count(emptyName), 0u);
    Bytes hugeName = good;
    // One byte over 1 MiB, and also far more than this small file holds.
    Set32(hugeName, nameLen, (1u << 20) + 1);
    EXPECT_EQ(count(hugeName), 0u);

    // A collection whose face offsets point outside the file, or that declares
    // more faces than its offset table holds.
    Bytes ttc =
        Collection({{{"name", NameTable({Win(1, u"A")})}}, {{"name", NameTable({Win(1, u"B")})}}});
    // Byte 12 is the first face offset, right after the collection header. The value is so close
    // to 2^32 that adding 16 to it in 32 bits would wrap to 0, back inside the file.
    Set32(ttc, 12, 0xFFFFFFF0u);
    auto faces = ReadFontFaceNames(ttc.data(), ttc.size());
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].displayName, "B");
    // Face B keeps index 1 although it is now the first in the list.
    EXPECT_EQ(faces[0].faceIndex, 1);

    Bytes overclaim = Collection({{{"name", NameTable({Win(1, u"A")})}}}, 0x7FFFFFFF);
    // The one offset that is left points past the 16 bytes that remain, so even the first face
    // can't be read.
    overclaim.resize(12 + 4); // the offset table ends after one face
    EXPECT_EQ(count(overclaim), 0u);
}

TEST(FontFaces, TruncatedFilesNeverReadOutside)
{
    const Bytes ttc = Collection({{{"head", Bytes(54, 0)}, {"name", NameTable({Win(1, u"One")})}},
                                  {{"name", NameTable({Win(16, u"Two"), Win(17, u"Wide")})}}});
    // Cuts the file at each possible length, so that the end falls once inside every header,
    // record and string.
    for (size_t len = 0; len <= ttc.size(); ++len)
    {
        uint64_t furthest = 0;
        auto reader = [&](uint64_t offset, size_t n, uint8_t* out)
        {
            // The end of the request is noted before the bounds test, so a refused read counts as
            // well. The reader must check against the file size before it asks, not rely on being
            // told false.
            furthest = std::max<uint64_t>(furthest, offset + n);
            if (offset + n > len) return false;
            std::memcpy(out, ttc.data() + offset, n);
            return true;
        };
        const auto faces = ReadFontFaceNames(reader, len);
        EXPECT_LE(furthest, len);
        EXPECT_LE(faces.size(), 2u);
    }
    const auto faces = ReadFontFaceNames(ttc.data(), ttc.size());
    // Control run on the whole file: without it, a reader that gave up on everything would pass
    // the loop above.
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[1].displayName, "Two Wide");
}
