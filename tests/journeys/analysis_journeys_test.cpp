// Journeys of the analysis tools over a short real recording: the CSV
// export, the statistics and the analogue search of the shown file, and the
// formula dialog of the project settings.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "journey.h"
#include "core/config/project_config.h"
#include "core/consumer/channel_table.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_row.h"
#include "shell/main_frame.h"

namespace journey {
namespace {

namespace kc = korvex::core;

// Blanks run together: "MW    10" in a driver's column form and "MW 10"
// name one signal.
QString simplified(const QString& text) { return text.simplified(); }
QString simplified(const char* field, size_t size) {
    return QString::fromUtf8(field, qsizetype(strnlen(field, size))).simplified();
}

// A row of the signal window the frame shows, as its name column names it.
struct ShownRow {
    QString address;
    int record_index = -1;  // in the project's configuration
    bool bit = false;
};

std::vector<ShownRow> shown_rows(CMainFrame* frame) {
    std::vector<ShownRow> out;
    const int w = frame->ActiveWindowIndex();
    kc::ProjectConfigRecord* live = kc::g_project_config ? kc::g_project_config->live() : nullptr;
    if (w < 0 || !live) return out;
    const kc::OnlineSet& set = live->online_sets[size_t(w)];
    for (int i = 0; set.rows && i < set.row_count; ++i) {
        const SignalRow& row = set.rows[i];
        if (!row.record) continue;
        out.push_back({simplified(row.address, sizeof row.address), live->index_of(row.record),
                       (row.type & kRowTypeBit) != 0});
    }
    return out;
}

// How often each name stands in a list.
std::map<QString, int> counted(const std::vector<QString>& names) {
    std::map<QString, int> out;
    for (const QString& n : names) ++out[n];
    return out;
}

std::string joined(const std::vector<QString>& names) {
    QStringList list(names.begin(), names.end());
    return "[" + list.join(", ").toStdString() + "]";
}

// What a dialog's combo offers; `look` runs while its list is dropped down,
// as a person opens it to see.
std::vector<QString> offered_by(QWidget* dialog, int combo_id, const std::function<void()>& look) {
    auto* combo = qobject_cast<QComboBox*>(control(dialog, combo_id));
    std::vector<QString> items;
    for (int i = 0; combo && i < combo->count(); ++i) items.push_back(simplified(combo->itemText(i)));
    if (combo && combo->isEnabled() && combo->count() > 0) {
        // On its arrow: a click into an editable box's text opens no list.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        click_at(combo, combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo).center());
        // Shown on the screen, not only opened.
        wait_for([combo] { return combo->view()->isVisible(); }, 5000);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window(), 5000))
            << "the list of " << combo_id << " did not show";
    }
    look();
    if (combo && combo->view()->isVisible()) {
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        wait_for([combo] { return !combo->view()->isVisible(); }, 5000);
    }
    return items;
}

// Replaces an edit's text by typing, as a person does.
void check(QAbstractButton* b) {
    if (b && !b->isChecked()) click(b);
}

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) out.push_back(field);
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// ---- the recorded file, read without the program's replay ------------------------

struct StoredValue {
    int64_t time;
    uint32_t raw;
};

// Every value the file stores for each record of the configuration it was
// recorded with, in time order: the data records decoded through the address
// table in force on their channel, as the file lays them out.
std::map<int, std::vector<StoredValue>> stored_values(const std::string& path,
                                                      const kc::ProjectConfigRecord& project) {
    std::map<int, std::vector<StoredValue>> out;
    kc::SignalFileReader reader;
    EXPECT_EQ(reader.open(path), kc::SfResult::kOk) << path;
    if (!reader.is_open()) return out;
    struct Entry {
        int index;
        int bit_offset;
    };
    std::map<int, std::vector<Entry>> tables;  // by channel
    int64_t pos = kc::kSignalFileDataStart;
    for (;;) {
        kc::SignalRecord rec;
        const kc::SfResult r = reader.read_record(pos, rec);
        EXPECT_EQ(r, kc::SfResult::kOk) << "record at " << pos;
        if (r != kc::SfResult::kOk || rec.header.type == kc::kRecChannelList) break;
        pos = rec.next();
        const std::vector<uint8_t>& p = rec.payload;
        if (rec.header.type == kc::kRecAddressTable && p.size() >= 12) {
            std::vector<Entry>& table = tables[rec.header.channel];
            table.clear();
            for (size_t at = 12; at + 4 <= p.size(); at += 4)
                table.push_back({kc::sf_get_u16(&p[at]), kc::sf_get_u16(&p[at + 2])});
        } else if (rec.header.type == kc::kRecData || rec.header.type == kc::kRecFullState) {
            for (const Entry& e : tables[rec.header.channel]) {
                if (e.index < 0 || e.index >= kc::kMaxSignals) continue;
                const int type = project.address_records[size_t(e.index)].type & 0xFF;
                const int width = kc::acq_value_width(type);
                const size_t at = size_t(e.bit_offset / 8);
                if (width == 0 || at + size_t(width) > p.size()) continue;
                uint32_t raw = 0;
                if (type == kc::kAcqBit || type == kc::kAcqSignedBit)
                    raw = (p[at] >> (e.bit_offset % 8)) & 1u;
                else
                    for (int b = width - 1; b >= 0; --b) raw = raw << 8 | p[at + size_t(b)];
                out[e.index].push_back({rec.header.time, raw});
            }
        }
    }
    return out;
}

