#include "analysis/search/ui/search_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QAbstractItemView>

#include "analysis/search/ui/search_resources.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/services.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

using namespace search_res;
using ui::with_id;

void show_outcome(const SearchOutcome& outcome) {
    if (!outcome.message) return;
    ::display_message(outcome.message, outcome.insert.empty() ? 0 : reinterpret_cast<intptr_t>(outcome.insert.c_str()),
                      outcome.folder.empty() ? 0 : reinterpret_cast<intptr_t>(outcome.folder.c_str()));
}

QPushButton* search_button(QWidget* dialog, int id) { return with_id(new QPushButton(dialog), id); }

// ---- shared controls ----------------------------------------------------------

QPushButton* SearchDialogControls::Build(QDialog* dialog, int group_id, int search_id, QLayout* choice,
                                         int close_id) {
    direction = with_id(new QGroupBox(dialog), group_id);
    forward = with_id(new QRadioButton(direction), kIdForward);
    backward = with_id(new QRadioButton(direction), kIdBackward);
    auto* buttons = new QVBoxLayout(direction);
    buttons->addWidget(forward);
    buttons->addWidget(backward);
    other_files = with_id(new QCheckBox(dialog), kIdOtherFiles);
    progress = with_id(new QProgressBar(dialog), kIdProgress);
    progress->setTextVisible(false);
    QObject::connect(forward, &QRadioButton::clicked, dialog, [] { core::g_search_direction = kSearchForward; });
    QObject::connect(backward, &QRadioButton::clicked, dialog, [] { core::g_search_direction = kSearchBackward; });

    auto* search = search_button(dialog, search_id);
    auto* close = search_button(dialog, close_id);
    search->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
    auto* left = new QVBoxLayout;
    left->addLayout(choice);
    left->addWidget(direction);
    left->addWidget(other_files);
    left->addWidget(progress);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(search);
    right->addWidget(close);
    right->addStretch();
    auto* main = new QHBoxLayout(dialog);
    main->addLayout(left, 1);
    main->addLayout(right);
    return search;
}

void SearchDialogControls::Init() {
    (core::g_search_direction == kSearchBackward ? backward : forward)->setChecked(true);
    progress->hide();
}

SearchProgress SearchDialogControls::Progress() {
    QProgressBar* bar = progress;
    return {[bar](int range) {
                bar->setRange(0, range);
                bar->setValue(0);
                bar->show();
            },
            // The bar's range counts another folder than the pattern search
            // may walk: a position beyond it shows a full bar.
            [bar](int position) { bar->setValue(std::min(position, bar->maximum())); }};
}

// ---- trigger events -----------------------------------------------------------

CTriggerSearchDlg::CTriggerSearchDlg(int window, QWidget* parent) : QDialog(parent), window_(window) {
    Build();
    ui::apply_dialog_texts(this, kDlgTriggerSearch);
    new ui::ContextHelp(this, kDlgTriggerSearch,
                        {{kIdTriggerList, 0x10020},
                         {kIdTriggerLabel, 0x10020},
                         {kIdTriggerGroup, 0x10018},
                         {kIdTriggerSearch, 0x10019},
                         {kIdClose, 0x10102}});
    OnInitDialog();
}

void CTriggerSearchDlg::Build() {
    triggers_ = with_id(new QComboBox(this), kIdTriggerList);
    triggers_->setMinimumWidth(200);
    auto* choice = new QVBoxLayout;
    choice->addWidget(with_id(new QLabel(this), kIdTriggerLabel));
    choice->addWidget(triggers_);
    QPushButton* search = controls_.Build(this, kIdTriggerGroup, kIdTriggerSearch, choice);
    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
}

void CTriggerSearchDlg::OnInitDialog() {
    const std::string all = ui::ResourceSource::instance().String(kStrAllTriggers);
    for (const std::string& item : trigger_search_items(all)) triggers_->addItem(QString::fromStdString(item));
    triggers_->setCurrentIndex(0);
    controls_.Init();
}

void CTriggerSearchDlg::OnSearch() {
    if (busy_) return;
    BusyScope busy(busy_);
    const SearchOutcome outcome = run_trigger_search(window_, trigger_of_item(triggers_->currentIndex()),
                                                     controls_.other_files->isChecked(), controls_.Progress());
    // A hit in another file is shown in that file's window: the next search goes on there.
    if (outcome.window >= 0) window_ = outcome.window;
    controls_.progress->hide();
    if (outcome.message) show_outcome(outcome);
}

// ---- analogue values ----------------------------------------------------------

