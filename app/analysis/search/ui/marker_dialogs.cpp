#include "analysis/search/ui/marker_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analysis/search/marker_choice.h"
#include "analysis/search/ui/search_resources.h"
#include "core/config/program_settings.h"
#include "core/services.h"
#include "ui/controls/multi_column_combo_box.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::analysis {

using namespace search_res;
using ui::with_id;

namespace {

using ui::text_of;

std::string time_text(int window, int64_t time, int blanks) {
    core::SignalWindowServices& w = core::signal_window_services();
    return marker_time_text(w.FormatTimeText(window, time), w.IsAbsoluteTime(window), blanks);
}

}  // namespace

// ---- marker list ----------------------------------------------------------------------

CMarkierung::CMarkierung(int window, int /*mode*/, QWidget* parent) : QDialog(parent), window_(window) {
    list_ = with_id(new QTreeWidget(this), kIdMarkerList);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setColumnCount(2);
    list_->setHeaderLabels({text_of(kStrMarker), text_of(kStrPosition)});
    auto* ok = search_button(this, ui::kIdOk);
    auto* cancel = search_button(this, kIdClose);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(list_, 1);
    main->addLayout(buttons);
    resize(420, 260);
    ui::apply_dialog_texts(this, kDlgMarkerList);
    setWindowTitle(text_of(kStrDeleteMarker));
    ok->setText(text_of(kStrDelete));
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    FillList();
}

// Three fifths for the label, two for the time, of the list as it is laid
// out: before the dialog shows, the list has not its width yet (the time's
// heading was cut).
void CMarkierung::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const int width = list_->viewport()->width();
    list_->setColumnWidth(0, width * 3 / 5);
    list_->setColumnWidth(1, width * 2 / 5);
}

void CMarkierung::FillList() {
    list_->clear();
    const auto markers = core::signal_window_services().Markers(window_);
    for (size_t i = 0; i < markers.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(marker_label(markers[i].first)));
        item->setText(1, QString::fromStdString(time_text(window_, markers[i].second, 1)));
        item->setData(0, Qt::UserRole, int(i));
    }
    if (list_->topLevelItemCount() > 0) {
        list_->setCurrentItem(list_->topLevelItem(0));
        list_->topLevelItem(0)->setSelected(true);
    }
}

void CMarkierung::accept() {
    std::vector<int> selected;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isSelected()) selected.push_back(list_->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    selected_ = markers_highest_first(std::move(selected));
    QDialog::accept();
}

int CMarkierung::GetFirstSelected() {
    reading_ = 0;
    return selected_.empty() ? -1 : selected_[0];
}

int CMarkierung::GetNextSelected() {
    ++reading_;
    return reading_ < selected_.size() ? selected_[reading_] : -1;
}

// ---- marker search ----------------------------------------------------------------------

CSearchMarkierung::CSearchMarkierung(int window, QWidget* parent) : QDialog(parent), window_(window) {
    markers_ = with_id(new ui::controls::CMultiColumnComboBox(ui::controls::CMultiColumnComboBox::Style::DropDownList,
                                                              false, this),
                       kIdMarkerCombo);
    markers_->setMinimumWidth(380);
    auto* choice = new QVBoxLayout;
    choice->addWidget(markers_);
    QPushButton* search = controls_.Build(this, kIdMarkerDirection, kIdMarkerSearch, choice);
    controls_.other_files->hide();
    ui::apply_dialog_texts(this, kDlgMarkerSearch);
    new ui::ContextHelp(this, kDlgMarkerSearch, {{kIdMarkerSearch, 0x10019}, {kIdClose, 0x10102}});

    markers_->SetColumns(2, 0, 0);
    markers_->SetColumnWidths({std::max(0, markers_->width() - 200), 200});
    markers_->AddRow({ui::ResourceSource::instance().String(kStrAllMarkers)});
    const auto markers = core::signal_window_services().Markers(window_);
    for (size_t i = 0; i < markers.size(); ++i) {
        const int row = markers_->AddRow({marker_label(markers[i].first), time_text(window_, markers[i].second, 2)});
        markers_->setItemData(row, int(i));
    }
    markers_->setCurrentIndex(0);
    controls_.Init();
    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(markers_, &QComboBox::currentIndexChanged, this, [this] { OnSelectionChange(); });
}

void CSearchMarkierung::OnSelectionChange() {
    const bool all = markers_->currentIndex() <= 0;
    controls_.forward->setEnabled(all);
    controls_.backward->setEnabled(all);
}

void CSearchMarkierung::OnSearch() {
    core::SignalWindowServices& window = core::signal_window_services();
    if (!window.Window(window_)) return;
    const auto markers = window.Markers(window_);
    std::optional<int64_t> target;
    const int row = markers_->currentIndex();
    if (row > 0 && row - 1 < int(markers.size())) {
        target = markers[size_t(row - 1)].second;
    } else {
        std::vector<int64_t> times;
        for (const auto& m : markers) times.push_back(m.second);
        const int64_t reference = last_found_ ? *last_found_ : window.CursorTime(window_);
        target = next_marker_time(times, reference, core::g_search_direction != kSearchBackward);
    }
    if (!target) {
        show_outcome({kMsgNoMarker, {}});
        return;
    }
    last_found_ = target;
    window.DrawCursor(window_, window.TimeToX(window_, *target), 0);
}

}  // namespace korvex::analysis
