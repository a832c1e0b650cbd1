#pragma once
// The message codes of the boxes a scripted user saw (the built-in texts
// name them); 0 for a box without one.
#include <QRegularExpression>
#include <vector>

#include "ui_test_support.h"

namespace shell_test {

inline std::vector<unsigned> message_codes(const korvex::ui::test::ScriptedUser& user) {
    std::vector<unsigned> out;
    static const QRegularExpression code("0x([0-9A-F]{8})");
    for (const auto& box : user.Seen()) {
        const auto m = code.match(box.text);
        out.push_back(m.hasMatch() ? m.captured(1).toUInt(nullptr, 16) : 0u);
    }
    return out;
}

}  // namespace shell_test
