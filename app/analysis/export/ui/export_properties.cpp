// The picture and HTML properties of the export dialog.
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "analysis/export/export_settings.h"
#include "analysis/export/ui/export_dialog.h"
#include "analysis/export/ui/export_text_properties.h"
#include "core/config/program_settings.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::analysis {

using namespace korvex::core;
using ui::with_id;

namespace {

// "Please enter an integer between %1 and %2."
constexpr uint32_t kStrIntegerRange = 0xF112;

using ui::text_of;

platform::Registry& store_of(platform::Registry* registry) {
    return registry ? *registry : platform::Registry::instance();
}

QGroupBox* radio_box(QWidget* parent, int box_id, QButtonGroup* group, std::initializer_list<int> ids, int columns) {
    auto* box = with_id(new QGroupBox(parent), box_id);
    auto* layout = new QGridLayout(box);
    int i = 0;
    for (int id : ids) {
        auto* radio = with_id(new QRadioButton(box), id);
        group->addButton(radio, id);
        layout->addWidget(radio, i / columns, i % columns);
        ++i;
    }
    return box;
}

// OK and Cancel beside the controls.
QVBoxLayout* ok_cancel(QDialog* dialog, const std::function<void()>& on_ok) {
    auto* ok = with_id(new QPushButton(dialog), ui::kIdOk);
    auto* cancel = with_id(new QPushButton(dialog), ui::kIdCancel);
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    QObject::connect(ok, &QPushButton::clicked, dialog, on_ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
    return buttons;
}

}  // namespace

CExportPicProperties::CExportPicProperties(QWidget* parent) : QDialog(parent) {
    types_ = new QButtonGroup(this);
    auto* box = radio_box(this, kIdPictureTypeGroup, types_,
                          {kIdPictureBmp, kIdPictureJpg, kIdPicturePng, kIdPictureGif, kIdPictureTif}, 1);
    auto* main = new QHBoxLayout(this);
    main->addWidget(box, 1);
    main->addLayout(ok_cancel(this, [this] { OnOK(); }));
    ui::apply_dialog_texts(this, kDlgExportPicture);
    OnInitDialog();
}

void CExportPicProperties::OnInitDialog() { types_->button(picture_radio_of(g_export_flag))->setChecked(true); }

void CExportPicProperties::OnOK() {
    if (!StoreExportPictureSettings(store_of(registry_), picture_bits_of(types_->checkedId())))
        TellExportStoreFailed();
    accept();
}

CExportHTMLProperties::CExportHTMLProperties(QWidget* parent) : QDialog(parent) {
    Build();
    ui::apply_dialog_texts(this, kDlgExportHtml);
    OnInitDialog();
}

void CExportHTMLProperties::Build() {
    links_ = new QButtonGroup(this);
    auto* link_box = radio_box(this, kIdHtmlLinkGroup, links_, {kIdHtmlSameWindow, kIdHtmlOwnWindow}, 1);
    sizes_ = new QButtonGroup(this);
    auto* size_box = radio_box(this, kIdHtmlThumbGroup, sizes_, {kIdThumb120, kIdThumb150, kIdThumb180, kIdThumb240}, 2);

    auto* description_label = with_id(new QLabel(this), kIdHtmlDescriptionLabel);
    description_ = with_id(new QPlainTextEdit(this), kIdHtmlDescription);
    description_->setTabChangesFocus(true);
    description_->setMinimumSize(300, 80);
    description_label->setBuddy(description_);

    auto* count_label = with_id(new QLabel(this), kIdHtmlPageCountLabel);
    count_ = with_id(new QLineEdit(this), kIdHtmlPageCount);
    // Digits only; the range is checked at OK.
    // Digits only, as the field is read, whatever the language's numbers.
    auto* digits = new QIntValidator(0, 99999, count_);
    digits->setLocale(QLocale::c());
    count_->setValidator(digits);
    count_->setMaximumWidth(70);
    count_label->setBuddy(count_);
    count_spin_ = with_id(new CSpinButton(this), kIdHtmlPageCountSpin);
    count_spin_->on_delta_pos = [this](int delta) { OnDeltaPosCount(delta); };
    auto* count_row = new QHBoxLayout;
    count_row->addWidget(count_label);
    count_row->addWidget(count_);
    count_row->addWidget(count_spin_);
    count_row->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(link_box);
    left->addWidget(size_box);
    left->addWidget(description_label);
    left->addWidget(description_, 1);
    left->addLayout(count_row);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(ok_cancel(this, [this] { OnOK(); }));
}

void CExportHTMLProperties::OnInitDialog() {
    logic_.Init(g_export_flag, g_export_html_pic_size,
                std::string(g_export_html_description, strnlen(g_export_html_description, kExportDescriptionSize)),
                g_export_html_pic_count);
    UpdateData(false);
}

// save: controls -> logic; else logic -> controls.
void CExportHTMLProperties::UpdateData(bool save) {
    if (save) {
        logic_.link = links_->checkedId() > 0 ? links_->checkedId() : kIdHtmlSameWindow;
        logic_.size = sizes_->checkedId() > 0 ? sizes_->checkedId() : 0;
        logic_.description = description_to_stored(description_->toPlainText().toStdString());
        logic_.count = count_->text().toInt();
        return;
    }
    links_->button(logic_.link)->setChecked(true);
    if (auto* b = sizes_->button(logic_.size)) b->setChecked(true);
    const QString shown = QString::fromStdString(description_to_shown(logic_.description));
    if (description_->toPlainText() != shown) description_->setPlainText(shown);
    count_->setText(QString::number(logic_.count));
}

void CExportHTMLProperties::OnDeltaPosCount(int delta) {
    UpdateData(true);
    logic_.OnDeltaPosCount(delta);
    UpdateData(false);
}

void CExportHTMLProperties::OnOK() {
    UpdateData(true);
    if (!logic_.CountValid()) {
        const QString text = text_of(kStrIntegerRange).arg(kHtmlPageCountMin).arg(kHtmlPageCountMax);
        platform::message_box(text.toStdString(), text_of(ui::res::kStrProgramTitle).toStdString(),
                              platform::kMbOk, platform::kIconWarning);
        count_->setFocus();
        count_->selectAll();
        return;
    }
    const HtmlPropertiesResult r = logic_.OnOK(g_export_html_pic_size);
    if (!StoreExportHtmlSettings(store_of(registry_), r.bits, r.pic_count, r.pic_size, r.description))
        TellExportStoreFailed();
    accept();
}

}  // namespace korvex::analysis
