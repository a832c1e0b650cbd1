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

QString page_text(const QString& page) {
    QFile file(QStringLiteral(KORVEX_BIN_DIR) + page);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    return QString::fromUtf8(file.readAll());
}

std::set<QString> anchors_of(const QString& page) {
    std::set<QString> anchors;
    const QString text = page_text(page);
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

// A page's sections in order: each heading as "h2 anchors" or "h3 anchors",
// and whether it has a title and words follow it before the next heading.
struct Section {
    QString heading;
    bool has_text;
};
std::vector<Section> sections_of(const QString& text) {
    std::vector<Section> out;
    const QRegularExpression heading(R"re(<(h[23])>((?:<a name="[^"]+"></a>)*)([^<]*)</h[23]>)re");
    const QRegularExpression tags("<[^>]*>");
    QRegularExpressionMatchIterator it = heading.globalMatch(text);
    std::vector<QRegularExpressionMatch> found;
    while (it.hasNext()) found.push_back(it.next());
    for (size_t i = 0; i < found.size(); ++i) {
        const qsizetype from = found[i].capturedEnd(), to = i + 1 < found.size() ? found[i + 1].capturedStart() : text.size();
        QString anchors = found[i].captured(2);
        anchors.remove("<a name=\"").remove("\"></a>", Qt::CaseSensitive);
        const QString body = text.mid(from, to - from).remove(tags).simplified();
        // A part's heading may lead straight into its first section.
        const bool leads_in = found[i].captured(1) == "h2" && i + 1 < found.size() && found[i + 1].captured(1) == "h3";
        out.push_back({found[i].captured(1) + " " + anchors,
                       !found[i].captured(3).trimmed().isEmpty() &&
                           (leads_in || body.split(' ', Qt::SkipEmptyParts).size() >= 3)});
    }
    return out;
}

// The pages of every language carry the same sections in the same order,
// none of them empty, and every link in a page leads to an anchor of it.
TEST(HelpPages, EachLanguagesPageHasTheSameSectionsEachWithText) {
    const std::vector<std::vector<QString>> families = {{"korGER.html", "korENG.html", "korFRA.html"},
                                                        {"vexger.html", "vexeng.html"}};
    for (const auto& pages : families) {
        std::vector<QString> first;
        for (const QString& page : pages) {
            SCOPED_TRACE(page.toStdString());
            const QString text = page_text(page);
            std::vector<QString> headings;
            for (const Section& section : sections_of(text)) {
                headings.push_back(section.heading);
                EXPECT_TRUE(section.has_text) << "an empty section: " << section.heading.toStdString();
            }
            EXPECT_GE(headings.size(), 3u);
            if (first.empty()) first = headings;
            EXPECT_EQ(headings, first);
            const std::set<QString> anchors = anchors_of(page);
            for (const QRegularExpressionMatch& m : QRegularExpression(R"re(href="#([^"]+)")re").globalMatch(text))
                EXPECT_TRUE(anchors.count(m.captured(1))) << "a link to nowhere: " << m.captured(1).toStdString();
        }
    }
}

}  // namespace
