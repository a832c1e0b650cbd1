#include "shell/options/option_pages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/config/program_settings.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "shell/options/option_values.h"
#include "shell/shell_state.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pickers/change_directory.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"
#include "ui/system_colors.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

constexpr int kPageWidth = 460, kPageHeight = 270;

using ku::text_of;

std::string field_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string with_trailing_separator(std::string path) {
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
    return path;
}

template <class W>
W* place(W* control, int id, QRect geometry) {
    ku::with_id(control, id)->setGeometry(geometry);
    return control;
}

QComboBox* make_combo(QWidget* page, int id, QRect geometry, const QStringList& list) {
    auto* combo = place(new QComboBox(page), id, geometry);
    combo->setEditable(true);
    combo->addItems(list);
    return combo;
}

QString combo_text(const QWidget* page, int id) { return ku::find_control<QComboBox>(page, id)->currentText(); }
void set_combo_text(QWidget* page, int id, const std::string& text) {
    ku::find_control<QComboBox>(page, id)->setEditText(QString::fromStdString(text));
}
bool checked(const QWidget* page, int id) { return ku::find_control<QAbstractButton>(page, id)->isChecked(); }
void set_checked(QWidget* page, int id, bool on) { ku::find_control<QAbstractButton>(page, id)->setChecked(on); }

// Section headings of the signal page.
constexpr int kHeadings[] = {1308, 1309, 1310, 1311};

}  // namespace

std::string& options_language_folder() {
    static std::string folder;
    return folder;
}

// ---- COptSignal50 ---------------------------------------------------------------------------