// The value a stored integer signal has at `time`, as the export writes an
// integer: its last stored value at or before that time; empty before its
// first. (The demo project has no REAL signal.)
QString value_at(const std::vector<StoredValue>& values, int64_t time, int type) {
    const StoredValue* last = nullptr;
    for (const StoredValue& v : values)
        if (v.time <= time) last = &v;
    if (!last) return {};
    switch (type) {
        case kc::kAcqSignedByte: return QString::number(int8_t(last->raw));
        case kc::kAcqSignedWord: return QString::number(int16_t(last->raw));
        case kc::kAcqSignedDword: return QString::number(int32_t(last->raw));
        default: return QString::number(last->raw);
    }
}

// ---- (e) --------------------------------------------------------------------------

TEST_F(Journey, ExportTheShownFileAsCsv) {
    const std::string recorded = MakeRecording();
    ASSERT_FALSE(recorded.empty());
    const std::vector<ShownRow> rows = shown_rows(Frame());
    ASSERT_FALSE(rows.empty()) << "the window shows no row";
    const std::string csv = (Home() / "export.csv").string();

    // The export dialog: CSV of the whole file into a file of the home; its
    // properties: semicolons, a header line, a row every 100 ms.
    modal.Then([&](QWidget* dialog) {
        check(qobject_cast<QAbstractButton*>(control(dialog, 1152)));
        check(qobject_cast<QAbstractButton*>(control(dialog, 1149)));
        type_into(control(dialog, 1050), QString::fromStdString(csv));
        SaveScreen("journey_export_csv");
        modal.Then([](QWidget* properties) {
            check(qobject_cast<QAbstractButton*>(control(properties, 1152)));
            check(qobject_cast<QAbstractButton*>(control(properties, 1158)));
            check(qobject_cast<QAbstractButton*>(control(properties, 1056)));
            type_into(control(properties, 1218), QStringLiteral("100"));
            type_into(control(properties, 1220), QStringLiteral("ms"));
            click(button_by_id(properties, 1));
        });
        click(button_by_id(dialog, 1203));
        EXPECT_EQ(modal.Left(), 0) << "no text properties";
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), 32786);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(csv); })) << "no " << csv;

    const std::vector<std::string> lines = read_lines(csv);
    ASSERT_GE(lines.size(), 10u) << "a 3 s recording at 100 ms rows";
    // Relative time, date and absolute time; a column per row; trigger and error.
    const std::vector<std::string> heading = split(lines[0], ';');
    ASSERT_GE(heading.size(), 5u) << lines[0];
    EXPECT_EQ(heading[0], "Relativzeit") << lines[0];
    std::vector<std::string> named, expected;
    for (size_t i = 3; i + 2 < heading.size(); ++i) named.push_back(simplified(QString::fromStdString(heading[i])).toStdString());
    for (const ShownRow& r : rows) expected.push_back(r.address.toStdString());
    EXPECT_EQ(named, expected) << "the headings: " << lines[0];
    ASSERT_EQ(heading.size(), rows.size() + 5) << lines[0];

    // Each value is what the file holds at its row's time.
    const kc::ProjectConfigRecord& project = *kc::g_project_config->live();
    std::map<int, std::vector<StoredValue>> stored = stored_values(recorded, project);
    for (const ShownRow& r : rows) ASSERT_FALSE(stored[r.record_index].empty()) << "the file holds no " << r.address.toStdString();
    int compared = 0, differ = 0;
    std::vector<std::string> wrong;
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = split(lines[l], ';');
        ASSERT_EQ(fields.size(), heading.size()) << "line " << l + 1 << ": " << lines[l];
        const int64_t time = int64_t(std::stoll(fields[0])) * 10;  // ms to 0.1 ms
        for (size_t c = 0; c < rows.size(); ++c) {
            const int type = project.address_records[size_t(rows[c].record_index)].type & 0xFF;
            const QString want = value_at(stored[rows[c].record_index], time, type);
            const QString got = QString::fromStdString(fields[3 + c]);
            ++compared;
            if (got == want) continue;
            if (++differ <= 8)
                wrong.push_back(rows[c].address.toStdString() + " at " + fields[0] + " ms: " + got.toStdString() +
                                ", the file holds " + want.toStdString());
        }
    }
    EXPECT_EQ(differ, 0) << differ << " of " << compared << " values differ, the first:" << [&] {
        std::string all;
        for (const std::string& w : wrong) all += "\n  " + w;
        return all;
    }();
    // The project lists the new recording: the end asks whether to save it.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// ---- (f) --------------------------------------------------------------------------

