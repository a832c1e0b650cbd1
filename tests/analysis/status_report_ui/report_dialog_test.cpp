// The status report dialog offscreen: the view's scrolling and clicks, the
// shrink on small screens, the comment written on OK, printing to PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "analysis/status_report/recording_index.h"
#include "analysis/status_report/ui/info_edit.h"
#include "analysis/status_report/ui/project_statusreport.h"
#include "analysis/status_report/ui/status_report_resources.h"
#include "analysis/status_report/ui/status_report_ui_services.h"
#include "core/config/project_file.h"
#include "core/services.h"
#include "core/signal_files/signal_file_format.h"
#include "language_resources.h"
#include "status_report_test_support.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;
namespace ka = korvex::analysis;
namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

using namespace ka::status_report_res;

const ka::Clock kToday = [] { return kc::SystemTime{2026, 3, 7, 9, 0, 0, 0}; };

// The frame as far as the report uses it: the files it was asked to open.
class RecordingFrame : public kc::FrameServices {
public:
    int OpenSignalFile(const std::string& path) override {
        opened.push_back(path);
        return 1;
    }
    int CloseSignalFile(int, int) override { return 0; }
    void UpdateSignalWindows(int) override {}
    int ReportProgress(int, const std::string&) override { return 0; }
    void CloseProject() override {}
    void StopRecording() override {}
    void WinHelp(uint32_t, int) override {}
    void PumpMessages() override {}
    std::vector<std::string> opened;
};

struct ScriptGuard {
    ~ScriptGuard() { ku::set_dialog_script(nullptr); }
};

void wheel(QWidget* w, int delta) {
    QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

std::string run_tool(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// A project file with room for its comment and nothing else the report needs.
void write_project_file(const std::string& path) {
    std::string bytes(kc::kProjectHeaderText, kc::kProjectHeaderTextSize);
    bytes.resize(size_t(kc::kProjectFirstBlock), '\x1A');
    uint8_t trailer[kc::kProjectTrailerSize];
    kc::sf_put_u32(trailer, kc::kProjectFileMagic);
    kc::sf_put_u32(trailer + 4, kc::kProjectFileVersion);
    kc::sf_put_u32(trailer + 8, uint32_t(kc::kProjectFirstBlock));
    bytes.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
    std::ofstream(path, std::ios::binary) << bytes;
}

// The view alone: a 5000-pixel page in a window 400 pixels high.
TEST(CInfoEditView, ScrollsByLinePageThumbAndWheel) {
    ka::CInfoEdit view;
    view.resize(400, 400 + 2 * view.frameWidth());
    view.show();
    QImage page(view.PageWidth(), 5000, QImage::Format_RGB32);
    page.fill(Qt::white);
    view.SetPage(page, {4700, 4739, 13});
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 4600);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.ScrollPosition(), 400);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.ScrollPosition(), 401);
    wheel(view.viewport(), -120);
    EXPECT_EQ(view.ScrollPosition(), 416);
    wheel(view.viewport(), 120);
    wheel(view.viewport(), 120);
    EXPECT_EQ(view.ScrollPosition(), 386);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    wheel(view.viewport(), -120);
    EXPECT_EQ(view.ScrollPosition(), 4600);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    wheel(view.viewport(), 120);
    EXPECT_EQ(view.ScrollPosition(), 0);

    // The band's top line at the window's y 100 when scrolled to 4600.
    std::vector<int> rows;
    view.on_row_clicked = [&](int row) { rows.push_back(row); };
    bar->setValue(4600);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(10, 99));
    EXPECT_TRUE(rows.empty());
    QTest::mouseMove(view.viewport(), QPoint(10, 100));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(10, 100));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(10, 113));
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
    QTest::mouseMove(view.viewport(), QPoint(10, 99));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::IBeamCursor);

    // A page that fits has no scroll bar.
    view.SetPage(QImage(view.PageWidth(), 300, QImage::Format_RGB32), {});
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(ProjectStatusreportShrink, ViewLosesAShareOnSmallScreens) {
    for (const auto& [screen, loss] : {std::pair{1024, 100}, std::pair{1000, 100}, std::pair{999, 150},
                                       std::pair{800, 150}, std::pair{1025, 0}, std::pair{1280, 0},
                                       std::pair{0, 0}})
        EXPECT_EQ(ka::report_view_shrink(screen, 300), loss) << screen;
}

