#pragma once
// The parameter panel of the live window, built from the module's own
// parameter table: a slider per range (with its real range), a combo box per
// option (with its element names), a text field per text parameter, a file
// field per file parameter (with the module's extensions), groups as
// collapsible sections, display names with the store names in tooltips, and a
// reset-to-default button per row.
//
// Every change, from a widget or from a script, goes through Edit/EditText
// and reaches the plug-in through set parameter before the next frame, as a
// host sends it.
#include "core/Instance.h"
#include "core/Module.h"

#include <string>
#include <vector>

namespace fxhost
{
class Panel
{
  public:
    Panel(const Module& module, Instance& instance);

    // Reads every value and display name back from the instance.
    void Refresh();

    // Draws the panel as an ImGui window covering x, y, w, h (pixels).
    void Draw(float x, float y, float w, float h);

    // The one way values change.
    void Edit(unsigned index, float value);
    void EditText(unsigned index, const std::string& text);
    void Reset(unsigned index);
    // "VALUE" as typed (number, option element name, or text) for a
    // parameter name; false with `error` when it does not fit.
    bool EditFromString(const std::string& name, const std::string& value, std::string& error);

    // Asks the plug-in which parameters changed on their own (get parameter
    // events) and reads their value, display name and visibility again.
    void PollEvents();

    // Sends the changed values through set parameter. False (and `error`)
    // when the plug-in refused one.
    bool SendPending(std::string& error);

    // What the last Draw showed, one entry per parameter row, in order.
    struct Row
    {
        unsigned index = 0;
        std::string name, displayName, widget, group;
    };
    const std::vector<Row>& Drawn() const { return drawn; }

  private:
    void DrawRow(unsigned index);
    void DrawFileBrowser(unsigned index);
    const Module& module;
    Instance& instance;
    std::vector<float> values;
    std::vector<std::string> texts, displayNames;
    std::vector<char> pending, eventDown, visible;
    std::vector<ParamEventStruct> events;
    std::vector<Row> drawn;
    std::string browseDir;
    std::string currentGroup;
};
} // namespace fxhost
