#include "analysis/import/ui/import_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "core/config/language_library.h"
#include "ui/dialogs/dialog_kit.h"

namespace korvex::analysis {

namespace {

constexpr int kSeparatorRadios[] = {kIdcSeparatorSemicolon, kIdcSeparatorComma, kIdcSeparatorTab,
                                    kIdcSeparatorBlank};
constexpr int kKindRadios[] = {kIdcKindRelativeTime, kIdcKindAbsoluteTime, kIdcKindDate, kIdcKindSignal,
                               kIdcKindIgnored};

QString q(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string s(const QString& text) { return text.toUtf8().toStdString(); }

// The chosen column drawn inverted: black, its text in white from 7 pixels
// right of the cell's left edge, clipped to the cell.
class HighlightDelegate : public QStyledItemDelegate {
public:
    HighlightDelegate(const ImportDialogModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != model_.CurrentColumn()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, Qt::black);
        painter->setPen(Qt::white);
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    const ImportDialogModel& model_;
};

template <class W>
W* place(W* control, int id, int x, int y, int w, int h) {
    control->setGeometry(x, y, w, h);
    return id ? ui::with_id(control, id) : control;
}

}  // namespace

CImportDlg::CImportDlg(CTextImport* engine, QWidget* parent)
    : QDialog(parent), model_(engine, [this](const std::string& text) {
          return QFontMetrics(list_->font()).horizontalAdvance(q(text));
      }) {
    build();
}

void CImportDlg::build() {
    setFixedSize(580, 440);
    setMouseTracking(true);

    list_ = place(new QTableWidget(this), kIdcImportList, 10, 30, 560, 220);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(list_->font()).height() + 4);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->setItemDelegate(new HighlightDelegate(model_, list_));
    list_->viewport()->installEventFilter(this);
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { choose_column(c); });
    connect(list_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous_row, int) {
        if (row != previous_row) choose_column(0);  // a row change is column 0
    });

    heading_ = place(new QCheckBox(this), kIdcImportHeading, 10, 258, 360, 22);
    connect(heading_, &QCheckBox::clicked, this, [this](bool on) {
        model_.OnHeadingCheck(on);
        sync();
    });

    auto* separators = place(new QGroupBox(this), kIdcSeparatorGroup, 10, 286, 170, 118);
    add_radios(separators, kSeparatorRadios, 150, [this](int id, QRadioButton*) { model_.OnSeparator(id); });
    auto* kinds = place(new QGroupBox(this), kIdcKindGroup, 190, 286, 190, 140);
    add_radios(kinds, kKindRadios, 170, [this](int id, QRadioButton* radio) {
        if (id == kIdcKindSignal)
            model_.OnSignal();
        else
            model_.OnKind(id, s(radio->text().remove(QLatin1Char('&'))));
    });

    place(new QLabel(this), kIdcFormatLabel, 390, 290, 180, 18);
    format_ = place(new QComboBox(this), kIdcImportFormat, 390, 310, 180, 24);
    connect(format_, &QComboBox::activated, this, [this](int index) {
        model_.OnSelchangeFormat(index);
        sync();
    });
    place(new QLabel(this), kIdcAddressLabel, 390, 342, 180, 18);
    address_ = place(new QLineEdit(this), kIdcImportAddress, 390, 362, 180, 24);
    address_->installEventFilter(this);
    connect(address_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.SetAddressText(s(text)); });

    auto* ok = place(new QPushButton(this), ui::kIdOk, 390, 404, 85, 26);
    auto* cancel = place(new QPushButton(this), ui::kIdCancel, 485, 404, 85, 26);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CImportDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CImportDlg::reject);

    ui::apply_dialog_texts(this, kDlgImport);
}

template <size_t N, class Handler>
void CImportDlg::add_radios(QWidget* group, const int (&ids)[N], int width, Handler on_click) {
    for (size_t i = 0; i < N; ++i) {
        const int id = ids[i];
        auto* radio = place(new QRadioButton(group), id, 10, 20 + 22 * int(i), width, 20);
        connect(radio, &QRadioButton::clicked, this, [this, id, radio, on_click] {
            on_click(id, radio);
            sync();
        });
    }
}

