// The signal file information dialog and the file dialog with comment
// offscreen: what the information shows and OK writes, the comment field
// following the selection in open mode, the editable field in save mode,
// the details view, and the services that run both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "analysis/file_info/file_info_texts.h"
#include "analysis/file_info/ui/file_comment_dialog.h"
#include "analysis/file_info/ui/file_info_resources.h"
#include "analysis/file_info/ui/file_info_services.h"
#include "analysis/file_info/ui/signal_file_info_dlg.h"
#include "core/signal_files/signal_slots.h"
#include "file_info_test_support.h"
#include "import_test_support.h"
#include "platform/dynlib.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "language_resources.h"
#include "ui_test_support.h"

using namespace korvex::analysis;
using namespace korvex::analysis::file_info_res;
using korvex::ui::find_control;
namespace fs = std::filesystem;
namespace kc = korvex::core;

namespace {

const std::string kSignalFilter = "Signaldateien (*.SPS) |*.sps|";

class CommandedWindows : public kc::HeadlessSignalWindows {
public:
    std::vector<std::pair<int, int>> commands;
    void SendCommand(int window, int command) override { commands.emplace_back(window, command); }
};

class FileInfoDialogs : public ImportRoadTest {
protected:
    void SetUp() override {
        ImportRoadTest::SetUp();
        // Qt's file dialog keeps its view's state in the user's settings;
        // each test starts without any.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((dir_ / "qt-settings").string()));
    }
    void TearDown() override {
        korvex::ui::set_dialog_script(nullptr);
        kc::set_signal_window_services(nullptr);
        if (slot_ >= 0) kc::signal_slot_close(&slot_);
        ImportRoadTest::TearDown();
    }
    // A signal file in the test's folder, with a comment unless it is empty.
    std::string SignalFile(const std::string& name, const std::string& comment, SignalFileSpec spec = {}) {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(write_signal_file(path, spec));
        if (!comment.empty()) {
            EXPECT_EQ(write_file_comment(path, comment), 1);
        }
        return path;
    }
    // Shows the dialog on `folder` and waits until its view lists `rows` entries.
    static void ShowOn(CFileCommentDialog& dialog, const fs::path& folder, int rows) {
        dialog.resize(800, 500);
        dialog.setDirectory(QString::fromStdString(folder.string()));
        dialog.show();
        auto* view = View(dialog);
        ASSERT_NE(view, nullptr);
        while (view->model()->rowCount(view->rootIndex()) < rows)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
    }
    static QTreeView* View(CFileCommentDialog& dialog) {
        return dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    }
    // Clicks the entry of that name in the details view, as the user does.
    static void Select(CFileCommentDialog& dialog, const fs::path& path) {
        QTreeView* view = View(dialog);
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r) {
            const QModelIndex index = view->model()->index(r, 0, root);
            if (index.data().toString().toStdString() != path.filename().string()) continue;
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            QApplication::processEvents();
            return;
        }
        ADD_FAILURE() << "not listed: " << path;
    }
    static std::vector<std::string> Listed(CFileCommentDialog& dialog) {
        QTreeView* view = View(dialog);
        std::vector<std::string> names;
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            names.push_back(view->model()->index(r, 0, view->rootIndex()).data().toString().toStdString());
        return names;
    }
    static QString Field(const QWidget* dialog) { return find_control<QLineEdit>(dialog, kIdComment)->text(); }

    int slot_ = -1;
};