class ProjectStatusreportDialog : public status_report_test::StatusReportFixture {
protected:
    void SetUp() override {
        StatusReportFixture::SetUp();
        dir_ = fs::path(::testing::TempDir()) / ("status_report_dialog_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        project_ = (dir_ / "Werk.prj").string();
        write_project_file(project_);
        ASSERT_EQ(kc::project_write_comment(project_, "Linie 3"), 1);
        kc::set_frame_services(&frame_);
    }
    void TearDown() override {
        kc::set_frame_services(nullptr);
        fs::remove_all(dir_);
    }

    // The report of the fixture's project with the project's own index.
    ka::ReportSource Source() {
        return [this](const std::string& comment) {
            ka::StatusReportInput copy = in;
            copy.comment = comment;
            copy.project_path = project_;
            copy.recordings = ka::ListRecordingIndex(project_);
            return copy;
        };
    }
    void Recordings(int count) {
        for (int i = 0; i < count; ++i)
            ka::AppendRecordingIndex(project_, (dir_ / ("Schicht " + std::to_string(i) + ".sps")).string(),
                                     {2026, 3, 6, 6, 0, 0, 0}, int64_t(i) * 36000000, int64_t(i + 1) * 36000000);
    }

    fs::path dir_;
    std::string project_;
    RecordingFrame frame_;
};

// Name and path only show; a click on a recording opens it and the dialog
// stays; OK writes the comment into the project file.
TEST_F(ProjectStatusreportDialog, ClickOpensARecordingAndOkWritesTheComment) {
    SmallProject();
    Recordings(2);
    ka::CProjectStatusreport dialog(project_, nullptr, kToday, 1280, Source());
    dialog.show();
    auto* name = ku::find_control<QLineEdit>(&dialog, kIdName);
    auto* path = ku::find_control<QLineEdit>(&dialog, kIdPath);
    auto* comment = ku::find_control<QPlainTextEdit>(&dialog, kIdComment);
    ASSERT_TRUE(name && path && comment);
    EXPECT_EQ(name->text(), QStringLiteral("Werk.prj"));
    EXPECT_EQ(path->text().toStdString(), project_);
    EXPECT_TRUE(name->isReadOnly() && path->isReadOnly());
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("Linie 3"));

    ka::CInfoEdit* view = dialog.View();
    const ka::ReportClickBand band = view->Band();
    ASSERT_GT(band.row_height, 0);
    const int pos = std::min(std::max(0, band.top - 100), view->verticalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(pos);
    ASSERT_EQ(view->ScrollPosition(), pos);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, band.top - pos - 1));
    EXPECT_TRUE(frame_.opened.empty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, band.top - pos));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, band.top - pos + band.row_height));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, band.bottom - pos));  // past the last row
    EXPECT_EQ(frame_.opened, (std::vector<std::string>{(dir_ / "Schicht 0.sps").string(),
                                                       (dir_ / "Schicht 1.sps").string()}));
    EXPECT_TRUE(dialog.isVisible());

    comment->setPlainText(QStringLiteral("Linie 3\nnach Umbau"));
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(name->text(), QStringLiteral("Werk.prj"));
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("Linie 3\nnach Umbau"));
    ku::find_control<QPushButton>(&dialog, ku::kIdOk)->click();
    std::string stored;
    ASSERT_EQ(kc::project_read_comment(project_, stored), 1);
    EXPECT_EQ(stored, "Linie 3\nnach Umbau");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Cancel leaves the file's comment alone.
    ka::CProjectStatusreport again(project_, nullptr, kToday, 1280, Source());
    EXPECT_EQ(ku::find_control<QPlainTextEdit>(&again, kIdComment)->toPlainText(),
              QStringLiteral("Linie 3\nnach Umbau"));
    ku::find_control<QPlainTextEdit>(&again, kIdComment)->setPlainText(QStringLiteral("verworfen"));
    ku::find_control<QPushButton>(&again, ku::kIdCancel)->click();
    ASSERT_EQ(kc::project_read_comment(project_, stored), 1);
    EXPECT_EQ(stored, "Linie 3\nnach Umbau");
}

// The view's page is as tall as the report, however long: no report wraps
// into itself, and the last row is clickable at the foot.
TEST_F(ProjectStatusreportDialog, ViewPageIsAsTallAsTheReport) {
    Recordings(400);
    ka::CProjectStatusreport dialog(project_, nullptr, kToday, 1280, Source());
    ka::CInfoEdit* view = dialog.View();
    const ka::ReportClickBand band = view->Band();
    EXPECT_EQ(band.bottom - band.top, 400 * band.row_height);
    EXPECT_GT(view->Page().height(), band.bottom);
    EXPECT_LT(view->Page().height(), band.bottom + 20 * band.row_height);
    EXPECT_EQ(view->Page().width(), view->PageWidth());
    // The last row's cells are drawn at the foot: a rule leaves dark pixels
    // on its lines.
    int dark = 0;
    for (int x = 0; x < view->Page().width(); ++x) dark += qGray(view->Page().pixel(x, band.bottom - 1)) < 128;
    EXPECT_GT(dark, 2);
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    const int last = view->ScrollPosition();
    std::vector<int> rows;
    view->on_row_clicked = [&](int row) { rows.push_back(row); };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, band.bottom - 1 - last));
    EXPECT_EQ(rows, std::vector<int>{399});
}