COptSignal50::COptSignal50(QWidget* parent) : CPropertyPage(kDlgOptSignal, parent) {
    const QStringList pixels = {"1 Pixel", "2 Pixel", "3 Pixel", "4 Pixel", "5 Pixel"};
    const QStringList heights = {"10 Pixel", "12 Pixel", "14 Pixel", "16 Pixel", "18 Pixel", "20 Pixel", "24 Pixel"};
    place(new QLabel(this), 1308, {10, 8, 110, 18});
    auto* colour = new QButtonGroup(this);
    // 1055 is black (the setting 1), 1054 coloured (0); black stays on the left.
    colour->addButton(place(new QRadioButton(this), 1055, {20, 30, 180, 20}));
    colour->addButton(place(new QRadioButton(this), 1054, {210, 30, 190, 20}));
    place(new QLabel(this), 1309, {10, 58, 130, 18});
    auto* naming = new QButtonGroup(this);
    naming->addButton(place(new QRadioButton(this), 1300, {20, 80, 120, 20}));
    naming->addButton(place(new QRadioButton(this), 1301, {145, 80, 110, 20}));
    naming->addButton(place(new QRadioButton(this), 1302, {260, 80, 150, 20}));
    place(new QLabel(this), 1310, {10, 108, 90, 18});
    make_combo(this, 1098, {20, 130, 220, 24},
               {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Sans", "Arial", "Courier New"});
    place(new QLabel(this), 1315, {255, 133, 50, 18});
    make_combo(this, 1099, {310, 130, 90, 24}, {"6", "7", "8", "9", "10", "11", "12", "14"});
    place(new QLabel(this), 1311, {10, 162, 110, 18});
    place(new QLabel(this), 1312, {20, 186, 110, 18});
    make_combo(this, 1095, {135, 184, 100, 24}, pixels);
    place(new QLabel(this), 1313, {20, 212, 110, 18});
    make_combo(this, 1096, {135, 210, 100, 24}, heights);
    place(new QLabel(this), 1314, {20, 238, 110, 18});
    make_combo(this, 1097, {135, 236, 100, 24}, heights);
    place(new QCheckBox(this), 1304, {250, 186, 205, 20});
    place(new QCheckBox(this), 1305, {250, 212, 205, 20});
    place(new QCheckBox(this), 1303, {250, 238, 205, 20});
    setMinimumSize(kPageWidth, kPageHeight);
    ku::apply_dialog_texts(this, kDlgOptSignal);
    // Headings in the caption colour; the rules after them come with the paint.
    for (int id : kHeadings) {
        QLabel* heading = ku::find_control<QLabel>(this, id);
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, ku::sys_color(ku::kColorActiveCaption));
        heading->setPalette(palette);
        heading->adjustSize();
    }
}

bool COptSignal50::OnSetActive() {
    if (!initialised_) OnInitDialog();
    return true;
}

void COptSignal50::OnInitDialog() {
    initialised_ = true;
    set_combo_text(this, 1095, options::pixel_text(kc::g_signal_width));
    set_combo_text(this, 1096, options::pixel_text(kc::g_signal_bin_default));
    set_combo_text(this, 1097, options::pixel_text(kc::g_signal_reg_default));
    set_checked(this, 1304, kc::g_open_with_same_base != 0);
    set_checked(this, 1305, kc::g_open_with_same_cursorpos != 0);
    set_checked(this, 1303, kc::g_print_adjust_height != 0);
    set_combo_text(this, 1098, field_text(kc::g_address_font, sizeof kc::g_address_font));
    set_combo_text(this, 1099, options::font_size_text(kc::g_address_font_size));
    set_checked(this, kc::g_default_signal_color != 0 ? 1055 : 1054, true);
    set_checked(this, kc::g_address_display == 1 ? 1301 : kc::g_address_display == 2 ? 1302 : 1300, true);
}

void COptSignal50::OnOK() {
    kc::g_signal_width = uint8_t(options::leading_number(combo_text(this, 1095).toStdString()));
    kc::g_signal_bin_default = int16_t(options::leading_number(combo_text(this, 1096).toStdString()));
    kc::g_signal_reg_default = int16_t(options::leading_number(combo_text(this, 1097).toStdString()));
    kc::g_open_with_same_base = checked(this, 1304) ? 1 : 0;
    kc::g_open_with_same_cursorpos = checked(this, 1305) ? 1 : 0;
    kc::g_print_adjust_height = checked(this, 1303) ? 1 : 0;
    // Cut at a character boundary so the face always fits the field.
    kc::copy_text_field(kc::g_address_font, sizeof kc::g_address_font, combo_text(this, 1098).toStdString());
    kc::g_address_font_size = options::font_size_setting(combo_text(this, 1099).toStdString());
    kc::g_default_signal_color = checked(this, 1054) ? 0 : 1;
    kc::g_address_display = checked(this, 1301) ? 1 : checked(this, 1302) ? 2 : 0;
}

void COptSignal50::paintEvent(QPaintEvent* event) {
    CPropertyPage::paintEvent(event);
    QPainter p(this);
    const QColor rule = ku::sys_color(ku::kColorActiveBorder);
    for (int id : kHeadings) {
        const QRect r = ku::find_control<QLabel>(this, id)->geometry();
        const int y = (r.top() + r.top() + r.height()) / 2;
        const int from = r.left() + r.width(), to = width() - 10;
        if (to > from) p.fillRect(from, y, to - from, 1, rule);
    }
}

// ---- COptDir ---------------------------------------------------------------------------------

COptDir::COptDir(QWidget* parent) : CPropertyPage(kDlgOptDir, parent) {
    place(new QLabel(this), 1167, {10, 10, 300, 18});
    place(new QLineEdit(this), 1050, {10, 30, 300, 24});
    place(new QPushButton(this), 1071, {320, 30, 100, 24});
    place(new QLabel(this), 1168, {10, 70, 300, 18});
    edit_ = place(new QLineEdit(this), 1061, {10, 90, 300, 24});
    auto* browse = place(new QPushButton(this), 1072, {320, 90, 100, 24});
    setMinimumSize(kPageWidth, kPageHeight);
    ku::apply_dialog_texts(this, kDlgOptDir);
    QObject::connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    help_ = new ku::ContextHelp(this, kDlgOptDir, {{1167, 0x10007}, {1168, 0x10008}, {1071, 0x10009}, {1072, 0x10010}});
    help_->IncludeHiddenControls();
}

bool COptDir::OnSetActive() {
    if (initialised_) return true;
    initialised_ = true;
    edit_->setText(QString::fromStdString(with_trailing_separator(field_text(kc::g_project_path, sizeof kc::g_project_path))));
    const bool recording = kc::g_recording_state != kc::kStateIdle && kc::g_recording_state != kc::kStateShowingStoredFile;
    for (int id : {1061, 1072, 1168}) ku::find_control(this, id)->setEnabled(!recording);
    for (int id : {1050, 1071, 1167}) ku::find_control(this, id)->hide();
    ku::find_control<QLabel>(this, 1168)->setText(text_of(kStrProjectsLabel));
    return true;
}

void COptDir::TakeFolder() {
    std::string text = edit_->text().toStdString();
    if (ChangeToDirectory(text) == 1) kc::copy_text_field(kc::g_project_path, sizeof kc::g_project_path, text);
}

bool COptDir::OnKillActive() {
    if (initialised_) TakeFolder();
    return true;
}

void COptDir::OnOK() {
    // OK on this page has just checked the folder on leaving it.
    if (Sheet() && Sheet()->GetActivePage() == this) return;
    TakeFolder();
}

void COptDir::OnBrowse() {
    ku::CChangeDirectory picker(with_trailing_separator(field_text(kc::g_project_path, sizeof kc::g_project_path)), this);
    if (picker.DoModal() != ku::kIdOk) return;
    kc::copy_text_field(kc::g_project_path, sizeof kc::g_project_path, picker.folder);
    edit_->setText(QString::fromStdString(picker.folder));
}

// ---- COptLanguage ----------------------------------------------------------------------------

COptLanguage::COptLanguage(std::string folder, QWidget* parent)
    : CPropertyPage(kDlgOptLanguage, parent), folder_(std::move(folder)) {
    place(new QLabel(this), 1250, {10, 10, 300, 18});
    list_ = place(new QListWidget(this), 1239, {10, 30, 200, 100});
    list_->installEventFilter(this);
    setMinimumSize(kPageWidth, kPageHeight);
    ku::apply_dialog_texts(this, kDlgOptLanguage);
    new ku::ContextHelp(this, kDlgOptLanguage, {{1250, 0x10185}, {1239, 0x10185}});
}

bool COptLanguage::OnSetActive() {
    if (!initialised_) {
        initialised_ = true;
        for (const options::LanguageEntry& entry : options::available_languages(folder_)) {
            auto* item = new QListWidgetItem(QString::fromStdString(entry.name), list_);
            item->setData(Qt::UserRole, entry.language);
            if (entry.language == kc::g_language) list_->setCurrentItem(item);
        }
    }
    StretchList();
    return true;
}

// The list ends 15 pixels above the page's bottom.
void COptLanguage::StretchList() {
    const QRect r = list_->geometry();
    list_->setGeometry(r.left(), r.top(), r.width(), std::max(height(), minimumHeight()) - 15 - r.top());
}

void COptLanguage::resizeEvent(QResizeEvent* event) {
    CPropertyPage::resizeEvent(event);
    StretchList();
}

void COptLanguage::OnKillFocusList() {
    if (QListWidgetItem* item = list_->currentItem(); item && item->isSelected())
        kc::g_language = item->data(Qt::UserRole).toInt();
}

void COptLanguage::OnOK() { OnKillFocusList(); }

bool COptLanguage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::FocusOut) OnKillFocusList();
    return CPropertyPage::eventFilter(watched, event);
}

// ---- COptionSheet ----------------------------------------------------------------------------

COptionSheet::COptionSheet(QWidget* parent) : CPropertySheet(text_of(kStrOptions), parent) {
    qApp->installEventFilter(this);
}

void COptionSheet::GiveGrabBack() {
    auto* page = dynamic_cast<COptToolbar*>(GetActivePage());
    if (!page || GetActiveIndex() != 3 || !isVisible() || !page->isVisible()) return;
    if (QWidget::mouseGrabber() != page) page->TakeGrab();
}

bool COptionSheet::eventFilter(QObject* watched, QEvent* event) {
    // A press passed on to a control of the sheet lets the grab go; it comes
    // back once that control has had its release.
    if (event->type() == QEvent::MouseButtonRelease && GetActiveIndex() == 3)
        QTimer::singleShot(0, this, [this] { GiveGrabBack(); });
    return CPropertySheet::eventFilter(watched, event);
}
