// The help pages beside the program: each context id the program and the
// drivers' settings dialogs pass has its anchor in the page of every
// language, and the program's pages of all languages hold the same anchors.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <set>
#include <vector>

#include "s5/s5_setup_logic.h"
#include "s7/s7_setup_model.h"
#include "shell/command_rules.h"
#include "signal_window/drawing/window_commands.h"
#include "ui/commands/command_ids.h"
#include "ui/dialogs/help_pages.h"

namespace {

std::set<QString> anchors_of(const QString& page) {
    QFile file(QStringLiteral(KORVEX_BIN_DIR) + page);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    std::set<QString> anchors;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QRegularExpressionMatch& m : QRegularExpression(R"re(<a name="([^"]+)">)re").globalMatch(text))
        anchors.insert(m.captured(1));
    return anchors;
}

std::vector<uint32_t> program_contexts() {
    std::vector<uint32_t> ids;
    // A menu command's topic, as F1 over its item asks for it.
    for (uint32_t command : korvex::ui::cmd::kMenuCommands) ids.push_back(0x10000 + command);
    for (const auto& control : korvex::sigwin::kHelpControls) ids.push_back(control.context);
    ids.push_back(korvex::sigwin::kHelpNameColumn);
    ids.push_back(korvex::sigwin::kHelpValueColumn);
    ids.push_back(kSalesInfoHelpContext);
    return ids;
}

std::vector<uint32_t> driver_contexts() {
    std::vector<uint32_t> ids;
    for (int control = 0; control <= 0xFFFF; ++control) {
        if (const int s5 = drv::s5::S5SetupLogic::help_context(control)) ids.push_back(uint32_t(s5));
        if (const uint32_t s7 = drv::s7::s7_help_context(control)) ids.push_back(s7);
    }
    return ids;
}

TEST(HelpPages, EveryContextPassedHasItsAnchorInEachLanguagesPage) {
    const struct {
        std::vector<QString> pages;
        std::vector<uint32_t> contexts;
    } cases[] = {
        {{"korGER.html", "korENG.html", "korFRA.html"}, program_contexts()},
        {{"vexger.html", "vexeng.html"}, driver_contexts()},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.contexts.empty());
        const std::set<QString> first = anchors_of(c.pages.front());
        for (const QString& page : c.pages) {
            SCOPED_TRACE(page.toStdString());
            const std::set<QString> anchors = anchors_of(page);
            for (uint32_t context : c.contexts)
                EXPECT_TRUE(anchors.count(korvex::ui::help_anchor(context))) << korvex::ui::help_anchor(context).toStdString();
            // The dialogs' and fields' sections too: no language lacks one.
            EXPECT_EQ(anchors, first);
        }
    }
}

}  // namespace
