#include "shell/remote_modem.h"

#include <korvex/abi.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_config.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/config/project_config_record.h"
#include "core/acquisition/runtime_api.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

constexpr size_t kInstallPathRoom = 260;
constexpr int32_t kSerialDriverTypes[] = {256, 592};
constexpr int kLanguageEnglish = 1;
constexpr const char* kRemoteModemName = "Remote Modem";
constexpr size_t kConnectionAt = 2130;

std::string program_title() { return ku::ResourceSource::instance().String(ku::res::kStrProgramTitle); }

// The tool's folder directly followed by a file name, with a separator
// between them when the folder ends without one.
std::string tool_file(const std::string& folder, const char* name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + name + platform::kLibrarySuffix;
}

// The program's callback the modem library is handed: it asks nothing of us.
extern "C" void remote_modem_callback() {}

struct ModemFunction {
    int32_t code;
    const void* value;
};

ModemTool& connection_tool() {
    // The connection outlives the start of the recording that built it.
    static ModemTool tool;
    return tool;
}

}  // namespace

int remote_tool_installed() { return platform::Registry::instance().key_exists(kRemoteToolKey) ? 1 : 0; }

int remote_tool_folder(std::string* out) {
    const auto path = platform::Registry::instance().get_string(kRemoteToolKey, "InstallPath");
    if (!path || path->empty() || path->size() >= kInstallPathRoom) return 0;
    *out = *path;
    return 1;
}

uint16_t serial_word(const ComportData& data, uint16_t word, int port_selection, int baud_selection) {
    const int port = data.port > 0 ? data.port - 1 : port_selection;
    word = uint16_t((word & ~0x3u) | (unsigned(port) & 0x3u));
    int baud = 0;
    if (data.baud > 0) {
        constexpr int kBauds[] = {2400, 4800, 9600, 19200, 38400, 57600, 1200};
        for (int code = 0; code < 7; ++code)
            if (kBauds[code] == data.baud) baud = code;
    } else {
        baud = baud_selection == 0 ? 3 : 4;
    }
    word = uint16_t((word & ~0xF0u) | (unsigned(baud) << 4));
    if (data.data_bits == 7) word &= uint16_t(~0x8u);
    if (data.data_bits == 8) word |= 0x8u;
    if (data.parity == 'N' || data.parity == 'E' || data.parity == 'O')
        word = uint16_t((word & ~0x300u) | (data.parity == 'E' ? 0x100u : data.parity == 'O' ? 0x200u : 0u));
    if (data.stop_bits == 1) word &= uint16_t(~0x4u);
    if (data.stop_bits == 2) word |= 0x4u;
    return word;
}

std::vector<uint8_t> new_modem_record(uint16_t word) {
    std::vector<uint8_t> record(kModemRecordSize, 0);
    record[1200] = uint8_t(word);
    record[1201] = uint8_t(word >> 8);
    record[1208] = 1;
    record[2109] = 'T';
    record[3209] = 'T';
    record[3210] = 1;
    record[3236] = 1;
    return record;
}

bool driver_has_serial_settings(const SoftDriverSlot* driver) {
    return driver && std::find(std::begin(kSerialDriverTypes), std::end(kSerialDriverTypes), driver->type_id) !=
                         std::end(kSerialDriverTypes);
}

// ---- the tool's libraries ---------------------------------------------------------

int ModemTool::LoadModemLibrary() {
    Unload();
    std::string folder;
    if (!remote_tool_folder(&folder) || !modem_.open(tool_file(folder, "modem"))) return 0;
    config_modem = reinterpret_cast<int (*)(uint8_t*)>(modem_.symbol("config_modem"));
    set_modem_function_ = reinterpret_cast<void (*)(const void*)>(modem_.symbol("set_modem_function"));
    if (!config_modem || !set_modem_function_) {
        platform::message_box("Can't get modem function!", program_title(), platform::kMbOk, platform::kIconStop);
        Unload();
        return 0;
    }
    return 1;
}

int ModemTool::LoadLanguageLibrary() {
    std::string folder;
    if (!remote_tool_folder(&folder)) return 0;
    const std::string path = tool_file(folder, kc::g_language == kLanguageEnglish ? "quorvant_en" : "quorvant_de");
    language_.close();
    display_message = nullptr;
    if (language_.open(path))
        display_message = reinterpret_cast<int (*)(uint32_t, int, int)>(language_.symbol("DisplayMessage"));
    if (!display_message) {
        char text[512];
        std::snprintf(text, sizeof text, "Can't load %s", path.c_str());
        platform::message_box(text, program_title(), platform::kMbOk, platform::kIconStop);
        language_.close();
        return 0;
    }
    const ModemFunction functions[] = {{3, reinterpret_cast<const void*>(display_message)},
                                       {2, reinterpret_cast<const void*>(&remote_modem_callback)},
                                       {1, language_.handle()}};
    for (const ModemFunction& f : functions) set_modem_function_(&f);
    return 1;
}

void ModemTool::Unload() {
    config_modem = nullptr;
    build_connection = nullptr;
    set_modem_function_ = nullptr;
    modem_.close();
}

