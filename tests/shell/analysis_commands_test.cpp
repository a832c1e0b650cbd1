// The frame's analysis commands over a signal file opened into a stand-in
// window: printing into a PDF, the export kinds and ranges, the import's
// results, the dialogs the searches and the status report open, deleting
// markers, and the cycle-time add-on.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "analysis/export/ui/export_services.h"
#include "core/acquisition/acquisition.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "korvex/abi.h"
#include "message_codes.h"
#include "shell/analysis_commands.h"
#include "shell/main_frame.h"
#include "signal_file_maker.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/frame_link.h"
#include "ui_test_support.h"

namespace {

namespace kc = korvex::core;
namespace ku = korvex::ui;
namespace fs = std::filesystem;
using kc::SearchDialog;

// The signal window as the frame sees it: the stand-in's state, a page
// count, a print that writes its page numbers (or its marked range) onto
// the printer, and a note of every other call.
class RecordingWindows final : public kc::HeadlessSignalWindows {
public:
    explicit RecordingWindows(StandInSignalWindows& stand_in) : stand_in_(stand_in) {}
    kc::SignalWindowState* Window(int w) override { return stand_in_.Window(w); }
    int GetPrintPageCount(int) override { return pages; }
    std::string Print(int w, void* printer, const std::string& title, int from, int to, int) override {
        auto* p = static_cast<QPrinter*>(printer);
        landscape = p->pageLayout().orientation() == QPageLayout::Landscape;
        QPainter painter(p);
        const auto line = [&](const std::string& text) { painter.drawText(200, 400, QString::fromStdString(title + " " + text)); };
        if (from == -1) {
            const kc::SignalWindowState* s = Window(w);
            line("range " + std::to_string(s->mark_time_a) + " " + std::to_string(s->mark_time_b));
        }
        for (int page = from; from > 0 && page <= to; ++page) {
            if (page > from) p->newPage();
            line("page " + std::to_string(page));
        }
        return print_error;
    }
    void DeleteMarker(int w, int index, bool redraw) override {
        Note("delete " + std::to_string(w) + " " + std::to_string(index) + (redraw ? " redraw" : ""));
    }
    int ExportHtml(int, const std::string& path) override {
        Note("html " + path);
        return html_result;
    }
    void ExportPicture(int, const std::string& path) override { Note("picture " + path); }
    int GetCycleMode(int, bool) override { return cycle_mode; }
    bool IsAbsoluteTime(int) override { return absolute; }
    // The time under x is 10 * x.
    int64_t FormatTime(int, int x, std::string* text) override {
        if (text) *text = std::to_string(x);
        return 10 * int64_t(x);
    }
    bool SignalAreaEdges(int, int* left, int* right) override {
        *left = 40;
        *right = 940;
        return edges;
    }
    void Note(const std::string& call) { calls.push_back(call); }

    int pages = 3;
    std::string print_error;
    int html_result = 1;
    bool landscape = false;
    int cycle_mode = 0;
    bool absolute = true;
    bool edges = true;
    std::vector<std::string> calls;
    std::vector<kc::WindowSignalRow> rows;
    std::vector<kc::WindowSignalRow> Rows(int) override { return rows; }

private:
    StandInSignalWindows& stand_in_;
};

// The tools as a user answers them; what they were asked is noted.
class RecordingTools final : public kc::HeadlessAnalysis {
public:
    int RunProjectStatusReport(const std::string& project) override {
        Note("report " + project);
        return kc::kIdOk;
    }
    int RunExportDialog(bool marked, bool cycle) override {
        Note(std::string("export dialog ") + (marked ? "marked" : "-") + (cycle ? " cycle" : " -"));
        if (!export_ok) return kc::kIdCancel;
        kc::g_export_flag = export_flag;
        std::snprintf(kc::g_export_file, sizeof kc::g_export_file, "%s", export_file.c_str());
        return kc::kIdOk;
    }
    void ExportText(int64_t from, int64_t to, int header, float interval) override {
        std::ostringstream s;
        s << "text " << from << " " << to << " " << std::hex << header << std::dec << " " << interval;
        Note(s.str());
    }
    void WriteHtmlIndexPage(const std::string& path) override { Note("index " + path); }
    int RunTextImport(std::string* signal_file) override {
        kc::frame_services().ReportProgress(0, "importing");
        kc::frame_services().ReportProgress(40, "");
        *signal_file = import_file;
        return import_result;
    }
    int RunSearchDialog(SearchDialog kind, int window, bool absolute) override {
        Note("search " + std::to_string(int(kind)) + " " + std::to_string(window) + (absolute ? " absolute" : ""));
        return kc::kIdOk;
    }
    int RunMarkerList(int window, int mode, std::vector<int>* selected) override {
        Note("marker list " + std::to_string(window) + " " + std::to_string(mode));
        *selected = marker_selection;
        return marker_answer;
    }
    void Note(const std::string& call) { calls.push_back(call); }

