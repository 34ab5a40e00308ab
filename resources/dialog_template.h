// A dialog described as data, so every toolkit builds the same dialog from one description.
#pragma once
#include <string>
#include <vector>

namespace lumi {

struct DialogControl {
    enum class Kind { DefPushButton, PushButton, GroupBox, AutoRadioButton };
    Kind kind = Kind::PushButton;
    int id = -1;
    std::string text;  // UTF-8
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    bool group = false;                // starts a group
    bool tabStop = false;
};

struct DialogTemplate {
    int resourceId = 0;
    std::string caption;  // UTF-8
    std::string fontName;
    int fontPoints = 9;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::vector<DialogControl> controls;  // in template (tab) order
};

}  // namespace lumi
