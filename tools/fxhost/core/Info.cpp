/*
 * Turns a loaded module's parameters into rows of ready text and prints them as an aligned table
 * or as Markdown. RunInfo drives it: it loads the module, asks a short-lived instance for the
 * display names, has BuildParamRows format everything once, and hands the same rows to one of the
 * two printers. The small helpers keep each value on one line and measure text in characters
 * rather than bytes, so that columns line up with UTF-8 names.
 */
#include "core/Info.h"

#include "core/GLContext.h"
#include "core/Instance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace fxhost
{
namespace
{
std::string Number(float v)
{
    // Spelled out here because printf's text for these differs between C libraries. Only NaN is
    // unequal to itself.
    if (!std::isfinite(v)) return v != v ? "nan" : (v > 0 ? "inf" : "-inf");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Control characters as escapes, so a text default stays on one line.
std::string OneLine(const std::string& s)
{
    std::string o;
    for (char c : s)
    {
        // UTF-8 bytes from 0x80 up pass unchanged. Without the cast to unsigned they would be
        // negative where char is signed, and would turn into "?".
        if (c == '\n')
            o += "\\n";
        else if (c == '\t')
            o += "\\t";
        else if (c == '\r')
            o += "\\r";
        else if (static_cast<unsigned char>(c) < 0x20)
            o += '?';
        else
            o += c;
    }
    return o;
}

// Width on a terminal: UTF-8 continuation bytes take no column.
size_t Columns(const std::string& s)
{
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Stream width counts bytes and would pad "é" one column short, hence the count by Columns. Text
// that is already wide enough is returned uncut.
std::string Pad(const std::string& s, size_t width)
{
    size_t n = Columns(s);
    return n >= width ? s : s + std::string(width - n, ' ');
}

// Cuts to `width` columns without splitting a UTF-8 sequence.
std::string Clip(const std::string& s, size_t width)
{
    if (Columns(s) <= width) return s;
    std::string o;
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        // Only a byte that starts a character is counted, so the loop can stop only between
        // characters. For width 28 it copies 27 characters and breaks at the 28th, leaving one
        // column for the ellipsis. The width must be at least 1, as width - 1 is unsigned.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++n > width - 1) break;
        o += s[i];
    }
    return o + "\xE2\x80\xA6"; // ellipsis
}

std::string MarkdownCell(const std::string& s)
{
    std::string o;
    for (char c : s)
    {
        // A bare "|" would end the table cell early.
        if (c == '|')
            o += "\\|";
        else
            o += c;
    }
    return o;
}
} // namespace

const char* ParamTypeName(unsigned type)
{
    switch (type)
    {
    case 0:
        return "boolean";
    case 1:
        return "event";
    case 2:
        return "red";
    case 3:
        return "green";
    case 4:
        return "blue";
    case 5:
        return "x";
    case 6:
        return "y";
    case 10:
        return "standard";
    case 11:
        return "option";
    case 12:
        return "buffer";
    case 13:
        return "integer";
    case 14:
        return "file";
    case 100:
        return "text";
    case 200:
        return "hue";
    case 201:
        return "saturation";
    case 202:
        return "brightness";
    case 203:
        return "alpha";
    default:
        return "unknown";
    }
}

std::vector<ParamRow> BuildParamRows(const Module& module,
                                     const std::vector<std::string>& displayNames)
{
    std::vector<ParamRow> rows;
    for (const ParamInfo& p : module.Params())
    {
        ParamRow r;
        r.index = std::to_string(p.index);
        r.name = p.name;
        // Looked up by the parameter's index, not by its place in the loop, so the caller must
        // fill displayNames in index order.
        r.displayName = p.index < displayNames.size() && !displayNames[p.index].empty()
                            ? displayNames[p.index]
                            : p.name;
        r.type = ParamTypeName(p.type);
        // ParamTypeName returns fixed text, so the number is added here: type 77 becomes "unknown
        // (77)".
        if (r.type == std::string("unknown")) r.type += " (" + std::to_string(p.type) + ")";
        r.group = p.group;
        r.options = p.elements;
        r.extensions = p.extensions;
        r.visible = p.visible;
        if (p.IsText())
        {
            r.defaultValue = "\"" + OneLine(p.defaultText) + "\"";
            r.range = "-";
        }
        else if (p.type == 11 && !p.elements.empty())
        {
            // The default is an element's value; show its label.
            size_t pick = p.elements.size();
            // Exact comparison of values, not positions: with "Off" = 0 and "On" = 1, a default of
            // 1 shows as "On (1)". If several elements share the value the last one wins; if none
            // has it, pick stays at the size and the bare number is shown.
            for (size_t e = 0; e < p.elementValues.size(); ++e)
                if (p.elementValues[e] == p.defaultValue) pick = e;
            r.defaultValue = pick < p.elements.size()
                                 ? p.elements[pick] + " (" + Number(p.defaultValue) + ")"
                                 : Number(p.defaultValue);
            // First and last value in the listed order, which need not be the smallest and the
            // largest.
            r.range = Number(p.elementValues.front()) + " .. " + Number(p.elementValues.back());
        }
        else if (p.type == 0 || p.type == 1)
        {
            r.defaultValue = p.defaultValue >= 0.5f ? "on (1)" : "off (0)";
            r.range = "0 / 1";
        }
        else
        {
            r.defaultValue = Number(p.defaultValue);
            r.range = Number(p.min) + " .. " + Number(p.max);
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

void PrintPluginInfo(const Module& module, const std::string& path, std::ostream& out)
{
    const PluginInfo& i = module.Info();
    static const char* kTypes[] = {"effect", "source", "mixer"};
    out << i.name << "  [" << i.id << "]\n";
    out << "  module      " << path << "\n";
    out << "  API         " << i.apiMajor << "." << i.apiMinor << "\n";
    // The type comes from the module, so it is checked before it indexes the three names.
    out << "  type        " << (i.type < 3 ? kTypes[i.type] : "unknown") << " (" << i.type << ")\n";
    out << "  version     " << i.versionMajor << "." << i.versionMinor << "\n";
    out << "  inputs      " << i.minInputs << " .. " << i.maxInputs << "\n";
    out << "  description \"" << OneLine(i.description) << "\"\n";
    out << "  about       \"" << OneLine(i.about) << "\"\n";
    out << "  entry points plugMain" << (module.HasSetLogCallback() ? ", SetLogCallback" : "")
        << "\n";
}

// Two passes: the first finds each column's width from the headings and all rows, the second
// prints with those widths.
void PrintParamTable(const std::vector<ParamRow>& rows, std::ostream& out)
{
    const size_t kDefaultWidth = 28;
    const char* heads[] = {"#", "name", "display name", "type", "default", "range", "group"};
    size_t w[7];
    for (int c = 0; c < 7; ++c)
        w[c] = Columns(heads[c]);
    for (const ParamRow& r : rows)
    {
        const std::string* cells[] = {&r.index,        &r.name,  &r.displayName, &r.type,
                                      &r.defaultValue, &r.range, &r.group};
        // The cap limits the padding, not the text. A name of 70 columns is still printed whole
        // and pushes the rest of its own line right, while other rows are padded to 64 at most.
        // Only the default, column 4, is really cut.
        for (int c = 0; c < 7; ++c)
            w[c] = std::max(w[c], std::min(Columns(*cells[c]), c == 4 ? kDefaultWidth : 64));
    }
    out << "Parameters (" << rows.size() << "):\n";
    auto line = [&](const std::string* const* cells)
    {
        std::string s = "  ";
        for (int c = 0; c < 7; ++c)
        {
            std::string cell = c == 4 ? Clip(*cells[c], kDefaultWidth) : *cells[c];
            s += c == 6 ? cell : Pad(cell, w[c]) + "  ";
        }
        // An empty group would otherwise leave the padding of the columns before it at the end of
        // the line.
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        out << s << "\n";
    };
    std::string h[7];
    for (int c = 0; c < 7; ++c)
        h[c] = heads[c];
    const std::string* hp[] = {&h[0], &h[1], &h[2], &h[3], &h[4], &h[5], &h[6]};
    line(hp);
    // Two leading blanks, the index column and its two-blank gap: the extra lines start under the
    // name.
    const std::string indent(2 + w[0] + 2, ' ');
    for (const ParamRow& r : rows)
    {
        const std::string* cells[] = {&r.index,        &r.name,  &r.displayName, &r.type,
                                      &r.defaultValue, &r.range, &r.group};
        line(cells);
        if (!r.visible) out << indent << "hidden\n";
        // The table cell was clipped in this case, so the full text follows on its own line.
        if (Columns(r.defaultValue) > kDefaultWidth)
            out << indent << "default: " << r.defaultValue << "\n";
        auto list = [&](const char* label, const std::vector<std::string>& items)
        {
            if (items.empty()) return;
            out << indent << label << ":";
            for (size_t k = 0; k < items.size(); ++k)
                out << (k ? " | " : " ") << OneLine(items[k]);
            out << "\n";
        };
        list("options", r.options);
        list("extensions", r.extensions);
    }
}

void PrintParamMarkdown(const std::vector<ParamRow>& rows, std::ostream& out)
{
    out << "| # | Name | Display name | Type | Default | Range | Group | Options / extensions |\n";
    out << "|---:|---|---|---|---|---|---|---|\n";
    for (const ParamRow& r : rows)
    {
        std::string extra;
        for (size_t k = 0; k < r.options.size(); ++k)
            extra += (k ? ", " : "") + ("\"" + OneLine(r.options[k]) + "\"");
        // Options and extensions share the last column. Extensions "png" and "jpg" give "files:
        // .png, .jpg", after a semicolon if options come first.
        if (!r.extensions.empty())
        {
            extra += extra.empty() ? "files: " : "; files: ";
            for (size_t k = 0; k < r.extensions.size(); ++k)
                extra += (k ? ", ." : ".") + r.extensions[k];
        }
        if (!r.visible) extra += extra.empty() ? "hidden" : "; hidden";
        out << "| " << r.index << " | `" << r.name << "` | " << MarkdownCell(r.displayName) << " | "
            << r.type << " | " << MarkdownCell(r.defaultValue) << " | " << MarkdownCell(r.range)
            << " | " << MarkdownCell(r.group) << " | " << MarkdownCell(extra) << " |\n";
    }
}

int RunInfo(const std::string& modulePath, bool markdown, std::ostream& out, std::ostream& err)
{
    const std::string path = modulePath.empty() ? FXHOST_DEFAULT_MODULE : modulePath;
    Module module;
    std::string error;
    if (!module.Load(path, error))
    {
        err << "fxhost: error: " << error << "\n";
        return 1;
    }
    // Display names are per instance: ask one, as a host does after
    // instantiating.
    std::vector<std::string> displayNames;
    // Stays 0 without a GL context, which costs only the display names. A plug-in that fails to
    // instantiate gives 1, yet the table is still printed with the plain names.
    int rc = 0;
    {
        // The block ends the context before anything is printed. The instance is declared after
        // the context and so is destroyed before it, while its GL calls still have one.
        GLContext gl;
        if (!gl.Create(error))
        {
            err << "fxhost: warning: no OpenGL context (" << error
                << "); display names not available\n";
        }
        else
        {
            Instance instance(module);
            if (instance.Instantiate(640, 360, error))
            {
                // One entry for each parameter, even an empty one, so that positions keep matching
                // the indices BuildParamRows uses.
                for (const ParamInfo& p : module.Params())
                    displayNames.push_back(instance.DisplayName(p.index));
                instance.Deinstantiate();
            }
            else
            {
                err << "fxhost: error: " << error << " at 640x360; display names not available\n";
                rc = 1;
            }
        }
    }
    std::vector<ParamRow> rows = BuildParamRows(module, displayNames);
    if (markdown)
        PrintParamMarkdown(rows, out);
    else
    {
        PrintPluginInfo(module, path, out);
        out << "\n";
        PrintParamTable(rows, out);
    }
    return rc;
}
} // namespace fxhost