    bool export_ok = true;
    uint32_t export_flag = 0;
    std::string export_file;
    int import_result = -11;
    std::string import_file;
    std::vector<int> marker_selection;
    int marker_answer = kc::kIdOk;
    std::vector<std::string> calls;
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string run_tool(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

class AnalysisCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        kc::signal_slots_init();
        kc::replay_init();
        dir_ = std::string(SHELL_TEST_TMP_DIR) + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        frame = std::make_unique<CMainFrame>(registry);
        ASSERT_TRUE(frame->Create());
        frame->resize(1000, 600);
        frame->show();
        kc::g_project_config->Reset(false, true);
        live().window_slot_key = -1;
        kc::g_recording_state = kc::kStateIdle;
        kc::g_window_fit_busy = 0;
        windows = std::make_unique<RecordingWindows>(frame->StandInWindows());
        kc::set_signal_window_services(windows.get());
        kc::set_analysis_services(&tools);
        kc::set_frame_services(&frame->Services());
        user = std::make_unique<ku::test::ScriptedUser>();
    }
    void TearDown() override {
        for (const auto& box : user->Seen()) EXPECT_FALSE(box.unexpected) << box.text.toStdString();
        user.reset();
        ku::set_dialog_script(nullptr);
        kc::set_analysis_services(nullptr);
        kc::set_signal_window_services(&frame->StandInWindows());
        live().selected_driver = nullptr;
        for (int s = 0; s < kc::kProjectSlot; ++s) kc::signal_slot_clear_modified(s);
        frame->CloseAllSignalFiles(0, 0);
        frame->CloseAllWindows();
        for (kc::OnlineSet& s : live().online_sets) {
            kc::signal_rows_free(&s.rows);
            s.row_count = 0;
        }
        frame.reset();
        kc::replay_deinit();
        kc::signal_slots_deinit();
        live().reset(true);
        kc::g_window_fit_busy = 0;
        ::unsetenv("TARKOVA_LOG");
    }
    static kc::ProjectConfigRecord& live() { return *kc::g_project_config->live(); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<unsigned> Codes() const { return shell_test::message_codes(*user); }

    // One set of two signals recorded into a file, opened into a window
    // that is the active one; its online set.
    int OpenFileWindow() {
        const std::string file = shell_test::write_sets_file(Path("shown.sps"), 1, 2);
        EXPECT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
        const int w = frame->ActiveWindowIndex();
        EXPECT_GE(w, 0);
        return w;
    }
    kc::SignalWindowState& State(int w) { return *frame->StandInWindows().Window(w); }
    void Run(uint32_t command) { registry.Execute(command); }

    std::string dir_;
    ku::CommandRegistry registry;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<RecordingWindows> windows;
    RecordingTools tools;
    std::unique_ptr<ku::test::ScriptedUser> user;
};

// ---- printing ------------------------------------------------------------------

TEST_F(AnalysisCommandsTest, PrintOffersPagesAndTheMarkedRangeAndPrintsWhatWasChosen) {
    using D = QAbstractPrintDialog;
    struct Case {
        const char* name;
        int pages;
        bool marked;
        // What the dialog offered and preselected.
        bool offers_pages, offers_selection;
        D::PrintRange preselected;
        // What the user chose, and what pdftotext then reads.
        D::PrintRange chosen;
        int from, to;
        std::vector<std::string> printed;
    } cases[] = {
        {"all of three", 3, false, true, false, D::PageRange, D::AllPages, 0, 0, {"page 1", "page 2", "page 3"}},
        {"page 2 of three", 3, false, true, false, D::PageRange, D::PageRange, 2, 2, {"page 2"}},
        {"the selection", 3, true, true, true, D::Selection, D::Selection, 0, 0, {"range 4200 1500"}},
        {"one page, nothing marked", 1, false, false, false, D::AllPages, D::AllPages, 0, 0, {"page 1"}},
    };
    const int w = OpenFileWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows->pages = c.pages;
        State(w).mark_time_a = c.marked ? 4200 : 0;
        State(w).mark_time_b = c.marked ? 1500 : 0;
        const std::string pdf = Path(std::string(c.name) + ".pdf");
        bool offers_pages = false, offers_selection = false;
        D::PrintRange preselected{};
        int shown_min = 0, shown_max = 0;
        ku::set_dialog_script([&](QDialog& d) {
            auto& p = dynamic_cast<QPrintDialog&>(d);
            offers_pages = p.testOption(D::PrintPageRange);
            offers_selection = p.testOption(D::PrintSelection);
            preselected = p.printRange();
            shown_min = p.minPage();
            shown_max = p.maxPage();
            p.printer()->setOutputFormat(QPrinter::PdfFormat);
            p.printer()->setOutputFileName(QString::fromStdString(pdf));
            p.setPrintRange(c.chosen);
            if (c.chosen == D::PageRange) p.setFromTo(c.from, c.to);
            return int(QDialog::Accepted);
        });
        Run(ku::cmd::kPrint);
        EXPECT_EQ(offers_pages, c.offers_pages);
        EXPECT_EQ(offers_selection, c.offers_selection);
        EXPECT_EQ(preselected, c.preselected);
        if (c.offers_pages) {
            EXPECT_EQ(shown_min, 1);
            EXPECT_EQ(shown_max, c.pages);
        }
        EXPECT_TRUE(windows->landscape);
        const std::string text = run_tool("pdftotext -layout '" + pdf + "' -");
        std::vector<std::string> printed;
        std::istringstream lines(text);
        for (std::string l; std::getline(lines, l);) {
            // Each page's one line: the title, string 91, then what the window printed.
            const size_t at = l.find("VEXALOMITRON pro ");
            if (at != std::string::npos) printed.push_back(l.substr(at + 17));
        }
        EXPECT_EQ(printed, c.printed) << text;
        const std::string info = run_tool("pdfinfo '" + pdf + "'");
        const size_t pages_at = info.find("Pages:");
        ASSERT_NE(pages_at, std::string::npos) << info;
        EXPECT_EQ(std::atoi(info.c_str() + pages_at + 6), int(c.printed.size())) << info;
    }
    EXPECT_TRUE(Codes().empty());
}

TEST_F(AnalysisCommandsTest, PrintErrorsAreShownAndNothingIsAskedWithoutPagesOrWindow) {
    // No window: no dialog.
    int dialogs = 0;
    ku::set_dialog_script([&](QDialog& d) {
        ++dialogs;
        auto& p = dynamic_cast<QPrintDialog&>(d);
        p.printer()->setOutputFormat(QPrinter::PdfFormat);
        p.printer()->setOutputFileName(QString::fromStdString(Path("out.pdf")));
        return int(QDialog::Accepted);
    });
    Run(ku::cmd::kPrint);
    EXPECT_EQ(dialogs, 0);

    const int w = OpenFileWindow();
    // A window without pages and without a marked range has nothing to print.
    windows->pages = 0;
    Run(ku::cmd::kPrint);
    EXPECT_EQ(dialogs, 0);

    // The window's error, a number or a text, is shown with 0x20100901.
    windows->pages = 2;
    for (const char* error : {"-32", "Druckerfehler"}) {
        windows->print_error = error;
        user->Answer(1);
        Run(ku::cmd::kPrint);
    }
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(Codes(), (std::vector<unsigned>{kMsgPrintFailed, kMsgPrintFailed}));
    // Through the language library each error reads as the window gave it.
    ASSERT_EQ(kc::bind_language_library(1, KORVEX_BIN_DIR), kc::kLanguageBound);
    for (const char* error : {"-32", "Druckerfehler"}) {
        windows->print_error = error;
        user->Answer(1);
        Run(ku::cmd::kPrint);
    }
    kc::unbind_language_library();
    ASSERT_EQ(user->Seen().size(), 4u);
    EXPECT_TRUE(user->Seen()[2].text.contains("(error -32)")) << user->Seen()[2].text.toStdString();
    EXPECT_TRUE(user->Seen()[3].text.contains("(error Druckerfehler)")) << user->Seen()[3].text.toStdString();
    // A cancelled dialog prints nothing.
    ku::set_dialog_script([&](QDialog&) { return int(QDialog::Rejected); });
    windows->print_error = "not printed";
    Run(ku::cmd::kPrint);
    EXPECT_EQ(Codes().size(), 4u);
    (void)w;
}

// ---- export --------------------------------------------------------------------

TEST_F(AnalysisCommandsTest, ExportKindAndRangeFollowTheExportFlags) {
    struct Case {
        const char* name;
        uint32_t flag;
        int cycle_mode;
        bool marked;
        std::string file;
        std::vector<std::string> window_calls, tool_calls;
        int html_result = 1;
        unsigned message = 0;  // the box that says why nothing was exported
        bool edges = true;     // the window gives its signal area's edges
    } cases[] = {
        {"HTML, the range bits unused", 0x8002, 0, false, "/x/html", {"html /x/html"},
         {"export dialog - -", "index /x/html"}},
        {"HTML whose pages were not written: no index", 0x8002, 0, false, "/x/html", {"html /x/html"},
         {"export dialog - -"}, 0},
        {"picture", 0x2001, 1, true, "/x/p.png", {"picture /x/p.png"}, {"export dialog marked cycle"}},
        {"text of the whole span", 0x0001, 2, false, "/x/t.txt", {},
         {"export dialog - cycle", "text 100 5000 0 2.5"}},
        {"text of the visible range", 0x0002, 3, false, "/x/t.txt", {},
         {"export dialog - -", "text 400 9400 0 2.5"}},
        {"text of the marked range, ascending, with header", 0x5000, 0, true, "/x/t.txt", {},
         {"export dialog marked -", "text 1500 4200 1000 2.5"}},
        {"text, nothing marked", 0x4000, 0, false, "/x/t.txt", {}, {"export dialog - -"}, 1, 0x20100302},
        {"text of a visible range the window cannot give", 0x0002, 0, false, "/x/t.txt", {}, {"export dialog - -"}, 1,
         0x20100A04, false},
        {"an empty path", 0x5001, 0, false, "", {}, {"export dialog - -"}},
    };
    kc::g_export_interval = 2.5f;
    const int w = OpenFileWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows->calls.clear();
        tools.calls.clear();
        windows->cycle_mode = c.cycle_mode;
        windows->html_result = c.html_result;
        State(w).mark_time_a = c.marked ? 4200 : 0;
        State(w).mark_time_b = c.marked ? 1500 : 0;
        tools.export_flag = c.flag;
        tools.export_file = c.file;
        windows->edges = c.edges;
        const size_t boxes = Codes().size();
        if (c.message) user->Answer(1);
        Run(ku::cmd::kExport);
        EXPECT_EQ(windows->calls, c.window_calls);
        EXPECT_EQ(tools.calls, c.tool_calls);
        const std::vector<unsigned> codes = Codes();
        EXPECT_EQ(std::vector<unsigned>(codes.begin() + long(boxes), codes.end()),
                  c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{});
    }
    windows->edges = true;
    // Cancelled: nothing is exported.
    tools.calls.clear();
    tools.export_ok = false;
    Run(ku::cmd::kExport);
    EXPECT_EQ(tools.calls, (std::vector<std::string>{"export dialog - -"}));
}