int CImportDlg::page_rows() const {
    const int header = list_->horizontalHeader()->sizeHint().height();
    const int inner = list_->height() - 2 * list_->frameWidth() - header;
    return std::max(1, inner / list_->verticalHeader()->defaultSectionSize());
}

bool CImportDlg::OnInitDialog() {
    if (!model_.Init(page_rows())) {
        display_message(kMsgImportNoDriver, 0, 0);
        reject();
        return false;
    }
    for (const ImportFormatItem& f : model_.Formats()) format_->addItem(q(f.name), int(f.data));
    sync();
    list_->setFocus();
    return true;
}

int CImportDlg::DoModal() {
    if (!OnInitDialog()) return QDialog::Rejected;
    return ui::run_modal(*this);
}

void CImportDlg::fill_list() {
    const auto& rows = model_.Rows();
    const int columns = model_.ColumnCount();
    QSignalBlocker block(list_);
    list_->clear();
    list_->setColumnCount(columns);
    list_->setRowCount(int(rows.size()));
    for (int c = 0; c < columns; ++c) {
        list_->setHorizontalHeaderItem(c, new QTableWidgetItem(q(model_.Headings()[size_t(c)])));
        list_->setColumnWidth(c, model_.Widths()[size_t(c)]);
    }
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < columns; ++c) list_->setItem(r, c, new QTableWidgetItem(q(rows[size_t(r)][size_t(c)])));
    shown_list_version_ = model_.ListVersion();
}

void CImportDlg::sync() {
    if (shown_list_version_ != model_.ListVersion()) fill_list();
    for (int c = 0; c < model_.ColumnCount(); ++c) {
        QTableWidgetItem* item = list_->horizontalHeaderItem(c);
        const QString heading = q(model_.Headings()[size_t(c)]);
        if (item && item->text() != heading) item->setText(heading);
        if (list_->columnWidth(c) != model_.Widths()[size_t(c)]) list_->setColumnWidth(c, model_.Widths()[size_t(c)]);
    }
    for (int id : kSeparatorRadios)
        ui::find_control<QRadioButton>(this, id)->setChecked(id == model_.SeparatorRadio());
    heading_->setChecked(model_.Heading());
    ui::find_control<QRadioButton>(this, model_.KindRadio())->setChecked(true);
    format_->setCurrentIndex(model_.FormatIndex());
    if (address_->text() != q(model_.Address())) address_->setText(q(model_.Address()));
    format_->setEnabled(model_.SignalControlsEnabled());
    address_->setEnabled(model_.SignalControlsEnabled());
    list_->viewport()->update();
}

void CImportDlg::choose_column(int column) {
    if (model_.HighlightColumn(column)) sync();
}

void CImportDlg::accept() {
    if (const unsigned message = model_.OnOk()) {
        display_message(message, 0, 0);
        return;
    }
    QDialog::accept();
}

void CImportDlg::reject() {
    model_.OnCancel();
    QDialog::reject();
}

void CImportDlg::mouseMoveEvent(QMouseEvent* event) {
    const QRect r = list_->geometry();
    const QPoint p = event->position().toPoint();
    if (ImportDialogModel::PointerNearList(p.x(), p.y(), r.left(), r.top(), r.right() + 1, r.bottom() + 1))
        list_->setFocus(Qt::MouseFocusReason);
    QDialog::mouseMoveEvent(event);
}

bool CImportDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The column under the pointer, also below the last row.
        const int column = list_->columnAt(static_cast<QMouseEvent*>(event)->position().toPoint().x());
        if (column >= 0) choose_column(column);
    } else if (watched == address_ && event->type() == QEvent::FocusOut && address_->isEnabled()) {
        // Disabling the edit also takes its focus; only a user's leaving counts.
        model_.OnKillfocusAddress();
        sync();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace korvex::analysis