CAnalogSearchDlg::CAnalogSearchDlg(int window, QWidget* parent) : QDialog(parent), window_(window) {
    Build();
    ui::apply_dialog_texts(this, kDlgAnalogSearch);
    auto* help = new ui::ContextHelp(this, kDlgAnalogSearch,
                                     {{kIdSignalLabel, 0x10022},
                                      {kIdSignal, 0x10022},
                                      {kIdOperatorLabel, 0x10023},
                                      {kIdOperator, 0x10023},
                                      {kIdValueLabel, 0x10024},
                                      {kIdAnalogGroup, 0x10018},
                                      {kIdAnalogSearch, 0x10019},
                                      {kIdClose, 0x10102}});
    help->SetTopic(0x200D4);
    OnInitDialog();
}

void CAnalogSearchDlg::Build() {
    signals_ = with_id(new QComboBox(this), kIdSignal);
    signals_->setEditable(true);
    signals_->setInsertPolicy(QComboBox::NoInsert);
    signals_->setMinimumWidth(220);
    operators_ = with_id(new QComboBox(this), kIdOperator);
    value_ = with_id(new QLineEdit(this), kIdValue);
    value_->setMinimumWidth(90);
    auto* fields = new QGridLayout;
    fields->addWidget(with_id(new QLabel(this), kIdSignalLabel), 0, 0);
    fields->addWidget(with_id(new QLabel(this), kIdOperatorLabel), 0, 1);
    fields->addWidget(with_id(new QLabel(this), kIdValueLabel), 0, 2);
    fields->addWidget(signals_, 1, 0);
    fields->addWidget(operators_, 1, 1);
    fields->addWidget(value_, 1, 2);
    fields->setColumnStretch(0, 3);
    fields->setColumnStretch(2, 1);
    QPushButton* search = controls_.Build(this, kIdAnalogGroup, kIdAnalogSearch, fields);
    connect(search, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(signals_, &QComboBox::editTextChanged, this, [this] { OnSignalTyped(); });
    signals_->installEventFilter(this);
}

void CAnalogSearchDlg::OnInitDialog() {
    items_ = analog_search_items(window_, core::g_address_display);
    for (const AnalogSearchItem& item : items_) signals_->addItem(QString::fromStdString(item.text));
    signals_->setCurrentIndex(items_.empty() ? -1 : 0);
    for (const char* op : kAnalogOperators) operators_->addItem(QString::fromLatin1(op));
    operators_->setCurrentIndex(0);
    value_->setText(QStringLiteral("0"));
    controls_.Init();
    signals_->view()->setMinimumWidth(DropDownWidth());
}

int CAnalogSearchDlg::DropDownWidth() const {
    int widest = 0;
    const QFontMetrics metrics = signals_->fontMetrics();
    for (int i = 0; i < signals_->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(signals_->itemText(i)));
    const QStyle* style = signals_->style();
    return analog_drop_width(widest, signals_->count(), style->pixelMetric(QStyle::PM_ScrollBarExtent),
                             style->pixelMetric(QStyle::PM_DefaultFrameWidth));
}

// Typing into the signal box is undone at once: the signal is chosen from
// the list only.
void CAnalogSearchDlg::OnSignalTyped() {
    QLineEdit* edit = signals_->lineEdit();
    const QString chosen = signals_->itemText(signals_->currentIndex());
    if (!edit || edit->text() == chosen) return;
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
    QSignalBlocker block(signals_);
    edit->setText(chosen);
    const int last = int(chosen.size());
    edit->setSelection(std::min(end, last), std::min(start, last) - std::min(end, last));
}

bool CAnalogSearchDlg::eventFilter(QObject* watched, QEvent* event) {
    // The list drops down when the box gets the focus under the pointer.
    if (watched == signals_ && event->type() == QEvent::FocusIn &&
        signals_->rect().contains(signals_->mapFromGlobal(QCursor::pos())))
        signals_->showPopup();
    return QDialog::eventFilter(watched, event);
}

void CAnalogSearchDlg::OnOK() {
    if (busy_) return;
    BusyScope busy(busy_);
    core::g_search_direction = controls_.forward->isChecked() ? kSearchForward : kSearchBackward;
    const int selected = signals_->currentIndex();
    if (selected < 0 || selected >= int(items_.size())) return;
    const SearchOutcome outcome =
        run_analog_search(window_, items_[size_t(selected)], operators_->currentText().toStdString(),
                          value_->text().toStdString(), controls_.other_files->isChecked(), controls_.Progress());
    if (outcome.window >= 0) window_ = outcome.window;
    // A search that ended, with or without a hit, leaves no full bar behind.
    controls_.progress->hide();
    if (outcome.message) show_outcome(outcome);
}

}  // namespace korvex::analysis