TEST_F(Journey, StatisticsAndAnalogueSearchListTheWindowsRows) {
    ASSERT_FALSE(MakeRecording().empty());
    const std::vector<ShownRow> rows = shown_rows(Frame());
    ASSERT_FALSE(rows.empty()) << "the window shows no row";

    // The statistics of a signal picked in the traces.
    ASSERT_FALSE(SignalWindows().empty());
    QMdiSubWindow* window = SignalWindows().front();
    click(window->widget() ? window->widget() : window);
    std::vector<QString> statistics;
    modal.Then([&](QWidget* dialog) {
        statistics = offered_by(dialog, 1095, [this] { SaveScreen("journey_statistics"); });
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), 32867);
    ASSERT_TRUE(modal.Done()) << "the statistics did not show";
    // One entry per row, in the window's order; the driver named after the
    // address when the rows come from several drivers.
    EXPECT_EQ(statistics.size(), rows.size());
    for (size_t i = 0; i < std::min(statistics.size(), rows.size()); ++i)
        EXPECT_TRUE(statistics[i] == rows[i].address || statistics[i].startsWith(rows[i].address + " ("))
            << "entry " << i << ": " << statistics[i].toStdString() << ", row " << rows[i].address.toStdString();

    // The analogue search offers the rows that are no bits.
    std::vector<QString> analogue;
    modal.Then([&](QWidget* dialog) {
        analogue = offered_by(dialog, 1095, [this] { SaveScreen("journey_analogue_search"); });
        click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, 32854);
    ASSERT_TRUE(modal.Done()) << "the analogue search did not show";
    std::vector<QString> values;
    for (const ShownRow& r : rows)
        if (!r.bit) values.push_back(r.address);
    ASSERT_FALSE(values.empty()) << "the window shows no value signal";
    // An entry ends with its address (a symbol or comment may stand before it).
    ASSERT_GE(analogue.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(analogue[i] == values[i] || analogue[i].endsWith(" - " + values[i]))
            << "entry " << i << ": " << analogue[i].toStdString() << ", row " << values[i].toStdString();
    // The project lists the new recording: the end asks whether to save it.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// ---- (g) --------------------------------------------------------------------------

TEST_F(Journey, FormulaDialogOffersTheProjectsSignals) {
    ASSERT_FALSE(MakeRecording().empty());
    std::vector<QString> shown;
    for (const ShownRow& r : shown_rows(Frame())) shown.push_back(r.address);

    // The project settings open on the address page; its formula button
    // opens the formula dialog, where a new computed signal is made.
    std::vector<QString> listed, offered;
    modal.Then([&](QWidget* sheet) {
        // The page's PLC signals: the lines that name a driver (a computed
        // signal names none).
        auto* addresses = qobject_cast<QTableView*>(control(sheet, 1001));
        QAbstractItemModel* lines = addresses ? addresses->model() : nullptr;
        for (int r = 0; lines && r < lines->rowCount(); ++r)
            if (!lines->index(r, 3).data().toString().isEmpty())
                listed.push_back(simplified(lines->index(r, 0).data().toString()));
        QAbstractButton* formula = button_by_id(sheet, 1074);
        EXPECT_TRUE(formula && formula->isEnabled()) << "no formula button";
        if (formula && formula->isEnabled()) {
            modal.Then([&](QWidget* dialog) {
                click(button_by_id(dialog, 1073));
                // The proposed name as it stands.
                if (QWidget* editor = QApplication::focusWidget()) QTest::keyClick(editor, Qt::Key_Return);
                offered = offered_by(dialog, 1304, [this] { SaveScreen("journey_formula_dialog"); });
                click(button_by_id(dialog, 2));
            });
            click(formula);
            EXPECT_EQ(modal.Left(), 0) << "no formula dialog";
        }
        click(button_by_id(sheet, 2));
    });
    ClickMenu(QStringLiteral("Projekt"), 32787);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";

    // Every signal the address page lists and every signal the window shows
    // is offered, as often as the project has it (one per driver).
    ASSERT_FALSE(listed.empty()) << "the address page lists no signal";
    ASSERT_FALSE(shown.empty()) << "the window shows no signal";
    std::map<QString, int> offers = counted(offered);
    std::vector<QString> missing;
    for (const std::vector<QString>* project : {&listed, &shown})
        for (const auto& [name, times] : counted(*project))
            if (offers[name] < times) missing.push_back(name);
    EXPECT_TRUE(missing.empty()) << "not offered: " << joined(missing) << "; the signal list: " << joined(offered);
    // The project lists the new recording: the end asks whether to save it.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
