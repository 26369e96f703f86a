// The strips of `fxhost gallery` as pictures, and the list beside them.
#include "core/Gallery.h"

#include "core/Canvas.h"
#include "core/Info.h"
#include "core/LabelFont.h"
#include "core/Video.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>

namespace fxhost
{
namespace
{
// These are pixels. kHeader has to reach below the lowest header line, which DrawHeader puts 58
// pixels under the padding, and kCaption has to hold the text DrawCell writes 5 pixels under each
// picture.
constexpr int kPad = 14, kGap = 10, kCaption = 24, kHeader = 94, kColumns = 4;
const Rgb kBack{28, 28, 32}, kText{236, 236, 236}, kQuiet{150, 150, 162}, kAccent{255, 170, 60};

// The file type is tested first, so a file parameter is called "file" even if IsText() holds for
// it too.
std::string KindText(const GalleryStrip& s)
{
    const ParamInfo& p = s.param;
    if (p.type == 14) return "file";
    if (p.IsText()) return "text";
    // With 12 choices and 8 cells this reads "option, 12 choices (the first 8 shown)"; the note is
    // dropped once there are as many cells as choices.
    if (!p.elements.empty())
        return "option, " + std::to_string(p.elements.size()) + " choices" +
               (s.cells.size() < p.elements.size()
                    ? " (the first " + std::to_string(s.cells.size()) + " shown)"
                    : "");
    // A range may run downwards, so the smaller end is put first whichever field holds it.
    return std::string(ParamTypeName(p.type)) + ", " + ValueText(std::min(p.min, p.max)) + " to " +
           ValueText(std::max(p.min, p.max)) + ", default " + ValueText(p.defaultValue);
}

std::string SetupText(const GalleryStrip& s, const GalleryOptions& o)
{
    std::string text;
    // The "=" is part of the comparison, so for a parameter "Size" the entry "Size=0.5" is left
    // out but "Size X=1" stays. The parameter's own value varies from picture to picture and is
    // given in the captions instead.
    for (const std::string& set : s.setup.sets)
        if (set.compare(0, s.param.name.size() + 1, s.param.name + "=") != 0) // not its own
            text += (text.empty() ? "" : ", ") + set;
    if (s.setup.logo) text += std::string(text.empty() ? "" : ", ") + "a logo";
    if (text.empty()) text = "the defaults";
    // A given input takes precedence over the matte flag, which only chooses between the two
    // built-in scenes.
    const std::string input = !o.input.empty() ? o.input
                              : s.setup.matte  ? "the built-in scene matted"
                                               : "the built-in scene";
    char time[64];
    std::snprintf(time, sizeof time, "; %.3g s at %.0f fps", s.setup.seconds, kGalleryFps);
    return "Set-up: " + text + "; " + input + time;
}

void DrawHeader(Canvas& c, const GalleryStrip& s, const GalleryOptions& o)
{
    const float width = static_cast<float>(c.Width() - 2 * kPad);
    // DrawText's result is used as the x where the name ends, so the kind follows on the same line
    // however long the name is.
    const float end = DrawText(c, kPad, kPad, 24, s.param.name, kText);
    DrawText(c, end + 14, kPad + 7, 14, FitText(KindText(s), 14, width - (end + 14)), kQuiet);
    DrawText(c, kPad, kPad + 34, 16, FitText(s.setup.meaning, 16, width), kText);
    DrawText(c, kPad, kPad + 58, 13, FitText(SetupText(s, o), 13, width), kQuiet);
}

void DrawCell(Canvas& c, const GalleryCell& cell, int x, int y, int w, int h)
{
    // Order matters here: the accent rectangle is 3 pixels larger on each side, and the checker
    // drawn over it leaves just a frame visible. The checker then shows through wherever the
    // picture is transparent.
    if (cell.isDefault) c.Fill(x - 3, y - 3, w + 6, h + 6, kAccent);
    c.Checker(x, y, w, h, std::max(4, h / 12));
    // PastePremultiplied gets a bare pointer, so the buffer must hold exactly w * h * 4 bytes. A
    // cell with any other size, such as an empty one, keeps its checker and caption.
    if (cell.rgba.size() == static_cast<size_t>(w) * h * 4)
        c.PastePremultiplied(cell.rgba.data(), w, h, x, y);
    const std::string caption = FitText(cell.caption, 14, static_cast<float>(w));
    DrawText(c, x, y + h + 5, 14, caption, cell.isDefault ? kAccent : kText);
}

Canvas DrawStrip(const GalleryStrip& s, const GalleryOptions& o)
{
    const int w = o.width, h = o.height, n = static_cast<int>(s.cells.size());
    // At least one column, so the division below is defined for a strip without cells. Five cells
    // give 4 columns and (5 + 3) / 4 = 2 rows.
    const int columns = std::max(1, std::min(n, kColumns));
    const int rows = (n + columns - 1) / columns;
    // The floor of 480 leaves the header text room when there are few or narrow pictures. Four
    // pictures 320 wide need 28 + 1280 + 30 = 1338.
    const int width = std::max(2 * kPad + columns * w + (columns - 1) * kGap, 480);
    // Each row brings a gap below it; the last one is taken off again, as the bottom padding
    // follows.
    const int height = kPad + kHeader + rows * (h + kCaption + kGap) - kGap + kPad;
    Canvas c(width, height, kBack);
    DrawHeader(c, s, o);
    for (int i = 0; i < n; ++i)
        DrawCell(c, s.cells[static_cast<size_t>(i)], kPad + (i % columns) * (w + kGap),
                 kPad + kHeader + (i / columns) * (h + kCaption + kGap), w, h);
    return c;
}

std::string FileName(const ParamInfo& p)
{
    char prefix[16];
    // Index 3 and name "Size" give "03-Size.png". The index keeps the files in parameter order
    // when sorted by name, up to 99.
    std::snprintf(prefix, sizeof prefix, "%02u-", p.index);
    return prefix + p.name + ".png";
}

// Tabs and line breaks would break the list's columns.
std::string Cell(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; },
        ' ');
    return text;
}
} // namespace

