#include "config_dialogs/recording_mode/ui/record_mode_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "config_dialogs/sheet/ui/up_down.h"
#include "config_dialogs/sheet/resource_ids.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "platform/message_box.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kPad = 10;          // inside a group box
constexpr int kIndicator = 24;    // a radio button's or check box's mark and gap
constexpr int kEditWidth = 56;
constexpr int kUpDownWidth = 16;
constexpr QSize kPictureSize{120, 60};

bool driver_test(bool strict) {
    core::CProjectConfig* config = core::g_project_config;
    return config && config->edited() && any_driver_outside_status(*config->edited(), strict);
}

using ui::text_of;

// The group a control stands in (it is placed relative to it).
int group_of(int id) {
    switch (id) {
        case rm::kPermanent: case rm::kTriggered: case rm::kTimed: case rm::kFourth: case rm::kKeepDays:
        case rm::kDays: case rm::kDaysUpDown: case rm::kDaysLabel:
            return rm::kModeGroup;
        case rm::kOneFile: case rm::kPerInterval: case rm::kPerSize: case rm::kInterval: case rm::kIntervalUpDown:
        case rm::kUnitList: case rm::kSize: case rm::kSizeUpDown: case rm::kSizeLabel:
            return rm::kStorageGroup;
        case rm::kDescription: case rm::kPicture: return rm::kDescriptionGroup;
        default: return 0;
    }
}

}  // namespace

std::map<int, QRect> record_mode_layout(int w, int h, int rh, const std::function<int(int id)>& text_width,
                                        int description_height) {
    const PageMargins m = page_margins(w);
    std::map<int, QRect> r;
    const int split = w * 9 / 20;
    const QRect mode_area(m.x, m.y, std::max(0, split - m.x), 0);
    // The check box and the day count follow the permanent button; on a
    // page too narrow for that they take a row of their own below it.
    const int keep_width = text_width(rm::kKeepDays) + kIndicator + kEditWidth + kUpDownWidth + 4 +
                           text_width(rm::kDaysLabel) + 2;
    const int after_permanent = m.x + kPad + text_width(rm::kPermanent) + kIndicator + kPad / 2;
    const bool own_row = after_permanent + keep_width > mode_area.right() + 1 - kPad / 2;
    const int rows = own_row ? 4 : 3;
    // A fifth of what three rows leave of the group: two above the first row
    // (its title stands there), one between rows, one below.
    const int gap = (7 * rh - 3 * rh) / 5;
    const int group_h = 7 * rh + (rows - 3) * (rh + gap);
    auto row_y = [&](int row) { return m.y + 2 * gap + row * (rh + gap); };
    r[rm::kModeGroup] = QRect(mode_area.x(), m.y, mode_area.width(), group_h);
    r[rm::kStorageGroup] = QRect(split + m.x, m.y, std::max(0, w - m.x - (split + m.x)), group_h);

    int x = m.x + kPad;
    const int mode_rows[] = {0, own_row ? 2 : 1, own_row ? 3 : 2};
    const int mode_ids[] = {rm::kPermanent, rm::kTriggered, rm::kTimed};
    for (int i = 0; i < 3; ++i) r[mode_ids[i]] = QRect(x, row_y(mode_rows[i]), text_width(mode_ids[i]) + kIndicator, rh);
    r[rm::kFourth] = r[rm::kTimed];  // stands for no setting; never shown
    const int keep_row = own_row ? 1 : 0;
    x = own_row ? m.x + kPad + kIndicator : after_permanent;
    r[rm::kKeepDays] = QRect(x, row_y(keep_row), text_width(rm::kKeepDays) + kIndicator, rh);
    x = r[rm::kKeepDays].right() + 1;
    r[rm::kDays] = QRect(x, row_y(keep_row), kEditWidth, rh);
    r[rm::kDaysUpDown] = QRect(x + kEditWidth, row_y(keep_row), kUpDownWidth, rh);
    r[rm::kDaysLabel] = QRect(x + kEditWidth + kUpDownWidth + 4, row_y(keep_row), text_width(rm::kDaysLabel) + 2, rh);

    // Storage rows; the edits of both split rows line up.
    const int sx = r[rm::kStorageGroup].x() + kPad;
    const int label = std::max(text_width(rm::kPerInterval), text_width(rm::kPerSize)) + kIndicator;
    r[rm::kOneFile] = QRect(sx, row_y(0), text_width(rm::kOneFile) + kIndicator, rh);
    r[rm::kPerInterval] = QRect(sx, row_y(1), label, rh);
    r[rm::kPerSize] = QRect(sx, row_y(2), label, rh);
    const int ex = sx + label + 4;
    r[rm::kInterval] = QRect(ex, row_y(1), kEditWidth, rh);
    r[rm::kIntervalUpDown] = QRect(ex + kEditWidth, row_y(1), kUpDownWidth, rh);
    r[rm::kUnitList] = QRect(ex + kEditWidth + kUpDownWidth + 4, row_y(1), text_width(rm::kUnitList) + 30, rh);
    r[rm::kSize] = QRect(ex, row_y(2), kEditWidth, rh);
    r[rm::kSizeUpDown] = QRect(ex + kEditWidth, row_y(2), kUpDownWidth, rh);
    r[rm::kSizeLabel] = QRect(ex + kEditWidth + kUpDownWidth + 4, row_y(2), text_width(rm::kSizeLabel) + 2, rh);

    // The description below both groups down to the bottom margin; the text
    // fills it and the picture stands centred below the text, when the
    // text leaves room for it.
    const int dy = m.y + group_h + m.y;
    const QRect d(m.x, dy, std::max(0, w - 2 * m.x), std::max(0, h - m.y - dy));
    r[rm::kDescriptionGroup] = d;
    const int room = std::max(0, d.height() - rh - kPad);
    const int beside_picture = room - kPictureSize.height() - kPad;
    const bool picture = beside_picture >= description_height;
    const QRect text(d.x() + kPad, d.y() + rh + kPad / 2, std::max(0, d.width() - 2 * kPad), picture ? beside_picture : room);
    r[rm::kDescription] = text;
    r[rm::kPicture] = picture ? QRect(d.x() + (d.width() - kPictureSize.width()) / 2, text.bottom() + 1 + kPad / 2,
                                      kPictureSize.width(), kPictureSize.height())
                              : QRect();
    return r;
}

