#include "shell/about_dlg.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/signal_files/file_version.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell/about_layout.h"
#include "shell/about_versions.h"
#include "shell/update_download.h"
#include "shell/version_list_ctrl.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/shell_service.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace ku = korvex::ui;
namespace fs = std::filesystem;

namespace {

std::string g_program_folder;
int g_update_timeout_ms = 15000;

using ku::text_of;

void pump_messages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

std::string with_slash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The installation folder: the per-user setting, else the program folder.
std::string installation_folder() {
    auto stored = platform::Registry::instance().get_string(korvex::core::kSettingsKey, kInstallationPathValue);
    std::string folder = stored ? stored->substr(0, std::min<size_t>(stored->size(), 259)) : std::string();
    if (folder.empty()) folder = CAboutDlg::ProgramFolder();
    return with_slash(platform::normalize_separators(folder));
}

// The "*.so" files of a folder, in name order.
std::vector<std::string> modules_in(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 && entry.is_regular_file(ec))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

void CAboutDlg::SetProgramFolder(const std::string& folder) { g_program_folder = folder; }
std::string CAboutDlg::ProgramFolder() {
    return g_program_folder.empty() ? platform::program_dir() : with_slash(g_program_folder);
}
void CAboutDlg::SetUpdateTimeout(int ms) { g_update_timeout_ms = ms; }

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setFixedSize(about::kBaseWidth, 330);
    struct Place {
        int id, x, y, w, h;
    };
    const Place places[] = {{1202, 64, 12, 344, 18}, {1201, 64, 32, 344, 16}, {1199, 64, 50, 344, 16},
                            {1200, 12, 78, 396, 16}, {1145, 12, 244, 396, 32}, {1143, 12, 278, 110, 16},
                            {1144, 122, 278, 286, 16}};
    for (size_t i = 0; i < std::size(places); ++i) {
        const Place& p = places[i];
        texts_[i] = ku::with_id(new QLabel(this), p.id);
        texts_[i]->setGeometry(p.x, p.y, p.w, p.h);
        texts_[i]->setWordWrap(p.id == 1145);
    }
    QFont title = texts_[0]->font();
    title.setBold(true);
    texts_[0]->setFont(title);
    texts_[7] = ku::with_id(new QLabel(this), kIdAboutHidden);
    texts_[7]->setGeometry(12, 12, 40, 40);
    list_ = ku::with_id(new CVersionListCtrl(this), kIdAboutList);
    list_->setGeometry(12, 96, 396, 144);
    update_ = ku::with_id(new QPushButton(this), kIdUpdateCheck);
    update_->setGeometry(12, 298, 190, 24);
    ok_ = ku::with_id(new QPushButton(this), ku::kIdOk);
    ok_->setGeometry(328, 298, 80, 24);
    ok_->setDefault(true);
    ku::apply_dialog_texts(this, kDlgAbout);
    texts_[6]->setText(QString::fromStdString(about::update_host()));
    connect(update_, &QPushButton::clicked, this, [this] { OnUpdateCheck(); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    list_->on_click = [this] { OnListClick(); };
}

int CAboutDlg::DoModal() {
    OnInitDialog();
    return ku::run_modal(*this);
}

void CAboutDlg::OnInitDialog() {
    texts_[7]->hide();
    list_->setColumnCount(4);
    list_->setHeaderLabels({text_of(kStrComponent), text_of(kStrInstalled), text_of(kStrNewest), ""});
    QHeaderView* header = list_->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    for (int c = 0; c < 4; ++c)
        list_->headerItem()->setTextAlignment(c, c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    FillComponentList(false);
    LayOut();
    list_->setFocus();
}

void CAboutDlg::LayOut() {
    // A little room after a label's text, so that the next one does not touch it.
    constexpr int kTextGap = 4;
    const auto text_width = [](const QLabel* label) {
        return label->fontMetrics().horizontalAdvance(label->text()) + kTextGap;
    };
    about::TextNeeds needs;
    const QAbstractItemView* view = list_;
    for (int c = 0; c < 3; ++c)
        needs.columns[size_t(c)] = std::max(list_->header()->sectionSizeHint(c), view->sizeHintForColumn(c));
    needs.heading = std::max({text_width(texts_[0]), text_width(texts_[1]), text_width(texts_[2])});
    needs.caption = text_width(texts_[3]);
    needs.server_label = text_width(texts_[5]);
    needs.server = text_width(texts_[6]);
    needs.update_button = update_->sizeHint().width();
    const about::Layout l = about::about_layout(needs, list_->width() - list_->contentsRect().width());
    const int m = about::kMargin, inner = l.width - 2 * m;
    setFixedSize(l.width, height());
    for (int i = 0; i < 3; ++i)
        texts_[i]->setFixedWidth(l.width - about::kHeadingLeft - m);
    texts_[3]->setFixedWidth(inner);
    texts_[4]->setFixedWidth(inner);
    texts_[5]->setFixedWidth(l.server_label_width);
    texts_[6]->setGeometry(m + l.server_label_width, texts_[6]->y(), l.width - 2 * m - l.server_label_width,
                           texts_[6]->height());
    list_->setFixedWidth(l.list_width);
    update_->setFixedWidth(l.update_button_width);
    ok_->move(l.width - m - ok_->width(), ok_->y());
    for (int c = 0; c < 4; ++c) list_->setColumnWidth(c, l.columns[size_t(c)]);
}

void CAboutDlg::FillComponentList(bool pump) {
    const std::string folder = installation_folder();
    AddComponent(folder + "korvex", pump);
    for (const std::string& path : modules_in(folder)) AddComponent(path, pump);
    for (const std::string& path : modules_in(folder + "driver/")) AddComponent(path, pump);
}

void CAboutDlg::AddComponent(const std::string& path, bool pump) {
    const int code = about::component_code(path);
    if (code == 0) return;
    if (pump) pump_messages();
    for (int row = 0; row < list_->topLevelItemCount(); ++row)
        if (list_->topLevelItem(row)->data(0, Qt::UserRole).toInt() == code) return;
    const std::string name = about::component_name(code, ku::ResourceSource::instance().String(kStrDriverWord));
    if (name.empty()) return;
    std::string installed_text;
    const uint32_t installed = korvex::core::get_file_version(path, &installed_text);
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QString::fromStdString(name));
    item->setData(0, Qt::UserRole, code);
    item->setText(1, QString::fromStdString(installed_text));
    if (installed != 0) {
        std::string newest;
        const std::string location = FindNewestVersion(code, installed, newest);
        item->setText(2, QString::fromStdString(newest));
        item->setText(3, QString::fromStdString(location));
    }
    for (int c = 1; c < 4; ++c) item->setTextAlignment(c, Qt::AlignCenter);
    if (pump) pump_messages();
}

std::string CAboutDlg::FindNewestVersion(int code, uint32_t installed, std::string& text) {
    text.assign(1, '-');
    platform::File f;
    const std::string path = ProgramFolder() + kVersionFileName;
    if (!f.open(path, platform::File::kRead)) return {};
    const int64_t size = f.size();
    if (size <= 0 || size_t(size) > about::kMaxVersionFileSize) return {};
    std::string data(size_t(size), '\0');
    if (f.pread(data.data(), data.size(), 0) != data.size()) return {};
    const about::NewestVersion newest = about::find_newest_version(data, code, installed);
    text = newest.text;
    if (newest.found) newer_version_found_ = 1;
    return newest.location;
}

void CAboutDlg::OnUpdateCheck() {
    newer_version_found_ = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    list_->viewport()->setCursor(Qt::WaitCursor);
    // A failed or partial download keeps the old file; the list is filled
    // from whatever is there, but "no newer version" would be a guess.
    const std::string host = about::update_host();
    const about::DownloadResult fetched =
        about::download_to_file(host, about::kVersionFilePath, ProgramFolder() + kVersionFileName,
                                g_update_timeout_ms, about::kMaxVersionFileSize);
    list_->clear();
    FillComponentList(true);
    LayOut();
    if (fetched != about::DownloadResult::kOk)
        ::display_message(kMsgUpdateServerUnreachable, reinterpret_cast<intptr_t>(host.c_str()), 0);
    else if (!newer_version_found_)
        ::display_message(kMsgNoNewerVersion, 0, 0);
    QApplication::restoreOverrideCursor();
    list_->viewport()->setCursor(Qt::ArrowCursor);
    list_->setFocus();
}

void CAboutDlg::OnListClick() {
    const int row = list_->HotRow();
    if (row < 0 || row >= list_->topLevelItemCount()) return;
    const QString location = list_->topLevelItem(row)->text(3);
    // The location comes from a downloaded file: only a web address is
    // handed to the desktop.
    if (about::is_web_location(location.toStdString())) ku::shell_service().Open(location);
}

void register_about_command(ku::CommandTable& app_commands) {
    app_commands.On(ku::cmd::kAbout, [](uint32_t) {
        CAboutDlg dlg(QApplication::activeWindow());
        dlg.DoModal();
    });
}
