/*
 * Keeps a local copy of each parameter's value, text, display name and visibility, draws widgets
 * from it and passes changes on to the plug-in. Edit and EditText only change the copy and set a
 * pending mark; SendPending later walks the marks and makes the actual calls. In the other
 * direction, Refresh reads everything back and PollEvents reads just what the plug-in reports as
 * changed. All these vectors share the parameter index, so they must keep the length of
 * module.Params().
 */
#include "live/Panel.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace fxhost
{
namespace
{
// Compared with ParamInfo::type. A type with no entry here is drawn as a combo box if it has
// elements and as a slider otherwise.
enum Type : FFUInt32
{
    kBoolean = 0,
    kEvent = 1,
    kBuffer = 12,
    kInteger = 13,
    kFile = 14,
    kText = 100,
};

// The tests must follow the same order as the branches in DrawRow, because this name is what Drawn
// reports for the row. The type wins over the elements: a boolean that has elements is still a
// checkbox.
const char* WidgetName(const ParamInfo& p)
{
    if (p.type == kText) return "text";
    if (p.type == kFile) return "file";
    if (p.type == kBoolean) return "checkbox";
    if (p.type == kEvent) return "button";
    if (p.type == kBuffer) return "none";
    if (!p.elements.empty()) return "combo";
    return "slider";
}

std::string Lower(std::string s)
{
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compares without regard to case and accepts list entries with or without a leading dot, so
// "Clip.MOV" matches both "mov" and ".mov". An empty list lets every name through; otherwise a
// name without a dot never matches.
bool HasExtension(const std::string& name, const std::vector<std::string>& extensions)
{
    if (extensions.empty()) return true;
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = Lower(name.substr(dot + 1));
    for (const std::string& e : extensions)
    {
        std::string want = Lower(e);
        if (!want.empty() && want[0] == '.') want.erase(0, 1);
        if (ext == want) return true;
    }
    return false;
}

// The extensions "png" and ".jpg" give "*.png *.jpg"; an empty list gives "a file".
std::string ExtensionHint(const std::vector<std::string>& extensions)
{
    std::string s;
    for (const std::string& e : extensions)
        s += (s.empty() ? "*" : " *") + (e.empty() || e[0] == '.' ? e : "." + e);
    return s.empty() ? "a file" : s;
}
} // namespace

Panel::Panel(const Module& m, Instance& i) : module(m), instance(i)
{
    // Values and texts stay zero and empty until Refresh fills them. Each p.index must be below n,
    // since it is used directly as a subscript.
    const size_t n = module.Params().size();
    values.assign(n, 0.0f);
    texts.assign(n, std::string());
    displayNames.assign(n, std::string());
    pending.assign(n, 0);
    eventDown.assign(n, 0);
    visible.assign(n, 0);
    for (const ParamInfo& p : module.Params())
        visible[p.index] = p.visible;
    // With a null buffer getcwd allocates the string itself, hence the free. On failure it returns
    // null, which selects the root folder and which free accepts.
    char* cwd = getcwd(nullptr, 0);
    browseDir = cwd ? cwd : "/";
    std::free(cwd);
}

// Call it with no edits waiting: it overwrites the copies but leaves the pending marks, so
// SendPending would then send the value just read instead of the edit.
void Panel::Refresh()
{
    for (const ParamInfo& p : module.Params())
    {
        if (p.IsText())
            texts[p.index] = instance.GetText(p.name);
        else
            values[p.index] = instance.Get(p.name);
        displayNames[p.index] = instance.DisplayName(p.index);
        if (displayNames[p.index].empty()) displayNames[p.index] = p.name;
    }
}

void Panel::PollEvents()
{
    // The first call passes no buffer and only learns the number of events; the second one fills a
    // buffer of that size.
    GetParamEventsStruct ask{0, nullptr};
    if (module.CallP(ffgl::FF_GET_PARAMETER_EVENTS, &ask, instance.Handle()).UIntValue !=
            ffgl::FF_SUCCESS ||
        ask.numEvents == 0)
        return;
    // The cap bounds the allocation whatever count the plug-in reports.
    events.resize(std::min<size_t>(ask.numEvents, 4096));
    GetParamEventsStruct get{static_cast<FFUInt32>(events.size()), events.data()};
    if (module.CallP(ffgl::FF_GET_PARAMETER_EVENTS, &get, instance.Handle()).UIntValue !=
        ffgl::FF_SUCCESS)
        return;
    // The second call may change numEvents, so the loop is held to the smaller of that count and
    // the buffer's size.
    for (size_t k = 0; k < std::min<size_t>(get.numEvents, events.size()); ++k)
    {
        const unsigned i = events[k].ParameterNumber;
        if (i >= values.size()) continue;
        const ParamInfo& p = module.Params()[i];
        const uint64_t flags = events[k].eventFlags;
        // The flags are independent bits, so one event with 0x5 rereads both the visibility and
        // the value.
        if (flags & 0x1)
            visible[i] = module.CallU(ffgl::FF_GET_PRAMETER_VISIBILITY, i).UIntValue == 1;
        if (flags & 0x2)
        {
            displayNames[i] = instance.DisplayName(i);
            if (displayNames[i].empty()) displayNames[i] = p.name;
        }
        // An edit not yet sent wins over the plug-in's value; reading here would replace it before
        // SendPending could deliver it.
        if ((flags & 0x4) && !pending[i])
        {
            if (p.IsText())
                texts[i] = instance.GetText(p.name);
            else
                values[i] = instance.Get(p.name);
        }
    }
}

// Several edits before the next SendPending collapse into one call with the last value. An index
// out of range is ignored.
void Panel::Edit(unsigned index, float value)
{
    if (index >= values.size()) return;
    values[index] = value;
    pending[index] = 1;
}

void Panel::EditText(unsigned index, const std::string& text)
{
    if (index >= texts.size()) return;
    texts[index] = text;
    pending[index] = 1;
}

void Panel::Reset(unsigned index)
{
    if (index >= values.size()) return;
    const ParamInfo& p = module.Params()[index];
    if (p.IsText())
        EditText(index, p.defaultText);
    else
        Edit(index, p.defaultValue);
}

// Text parameters take the string as it is. For the others an exact element name is tried before a
// number, so an element called "2" with the value 0.5 yields 0.5, not 2. Numbers are not clamped
// to the parameter's range.
bool Panel::EditFromString(const std::string& name, const std::string& value, std::string& error)
{
    int i = module.Find(name);
    if (i < 0)
    {
        error = "unknown parameter \"" + name + "\"";
        return false;
    }
    const ParamInfo& p = module.Params()[static_cast<size_t>(i)];
    if (p.IsText())
    {
        EditText(p.index, value);
        return true;
    }
    for (size_t e = 0; e < p.elements.size(); ++e)
        if (p.elements[e] == value)
        {
            Edit(p.index, p.elementValues[e]);
            return true;
        }
    char* end = nullptr;
    float v = std::strtof(value.c_str(), &end);
    // The whole string must be a finite number: "0.5x" leaves end at the x and is refused.
    if (value.empty() || *end != '\0' || !std::isfinite(v))
    {
        error = "bad value \"" + value + "\" for \"" + name + "\"";
        return false;
    }
    Edit(p.index, v);
    return true;
}

bool Panel::SendPending(std::string& error)
{
    const auto& params = module.Params();
    for (size_t i = 0; i < params.size(); ++i)
    {
        // An event parameter goes back to 0 on the frame after it fired.
        if (eventDown[i] && !pending[i])
        {
            // A press sends 1 and sets eventDown; the next call finds no new edit, clears the mark
            // and sends 0. If the button was pressed again in between, that 1 goes out first and
            // the 0 waits for the following call.
            eventDown[i] = 0;
            Edit(static_cast<unsigned>(i), 0.0f);
        }
        if (!pending[i]) continue;
        // Cleared before the call, so a refused value is not tried again. The return on refusal
        // leaves later parameters pending for the next call.
        pending[i] = 0;
        const ParamInfo& p = params[i];
        bool ok = p.IsText() ? instance.SetText(p.name, texts[i], error)
                             : instance.Set(p.name, values[i], error);
        if (!ok) return false;
        if (p.type == kEvent && values[i] != 0.0f) eventDown[i] = 1;
    }
    return true;
}

void Panel::Draw(float x, float y, float w, float h)
{
    drawn.clear();
    ImGui::SetNextWindowPos(ImVec2(x, y));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    // ImGui takes the window's identity from the part starting at "###", so the visible title can
    // differ between modules without making a different window.
    const std::string title = module.Info().name + " (" + module.Info().id + ")###panel";
    ImGui::Begin(title.c_str(), nullptr, flags);
    ImGui::TextDisabled("space pause   S picture   P preset   Q quit");
    ImGui::Separator();

    const auto& params = module.Params();
    size_t i = 0;
    int run = 0;
    while (i < params.size())
    {
        // A run of consecutive parameters of one group is one section, so the
        // rows stay in the order the host lists them.
        const std::string group = params[i].group;
        // Groups A, A, B, A make three sections, and the second A section holds only the last
        // parameter.
        size_t end = i;
        while (end < params.size() && params[end].group == group)
            ++end;
        bool open = true;
        if (!group.empty())
        {
            // The text after "##" is not displayed but counts towards the id, so two sections with
            // the same group name open and close separately.
            const std::string id = group + "##run" + std::to_string(run);
            open = ImGui::CollapsingHeader(id.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
        }
        currentGroup = group;
        const std::string table = "rows" + std::to_string(run);
        // EndTable may only follow a BeginTable that returned true. Rows of a closed section are
        // not drawn and so do not appear in Drawn either.
        if (open && ImGui::BeginTable(table.c_str(), 3, ImGuiTableFlags_SizingStretchProp))
        {
            ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, w * 0.33f);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("reset", ImGuiTableColumnFlags_WidthFixed,
                                    ImGui::GetFrameHeight());
            for (size_t k = i; k < end; ++k)
                if (visible[k]) DrawRow(static_cast<unsigned>(k));
            ImGui::EndTable();
        }
        i = end;
        ++run;
    }
    ImGui::End();
}

void Panel::DrawRow(unsigned index)
{
    const ParamInfo& p = module.Params()[index];
    drawn.push_back({index, p.name, displayNames[index], WidgetName(p), currentGroup});
    // Every row uses the same labels, such as "##v"; the pushed index keeps their ImGui ids apart.
    ImGui::PushID(static_cast<int>(index));
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(displayNames[index].c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", p.name.c_str());

    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-1);
    float& v = values[index];
    if (p.type == kText)
    {
        std::string& t = texts[index];
        // InputText writes straight into the stored string, so EditText is called here for its
        // pending mark.
        if (ImGui::InputText("##v", &t)) EditText(index, t);
    }
    else if (p.type == kFile)
    {
        DrawFileBrowser(index);
    }
    else if (p.type == kBoolean)
    {
        bool b = v >= 0.5f;
        if (ImGui::Checkbox("##v", &b)) Edit(index, b ? 1.0f : 0.0f);
    }
    else if (p.type == kEvent)
    {
        if (ImGui::Button("Fire")) Edit(index, 1.0f);
    }
    else if (p.type == kBuffer)
    {
        ImGui::TextDisabled("(buffer)");
    }
    else if (!p.elements.empty())
    {
        // The match is exact. A value that equals no element leaves -1, which shows an empty
        // preview and selects nothing.
        int current = -1;
        for (size_t e = 0; e < p.elements.size(); ++e)
            if (p.elementValues[e] == v) current = static_cast<int>(e);
        const char* preview = current >= 0 ? p.elements[static_cast<size_t>(current)].c_str() : "";
        if (ImGui::BeginCombo("##v", preview))
        {
            for (size_t e = 0; e < p.elements.size(); ++e)
            {
                ImGui::PushID(static_cast<int>(e));
                if (ImGui::Selectable(p.elements[e].c_str(), static_cast<int>(e) == current))
                    Edit(index, p.elementValues[e]);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    else
    {
        const bool whole = p.type == kInteger;
        // A range given as 1 to 0 is drawn as 0 to 1.
        float lo = std::fmin(p.min, p.max), hi = std::fmax(p.min, p.max);
        // The slider works on a copy, so an integer parameter is rounded before it is stored: 2.6
        // becomes 3.
        float f = v;
        if (ImGui::SliderFloat("##v", &f, lo, hi, whole ? "%.0f" : "%.3f"))
            Edit(index, whole ? std::round(f) : f);
    }
    if (ImGui::IsItemHovered() && !ImGui::IsItemActive()) ImGui::SetTooltip("%s", p.name.c_str());

    ImGui::TableNextColumn();
    if (ImGui::Button("\xE2\x86\xBA", ImVec2(ImGui::GetFrameHeight(), 0))) Reset(index);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("reset %s to its default", p.name.c_str());
    ImGui::PopID();
}

void Panel::DrawFileBrowser(unsigned index)
{
    const ParamInfo& p = module.Params()[index];
    std::string& t = texts[index];
    const float button = ImGui::GetFrameHeight() * 1.6f;
    // A negative width leaves that many pixels free at the right edge for the "..." button.
    ImGui::SetNextItemWidth(-button);
    const std::string hint = ExtensionHint(p.extensions);
    if (ImGui::InputTextWithHint("##v", hint.c_str(), &t)) EditText(index, t);
    ImGui::SameLine(0, 2);
    if (ImGui::Button("...", ImVec2(button - 2, 0)))
    {
        // Opening starts in the folder of the current path if it exists, so "/clips/a.mov" opens
        // "/clips". Otherwise browseDir stays where it was last left, and all file parameters
        // share it.
        size_t slash = t.find_last_of('/');
        struct stat st;
        if (slash != std::string::npos && stat(t.substr(0, slash).c_str(), &st) == 0)
            browseDir = t.substr(0, slash);
        ImGui::OpenPopup("browse");
    }
    // While the popup is open, everything below runs each frame, so the folder is read afresh and
    // the list follows changes on disk.
    if (!ImGui::BeginPopup("browse")) return;
    ImGui::TextDisabled("%s  (%s)", browseDir.c_str(), hint.c_str());
    ImGui::Separator();
    std::vector<std::pair<std::string, bool>> entries; // name, is folder
    if (DIR* d = opendir(browseDir.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            std::string n = e->d_name;
            // Drops hidden names but keeps "..", which is the way up.
            if (n == "." || (n[0] == '.' && n != "..")) continue;
            struct stat st;
            // stat follows symbolic links, so a link to a folder is listed as a folder and a
            // broken link is skipped.
            if (stat((browseDir + "/" + n).c_str(), &st) != 0) continue;
            bool dir = S_ISDIR(st.st_mode);
            if (dir || (S_ISREG(st.st_mode) && HasExtension(n, p.extensions)))
                entries.push_back({n, dir});
            // The limit applies in the order readdir returns names, before sorting.
            if (entries.size() >= 2000) break;
        }
        closedir(d);
    }
    // Folders come first, then names in byte order, so capitals sort before small letters.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b)
              { return a.second != b.second ? a.second : a.first < b.first; });
    ImGui::BeginChild("entries", ImVec2(360, 260));
    for (const auto& e : entries)
    {
        const std::string label = e.second ? e.first + "/" : e.first;
        // A Selectable closes its popup when clicked; folders turn that off so that browsing can
        // go on.
        const ImGuiSelectableFlags keepOpen = e.second ? ImGuiSelectableFlags_DontClosePopups : 0;
        if (!ImGui::Selectable(label.c_str(), false, keepOpen)) continue;
        if (!e.second)
        {
            EditText(index, browseDir + "/" + e.first);
            ImGui::CloseCurrentPopup();
        }
        else if (e.first == "..")
        {
            size_t slash = browseDir.find_last_of('/');
            // Going up from "/clips/day" gives "/clips", and from "/clips" or "/" it gives "/".
            browseDir = slash == 0 || slash == std::string::npos ? "/" : browseDir.substr(0, slash);
        }
        else
            browseDir = (browseDir == "/" ? "" : browseDir) + "/" + e.first;
    }
    ImGui::EndChild();
    if (ImGui::Button("None"))
    {
        EditText(index, "");
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
} // namespace fxhost
