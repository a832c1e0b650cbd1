#include "config_dialogs/sheet/ui/settings_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "config_dialogs/sheet/ui/settings_page.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

namespace {

std::function<QSize()> g_screen_source;

QSize screen_size() {
    if (g_screen_source) return g_screen_source();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

// Page commands that Enter and Esc become.
constexpr int kCmdAddAddress = 1002;
constexpr int kCmdOnlineSetOrDriver = 1073;
constexpr int kCmdOnePage = 1148;
constexpr int kCmdScaling = 1017;
constexpr int kCmdTrigger = 1042;
constexpr int kCmdWizardScaling = 1049;

}  // namespace

void set_screen_size_source(std::function<QSize()> source) { g_screen_source = std::move(source); }

QSize settings_sheet_size(int w, int h) {
    if (w <= 0 || h <= 0) return {0, 0};
    if (w >= 1280) return {1180, h >= 1024 ? 720 : h >= 768 ? 700 : std::min(h, 720)};
    if (w >= 1024) return {w - 40, std::min(h - 40, 720)};
    return {w, std::min(h, 720)};
}

SheetCommand translate_sheet_command(int command, bool focused, int index, int page_count) {
    const SheetCommand unchanged{command, false, false};
    if (command == ui::kIdOk || command == ui::kIdCancel) {
        if (focused) return unchanged;
        switch (index) {
            case 0: return {page_count == 1 ? kCmdOnePage : kCmdAddAddress, false, false};
            case 1: return {kCmdOnlineSetOrDriver, false, false};
            case 2: return {kCmdScaling, true, false};
            case 3: return {kCmdTrigger, false, false};
            default: return unchanged;
        }
    }
    if (command == ui::kIdWizBack) return {command, false, true};
    if (command == ui::kIdWizNext) {
        if (focused) return {command, false, true};
        switch (index) {
            case 2: return {kCmdAddAddress, false, false};
            case 3: return {kCmdOnePage, false, false};
            case 4: return {kCmdWizardScaling, false, false};
            case 5: return {kCmdTrigger, false, false};
            default: return {command, false, true};
        }
    }
    return unchanged;
}

CAdress::CAdress(uint32_t caption_id, QWidget* parent, int select_page)
    : CPropertySheet(ui::text_of(caption_id), parent, select_page) {
    installEventFilter(this);
}

int CAdress::DoModal() {
    OnInitDialog();
    return CPropertySheet::DoModal();
}

void CAdress::OnInitDialog() {
    if (sized_) return;
    sized_ = true;
    RemoveApplyButton();  // every arrangement goes without it; builds the sheet
    if (auto* tabs = findChild<QTabWidget*>()) connect(tabs, &QTabWidget::currentChanged, this, [this] { PostRelayout(); });
    for (int id : {ui::kIdWizBack, ui::kIdWizNext, ui::kIdApply})
        if (auto* button = ui::find_control<QPushButton>(this, id))
            connect(button, &QPushButton::clicked, this, [this] { PostRelayout(); });
    adjustSize();
    const QSize screen = screen_size();
    outer_ = settings_sheet_size(screen.width(), screen.height());
    if (outer_.isEmpty()) return;
    ApplyOuterSize();
    move((screen.width() - outer_.width()) / 2, (screen.height() - outer_.height()) / 2);
}

void CAdress::ApplyOuterSize() {
    // The outer size counts the frame, which is known once the window
    // exists; a property sheet keeps its size.
    const QSize frame = frameGeometry().size() - size();
    if (size() != outer_ - frame) setFixedSize(outer_ - frame);
}

void CAdress::showEvent(QShowEvent* event) {
    CPropertySheet::showEvent(event);
    if (!outer_.isEmpty()) ApplyOuterSize();
    PostRelayout();
}

void CAdress::PostRelayout() { QMetaObject::invokeMethod(this, [this] { OnRelayout(); }, Qt::QueuedConnection); }

void CAdress::OnRelayout() {
    ui::CPropertyPage* page = GetActivePage();
    if (!page || !page->parentWidget()) return;
    // The page area grew with the sheet; every page is shown at its size.
    page_rect_ = page->parentWidget()->rect();
    if (page->geometry() != page_rect_) page->setGeometry(page_rect_);
}

int CAdress::DefaultCommand() const {
    if (!IsWizard()) return ui::kIdOk;
    const auto* finish = ui::find_control<QPushButton>(this, ui::kIdWizFinish);
    return finish && finish->isVisible() ? ui::kIdWizFinish : ui::kIdWizNext;
}

void CAdress::RunCommand(int command) {
    const auto* button = ui::find_control<QPushButton>(this, command);
    const bool focused = button && button->hasFocus();
    const SheetCommand to = translate_sheet_command(command, focused, GetActiveIndex(), GetPageCount());
    if (to.id == command) {
        if (to.relayout) PostRelayout();
        PressButton(command);
        return;
    }
    if (to.double_click_focus)
        if (QWidget* target = QApplication::focusWidget(); target && target->window() == this) {
            QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(0, 0), target->mapToGlobal(QPointF(0, 0)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &click);
        }
    // Ids that are not the sheet's own buttons go to the active page.
    if (auto* page = dynamic_cast<CSettingsPage*>(GetActivePage())) page->OnCommand(to.id);
}

bool CAdress::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Esc that no control inside took reach the sheet here.
    if (watched != this || event->type() != QEvent::KeyPress) return CPropertySheet::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;
    if (key->key() == Qt::Key_Escape) {
        // Escape leaves the sheet as Abbrechen does, on every page: the
        // pages' own commands are for Enter in their fields.
        const auto* cancel = ui::find_control<QPushButton>(this, ui::kIdCancel);
        if (cancel && cancel->isVisible() && cancel->isEnabled()) PressButton(ui::kIdCancel);
        return true;
    }
    int command = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) command = DefaultCommand();
    if (!command) return false;
    const auto* button = ui::find_control<QPushButton>(this, command);
    if (button && button->isVisible() && button->isEnabled()) RunCommand(command);
    return true;
}

void CAdress::reject() {
    // Closing the window is Cancel.
    PressButton(ui::kIdCancel);
}

}  // namespace korvex::config_dialogs
