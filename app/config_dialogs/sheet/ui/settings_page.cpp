#include "config_dialogs/sheet/ui/settings_page.h"

#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleOption>
#include <algorithm>

#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"
#include "platform/registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/menus/bc_menu.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "core/services.h"
#include "ui/pictures/pictures.h"

namespace korvex::config_dialogs {

PageMargins page_margins(int page_width) { return page_width > 800 ? PageMargins{20, 10} : PageMargins{12, 7}; }

CSettingsPage::CSettingsPage(uint32_t template_id, uint32_t help_topic)
    : CPropertyPage(template_id), help_topic_(help_topic) {
    ui::apply_dialog_texts(this, template_id);  // the caption is the tab's text
}

bool CSettingsPage::OnCommand(int) { return false; }

bool CSettingsPage::OnSetActive() {
    if (ui::CPropertySheet* sheet = Sheet(); sheet && sheet->IsWizard())
        sheet->SetWizardButtons(sheet->GetPageIndex(this) == 0 ? ui::PSWIZB_NEXT : ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
}

void CSettingsPage::FinishControls(std::map<int, uint32_t> popup_ids) {
    ui::apply_dialog_texts(this, TemplateId());
    help_ = new ui::ContextHelp(this, TemplateId(), std::move(popup_ids));
    help_->SetTopic(help_topic_);
}

void CSettingsPage::Relayout(int, int) {}

void CSettingsPage::resizeEvent(QResizeEvent* event) {
    CPropertyPage::resizeEvent(event);
    Relayout(event->size().width(), event->size().height());
}

CEmptyPage::CEmptyPage(uint32_t template_id) : CSettingsPage(template_id, ui::kHelpTopicBase + template_id) {}

std::vector<int> load_column_widths(const std::string& name, size_t count) {
    const auto bytes = platform::Registry::instance().get_binary(core::kSettingsKey, name);
    if (!bytes || bytes->size() != count * 4) return {};
    std::vector<int> widths(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes->data() + i * 4;
        widths[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    return widths;
}

bool save_column_widths(const std::string& name, const std::vector<int>& widths) {
    std::vector<uint8_t> bytes;
    for (int w : widths)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(uint32_t(w) >> shift));
    return platform::Registry::instance().set_binary(core::kSettingsKey, name, bytes.data(), bytes.size());
}

namespace {
class CountValidator : public QValidator {
public:
    CountValidator(int max, QObject* parent) : QValidator(parent), max_(max) {}
    State validate(QString& text, int&) const override {
        if (text.isEmpty()) return Intermediate;
        qlonglong value = 0;
        for (QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
            value = value * 10 + (c.unicode() - '0');
            if (value > max_) return Invalid;
        }
        return Acceptable;
    }

private:
    int max_;
};
}  // namespace

QValidator* count_validator(int max, QObject* parent) { return new CountValidator(max, parent); }

QIcon check_icon(bool checked) { return ui::picture_icon(checked ? 275 : 276); }

namespace {

// Draws an item view's check boxes as the two marks.
class CheckIconStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorItemViewItemCheck)
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        const QRect r = option->rect;
        const int side = std::min({r.width(), r.height(), 16});
        const QRect box(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
        check_icon(option->state & State_On).paint(painter, box);
    }
};

}  // namespace

void use_check_icons(QWidget* list) {
    // One style serves every list for the whole process.
    static CheckIconStyle* style = new CheckIconStyle;
    list->setStyle(style);
}

QString signal_display_name(const AddressRecord& record) {
    return QString::fromUtf8(core::formula_display_name(record, core::g_address_display));
}

int control_at(const QWidget* page, const QPoint& global) {
    for (QWidget* w = page->childAt(page->mapFromGlobal(global)); w && w != page; w = w->parentWidget())
        if (const int id = ui::control_id(w)) return id;
    return 0;
}

namespace {

constexpr uint32_t kMenuSeparator = 0x800, kMenuGrayed = 0x1;
constexpr uint32_t kStrCopy = 171, kStrPaste = 172, kStrRename = 173;

void append(ui::menus::BCMenu& menu, const std::string& text, uint32_t flags, int id) {
    menu.AppendItemNarrow(text.c_str(), flags, uintptr_t(id));
}

}  // namespace

void append_set_list_items(ui::menus::BCMenu& menu, const QWidget* page, int new_id, int delete_id, bool can_paste) {
    const auto caption = [page](int id) {
        auto* b = ui::find_control<QPushButton>(page, id);
        return b ? b->text().toStdString() : std::string();
    };
    const auto str = ui::resource_string;
    append(menu, caption(new_id), 0, new_id);
    append(menu, "", kMenuSeparator, 0);
    append(menu, str(kStrCopy), 0, kCmdCopySet);
    append(menu, str(kStrPaste), can_paste ? 0 : kMenuGrayed, kCmdPasteSet);
    append(menu, "", kMenuSeparator, 0);
    append(menu, caption(delete_id), 0, delete_id);
    append(menu, str(kStrRename), 0, kCmdRenameSet);
    append(menu, "", kMenuSeparator, 0);
}

void append_help_item(ui::menus::BCMenu& menu, uint32_t control_topic) {
    if (control_topic)
        append(menu, ui::ResourceSource::instance().String(ui::res::kStrContextHelp), 0, int(ui::kCmdHelp));
}

void open_context_help(uint32_t control_topic, uint32_t page_topic) {
    if (control_topic) ui::show_help(control_topic, core::kHelpContextPopup);
    else ui::show_help(page_topic, core::kHelpContext);
}

}  // namespace korvex::config_dialogs