bool WriteGallery(const std::vector<GalleryStrip>& strips, const GalleryOptions& options,
                  std::ostream& out, std::string& error)
{
    const std::string dir = options.outDir.empty() ? "." : options.outDir;
    // Passing the path of the list rather than the directory makes the output directory itself
    // count as a parent to be created.
    if (!MakeParentDirs(dir + "/gallery.tsv", error)) return false;
    std::ofstream list(dir + "/gallery.tsv", std::ios::binary);
    if (!list)
    {
        error = "cannot write " + dir + "/gallery.tsv";
        return false;
    }
    // The columns must stay in the order in which the loop below writes them.
    list << "index\tname\tfile\tkind\tsetup\tpictures\tmeaning\n";
    for (const GalleryStrip& s : strips)
    {
        const std::string file = FileName(s.param);
        // The first strip that cannot be written ends the run; the pictures written before it stay
        // on disk.
        if (!DrawStrip(s, options).WritePng(dir + "/" + file))
        {
            error = "cannot write " + dir + "/" + file;
            return false;
        }
        std::string captions;
        for (const GalleryCell& c : s.cells)
            captions += (captions.empty() ? "" : " | ") + c.caption;
        list << s.param.index << "\t" << s.param.name << "\t" << file << "\t" << Cell(KindText(s))
             << "\t" << Cell(SetupText(s, options)) << "\t" << Cell(captions) << "\t"
             << Cell(s.setup.meaning) << "\n";
    }
    // Write errors of the rows are not looked at one by one. The flush forces out what is
    // buffered, so a full disk is reported here and not taken for success.
    if (!list.flush())
    {
        error = "cannot write " + dir + "/gallery.tsv";
        return false;
    }
    out << "wrote " << strips.size() << (strips.size() == 1 ? " strip" : " strips")
        << " and gallery.tsv to " << dir << "\n";
    return true;
}
} // namespace fxhost
