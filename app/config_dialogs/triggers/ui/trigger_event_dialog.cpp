#include "config_dialogs/triggers/ui/trigger_event_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QValidator>

#include "core/config/language_library.h"
#include "core/config/project_config.h"
#include "core/triggers/trigger_actions.h"
#include "ui/controls/multi_edit_list_ctrl.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"
#include "ui/status/status.h"
#include "ui/pickers/file_dialog_language.h"

namespace korvex::config_dialogs {

namespace {

// Template 274 laid out in two columns: trigger and set actions on the left,
// e-mail on the right, SMS and speech below, OK and Cancel at the foot.
constexpr QSize kClientSize(780, 584);
constexpr int kListHeight = 100;
constexpr int kEventButtonWidth = 110, kEventButtonHeight = 24;
constexpr int kSmsReapMs = 500;

struct Place {
    int id;
    QRect rect;
};
constexpr Place kGroups[] = {
    {te::kArmGroup, {10, 36, 370, 170}},     {te::kSetsGroup, {10, 212, 370, 170}},
    {te::kEmailGroup, {390, 36, 380, 346}},  {te::kSmsGroup, {10, 388, 370, 150}},
    {te::kSpeechGroup, {390, 388, 380, 150}},
};
constexpr Place kLabels[] = {
    {te::kNameLabel, {10, 10, 60, 20}},       {te::kArmLabel, {20, 80, 170, 18}},
    {te::kDisarmLabel, {200, 80, 170, 18}},   {te::kSwitchOnLabel, {20, 256, 170, 18}},
    {te::kSwitchOffLabel, {200, 256, 170, 18}}, {te::kSubjectLabel, {400, 189, 60, 20}},
    {te::kMessageLabel, {400, 213, 200, 18}}, {te::kPhoneLabel, {20, 434, 80, 20}},
    {te::kSmsTextLabel, {20, 460, 80, 20}},
};
constexpr Place kChecks[] = {
    {te::kArmOn, {20, 56, 350, 20}},   {te::kSetsOn, {20, 232, 350, 20}}, {te::kEmailOn, {400, 56, 360, 20}},
    {te::kAttach, {400, 318, 360, 20}}, {te::kSmsOn, {20, 408, 350, 20}},  {te::kSpeechOn, {400, 408, 360, 20}},
};
constexpr Place kLists[] = {
    {te::kArmList, {20, 98, 170, kListHeight}},       {te::kDisarmList, {200, 98, 170, kListHeight}},
    {te::kSwitchOnList, {20, 274, 170, kListHeight}}, {te::kSwitchOffList, {200, 274, 170, kListHeight}},
};
constexpr Place kButtons[] = {
    {te::kConfigEmail, {400, 346, kEventButtonWidth, kEventButtonHeight}},
    {te::kTestEmail, {520, 346, kEventButtonWidth, kEventButtonHeight}},
    {te::kConfigSms, {20, 508, kEventButtonWidth, kEventButtonHeight}},
    {te::kTestSms, {140, 508, kEventButtonWidth, kEventButtonHeight}},
    {te::kConfigSpeech, {400, 508, kEventButtonWidth, kEventButtonHeight}},
    {te::kTestSpeech, {520, 508, kEventButtonWidth, kEventButtonHeight}},
    {te::kBrowseWave, {710, 432, 50, 22}},
};
constexpr QRect kNameRect(70, 10, 700, 20), kRecipientsRect(400, 80, 360, 100), kSubjectRect(465, 188, 295, 22),
    kMessageRect(400, 232, 360, 80), kPhoneRect(105, 432, 265, 22), kSmsTextRect(105, 458, 265, 44),
    kWaveRadioRect(400, 434, 105, 20), kWavePathRect(508, 432, 197, 22), kSpeakRadioRect(400, 460, 105, 20),
    kSpeechTextRect(508, 458, 252, 22), kOkRect(560, 550, 100, 26), kCancelRect(670, 550, 100, 26);

// The controls whose enabled state follows the model.
constexpr int kRuled[] = {te::kArmList,     te::kDisarmList,    te::kSwitchOnList, te::kSwitchOffList,
                          te::kRecipients,  te::kMessage,       te::kAttach,       te::kSubject,
                          te::kConfigEmail, te::kTestEmail,     te::kPhone,        te::kSmsText,
                          te::kConfigSms,   te::kTestSms,       te::kConfigSpeech, te::kTestSpeech,
                          te::kWaveRadio,   te::kSpeakRadio,    te::kWavePath,     te::kBrowseWave,
                          te::kSpeechText};

QString to_qstring(const std::string& text) { return QString::fromStdString(text); }
std::string ss(const QString& text) { return text.toStdString(); }
using ui::text_of;

// Refuses input whose UTF-8 form would not fit its stored field.
class ByteLimit : public QValidator {
public:
    ByteLimit(size_t max, QObject* parent) : QValidator(parent), max_(max) {}
    State validate(QString& input, int&) const override {
        return size_t(input.toUtf8().size()) <= max_ ? Acceptable : Invalid;
    }

private:
    size_t max_;
};

QLineEdit* add_edit(QWidget* parent, int id, const QRect& rect, size_t max_bytes) {
    auto* edit = ui::with_id(new QLineEdit(parent), id);
    edit->setGeometry(rect);
    edit->setMaxLength(int(max_bytes));
    edit->setValidator(new ByteLimit(max_bytes, edit));
    return edit;
}

QPlainTextEdit* add_text(QWidget* parent, int id, const QRect& rect) {
    auto* text = ui::with_id(new QPlainTextEdit(parent), id);
    text->setGeometry(rect);
    text->setTabChangesFocus(true);
    return text;
}

std::vector<bool> read_checks(const QTreeWidget* list) {
    std::vector<bool> checks;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        checks.push_back(list->topLevelItem(i)->checkState(0) == Qt::Checked);
    return checks;
}

void show_rows(QTreeWidget* list, const std::vector<std::string>& rows, const std::vector<bool>& checks) {
    list->clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(list, QStringList(to_qstring(rows[i])));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, i < checks.size() && checks[i] ? Qt::Checked : Qt::Unchecked);
    }
}

