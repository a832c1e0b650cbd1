#pragma once
// CAdrRecordMode50 (template 278): how the next recording runs and is
// stored. The page shows a RecordingModeModel and forwards what the user
// does; the model stages the settings until the sheet's OK handling.
#include <QRect>
#include <functional>
#include <map>

#include "config_dialogs/recording_mode/recording_mode_model.h"
#include "config_dialogs/sheet/ui/settings_page.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace korvex::config_dialogs {

// Control rectangles in page coordinates for a page of w x h pixels, a
// row height, the text widths of the labelled controls (by id) and the
// height the description text needs; the picture's rectangle is empty when
// the text leaves no room for it.
std::map<int, QRect> record_mode_layout(int w, int h, int row_height, const std::function<int(int id)>& text_width,
                                        int description_height);

class CAdrRecordMode50 : public CSettingsPage {
public:
    CAdrRecordMode50();

    RecordingModeModel& Model() { return model_; }
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;
    bool OnWizardFinish() override;

protected:
    void Relayout(int width, int height) override;

private:
    void BuildControls();
    void Show();
    void ShowDescription();
    // The range message for a field; false, so the page is not left.
    bool RefuseOutOfRange(QLineEdit* field, int max);
    bool RefuseInput();
    template <class F>
    void Forward(F&& action) {
        action();
        Show();
    }

    RecordingModeModel model_;
    bool initialised_ = false;
    QLineEdit* days_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QLineEdit* size_ = nullptr;
    QComboBox* units_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* picture_ = nullptr;
    uint32_t shown_description_ = 0;
};

}  // namespace korvex::config_dialogs
