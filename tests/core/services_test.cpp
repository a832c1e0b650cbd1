#include "core/services.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace korvex::core;

namespace {

// Test doubles: record what the core asked for and answer as scripted.
class FakeSignalWindows : public HeadlessSignalWindows {
public:
    std::vector<std::string> calls;
    SignalWindowState state;
    SignalWindowState* Window(int w) override { return w == state.window_index ? &state : nullptr; }
    void StartLiveDisplay(int w) override { log("start", w); }
    void FinishLiveDisplay(int w) override { log("finish", w); }
    void SetNewEvents(int w, const std::vector<FiredTrigger>& fired) override {
        log("events" + std::to_string(fired.size()), w);
    }
    void DrawNewSamples(int w, int64_t now) override { log("draw@" + std::to_string(now), w); }
    void SetDisplayMode(int w, int mode) override { log("mode" + std::to_string(mode), w); }
    void FitTimeAxis(int w, bool) override { log("fit", w); }
    void RelayoutAndRedraw(int w) override { log("relayout", w); }
    void DrawCursor(int w, int, int) override { log("cursor", w); }
    void Paint(int w) override { log("paint", w); }
    void SwitchFile(int w, int slot) override { log("switch" + std::to_string(slot), w); }
    void DeleteMarker(int w, int i, bool) override { log("delmarker" + std::to_string(i), w); }
    int GetPrintPageCount(int) override { return 3; }
    std::string Print(int, void*, const std::string&, int, int, int) override { return {}; }
    int ExportHtml(int w, const std::string&) override {
        log("html", w);
        return 1;
    }
    void ExportPicture(int w, const std::string&) override { log("picture", w); }
    int GetCycleMode(int, bool) override { return 2; }
    bool IsAbsoluteTime(int) override { return false; }
    int64_t FormatTime(int, int x, std::string* text) override {
        *text = "t" + std::to_string(x);
        return x * 10;
    }
    void Reattach(int w) override { log("reattach", w); }
    void RecreateFonts() override { log("fonts", -1); }

private:
    void log(const std::string& what, int w) { calls.push_back(what + ":" + std::to_string(w)); }
};

class FakeDialogs : public ConfigDialogServices {
public:
    SettingsSheetRequest last;
    int RunSettingsSheet(const SettingsSheetRequest& r) override {
        last = r;
        return r.wizard ? kIdWizardFinish : kIdOk;
    }
    int RunDriverDialog() override { return kIdOk; }
    int RunSymbolFileDialog(bool* changed) override {
        *changed = true;
        return kIdOk;
    }
    int RunProjectFileDialog(ProjectFileDialogResult* r) override {
        r->project_file = "/p/new.prj";
        return kIdOk;
    }
    int RunProjectDialog(int, const std::string&, std::string* path, std::string*) override {
        *path = "/p/a.prj";
        return kIdOk;
    }
    bool ProjectFileExists(const std::string& p) override { return p == "/p/a.prj"; }
    bool HasSignalFiles(const std::string&) override { return true; }
};

class FakeAnalysis : public HeadlessAnalysis {
public:
    int appended = 0;
    int RunProjectStatusReport(const std::string&) override { return kIdOk; }
    void AppendRecordingIndex(const std::string&, const std::string&, const SystemTime&, int64_t, int64_t) override {
        ++appended;
    }
    int RunFileCommentDialog(bool, const std::string&, const std::string&, std::string*, std::string*) override {
        return kIdOk;
    }
    int RunExportDialog(bool, bool) override { return kIdOk; }
    void ExportText(int64_t, int64_t, int, float) override {}
    void WriteHtmlIndexPage(const std::string&) override {}
    int RunTextImport(std::string* path) override {
        *path = "/s/import.sps";
        return 0;
    }
    int RunSearchDialog(SearchDialog, int, bool) override { return kIdOk; }
    int RunMarkerList(int, int, std::vector<int>* selected) override {
        *selected = {4, 2, 0};
        return kIdOk;
    }
};

TEST(Services, HeadlessAnswersAsAUserWhoCancels) {
    EXPECT_EQ(signal_window_services().Window(0), nullptr);
    EXPECT_EQ(signal_window_services().GetPrintPageCount(0), 0);
    EXPECT_FALSE(signal_window_services().Print(0, nullptr, "t", 1, 1, 0).empty());
    signal_window_services().SetDisplayMode(4, 2);
    EXPECT_EQ(g_window_display_mode[4], 2);
    signal_window_services().SetDisplayMode(kWindowCount, 2);  // out of range: ignored

    bool changed = true;
    EXPECT_EQ(config_dialog_services().RunSettingsSheet({}), kIdCancel);
    EXPECT_EQ(config_dialog_services().RunSymbolFileDialog(&changed), kIdCancel);
    EXPECT_FALSE(changed);
    std::string path;
    EXPECT_EQ(analysis_services().RunTextImport(&path), -11);
    std::vector<int> selected = {1};
    EXPECT_EQ(analysis_services().RunMarkerList(0, 2, &selected), kIdCancel);
    EXPECT_TRUE(selected.empty());
}

TEST(Services, InstalledDoublesReceiveTheCallsUntilRemoved) {
    FakeSignalWindows windows;
    FakeDialogs dialogs;
    FakeAnalysis analysis;
    windows.state.window_index = 3;
    set_signal_window_services(&windows);
    set_config_dialog_services(&dialogs);
    set_analysis_services(&analysis);

    ASSERT_EQ(signal_window_services().Window(3), &windows.state);
    signal_window_services().StartLiveDisplay(3);
    signal_window_services().SetNewEvents(3, {{1, 100}, {4, 200}});
    signal_window_services().DrawNewSamples(3, 1234);
    std::string t;
    EXPECT_EQ(signal_window_services().FormatTime(3, 7, &t), 70);
    EXPECT_EQ(t, "t7");
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"start:3", "events2:3", "draw@1234:3"}));

    SettingsSheetRequest sheet{32, 0, true, 0, {ConfigPage::AdrDriver50, ConfigPage::AdrInput50}};
    EXPECT_EQ(config_dialog_services().RunSettingsSheet(sheet), kIdWizardFinish);
    EXPECT_EQ(dialogs.last.pages.size(), 2u);
    analysis_services().AppendRecordingIndex("/p/a.prj", "/s/x.sps", {2024, 1, 2, 3, 4, 5, 0}, 0, 10);
    EXPECT_EQ(analysis.appended, 1);

    set_signal_window_services(nullptr);
    set_config_dialog_services(nullptr);
    set_analysis_services(nullptr);
    EXPECT_EQ(signal_window_services().Window(3), nullptr);
    EXPECT_EQ(config_dialog_services().RunDriverDialog(), kIdCancel);
    EXPECT_EQ(analysis_services().RunProjectStatusReport("/p/a.prj"), kIdCancel);
}

TEST(Services, DrawSemaphoreHasOneCount) {
    ASSERT_TRUE(g_draw_semaphore.wait(0));
    EXPECT_FALSE(g_draw_semaphore.wait(0));  // a drawer would skip now
    EXPECT_TRUE(g_draw_semaphore.release());
    EXPECT_FALSE(g_draw_semaphore.release());  // never above one
}

}  // namespace
