#pragma once
// Remote access through the maker's separate modem tool: where the tool is
// installed, the dialog that switches remote access on, picks the driver
// reached through the modem and configures the modem, and the connection a
// recording start builds through the tool's modem library.
#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dynlib.h"

struct SoftDriverSlot;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace korvex::ui {
class CommandTable;
class ContextHelp;
}  // namespace korvex::ui

inline constexpr const char* kRemoteToolKey = "Software\\ORLEK\\Quorvant 2.0\\Settings";
inline constexpr uint32_t kDlgRemoteModem = 254;
inline constexpr size_t kModemRecordSize = 4332;
inline constexpr uint32_t kMsgNoConnectionText = 0x2010FF11, kRemoteConnectionFailed = 0x2010020F,
                          kRemoteConnectionQuiet = 0x20100216;
inline constexpr int kIdRemoteOn = 1235, kIdConnectionText = 1050, kIdRemoteDriver = 1095, kIdRemotePort = 1236,
                     kIdRemoteBaud = 1237, kIdPortLabel = 1239, kIdBaudLabel = 1238, kIdConfigureModem = 1071,
                     kIdConnectionLabel = 1248, kIdDriverLabel = 1172;

// 1 when the tool's settings key exists for this user.
int remote_tool_installed();
// The tool's "InstallPath" (at most 259 characters); 0 when there is none.
int remote_tool_folder(std::string* out);

// What a driver tells of its serial line; 0 or another value leaves a part open.
struct ComportData {
    int port = 0, baud = 0, data_bits = 0;
    char parity = 0;
    int stop_bits = 0;
};
// The serial parameter word: the driver's values where it gives them, else
// the port and baud selections; data bits, parity and stop bits the driver
// does not name stay as in `word`.
uint16_t serial_word(const ComportData& data, uint16_t word, int port_selection, int baud_selection);
// A modem record with its fixed bytes and the serial word.
std::vector<uint8_t> new_modem_record(uint16_t serial_word);
// Only these drivers are reached over a serial line the dialog sets.
bool driver_has_serial_settings(const SoftDriverSlot* driver);

// The tool's modem library and its language library, as loaded for one use.
class ModemTool {
public:
    // "modem" from the tool's folder with config_modem and set_modem_function.
    int LoadModemLibrary();
    // The language library by the user-interface language; hands the modem
    // library its message function, the program's callback and the
    // language library, in that order.
    int LoadLanguageLibrary();
    void Unload();
    int (*config_modem)(uint8_t* record) = nullptr;
    int (*build_connection)(uint8_t* record) = nullptr;
    int (*display_message)(uint32_t code, int, int) = nullptr;
    platform::DynLib& Modem() { return modem_; }

private:
    platform::DynLib modem_, language_;
    void (*set_modem_function_)(const void* function) = nullptr;
};

class CRemoteModemDlg : public QDialog {
public:
    explicit CRemoteModemDlg(QWidget* parent = nullptr);
    ~CRemoteModemDlg() override;

    int DoModal();
    void OnInitDialog();
    void OnRemoteCheck();
    void OnDriverChanged();
    void OnPortChanged(int selection);
    void OnBaudChanged(int selection);
    void OnConfigure();
    // False (message 0x2010FF11) while remote access is on without text.
    bool OnOK();

    int LoadModemLibrary() { return tool_.LoadModemLibrary(); }
    int LoadLanguageLibrary() { return tool_.LoadLanguageLibrary(); }
    uint16_t SerialWord() const;
    SoftDriverSlot* ChosenDriver() const;

    // The start of a recording: 0 connected, else the error (shown by the
    // tool unless it is 0x20100216). The libraries stay loaded.
    static int BuildConnection();

private:
    void done(int result) override;

    ModemTool tool_;
    std::vector<SoftDriverSlot*> drivers_;
    QCheckBox* remote_on_ = nullptr;
    QLineEdit* text_ = nullptr;
    QComboBox* driver_ = nullptr;
    QComboBox* port_ = nullptr;
    QComboBox* baud_ = nullptr;
    korvex::ui::ContextHelp* help_ = nullptr;
};

// Command 32860 (only while no project and no signal file is open:
// `nothing_open`), and the remote hooks of a recording start.
void register_remote_access(korvex::ui::CommandTable& frame_commands, QWidget* frame,
                            std::function<bool()> nothing_open);