// On a screen 800 pixels wide the view loses half its height, and the
// buttons and the dialog's foot move up as much.
TEST_F(ProjectStatusreportDialog, ShrinksOnASmallScreen) {
    ka::CProjectStatusreport wide(project_, nullptr, kToday, 1280, Source());
    ka::CProjectStatusreport small(project_, nullptr, kToday, 800, Source());
    const int loss = wide.View()->height() / 2;
    EXPECT_EQ(small.View()->height(), wide.View()->height() - loss);
    EXPECT_EQ(small.height(), wide.height() - loss);
    for (int id : {ku::kIdOk, ku::kIdCancel, kIdPrint, kIdSaveText})
        EXPECT_EQ(ku::find_control(&small, id)->y(), ku::find_control(&wide, id)->y() - loss) << id;
}

// Three pages to PDF: each numbered, the sections and a file name in the
// text; a printer that cannot start the document is reported.
TEST_F(ProjectStatusreportDialog, PrintsThreePagesToPdf) {
    SmallProject();
    Recordings(170);
    ka::CProjectStatusreport dialog(project_, nullptr, kToday, 1280, Source());
    const std::string pdf = (dir_ / "bericht.pdf").string();
    ScriptGuard guard;
    ku::set_dialog_script([&](QDialog& d) {
        QPrinter* printer = dynamic_cast<QPrintDialog&>(d).printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setResolution(600);
        return int(QDialog::Accepted);
    });
    ku::find_control<QPushButton>(&dialog, kIdPrint)->click();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string info = run_tool("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           VEXALOMITRON pro\n"), std::string::npos) << info;
    const std::string text = run_tool("pdftotext -layout '" + pdf + "' -");
    for (const char* expected : {"Treiber:", "Adressen:", "Trigger:", "Skalierung:", "Erfassungsart:",
                                 "Aufzeichnungsintervalle:", "Schicht 169.sps", "Anlage1.prj", "Motor_an = 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // The page numbers, however the layout spaces them.
    std::string squeezed = text;
    std::erase(squeezed, ' ');
    for (const char* number : {"-1-", "-2-", "-3-"}) EXPECT_NE(squeezed.find(number), std::string::npos) << number;
    EXPECT_EQ(squeezed.find("-4-"), std::string::npos);

    // A document that cannot be started: message 0x20100901.
    ku::test::ScriptedUser user;
    user.Answer(ku::kIdOk);
    ku::set_dialog_script([&](QDialog& d) {
        QPrinter* printer = dynamic_cast<QPrintDialog&>(d).printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString((dir_ / "missing" / "x.pdf").string()));
        return int(QDialog::Accepted);
    });
    ku::find_control<QPushButton>(&dialog, kIdPrint)->click();
    EXPECT_EQ(ku::test::message_codes(user.Seen()), std::vector<unsigned>{kMsgPrintFailed});
}

// The services run the dialog for the frame's command.
TEST_F(ProjectStatusreportDialog, ServicesRunTheDialog) {
    kc::HeadlessAnalysis none;
    ka::CStatusReportServices services(none);
    ScriptGuard guard;
    QString caption;
    ku::set_dialog_script([&](QDialog& d) {
        caption = d.windowTitle();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(services.RunProjectStatusReport(project_), kc::kIdCancel);
    EXPECT_FALSE(caption.isEmpty());
}

class StatusReportResources : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { ku::ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(StatusReportResources, EveryIdInUseExists) {
    ku::test::MessageTextFn text = nullptr;
    ASSERT_TRUE(ku::test::use_language_resources(GetParam(), &text));
    auto& source = ku::ResourceSource::instance();
    for (const auto& d : kUsedDialogTexts)
        EXPECT_FALSE(source.DialogText(d.dialog, d.control).empty()) << d.dialog << " control " << d.control;
    for (uint32_t id : ka::kStatusReportStrings) EXPECT_FALSE(source.String(id).empty()) << id;
    if (text) {
        EXPECT_NE(text(kMsgPrintFailed), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, StatusReportResources,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

// The dialog on a real display, for people to look at.
class XvfbScreensStatusReport : public ProjectStatusreportDialog {};

TEST_F(XvfbScreensStatusReport, ProjectStatusReportDialog) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    SmallProject();
    Recordings(6);
    ka::CProjectStatusreport dialog(project_, nullptr, kToday, 0, Source());
    dialog.show();
    QApplication::processEvents();
    ku::test::save_screen(&dialog, "project_status_report");
    dialog.View()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QApplication::processEvents();
    ku::test::save_screen(&dialog, "project_status_report_end");
    dialog.reject();
}

}  // namespace
