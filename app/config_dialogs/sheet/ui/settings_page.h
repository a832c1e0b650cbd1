#pragma once
// What every configuration page shares: its texts from the template, the
// margins it lays its controls out with, "Direkthilfe" from a table of
// help ids, the commands the sheet hands it (Enter and Esc), the wizard
// buttons, column widths kept per user, the check marks of set lists and
// the names signals are shown with. A page keeps its logic in a model; the
// page shows it and forwards what the user does.
#include <QIcon>
#include <QPoint>
#include <QString>
#include <QValidator>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/dialogs/property_sheet.h"

struct AddressRecord;

namespace korvex::ui {
class ContextHelp;
}
namespace korvex::ui::menus {
class BCMenu;
}

namespace korvex::config_dialogs {

struct PageMargins {
    int x, y;
};
// 20 by 10 pixels on pages wider than 800 pixels, else 12 by 7.
PageMargins page_margins(int page_width);

class CSettingsPage : public ui::CPropertyPage {
public:
    CSettingsPage(uint32_t template_id, uint32_t help_topic);

    // A command the sheet turned Enter or Esc into; true when the page has
    // one of that id.
    virtual bool OnCommand(int id);
    bool OnSetActive() override;
    ui::ContextHelp* Help() const { return help_; }

protected:
    // After the controls exist: their texts, and context help with the
    // page's topic and the controls' popup ids.
    void FinishControls(std::map<int, uint32_t> popup_ids);
    // Places the controls for the page's size.
    virtual void Relayout(int width, int height);
    void resizeEvent(QResizeEvent* event) override;

private:
    uint32_t help_topic_;
    ui::ContextHelp* help_ = nullptr;
};

// A page whose content is not built yet: it shows nothing.
class CEmptyPage : public CSettingsPage {
public:
    explicit CEmptyPage(uint32_t template_id);
};

// Column widths of a page's list, kept per user under the settings key as
// REG_BINARY of 32-bit widths ("AdrScaleHeaderWidth50"). Empty when the
// value is missing or does not hold `count` widths.
std::vector<int> load_column_widths(const std::string& name, size_t count);
bool save_column_widths(const std::string& name, const std::vector<int>& widths);

// Whole numbers 0..max in plain digits, as the pages' count fields take
// them (letters, signs and group separators never get in).
QValidator* count_validator(int max, QObject* parent);

// The marks of the set lists: icon 275 checked, 276 not.
QIcon check_icon(bool checked);
// Makes a list's check boxes those marks.
void use_check_icons(QWidget* list);

// The id of the control under a screen point of the page (0 none).
int control_at(const QWidget* page, const QPoint& global);

// Commands of a set list's context menu.
inline constexpr int kCmdCopySet = 1036, kCmdPasteSet = 1037, kCmdRenameSet = 1038;
// A set list's items: New and Delete with their buttons' captions, Copy,
// Paste (greyed when nothing is copied) and Rename, with separators.
void append_set_list_items(ui::menus::BCMenu& menu, const QWidget* page, int new_id, int delete_id, bool can_paste);
// Adds "Direkthilfe" when the control has a topic.
void append_help_item(ui::menus::BCMenu& menu, uint32_t control_topic);
// "Direkthilfe" chosen: the control's topic as a popup, else the page's.
void open_context_help(uint32_t control_topic, uint32_t page_topic);

// A signal's name by the "AddressDisplay" setting.
QString signal_display_name(const AddressRecord& record);

}  // namespace korvex::config_dialogs