// Libraries whose test SMS was not confirmed when its dialog stopped waiting
// are freed once they confirm.
void reap_sms_sends_later() {
    static QPointer<QTimer> reaper;
    if (!reaper) {
        reaper = new QTimer(QCoreApplication::instance());
        reaper->setInterval(kSmsReapMs);
        QObject::connect(reaper, &QTimer::timeout, [] {
            if (reap_sms_sends() == 0) reaper->stop();
        });
    }
    if (reap_sms_sends() > 0) reaper->start();
}

}  // namespace

CTriggerEvent50::CTriggerEvent50(core::TriggerConfig* trigger, QWidget* parent,
                                 const core::ProjectConfigRecord* config)
    : QDialog(parent),
      model_(trigger, config                    ? config
                      : core::g_project_config ? core::g_project_config->edited()
                                               : nullptr) {
    BuildControls();
    ui::apply_dialog_texts(this, te::kTemplate);
    // A caption longer than its 60 pixels ("Déclencheur :") keeps the
    // trigger's name behind it instead of running into it.
    if (auto* caption = ui::find_control<QLabel>(this, te::kNameLabel)) {
        const int needs = caption->fontMetrics().horizontalAdvance(caption->text()) + 2;
        if (needs > caption->width()) {
            caption->resize(needs, caption->height());
            const int left = caption->x() + needs + 4;
            name_->setGeometry(left, kNameRect.y(), kNameRect.right() + 1 - left, kNameRect.height());
        }
    }
    new ui::ContextHelp(this, te::kTemplate, {});
}