// The export service the program installs writes the active window's file.
TEST_F(AnalysisCommandsTest, TextExportOfTheWholeFileReachesTheExportService) {
    class ExportWithoutDialog final : public korvex::analysis::CExportServices {
    public:
        using CExportServices::CExportServices;
        std::string file;
        int RunExportDialog(bool, bool) override {
            kc::g_export_flag = 0x5011;  // text of the whole file, header, ';'
            kc::g_export_per_sample = 0;
            std::snprintf(kc::g_export_file, sizeof kc::g_export_file, "%s", file.c_str());
            return kc::kIdOk;
        }
    };
    // The export replays the file through the runtime.
    fs::create_directories(Path("driver"));
    fs::copy_file(FIXDRV_PATH, Path("driver/fixdrv_1.so"));
    kc::acq_hooks().program_folder = dir_;
    kc::acq_hooks().runtime_path = QUELLIX_PATH;
    ku::install_gui_hooks();
    ASSERT_EQ(kc::acq_system_start(), kc::kAcqStartOk);

    kc::HeadlessAnalysis none;
    ExportWithoutDialog exports(none);
    exports.file = Path("whole.txt");
    kc::set_analysis_services(&exports);
    kc::g_export_interval = 10.0f;
    const int w = OpenFileWindow();
    // The window's rows: the shown file's set.
    const kc::OnlineSet& set = live().online_sets[size_t(w)];
    for (int i = 0; set.rows && i < set.row_count; ++i)
        windows->rows.push_back({set.rows[i].record, set.rows[i].address, "", set.rows[i].symbol, set.rows[i].type});
    ASSERT_FALSE(windows->rows.empty());
    Run(ku::cmd::kExport);
    const std::string text = read_text(exports.file);
    frame->CloseAllSignalFiles(0, 0);
    frame->CloseAllWindows();
    // The stop deletes the live record, which leaves its sets' rows alone.
    for (kc::OnlineSet& s : live().online_sets) {
        kc::signal_rows_free(&s.rows);
        s.row_count = 0;
    }
    kc::acq_system_stop();
    kc::acq_hooks() = kc::AcquisitionHooks{};
    kc::g_project_config = new kc::CProjectConfig;
    // The header, then rows from the file's first time (100) to its last (5000).
    EXPECT_EQ(text.rfind("Relativzeit;", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("\r\n10.00;"), std::string::npos);
    EXPECT_EQ(text.find("\r\n9.99;"), std::string::npos);
    ASSERT_GT(text.size(), 40u);
    const size_t last = text.rfind("\r\n", text.size() - 3);
    EXPECT_EQ(text.substr(last + 2, 7), "500.00;");
    EXPECT_EQ(frame->ProgressShown(), 0);
}

// ---- import --------------------------------------------------------------------

TEST_F(AnalysisCommandsTest, ImportResultsAreShownWithTheDriverOrOpenTheNewFile) {
    SoftDriverSlot driver{};
    std::snprintf(driver.name, sizeof driver.name, "%s", "S7 Sim");
    struct Case {
        const char* name;
        int result;
        bool driver;
        std::vector<unsigned> codes;
        int windows;
    } cases[] = {
        {"cancelled", -11, true, {}, 0},
        {"a code with the driver's name", 0x20100101, true, {0x20100101}, 0},
        {"a code, no driver selected", 0x20100101, false, {0x20100101}, 0},
        {"a code without a text", 0x2010FFEE, false, {0x2010FFEE}, 0},
        {"done: the new file opens", 0, false, {}, 1},
    };
    tools.import_file = shell_test::write_sets_file(Path("imported.sps"), 1, 1);
    size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools.import_result = c.result;
        live().selected_driver = c.driver ? &driver : nullptr;
        for (size_t i = 0; i < c.codes.size(); ++i) user->Answer(1);
        Run(ku::cmd::kImport);
        const std::vector<unsigned> all = Codes();
        EXPECT_EQ(std::vector<unsigned>(all.begin() + long(boxes), all.end()), c.codes);
        boxes = all.size();
        EXPECT_EQ(frame->MdiArea()->subWindowList().size(), c.windows);
        EXPECT_EQ(frame->ProgressShown(), 0);
    }
    EXPECT_EQ(kc::signal_slot_file_name(0), tools.import_file);

    // With a language library the driver's name is in the text; an empty
    // text stands for no driver.
    ASSERT_EQ(kc::bind_language_library(1, KORVEX_BIN_DIR), kc::kLanguageBound);
    tools.import_result = 0x20100101;
    for (SoftDriverSlot* selected : {&driver, static_cast<SoftDriverSlot*>(nullptr)}) {
        live().selected_driver = selected;
        user->Answer(1);
        Run(ku::cmd::kImport);
    }
    kc::unbind_language_library();
    const auto seen = user->Seen();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(seen[seen.size() - 2].text.contains("driver S7 Sim can")) << seen[seen.size() - 2].text.toStdString();
    EXPECT_TRUE(seen.back().text.contains("driver  can")) << seen.back().text.toStdString();
}