// ---- the dialog ------------------------------------------------------------------

CRemoteModemDlg::CRemoteModemDlg(QWidget* parent) : QDialog(parent) {
    auto* grid = new QGridLayout;
    remote_on_ = ku::with_id(new QCheckBox(this), kIdRemoteOn);
    grid->addWidget(remote_on_, 0, 0, 1, 2);
    grid->addWidget(ku::with_id(new QLabel(this), kIdConnectionLabel), 1, 0);
    text_ = ku::with_id(new QLineEdit(this), kIdConnectionText);
    text_->setMaxLength(int(sizeof kc::g_remote_access.connection) - 1);
    grid->addWidget(text_, 1, 1);
    grid->addWidget(ku::with_id(new QLabel(this), kIdDriverLabel), 2, 0);
    driver_ = ku::with_id(new QComboBox(this), kIdRemoteDriver);
    grid->addWidget(driver_, 2, 1);
    grid->addWidget(ku::with_id(new QLabel(this), kIdPortLabel), 3, 0);
    port_ = ku::with_id(new QComboBox(this), kIdRemotePort);
    for (int i = 1; i <= 4; ++i) port_->addItem(QStringLiteral("COM%1").arg(i));
    grid->addWidget(port_, 3, 1);
    grid->addWidget(ku::with_id(new QLabel(this), kIdBaudLabel), 4, 0);
    baud_ = ku::with_id(new QComboBox(this), kIdRemoteBaud);
    baud_->addItems({QStringLiteral("19200"), QStringLiteral("38400")});
    grid->addWidget(baud_, 4, 1);
    auto* configure = ku::with_id(new QPushButton(this), kIdConfigureModem);
    grid->addWidget(configure, 5, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = ku::with_id(new QPushButton(this), ku::kIdOk);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(ku::with_id(new QPushButton(this), ku::kIdCancel));
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(buttons);
    ku::apply_dialog_texts(this, kDlgRemoteModem);

    connect(remote_on_, &QCheckBox::clicked, this, [this] { OnRemoteCheck(); });
    connect(driver_, &QComboBox::activated, this, [this] { OnDriverChanged(); });
    connect(port_, &QComboBox::activated, this, [this](int i) { OnPortChanged(i); });
    connect(baud_, &QComboBox::activated, this, [this](int i) { OnBaudChanged(i); });
    connect(configure, &QPushButton::clicked, this, [this] { OnConfigure(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (OnOK()) accept();
    });
    connect(ku::find_control<QPushButton>(this, ku::kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
    help_ = new ku::ContextHelp(this, kDlgRemoteModem,
                                {{kIdRemoteOn, 65909}, {kIdConnectionLabel, 65908}, {kIdConnectionText, 65908},
                                 {kIdDriverLabel, 65910}, {kIdRemoteDriver, 65910}, {kIdConfigureModem, 65911},
                                 {kIdPortLabel, 65912}, {kIdRemotePort, 65912}, {kIdBaudLabel, 65913},
                                 {kIdRemoteBaud, 65913}, {ku::kIdOk, 65792}, {ku::kIdCancel, 65793}});
}

CRemoteModemDlg::~CRemoteModemDlg() = default;

int CRemoteModemDlg::DoModal() {
    OnInitDialog();
    return ku::run_modal(*this);
}

void CRemoteModemDlg::done(int result) {
    tool_.Unload();
    QDialog::done(result);
}

void CRemoteModemDlg::OnInitDialog() {
    const bool installed = remote_tool_installed();
    remote_on_->setEnabled(installed);
    remote_on_->setChecked(installed && kc::g_remote_access.enabled);
    OnRemoteCheck();
    OnDriverChanged();
}

void CRemoteModemDlg::OnRemoteCheck() {
    const bool on = remote_on_->isChecked();
    kc::g_remote_access.enabled = on ? 1 : 0;
    for (int id : {kIdConnectionText, kIdRemoteDriver, kIdDriverLabel, kIdConnectionLabel})
        ku::find_control(this, id)->setEnabled(on);
    text_->setText(on ? QString::fromLocal8Bit(kc::g_remote_access.connection) : QString());
    driver_->clear();
    drivers_.clear();
    if (on) {
        drivers_ = kc::loaded_driver_slots();
        int chosen = 0;
        for (size_t i = 0; i < drivers_.size(); ++i) {
            driver_->addItem(QString::fromLocal8Bit(drivers_[i]->name));
            if (drivers_[i]->type_id == kc::g_remote_access.driver_type) chosen = int(i);
        }
        driver_->setCurrentIndex(drivers_.empty() ? -1 : chosen);
    }
    OnDriverChanged();
}

SoftDriverSlot* CRemoteModemDlg::ChosenDriver() const {
    const int i = driver_->currentIndex();
    return i >= 0 && size_t(i) < drivers_.size() ? drivers_[size_t(i)] : nullptr;
}

void CRemoteModemDlg::OnDriverChanged() {
    const bool serial = driver_has_serial_settings(ChosenDriver());
    for (int id : {kIdRemotePort, kIdRemoteBaud, kIdPortLabel, kIdBaudLabel}) ku::find_control(this, id)->setVisible(serial);
    if (!serial) return;
    const uint16_t word = kc::g_remote_access.serial_word;
    port_->setCurrentIndex(word & 0x3);
    baud_->setCurrentIndex(((word >> 4) & 0xF) == 4 ? 1 : 0);
}

void CRemoteModemDlg::OnPortChanged(int selection) {
    if (!driver_has_serial_settings(ChosenDriver())) return;
    uint16_t& word = kc::g_remote_access.serial_word;
    word = uint16_t((word & ~0x3u) | (unsigned(selection) & 0x3u));
}

void CRemoteModemDlg::OnBaudChanged(int selection) {
    if (!driver_has_serial_settings(ChosenDriver())) return;
    uint16_t& word = kc::g_remote_access.serial_word;
    word = uint16_t((word & ~0xF0u) | ((selection == 0 ? 3u : 4u) << 4));
}

uint16_t CRemoteModemDlg::SerialWord() const {
    ComportData data;
    if (SoftDriverSlot* d = ChosenDriver(); d && d->get_comport_data)
        d->get_comport_data(&data.port, &data.baud, &data.data_bits, &data.parity, &data.stop_bits);
    return serial_word(data, kc::g_remote_access.serial_word, port_->currentIndex(), baud_->currentIndex());
}

bool CRemoteModemDlg::OnOK() {
    kc::RemoteAccessSettings& ra = kc::g_remote_access;
    const std::string text = text_->text().toLocal8Bit().toStdString();
    std::memset(ra.connection, 0, sizeof ra.connection);
    std::memcpy(ra.connection, text.data(), std::min(text.size(), sizeof ra.connection - 1));
    if (ra.enabled && ra.connection[0] == '\0') {
        ::display_message(kMsgNoConnectionText, 0, 0);
        return false;
    }
    SoftDriverSlot* d = ChosenDriver();
    ra.driver_type = d ? d->type_id : 0;
    ra.driver = d;
    return true;
}

void CRemoteModemDlg::OnConfigure() {
    if (!tool_.LoadModemLibrary()) return;
    kc::RemoteAccessSettings& ra = kc::g_remote_access;
    const uint16_t word = SerialWord();
    if (ra.modem_record_length == kModemRecordSize && ra.modem_record.size() == kModemRecordSize) {
        ra.modem_record[1200] = uint8_t(word);
        ra.modem_record[1201] = uint8_t(word >> 8);
    } else {
        ra.modem_record = new_modem_record(word);
        ra.modem_record_length = uint16_t(kModemRecordSize);
    }
    if (tool_.LoadLanguageLibrary()) tool_.config_modem(ra.modem_record.data());
    tool_.Unload();
}

int CRemoteModemDlg::BuildConnection() {
    kc::RemoteAccessSettings& ra = kc::g_remote_access;
    ModemTool& tool = connection_tool();
    if (ra.modem_record.size() != kModemRecordSize || !tool.LoadModemLibrary() || !tool.LoadLanguageLibrary())
        return int(kRemoteConnectionFailed);
    tool.build_connection = reinterpret_cast<int (*)(uint8_t*)>(tool.Modem().symbol("build_connection"));
    if (!tool.build_connection) return int(kRemoteConnectionFailed);
    uint8_t* record = ra.modem_record.data();
    std::memset(record + kConnectionAt, 0, sizeof ra.connection);
    std::memcpy(record + kConnectionAt, ra.connection, strnlen(ra.connection, sizeof ra.connection));
    std::memset(record, 0, 16);
    std::memcpy(record, kRemoteModemName, std::strlen(kRemoteModemName));
    const int r = tool.build_connection(record);
    if (r != 0 && uint32_t(r) != kRemoteConnectionQuiet) tool.display_message(uint32_t(r), 0, 0);
    return r;
}

// ---- the command and the recording hooks ----------------------------------------------

void register_remote_access(ku::CommandTable& frame_commands, QWidget* frame, std::function<bool()> nothing_open) {
    frame_commands.On(ku::cmd::kRemoteAccess, [frame, nothing_open](uint32_t) {
        platform::Registry& reg = platform::Registry::instance();
        if (nothing_open()) kc::read_remote_access(reg, kc::g_remote_access);
        // The dialog changes the settings as the user goes; Cancel puts them back.
        const kc::RemoteAccessSettings before = kc::g_remote_access;
        CRemoteModemDlg dialog(frame);
        if (dialog.DoModal() != ku::kIdOk) kc::g_remote_access = before;
        if (nothing_open()) kc::write_remote_access(reg, kc::g_remote_access);
    });
    kc::AcquisitionHooks& h = kc::acq_hooks();
    h.remote_access_driver = []() -> SoftDriverSlot* {
        const kc::RemoteAccessSettings& ra = kc::g_remote_access;
        if (!ra.enabled) return nullptr;
        if (ra.driver) return ra.driver;
        // After a start the setting names the driver by its type.
        for (SoftDriverSlot* d : kc::loaded_driver_slots())
            if (d->type_id == ra.driver_type) return d;
        return nullptr;
    };
    h.build_remote_connection = [] { return CRemoteModemDlg::BuildConnection(); };
}