// The width the description text is wrapped to on a page of that width.
int description_width(int page_width) { return std::max(0, page_width - 2 * page_margins(page_width).x - 2 * kPad); }

CAdrRecordMode50::CAdrRecordMode50()
    : CSettingsPage(rm::kTemplate, rm::kHelpTopic),
      model_(read_recording_settings(), core::g_recording_state, driver_test) {
    BuildControls();
    FinishControls({{rm::kModeGroup, rm::kHelpModeGroup}, {rm::kDescription, rm::kHelpDescription}});
}

void CAdrRecordMode50::BuildControls() {
    std::map<int, QWidget*> groups;
    for (int id : {rm::kModeGroup, rm::kStorageGroup, rm::kDescriptionGroup})
        groups[id] = ui::with_id(new QGroupBox(this), id);
    auto in = [&](int id) { return groups[group_of(id)]; };
    for (int id : {rm::kPermanent, rm::kTriggered, rm::kTimed, rm::kFourth}) {
        auto* b = ui::with_id(new QRadioButton(in(id)), id);
        b->setAutoExclusive(false);  // the model decides what is checked
        connect(b, &QRadioButton::clicked, this, [this, id] { Forward([&] { model_.ClickMode(id); }); });
    }
    ui::find_control(this, rm::kFourth)->hide();
    auto* keep = ui::with_id(new QCheckBox(in(rm::kKeepDays)), rm::kKeepDays);
    connect(keep, &QCheckBox::clicked, this, [this](bool on) { Forward([&] { model_.ClickKeepDays(on); }); });
    for (int id : {rm::kOneFile, rm::kPerInterval, rm::kPerSize}) {
        auto* b = ui::with_id(new QRadioButton(in(id)), id);
        b->setAutoExclusive(false);
        connect(b, &QRadioButton::clicked, this, [this, id] { Forward([&] { model_.ClickStorage(id); }); });
    }
    auto edit = [&](int id, int max, void (RecordingModeModel::*set)(const std::string&)) {
        auto* e = ui::with_id(new QLineEdit(in(id)), id);
        e->setValidator(count_validator(max, e));
        connect(e, &QLineEdit::textEdited, this, [this, set](const QString& t) { (model_.*set)(t.toStdString()); });
        return e;
    };
    days_ = edit(rm::kDays, rm::kDaysMax, &RecordingModeModel::SetDaysText);
    interval_ = edit(rm::kInterval, rm::kIntervalMax, &RecordingModeModel::SetIntervalText);
    // The size takes what the up-down control reaches; what does not fit
    // is refused with a message on leaving, not cut off while typing.
    size_ = edit(rm::kSize, rm::kIntervalMax, &RecordingModeModel::SetSizeText);
    auto updown = [&](int id, void (RecordingModeModel::*step)(int)) {
        auto* u = ui::with_id(new CUpDown(in(id)), id);
        u->on_delta = [this, step](int delta) { Forward([&] { (model_.*step)(delta); }); };
    };
    updown(rm::kDaysUpDown, &RecordingModeModel::DaysDelta);
    updown(rm::kIntervalUpDown, &RecordingModeModel::IntervalDelta);
    updown(rm::kSizeUpDown, &RecordingModeModel::SizeDelta);
    units_ = ui::with_id(new QComboBox(in(rm::kUnitList)), rm::kUnitList);
    for (const IntervalUnit& unit : kIntervalUnits) units_->addItem(text_of(unit.string_id), qlonglong(unit.ticks));
    connect(units_, &QComboBox::activated, this, [this](int i) { Forward([&] { model_.SelectUnit(i); }); });
    ui::with_id(new QLabel(in(rm::kDaysLabel)), rm::kDaysLabel);
    ui::with_id(new QLabel(in(rm::kSizeLabel)), rm::kSizeLabel);
    description_ = ui::with_id(new QLabel(in(rm::kDescription)), rm::kDescription);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_ = ui::with_id(new QLabel(in(rm::kPicture)), rm::kPicture);
    picture_->setAlignment(Qt::AlignCenter);
}