// ---- dialogs -------------------------------------------------------------------

TEST_F(AnalysisCommandsTest, SearchesAndTheStatusReportOpenTheirDialogs) {
    struct Case {
        uint32_t command;
        const char* call;       // with the window's index and no fit running
        bool while_fitting;     // still opens while the window fits its time axis
    } cases[] = {
        {ku::cmd::kSearchBitPattern, "search 0 W", false}, {ku::cmd::kSearchEdge, "search 1 W", false},
        {ku::cmd::kSearchTrigger, "search 2 W", false},    {ku::cmd::kSearchTime, "search 3 W absolute", false},
        {ku::cmd::kSearchAnalog, "search 4 W", false},     {ku::cmd::kSearchMarker, "search 5 W", true},
    };
    // Without a window none opens.
    for (const Case& c : cases) Run(c.command);
    EXPECT_TRUE(tools.calls.empty());

    const int w = OpenFileWindow();
    const auto expected = [w](const char* call) {
        std::string s = call;
        s.replace(s.find('W'), 1, std::to_string(w));
        return s;
    };
    for (const Case& c : cases) {
        for (int fitting : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.command << (fitting ? " fitting" : ""));
            tools.calls.clear();
            kc::g_window_fit_busy = fitting;
            Run(c.command);
            const bool opens = !fitting || c.while_fitting;
            EXPECT_EQ(tools.calls, opens ? std::vector<std::string>{expected(c.call)} : std::vector<std::string>{});
        }
    }
    // A window with relative times hands that to the time search.
    kc::g_window_fit_busy = 0;
    windows->absolute = false;
    tools.calls.clear();
    Run(ku::cmd::kSearchTime);
    EXPECT_EQ(tools.calls, (std::vector<std::string>{expected("search 3 W")}));

    tools.calls.clear();
    std::snprintf(kc::g_project_file, sizeof kc::g_project_file, "%s", "/p/anlage.prj");
    Run(ku::cmd::kStatusReport);
    EXPECT_EQ(tools.calls, (std::vector<std::string>{"report /p/anlage.prj"}));
    kc::g_project_file[0] = 0;
}