CTriggerEvent50::~CTriggerEvent50() {
    // A test SMS still waited for: its library stays until it confirms.
    if (!sms_) return;
    sms_.reset();
    reap_sms_sends_later();
}

bool CTriggerEvent50::eventFilter(QObject* watched, QEvent* event) {
    if (watched == recipients_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnRecipientsKeyDown();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CTriggerEvent50::BuildControls() {
    setFixedSize(kClientSize);
    for (const Place& g : kGroups) ui::with_id(new QGroupBox(this), g.id)->setGeometry(g.rect);
    for (const Place& l : kLabels) ui::with_id(new QLabel(this), l.id)->setGeometry(l.rect);
    name_ = ui::with_id(new QLabel(this), te::kName);
    name_->setGeometry(kNameRect);

    for (const Place& c : kChecks) {
        QCheckBox* box = checks_[c.id] = ui::with_id(new QCheckBox(this), c.id);
        box->setGeometry(c.rect);
    }
    for (const Place& l : kLists) AddCheckList(l.id)->setGeometry(l.rect);

    recipients_ = ui::with_id(new ui::controls::CMultiEditListCtrl(this), te::kRecipients);
    recipients_->setGeometry(kRecipientsRect);
    recipients_->SetEditLabels(false);  // the dialog decides which cell a click edits
    recipients_->installEventFilter(this);
    subject_ = add_edit(this, te::kSubject, kSubjectRect, te::kSubjectMax);
    message_ = add_text(this, te::kMessage, kMessageRect);
    phone_ = add_edit(this, te::kPhone, kPhoneRect, te::kPhoneMax);
    sms_text_ = add_text(this, te::kSmsText, kSmsTextRect);
    wave_ = ui::with_id(new QRadioButton(this), te::kWaveRadio);
    wave_->setGeometry(kWaveRadioRect);
    wave_path_ = add_edit(this, te::kWavePath, kWavePathRect, te::kWavePathMax);
    speak_ = ui::with_id(new QRadioButton(this), te::kSpeakRadio);
    speak_->setGeometry(kSpeakRadioRect);
    speech_text_ = add_edit(this, te::kSpeechText, kSpeechTextRect, te::kTextMax);

    const std::pair<int, void (CTriggerEvent50::*)()> buttons[] = {
        {te::kConfigEmail, &CTriggerEvent50::OnConfigEmail}, {te::kTestEmail, &CTriggerEvent50::OnTestEmail},
        {te::kConfigSms, &CTriggerEvent50::OnConfigSms},     {te::kTestSms, &CTriggerEvent50::OnTestSms},
        {te::kConfigSpeech, &CTriggerEvent50::OnConfigSpeech}, {te::kTestSpeech, &CTriggerEvent50::OnTestSpeech},
        {te::kBrowseWave, &CTriggerEvent50::OnBrowseWave},
    };
    for (const Place& b : kButtons) {
        auto* button = ui::with_id(new QPushButton(this), b.id);
        button->setGeometry(b.rect);
        button->setAutoDefault(false);
        for (const auto& [id, handler] : buttons)
            if (id == b.id) connect(button, &QPushButton::clicked, this, handler);
    }
    auto* ok = ui::with_id(new QPushButton(this), ui::kIdOk);
    ok->setGeometry(kOkRect);
    ok->setDefault(true);
    auto* cancel = ui::with_id(new QPushButton(this), ui::kIdCancel);
    cancel->setGeometry(kCancelRect);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CTriggerEvent50::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Check boxes and radio buttons: one handler each, as the enable rules say.
    const std::pair<int, void (NotificationModel::*)()> rules[] = {
        {te::kArmOn, &NotificationModel::OnCheckArmTriggers}, {te::kSetsOn, &NotificationModel::OnCheckSwitchSets},
        {te::kSmsOn, &NotificationModel::OnCheckSms},         {te::kSpeechOn, &NotificationModel::OnCheckSpeech},
        {te::kAttach, &NotificationModel::OnCheckAttach},
    };
    for (const auto& [id, rule] : rules)
        connect(checks_[id], &QCheckBox::clicked, this, [this, rule = rule] { Handle([this, rule] { (model_.*rule)(); }); });
    connect(checks_[te::kEmailOn], &QCheckBox::clicked, this,
            [this] { Handle([this] { model_.OnCheckEmail(ss(text_of(ui::res::kStrProgramTitle))); }); });
    for (QRadioButton* radio : {wave_, speak_})
        connect(radio, &QRadioButton::clicked, this, [this] { Handle([this] { model_.OnRadio(); }); });

    connect(recipients_, &ui::controls::CMultiEditListCtrl::clickedAt, this,
            [this](const QPoint& p) { OnRecipientsClick(p, false); });
    connect(recipients_, &ui::controls::CMultiEditListCtrl::doubleClickedAt, this,
            [this](const QPoint& p) { OnRecipientsClick(p, true); });
    connect(recipients_, &ui::controls::CMultiEditListCtrl::cellEdited, this,
            [this](int row, int column, const QString& text) {
                auto& rows = model_.Values().recipients;
                if (row < 0 || size_t(row) >= rows.size()) return;
                (column == 0 ? rows[size_t(row)].address : rows[size_t(row)].remark) = ss(text);
            });

    sms_timer_ = new QTimer(this);
    sms_timer_->setInterval(kSmsPollMs);
    connect(sms_timer_, &QTimer::timeout, this, &CTriggerEvent50::PollSms);
}

QTreeWidget* CTriggerEvent50::AddCheckList(int id) {
    auto* list = lists_[id] = ui::with_id(new QTreeWidget(this), id);
    list->setHeaderHidden(true);
    list->setColumnCount(1);
    list->setRootIsDecorated(false);
    list->setIndentation(0);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setStretchLastSection(false);
    return list;
}

void CTriggerEvent50::SetStateIcons(QTreeWidget* list) {
    list->setStyleSheet(QStringLiteral("QTreeView::indicator:checked { image: url(%1); }"
                                       " QTreeView::indicator:unchecked { image: url(%2); }")
                            .arg(ui::picture_icon_path(275), ui::picture_icon_path(276)));
}

int CTriggerEvent50::DoModal() {
    OnInitDialog();
    return ui::run_modal(*this) == QDialog::Accepted ? ui::kIdOk : ui::kIdCancel;
}

void CTriggerEvent50::OnInitDialog() {
    model_.Open(ss(text_of(ui::res::kStrProgramTitle)));
    for (auto& [id, list] : lists_) {
        SetStateIcons(list);
        // The list's client area: inside its frame.
        list->header()->resizeSection(0, model_.ListColumnWidth(id, list->contentsRect().width()));
    }
    recipients_->clear();
    recipients_->setColumnCount(0);
    const int half = recipients_->contentsRect().width() / 2;
    recipients_->InsertColumn(0, text_of(te::kStrAddressColumn), ui::controls::CMultiEditListCtrl::kFormatLeft,
                              half);
    recipients_->InsertColumn(1, text_of(te::kStrRemarkColumn), ui::controls::CMultiEditListCtrl::kFormatLeft,
                              half);
    ShowRecipients();
    DoDataExchange(false);
    ApplyEnables();
}

void CTriggerEvent50::DoDataExchange(bool save) {
    NotificationValues& v = model_.Values();
    const std::pair<int, int32_t*> sections[] = {{te::kArmOn, &v.arm_on},   {te::kSetsOn, &v.sets_on},
                                                 {te::kEmailOn, &v.email_on}, {te::kSmsOn, &v.sms_on},
                                                 {te::kSpeechOn, &v.speech_on}, {te::kAttach, &v.attach}};
    const std::pair<int, std::vector<bool>*> checks[] = {{te::kArmList, &v.arm},
                                                         {te::kDisarmList, &v.disarm},
                                                         {te::kSwitchOnList, &v.switch_on},
                                                         {te::kSwitchOffList, &v.switch_off}};
    if (save) {
        for (const auto& [id, value] : sections) *value = checks_[id]->isChecked() ? 1 : 0;
        for (const auto& [id, value] : checks) *value = read_checks(lists_[id]);
        v.subject = ss(subject_->text());
        v.message_text = ss(message_->toPlainText());
        v.phone = ss(phone_->text());
        v.sms_text = ss(sms_text_->toPlainText());
        v.wave = wave_->isChecked();
        v.wave_path = ss(wave_path_->text());
        v.speech_text = ss(speech_text_->text());
        return;
    }
    name_->setText(to_qstring(v.name));
    for (const auto& [id, value] : sections) checks_[id]->setChecked(*value != 0);
    show_rows(lists_[te::kArmList], v.trigger_rows, v.arm);
    show_rows(lists_[te::kDisarmList], v.trigger_rows, v.disarm);
    show_rows(lists_[te::kSwitchOnList], v.set_rows, v.switch_on);
    show_rows(lists_[te::kSwitchOffList], v.set_rows, v.switch_off);
    // Only changed texts are written, so a caret stays where it is.
    auto show = [](auto* edit, const std::string& text, const QString& now) {
        if (now != to_qstring(text)) edit->setText(to_qstring(text));
    };
    show(subject_, v.subject, subject_->text());
    if (message_->toPlainText() != to_qstring(v.message_text)) message_->setPlainText(to_qstring(v.message_text));
    show(phone_, v.phone, phone_->text());
    if (sms_text_->toPlainText() != to_qstring(v.sms_text)) sms_text_->setPlainText(to_qstring(v.sms_text));
    (v.wave ? wave_ : speak_)->setChecked(true);
    show(wave_path_, v.wave_path, wave_path_->text());
    show(speech_text_, v.speech_text, speech_text_->text());
}

void CTriggerEvent50::ShowRecipients() {
    recipients_->clear();
    const auto& rows = model_.Values().recipients;
    for (size_t i = 0; i < rows.size(); ++i) {
        recipients_->InsertItem(int(i), to_qstring(rows[i].address));
        recipients_->SetItemText(int(i), 1, to_qstring(rows[i].remark));
    }
}

void CTriggerEvent50::ApplyEnables() {
    for (int id : kRuled)
        if (QWidget* w = ui::find_control(this, id)) w->setEnabled(model_.Enabled(id));
}

template <class F>
void CTriggerEvent50::Handle(F&& handler) {
    DoDataExchange(true);
    handler();
    DoDataExchange(false);
    ApplyEnables();
}

void CTriggerEvent50::OnRecipientsClick(const QPoint& point, bool double_click) {
    int column = -1;
    const int row = recipients_->HitTestCell(point, &column);
    const RecipientClick click = model_.RecipientsClick(row, column, double_click);
    if (click.append) recipients_->InsertItem(click.edit_row, QString());
    if (click.edit_row >= 0) recipients_->EditCell(click.edit_row, click.edit_column);
    if (click.select_row < 0) {
        recipients_->selectAll();
        return;
    }
    recipients_->setCurrentItem(recipients_->topLevelItem(click.select_row), 0, QItemSelectionModel::Select |
                                                                                 QItemSelectionModel::Rows);
}

void CTriggerEvent50::OnRecipientsKeyDown() {
    std::vector<int> selected;
    for (const QModelIndex& index : recipients_->selectionModel()->selectedRows()) selected.push_back(index.row());
    model_.RecipientsDelete(selected);
    ShowRecipients();
}

void CTriggerEvent50::OnConfigEmail() { configure_email(model_.Trigger()->actions); }

void CTriggerEvent50::OnConfigSms() {
    // The library may take a while to look for its device.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setCursor(Qt::WaitCursor);
    configure_sms(model_.Trigger()->actions);
    QApplication::restoreOverrideCursor();
    setCursor(Qt::ArrowCursor);
}

void CTriggerEvent50::OnConfigSpeech() { configure_speech(model_.Trigger()->actions); }

void CTriggerEvent50::ShowStatus(uint32_t string_id) {
    status_ = std::make_unique<ui::CStatus>(nullptr);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        status_->move(screen->availableGeometry().center() - status_->rect().center());
    status_->show();
    status_->ShowCancelButton(true);
    status_->SetText(text_of(string_id));
    QCoreApplication::processEvents();
}

void CTriggerEvent50::OnTestEmail() {
    if (testing_) return;
    testing_ = true;
    DoDataExchange(true);
    platform::DynLib lib;
    TestMailSend send;
    if (open_notification_library(lib, core::kEmailLibrary)) send = bind_test_mail(lib, model_.Trigger()->actions);
    // Without the export the transport word selects there is no result to show.
    if (send) {
        ShowStatus(te::kStrSendingEmail);
        if (status_) status_->ShowCancelButton(false);
        const NotificationValues& v = model_.Values();
        const uint32_t code = send(model_.TestRecipients(), v.subject, v.message_text);
        status_.reset();
        display_message(code ? code : te::kMsgEmailSent, 0, 0);
    }
    testing_ = false;
}

void CTriggerEvent50::OnTestSms() {
    if (testing_ || sms_) return;
    DoDataExchange(true);
    std::unique_ptr<TestSms> sms = TestSms::Open();
    if (!sms) return;
    ShowStatus(te::kStrSendingSms);
    const NotificationValues& v = model_.Values();
    sms->Start(model_.Trigger()->actions, v.phone, v.sms_text);
    sms_ = std::move(sms);
    // Asked once at once, then on the timer while the dialog handles events.
    PollSms();
    if (sms_) sms_timer_->start();
}

void CTriggerEvent50::PollSms() {
    if (!sms_) return;
    if (sms_->Confirmed()) EndSmsTest(true);
    else if (!status_ || !status_->isVisible()) EndSmsTest(sms_->Confirmed());
}

void CTriggerEvent50::EndSmsTest(bool confirmed) {
    sms_timer_->stop();
    status_.reset();
    // An unconfirmed send keeps its library until the library confirms.
    sms_.reset();
    if (!confirmed) reap_sms_sends_later();
    display_message(confirmed ? te::kMsgSmsSent : te::kMsgSmsNotConfirmed, 0, 0);
}

void CTriggerEvent50::OnTestSpeech() {
    if (testing_) return;
    DoDataExchange(true);
    platform::DynLib lib;
    if (!open_notification_library(lib, core::kSpeechLibrary)) return;
    testing_ = true;
    const NotificationValues& v = model_.Values();
    test_speech(lib, model_.Trigger()->actions, v.wave, v.wave_path, v.speech_text);
    testing_ = false;
}

void CTriggerEvent50::OnBrowseWave() {
    QFileDialog chooser(nullptr);
    korvex::ui::speak_program_language(chooser);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setDefaultSuffix(QStringLiteral("wav"));
    chooser.setNameFilter(QStringLiteral("(*.WAV) (*.wav *.WAV)"));
    chooser.selectFile(wave_path_->text());
    if (ui::run_modal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    const QString path = chooser.selectedFiles().first();
    if (size_t(path.toUtf8().size()) > te::kWavePathMax) return;  // the field cannot hold it
    wave_path_->setText(path);
    model_.Values().wave_path = ss(path);
}

void CTriggerEvent50::accept() { OnOK(); }

void CTriggerEvent50::OnOK() {
    DoDataExchange(true);
    const StoreResult result = model_.Store();
    if (!result.code) {
        QDialog::accept();
        return;
    }
    display_message(result.code, 0, 0);
    if (QWidget* focus = ui::find_control(this, result.focus)) focus->setFocus(Qt::OtherFocusReason);
}

}  // namespace korvex::config_dialogs