bool CAdrRecordMode50::OnSetActive() {
    if (!initialised_) {
        initialised_ = true;
        model_.Init();
    }
    if (ui::CPropertySheet* sheet = Sheet(); sheet && sheet->IsWizard())
        sheet->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    Relayout(width(), height());
    Show();
    return true;
}

bool CAdrRecordMode50::RefuseOutOfRange(QLineEdit* field, int max) {
    const QString text = text_of(res::kStrIntRange).arg(1).arg(max);
    platform::message_box(text.toStdString(), text_of(res::kStrProgramTitle).toStdString(), platform::kMbOk,
                          platform::kIconWarning);
    field->setFocus();
    field->selectAll();
    return false;
}

bool CAdrRecordMode50::RefuseInput() {
    return model_.ReadPage() ? RefuseOutOfRange(size_, rm::kSizeMaxMb) : RefuseOutOfRange(days_, rm::kDaysMax);
}

bool CAdrRecordMode50::OnKillActive() {
    const bool read = model_.Apply();
    Show();
    return read || RefuseInput();
}

bool CAdrRecordMode50::OnWizardFinish() { return (model_.ReadPage() && model_.SizeFits()) || RefuseInput(); }

void CAdrRecordMode50::OnOK() { model_.Commit(); }

void CAdrRecordMode50::Relayout(int width, int height) {
    model_.SetPageWidth(width);
    const QFontMetrics metrics(font());
    const int rh = metrics.height() + 8;
    auto text_width = [&](int id) {
        if (id == rm::kUnitList) {
            int widest = 0;
            for (int i = 0; i < units_->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(units_->itemText(i)));
            return widest;
        }
        const auto* button = ui::find_control<QAbstractButton>(this, id);
        const auto* label = ui::find_control<QLabel>(this, id);
        return metrics.horizontalAdvance(button ? button->text() : label ? label->text() : QString());
    };
    ShowDescription();
    const int text_height =
        metrics.boundingRect(QRect(0, 0, description_width(width), 100000), Qt::TextWordWrap, description_->text()).height();
    const std::map<int, QRect> rects = record_mode_layout(width, height, rh, text_width, text_height);
    for (const auto& [id, rect] : rects)
        if (QWidget* control = ui::find_control(this, id)) {
            const int group = group_of(id);
            control->setGeometry(group ? rect.translated(-rects.at(group).topLeft()) : rect);
        }
    picture_->setVisible(!rects.at(rm::kPicture).isEmpty());
}

void CAdrRecordMode50::ShowDescription() {
    const RecordingModeView& v = model_.view();
    if (!v.description_id) return;
    std::string text = ui::ResourceSource::instance().String(v.description_id);
    if (text.empty()) return;  // a missing string leaves what was there
    if (v.description_id == 186) text = fit_description(text, model_.page_width());
    description_->setText(QString::fromStdString(text));
    picture_->setPixmap(ui::picture_bitmap(v.picture_id));
}

void CAdrRecordMode50::Show() {
    const RecordingModeView& v = model_.view();
    const int modes[] = {rm::kPermanent, rm::kTriggered, rm::kTimed, rm::kFourth};
    for (int i = 0; i < 4; ++i) {
        auto* b = ui::find_control<QRadioButton>(this, modes[i]);
        b->setChecked(v.checked_mode == modes[i]);
        b->setEnabled(v.mode_enabled[i]);
    }
    auto* keep = ui::find_control<QCheckBox>(this, rm::kKeepDays);
    keep->setChecked(v.keep_checked);
    keep->setEnabled(v.keep_enabled);
    ui::find_control(this, rm::kDaysLabel)->setEnabled(v.keep_enabled);
    days_->setEnabled(v.days_enabled);
    ui::find_control(this, rm::kDaysUpDown)->setEnabled(v.days_enabled);
    const int storage[] = {rm::kOneFile, rm::kPerInterval, rm::kPerSize};
    for (int i = 0; i < 3; ++i) {
        auto* b = ui::find_control<QRadioButton>(this, storage[i]);
        b->setChecked(v.checked_storage == storage[i]);
        b->setEnabled(v.storage_enabled[i]);
    }
    auto show_text = [](QLineEdit* e, const std::string& text) {
        if (e->text().toStdString() != text) e->setText(QString::fromStdString(text));
    };
    show_text(days_, v.days_text);
    show_text(interval_, v.interval_text);
    show_text(size_, v.size_text);
    interval_->setEnabled(v.interval_enabled);
    ui::find_control(this, rm::kIntervalUpDown)->setEnabled(v.interval_enabled);
    units_->setEnabled(v.interval_enabled);
    units_->setCurrentIndex(v.unit);
    size_->setEnabled(v.size_enabled);
    ui::find_control(this, rm::kSizeUpDown)->setEnabled(v.size_enabled);
    if (v.description_id != shown_description_) {
        shown_description_ = v.description_id;
        ShowDescription();
    }
}

}  // namespace korvex::config_dialogs