TEST_F(AnalysisCommandsTest, DeleteMarkersTakesOneDirectlyElseTheChosenOnesHighestFirstWithOneRedraw) {
    const int w = OpenFileWindow();
    const std::string W = std::to_string(w);
    struct Case {
        const char* name;
        int markers;
        std::vector<int> chosen;
        int answer;
        std::vector<std::string> tool_calls, window_calls;
    } cases[] = {
        {"one marker: no list", 1, {}, kc::kIdOk, {}, {"delete " + W + " 0 redraw"}},
        {"three chosen", 3, {2, 1, 0}, kc::kIdOk, {"marker list " + W + " 2"},
         {"delete " + W + " 2", "delete " + W + " 1", "delete " + W + " 0 redraw"}},
        {"chosen out of order, twice, or beyond the set", 4, {0, 3, 7, 0, -1}, kc::kIdOk, {"marker list " + W + " 2"},
         {"delete " + W + " 3", "delete " + W + " 0 redraw"}},
        {"cancelled", 3, {2, 1}, kc::kIdCancel, {"marker list " + W + " 2"}, {}},
        {"nothing chosen", 3, {}, kc::kIdOk, {"marker list " + W + " 2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools.calls.clear();
        windows->calls.clear();
        live().online_sets[size_t(w)].markers.assign(size_t(c.markers), kc::SignalMarker{});
        tools.marker_selection = c.chosen;
        tools.marker_answer = c.answer;
        Run(ku::cmd::kDeleteMarkers);
        EXPECT_EQ(tools.calls, c.tool_calls);
        EXPECT_EQ(windows->calls, c.window_calls);
    }
    live().online_sets[size_t(w)].markers.clear();
}

// ---- the cycle-time add-on -------------------------------------------------------

TEST_F(AnalysisCommandsTest, CycleTimeAddOnGetsTheFiveFunctionsThenShowsAndIsUnloaded) {
    const std::string log = Path("tarkova.log");
    ::setenv("TARKOVA_LOG", log.c_str(), 1);
    struct Case {
        const char* name;
        std::string folder;
        bool window;
        std::string noted;
    } cases[] = {
        {"no window", std::string(TARKOVA_DIR) + "full/", false, ""},
        {"the add-on", std::string(TARKOVA_DIR) + "full/", true,
         "transfer 0 1\ntransfer 1 1\ntransfer 2 1\ntransfer 3 1\ntransfer 4 1\n"
         "show 0 1\nrange 1 100 5000 2025\nunload\n"},
        {"an export missing", std::string(TARKOVA_DIR) + "lacking/", true, "unload\n"},
        {"no add-on", Path("nowhere") + "/", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log);
        if (c.window && frame->ActiveWindowIndex() < 0) OpenFileWindow();
        frame->takt_folder = c.folder;
        Run(ku::cmd::kCycleTime);
        EXPECT_EQ(read_text(log), c.noted);
    }
    EXPECT_TRUE(Codes().empty());
}

}  // namespace