TEST_F(FileInfoDialogs, InformationShowsTheFileAndOkWritesTheComment) {
    SignalFileSpec spec;
    spec.events = 3;
    spec.last = spec.first + int64_t(70) * 36000000;
    const std::string path = SignalFile("linie_3.sps", "Erster Lauf", spec);
    ASSERT_EQ(kc::signal_file_open_into_slot(path, &slot_, -1, -1), kc::kSlotOpened);
    CommandedWindows windows;
    kc::set_signal_window_services(&windows);

    korvex::ui::set_dialog_script([&](QDialog& d) {
        const struct {
            int id;
            const char* text;
        } shown[] = {{kIdStart, "01.03.2023  00:00:01"}, {kIdDuration, "70:00:00,000"}, {kIdEventCount, "3"}};
        for (const auto& s : shown) EXPECT_EQ(find_control<QLineEdit>(&d, s.id)->text().toStdString(), s.text);
        EXPECT_EQ(find_control<QLineEdit>(&d, kIdName)->text().toStdString(), shortened_file_name(path));
        EXPECT_EQ(find_control<QLineEdit>(&d, kIdSize)->text().toStdString(), file_size_text(fs::file_size(path)));
        EXPECT_FALSE(find_control<QLineEdit>(&d, kIdSignalCount)->text().isEmpty());
        auto* comment = find_control<QPlainTextEdit>(&d, kIdComment);
        EXPECT_EQ(comment->toPlainText(), "Erster Lauf");
        QTest::mouseClick(find_control<QPushButton>(&d, kIdStatistics), Qt::LeftButton);
        comment->setPlainText(QString::fromUtf8("Zweiter Lauf, K\xC3\xBChlung\n") + QString(600, 'x'));
        korvex::ui::test::save_screen(&d, "signal_file_info");
        QTest::mouseClick(find_control<QPushButton>(&d, korvex::ui::kIdOk), Qt::LeftButton);
        return d.result();
    });
    CFileInfoServices services(kc::analysis_services());
    EXPECT_EQ(services.RunSignalFileInfo(4, slot_), kc::kIdOk);
    EXPECT_EQ(windows.commands, (std::vector<std::pair<int, int>>{{4, kc::kCmdStatistics}}));
    const std::string expected = "Zweiter Lauf, K\xC3\xBChlung\n" + std::string(499 - 22, 'x');
    EXPECT_EQ(read_file_comment(path), expected);

    // Cancel leaves the file's comment alone.
    korvex::ui::set_dialog_script([](QDialog& d) {
        find_control<QPlainTextEdit>(&d, kIdComment)->setPlainText("verworfen");
        QTest::mouseClick(find_control<QPushButton>(&d, korvex::ui::kIdCancel), Qt::LeftButton);
        return d.result();
    });
    EXPECT_EQ(services.RunSignalFileInfo(4, slot_), kc::kIdCancel);
    EXPECT_EQ(read_file_comment(path), expected);

    // A file gone since it was opened: OK says the comment was not written
    // and keeps the dialog open with the text.
    fs::remove(path);
    korvex::ui::set_dialog_script([](QDialog& d) {
        EXPECT_EQ(find_control<QLineEdit>(&d, kIdSize)->text(), "");
        find_control<QPlainTextEdit>(&d, kIdComment)->setPlainText("neu");
        QTest::mouseClick(find_control<QPushButton>(&d, korvex::ui::kIdOk), Qt::LeftButton);
        EXPECT_EQ(find_control<QPlainTextEdit>(&d, kIdComment)->toPlainText(), "neu");
        EXPECT_EQ(d.result(), 0);
        QTest::mouseClick(find_control<QPushButton>(&d, korvex::ui::kIdCancel), Qt::LeftButton);
        return d.result();
    });
    messages_.clear();
    EXPECT_EQ(services.RunSignalFileInfo(4, slot_), kc::kIdCancel);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("0x20100A03"), std::string::npos) << messages_[0];
}

TEST_F(FileInfoDialogs, OpenModeFollowsTheSelectedFilesCommentReadOnly) {
    const std::string with = SignalFile("a_mit.sps", "Presse 2, Nachtschicht");
    const std::string without = SignalFile("b_ohne.sps", "");
    const std::string other = (dir_ / "c_text.SPS").string();
    std::ofstream(other) << "kein Signal\n";
    fs::create_directories(dir_ / "d_ordner.sps");

    CFileCommentDialog dialog(true, 0, nullptr, "sps", nullptr, kOfnHideReadOnly | kOfnNoChangeDir, kSignalFilter);
    auto* field = find_control<QLineEdit>(&dialog, kIdComment);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(find_control<QLabel>(&dialog, kIdCommentLabel)->text(), "Kommentar:");
    // The driver folder of the test's set-up, the three files and the folder.
    ShowOn(dialog, dir_, 5);

    Select(dialog, with);
    EXPECT_EQ(Field(&dialog), "Presse 2, Nachtschicht");
    korvex::ui::test::save_screen(&dialog, "file_comment_dialog_open");
    Select(dialog, without);
    EXPECT_EQ(Field(&dialog), "");
    EXPECT_EQ(dialog.GetComment(), "");
    // A file that is no signal file (its extension in another case) and a folder: empty.
    for (const fs::path& p : {fs::path(other), dir_ / "d_ordner.sps"}) {
        Select(dialog, with);
        ASSERT_EQ(Field(&dialog), "Presse 2, Nachtschicht");
        Select(dialog, p);
        EXPECT_EQ(Field(&dialog), "") << p;
    }
    EXPECT_TRUE(messages_.empty());

    // Typing in the read-only field changes nothing.
    field->setFocus();
    QTest::keyClicks(field, "neu");
    EXPECT_EQ(Field(&dialog), "");
    // The text file is no recording; the check of the test output's
    // signal files must not take it for a damaged one.
    fs::remove(other);
}

