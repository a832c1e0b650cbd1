#pragma once
// CAdrDriver50 (template 293), the wizard's driver page: the loaded drivers
// with connection and version; Add, Remove and Settings act on the runtime
// at once. Next and Back only with at least one driver, and only with
// drivers that can record together.
#include <QRect>
#include <map>

#include "config_dialogs/drivers/driver_loader.h"
#include "config_dialogs/sheet/ui/settings_page.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace korvex::config_dialogs {

inline constexpr uint32_t kDriverPageHelpTopic = 0x200D7;

// Control rectangles of the page for a client of w x h pixels, a text row
// height and the size of the buttons.
std::map<int, QRect> driver_page_layout(int w, int h, int row_height, QSize button);

class CAdrDriver50 : public CSettingsPage {
public:
    CAdrDriver50();

    bool OnSetActive() override;
    bool OnCommand(int id) override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    void OnAdd();
    void AddDriver(int type_index);
    void OnRemove();
    void OnSettings();

protected:
    void Relayout(int width, int height) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MayLeave();
    void FillDriverList();
    void UpdateButtons();
    void ShowDescription();
    void SelectRow(int row);
    SoftDriverSlot* SelectedDriver(int* row = nullptr) const;

    DriverLoader loader_;
    QTreeWidget* list_;
    QLabel* description_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* settings_;
};

}  // namespace korvex::config_dialogs
