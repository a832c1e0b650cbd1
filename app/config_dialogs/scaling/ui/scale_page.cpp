#include "config_dialogs/scaling/ui/scale_page.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>
#include <cstring>

#include "config_dialogs/sheet/ui/up_down.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

// The list's rows as the view shows them; shown anew after every change.
class ScaleListModel : public QAbstractTableModel {
public:
    ScaleListModel(ScalingModel& page, QObject* parent) : QAbstractTableModel(parent), page_(page) {}
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void RowsChanged() {
        if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, sc::kColumns - 1));
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(page_.Lines().size());
    }
    int columnCount(const QModelIndex& = {}) const override { return sc::kColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        return QString::fromStdString(page_.Lines()[size_t(index.row())].texts[size_t(index.column())]);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= sc::kColumns) return {};
        return ui::text_of(sc::kColumnStrings[section]);
    }

private:
    ScalingModel& page_;
};

CAdrScale50::CAdrScale50() : CSettingsPage(sc::kTemplate, ui::kHelpTopicBase + sc::kTemplate) {
    BuildControls();
    FinishControls({});
    // Columns once, with their default widths (wide enough for the heading
    // in every language), then the user's.
    for (int c = 0; c < sc::kColumns; ++c)
        list_->setColumnWidth(c, std::max(sc::kColumnWidths[c], ui::heading_width(list_, ui::text_of(sc::kColumnStrings[c]))));
    LoadColumnWidths();
}

CAdrScale50::~CAdrScale50() = default;

void CAdrScale50::BuildControls() {
    // Group boxes first: they stand behind the controls laid out over them.
    for (int id : {sc::kLeftGroup, sc::kMiddleGroup, sc::kRightGroup}) ui::with_id(new QGroupBox(this), id);
    for (int id : {sc::kCaption, sc::kFactorLabel, sc::kDecimalsLabel, sc::kOffsetLabel, sc::kUnitLabel,
                   sc::kIgnoredBitsLabel, sc::kMaximumLabel, sc::kMinimumLabel})
        ui::with_id(new QLabel(this), id);

    list_ = ui::with_id(new QTableView(this), sc::kList);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setShowGrid(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->setWordWrap(false);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_model_ = new ScaleListModel(model_, this);
    list_->setModel(list_model_);
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (!syncing_ && i.isValid()) OnListSelection(i.row());
    });
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        model_.Sort(column);
        ShowList();
    });

    format_ = ui::with_id(new QComboBox(this), sc::kFormat);
    connect(format_, &QComboBox::activated, this, [this](int entry) { Forward([&] { model_.OnFormatChanged(entry); }); });

    decimals_ = ui::with_id(new QLineEdit(this), sc::kDecimals);
    decimals_->setReadOnly(true);  // set with the arrows
    decimals_up_down_ = ui::with_id(new CUpDown(this), sc::kDecimalsUpDown);
    decimals_up_down_->on_delta = [this](int delta) { Forward([&] { model_.OnDecimalsDelta(delta); }); };
    exponent_ = ui::with_id(new QCheckBox(this), sc::kExponent);
    connect(exponent_, &QCheckBox::clicked, this, [this](bool on) { Forward([&] { model_.OnExponent(on); }); });

    const std::pair<int, ValueField> values[] = {{sc::kFactor, ValueField::kFactor},
                                                 {sc::kOffset, ValueField::kOffset},
                                                 {sc::kMaximum, ValueField::kMaximum},
                                                 {sc::kMinimum, ValueField::kMinimum}};
    for (const auto& [id, field] : values) {
        QLineEdit* edit = ui::with_id(new QLineEdit(this), id);
        edit->setMaxLength(int(sc::kValueTextMax));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this,
                [this, f = field, edit](const QString& text) { OnValueTyped(f, edit, text); });
        values_[int(field)] = edit;
    }
    unit_ = ui::with_id(new QLineEdit(this), sc::kUnit);
    connect(unit_, &QLineEdit::textEdited, this, [this](const QString& text) { OnUnitTyped(text); });

    drawing_ = new QButtonGroup(this);
    range_ = new QButtonGroup(this);
    for (auto [group, id] : {std::pair{drawing_, sc::kDrawBits}, std::pair{drawing_, sc::kDrawValue},
                             std::pair{range_, sc::kRangeAuto}, std::pair{range_, sc::kRangeExplicit}})
        group->addButton(ui::with_id(new QRadioButton(this), id), id);
    connect(drawing_, &QButtonGroup::idClicked, this,
            [this](int id) { Forward([&] { model_.OnDrawAsBits(id == sc::kDrawBits); }); });
    connect(range_, &QButtonGroup::idClicked, this,
            [this](int id) { Forward([&] { model_.OnRange(id == sc::kRangeExplicit); }); });

    ignored_bits_ = ui::with_id(new QComboBox(this), sc::kIgnoredBits);
    for (int i = 0; i < sc::kIgnoredBitItems; ++i) ignored_bits_->addItem(QString::number(i));
    connect(ignored_bits_, &QComboBox::activated, this,
            [this](int index) { Forward([&] { model_.OnIgnoredBits(index); }); });
}

bool CAdrScale50::OnSetActive() {
    CSettingsPage::OnSetActive();
    Relayout(width(), height());
    FillList();
    return true;
}

bool CAdrScale50::OnKillActive() {
    SaveColumnWidths();
    return true;
}

void CAdrScale50::OnOK() { SaveColumnWidths(); }