TEST_F(FileInfoDialogs, SaveModeReturnsTheTypedTextUpTo80Characters) {
    QApplication::clipboard()->setText("Zwischenablage");
    const std::string initial = "Alt";
    CFileCommentDialog dialog(false, 0, &initial, "sps", nullptr, kOfnHideReadOnly | kOfnOverwritePrompt,
                              kSignalFilter);
    auto* field = find_control<QLineEdit>(&dialog, kIdComment);
    EXPECT_FALSE(field->isReadOnly());
    EXPECT_EQ(field->text(), "Alt");
    EXPECT_EQ(dialog.GetComment(), "Alt");
    SignalFile("vorher.sps", "");
    ShowOn(dialog, dir_, 2);
    field->setFocus();
    field->end(false);
    QTest::keyClicks(field, QString(" neu") + QString(80, 'y'));
    EXPECT_EQ(field->text().size(), kMaxCommentFieldChars);
    EXPECT_EQ(dialog.GetComment(), "Alt neu" + std::string(73, 'y'));
    // Nothing went to the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), "Zwischenablage");
    korvex::ui::test::save_screen(&dialog, "file_comment_dialog_save");

    // No comment handed in: an empty field; a long one comes back whole
    // when the user leaves it alone.
    CFileCommentDialog none(false, 0, nullptr, "sps", nullptr, kOfnHideReadOnly, kSignalFilter);
    EXPECT_EQ(Field(&none), "");
    EXPECT_EQ(none.GetComment(), "");
    const std::string long_comment(300, 'k');
    CFileCommentDialog kept(false, 0, &long_comment, "sps", nullptr, kOfnHideReadOnly, kSignalFilter);
    EXPECT_EQ(kept.GetComment(), long_comment);
}

TEST_F(FileInfoDialogs, DetailsViewColumnsAndNewestFileFirst) {
    fs::create_directories(dir_ / "liste");
    const std::string older = SignalFile("liste/a_alt.sps", "");
    const std::string newer = SignalFile("liste/z_neu.sps", "");
    const std::string middle = SignalFile("liste/m_mitte.sps", "");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(older, now - std::chrono::hours(48));
    fs::last_write_time(middle, now - std::chrono::hours(24));
    fs::last_write_time(newer, now - std::chrono::hours(1));

    CFileCommentDialog dialog(true, 0, nullptr, "sps", nullptr, kOfnHideReadOnly, kSignalFilter);
    ShowOn(dialog, dir_ / "liste", 3);
    EXPECT_EQ(dialog.viewMode(), QFileDialog::Detail);
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("sidebar"))->isVisible());
    QTreeView* view = View(dialog);
    const int w = view->viewport()->width();
    const int widths[] = {w * 8 / 16, w * 3 / 16, 0, w * 5 / 16};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(view->header()->sectionSize(i), widths[i]) << i;
    EXPECT_EQ(view->header()->sortIndicatorSection(), 3);
    EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"z_neu.sps", "m_mitte.sps", "a_alt.sps"}));
}

TEST_F(FileInfoDialogs, ServiceHandsTheCommentInAndOut) {
    const std::string target = (dir_ / "kopie.sps").string();
    korvex::ui::set_dialog_script([&](QDialog& d) {
        auto& files = static_cast<CFileCommentDialog&>(d);
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(files.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(Field(&files), "Vorlage");
        auto* field = find_control<QLineEdit>(&files, kIdComment);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "Kopie");
        files.selectFile(QString::fromStdString(target));
        return int(QDialog::Accepted);
    });
    CFileInfoServices services(kc::analysis_services());
    std::string path, comment = "Vorlage";
    EXPECT_EQ(services.RunFileCommentDialog(false, "", kSignalFilter, &path, &comment), kc::kIdOk);
    EXPECT_EQ(path, target);
    EXPECT_EQ(comment, "Kopie");

    korvex::ui::set_dialog_script([](QDialog&) { return int(QDialog::Rejected); });
    comment = "bleibt";
    EXPECT_EQ(services.RunFileCommentDialog(true, "", kSignalFilter, &path, &comment), kc::kIdCancel);
    EXPECT_EQ(comment, "bleibt");
    // What these services do not answer goes on to the ones below.
    EXPECT_EQ(services.RunTextImport(&path), -11);
    // A slot without a file shows no information.
    korvex::ui::set_dialog_script([](QDialog&) {
        ADD_FAILURE() << "a dialog for a free slot";
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(services.RunSignalFileInfo(4, 7), kc::kIdCancel);
}

class FileInfoResources : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { korvex::ui::ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(FileInfoResources, EveryIdInUseExists) {
    korvex::ui::test::MessageTextFn text = nullptr;
    ASSERT_TRUE(korvex::ui::test::use_language_resources(GetParam(), &text));
    auto& source = korvex::ui::ResourceSource::instance();
    for (uint32_t id : kUsedStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (const auto& d : kUsedDialogTexts)
        EXPECT_FALSE(source.DialogText(d.dialog, d.control).empty()) << d.dialog << " control " << d.control;
}

INSTANTIATE_TEST_SUITE_P(Sources, FileInfoResources,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

}  // namespace