void CAdrScale50::hideEvent(QHideEvent* event) {
    SaveColumnWidths();
    CSettingsPage::hideEvent(event);
}

void CAdrScale50::FillList() {
    model_.FillList();
    ShowList();
    ShowFields();
}

// ---- showing ------------------------------------------------------------------

void CAdrScale50::ShowList() {
    syncing_ = true;
    list_model_->Reset();
    if (model_.Selected() >= 0) {
        const QModelIndex current = list_model_->index(model_.Selected(), 0);
        list_->selectionModel()->setCurrentIndex(current,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list_->scrollTo(current);
    }
    syncing_ = false;
}

void CAdrScale50::ShowRows() { list_model_->RowsChanged(); }

void CAdrScale50::ShowFields() {
    syncing_ = true;
    const ScaleFields& f = model_.Fields();
    format_->clear();
    for (const AdrFormatEntry& row : f.formats)
        format_->addItem(QString::fromUtf8(row.name, qsizetype(strnlen(row.name, sizeof row.name))), row.id);
    format_->setCurrentIndex(f.format_index);
    auto set_text = [](QLineEdit* edit, const std::string& text) {
        const QString shown = QString::fromStdString(text);
        if (edit->text() != shown) edit->setText(shown);
    };
    set_text(decimals_, std::to_string(f.decimals));
    exponent_->setChecked(f.exponent);
    set_text(values_[int(ValueField::kFactor)], f.factor);
    set_text(values_[int(ValueField::kOffset)], f.offset);
    set_text(values_[int(ValueField::kMaximum)], f.maximum);
    set_text(values_[int(ValueField::kMinimum)], f.minimum);
    set_text(unit_, f.unit);
    drawing_->button(f.draw_bits ? sc::kDrawBits : sc::kDrawValue)->setChecked(true);
    range_->button(f.explicit_range ? sc::kRangeExplicit : sc::kRangeAuto)->setChecked(true);
    ignored_bits_->setCurrentIndex(f.ignored_bits);
    EnableControls();
    syncing_ = false;
}

void CAdrScale50::EnableControls() {
    for (int id : {sc::kMaximum, sc::kMinimum, sc::kDrawBits, sc::kDrawValue, sc::kIgnoredBits, sc::kDecimals,
                   sc::kDecimalsUpDown, sc::kExponent})
        ui::find_control(this, id)->setEnabled(model_.Enabled(id));
}

// ---- the user's doings -----------------------------------------------------------

void CAdrScale50::OnListSelection(int row) {
    model_.LoadSelection(row);
    ShowFields();
}

void CAdrScale50::OnValueTyped(ValueField field, QLineEdit* edit, const QString& text) {
    if (syncing_) return;
    const int caret = edit->cursorPosition();
    if (model_.OnValueTyped(field, text.toStdString()) == Typed::kRefused) {
        // The previous text back, the caret where it stood before the key.
        syncing_ = true;
        const ScaleFields& f = model_.Fields();
        const std::string* previous[] = {&f.factor, &f.offset, &f.maximum, &f.minimum};
        edit->setText(QString::fromStdString(*previous[int(field)]));
        edit->setCursorPosition(std::max(0, caret - 1));
        syncing_ = false;
        return;
    }
    ShowRows();
    ShowFields();
}

void CAdrScale50::OnValueLeft(ValueField field, QLineEdit* edit) {
    if (syncing_ || leaving_) return;
    leaving_ = true;
    const bool taken = model_.OnValueLeft(field, edit->text().toStdString());
    leaving_ = false;
    if (!taken) {
        // After the edit has handled losing the focus, which drops its selection.
        QMetaObject::invokeMethod(
            edit,
            [edit] {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
            },
            Qt::QueuedConnection);
        return;
    }
    ShowRows();
    ShowFields();
}

void CAdrScale50::OnUnitTyped(const QString& text) {
    if (syncing_) return;
    const int caret = unit_->cursorPosition();
    const QString stored = QString::fromStdString(model_.OnUnitTyped(text.toStdString()));
    if (stored != text) {
        syncing_ = true;
        unit_->setText(stored);
        unit_->setCursorPosition(std::min(caret, int(stored.size())));
        syncing_ = false;
    }
    ShowRows();
}

bool CAdrScale50::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Another window taking the focus (a message box, a menu) does not
        // leave the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            for (int f = 0; f < 4; ++f)
                if (watched == values_[f]) OnValueLeft(ValueField(f), values_[f]);
    }
    return CSettingsPage::eventFilter(watched, event);
}

// ---- layout and widths -----------------------------------------------------------

void CAdrScale50::Relayout(int width, int height) {
    const int edit_height = unit_->sizeHint().height();
    const auto text_width = [this](int id) {
        const QWidget* control = ui::find_control(this, id);
        return control ? control->sizeHint().width() : 0;
    };
    for (const auto& [id, rect] : scale_page_layout(width, height, edit_height, text_width))
        if (QWidget* control = ui::find_control(this, id)) control->setGeometry(rect);
}

void CAdrScale50::SaveColumnWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < sc::kColumns; ++c) widths.push_back(list_->columnWidth(c));
    save_column_widths(sc::kWidthsValue, widths);
}

void CAdrScale50::LoadColumnWidths() {
    const std::vector<int> widths = load_column_widths(sc::kWidthsValue, sc::kColumns);
    for (size_t c = 0; c < widths.size(); ++c) list_->setColumnWidth(int(c), widths[c] & 0xFFFF);
}

}  // namespace korvex::config_dialogs
