// The about dialog: the component list, the version file, the update check
// against a loopback server, the download markers and their clicks.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/signal_files/file_version.h"
#include "core/config/program_settings.h"
#include "platform/registry.h"
#include "shell/about_dlg.h"
#include "shell/about_layout.h"
#include "shell/about_versions.h"
#include "shell/korvex_app.h"
#include "shell/update_download.h"
#include "shell/version_list_ctrl.h"
#include "ui/commands/command_ids.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/shell_service.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

const std::string kWeb = "https://downloads.example.org/korvex/brisel-5.2.0.tar.gz";

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_all(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// ---- The version file without widgets ----

TEST(AboutVersions, RecordsCountByWholeRecordsAndTheLastMatchWins) {
    const uint32_t v510 = 5 << 16 | 1 << 8, v520 = 5 << 16 | 2 << 8, v530 = 5 << 16 | 3 << 8;
    const std::string two = about::make_version_record(52, 0, v520, "https://a") +
                            about::make_version_record(52, 0, v530, "https://b");
    ASSERT_EQ(two.size(), 538u);
    EXPECT_EQ(about::version_record_count(538), 2u);
    EXPECT_EQ(about::version_record_count(537), 1u);
    const about::NewestVersion both = about::find_newest_version(two, 52, v510);
    EXPECT_TRUE(both.found);
    EXPECT_EQ(both.text, "  5. 3. 0");
    EXPECT_EQ(both.location, "https://b");
    // One byte short: the second record is not read.
    const about::NewestVersion first = about::find_newest_version(two.substr(0, 537), 52, v510);
    EXPECT_EQ(first.text, "  5. 2. 0");
    EXPECT_EQ(first.location, "https://a");
}

TEST(AboutVersions, WhichRecordApplies) {
    const uint32_t installed = 5 << 16 | 1 << 8 | 3, other = 5 << 16 | 0 << 8 | 9;
    const uint32_t newer = 5 << 16 | 2 << 8;
    struct Case {
        const char* name;
        int code;
        uint32_t applies_to, newest;
        const char* text;
    } cases[] = {
        {"any_installed_newer", 52, 0, newer, "  5. 2. 0"},
        {"this_installed_newer", 52, installed, newer, "  5. 2. 0"},
        {"other_installed", 52, other, newer, "-"},
        {"same_version", 52, 0, installed, "-"},
        {"older", 52, 0, other, "-"},
        {"other_component", 50, 0, newer, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const about::NewestVersion n =
            about::find_newest_version(about::make_version_record(c.code, c.applies_to, c.newest, kWeb), 52, installed);
        EXPECT_EQ(n.text, c.text);
        EXPECT_EQ(n.found, std::string(c.text) != "-");
        EXPECT_EQ(n.location, n.found ? kWeb : "");
    }
    // A location filling its 260 bytes without a terminator stays inside its
    // record, though the next record follows at once.
    const std::string full(260, 'x');
    const std::string data = about::make_version_record(52, 0, newer, full) +
                             about::make_version_record(50, 0, newer, "https://next");
    EXPECT_EQ(about::find_newest_version(data, 52, installed).location, full);
    // Empty, short and garbage files know nothing newer.
    for (const std::string& bad : {std::string(), std::string(268, '\x34'), std::string("garbage\n")})
        EXPECT_FALSE(about::find_newest_version(bad, 52, installed).found);
}

TEST(AboutVersions, ComponentsByFileNameAndTheirNames) {
    const struct {
        const char* path;
        int code;
    } files[] = {
        {"/opt/k/korvex", 49}, {"/opt/k/driver/BRISEL_1.SO", 52}, {"/opt/k/brisel_1.so", 52},
        {"/opt/k/driver/marvot_1.so", 50}, {"/opt/k/driver/brisel_2.so", 0}, {"/opt/k/quellix.so", 0},
        {"/opt/k/brisel.so", 0},
    };
    for (const auto& f : files) EXPECT_EQ(about::component_code(f.path), f.code) << f.path;
    EXPECT_EQ(about::component_name(49, "PLC driver"), "korvex");
    EXPECT_EQ(about::component_name(52, "PLC driver"), "PLC driver S7 (brisel)");
    EXPECT_EQ(about::component_name(51, "PLC driver"), "");
    EXPECT_EQ(about::compose_component_name(54, "X", "PLC driver"), "PLC dr X");
    EXPECT_EQ(about::compose_component_name(81, "X", "abc"), " X");
    EXPECT_EQ(about::compose_component_name(82, "X", "PLC driver"), "X");
    EXPECT_EQ(about::compose_component_name(60, "", "PLC driver"), "");
}

TEST(AboutVersions, OnlyWebAddressesAreOpened) {
    for (const char* yes : {"https://x.org/a", "HTTP://x.org", "http://h:8080/f.zip"}) EXPECT_TRUE(about::is_web_location(yes)) << yes;
    for (const char* no : {"", "-", "https://", "file:///etc/passwd", "/usr/bin/xterm", "ftp://x.org", " https://x"})
        EXPECT_FALSE(about::is_web_location(no)) << no;
}

// The design's width while the texts fit it; a text that does not widens
// the dialog just enough, the columns keeping their shares of the list.
TEST(AboutLayout, WidensOnlyForTextsThatDoNotFit) {
    constexpr int kFrame = 2;
    const struct Case {
        const char* what;
        about::TextNeeds needs;
    } cases[] = {
        {"short texts", {{120, 60, 60}, 80, 170, 150, 250, 150}},
        {"a wide caption of the newest column", {{120, 60, 109}, 80, 170, 150, 250, 150}},
        {"a wide first column", {{330, 60, 60}, 80, 170, 150, 250, 150}},
        {"a long server label", {{120, 60, 60}, 150, 170, 150, 250, 150}},
        {"a long host", {{120, 60, 60}, 80, 400, 150, 250, 150}},
        {"a long button text", {{120, 60, 60}, 80, 170, 330, 250, 150}},
        {"a long heading", {{120, 60, 60}, 80, 170, 150, 500, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const about::Layout l = about::about_layout(c.needs, kFrame);
        EXPECT_GE(l.width, about::kBaseWidth);
        EXPECT_EQ(l.list_width, l.width - 2 * about::kMargin);
        EXPECT_EQ(l.columns, about::column_widths(l.list_width - kFrame));
        for (size_t col = 0; col < 3; ++col) EXPECT_GE(l.columns[col], c.needs.columns[col]) << "column " << col;
        EXPECT_GE(l.server_label_width, std::max(c.needs.server_label, about::kBaseServerLabelWidth));
        EXPECT_LE(about::kMargin + l.server_label_width + c.needs.server + about::kMargin, l.width);
        EXPECT_GE(l.update_button_width, c.needs.update_button);
        EXPECT_LE(about::kMargin + l.update_button_width + about::kButtonGap + about::kOkWidth + about::kMargin,
                  l.width);
        EXPECT_LE(about::kHeadingLeft + c.needs.heading + about::kMargin, l.width);
        // Just wide enough: one pixel less and some text would not fit.
        if (l.width > about::kBaseWidth) {
            const std::array<int, 4> narrower = about::column_widths(l.list_width - 1 - kFrame);
            const bool column_cut = narrower[0] < c.needs.columns[0] || narrower[1] < c.needs.columns[1] ||
                                    narrower[2] < c.needs.columns[2];
            const bool line_cut = about::kMargin + l.server_label_width + c.needs.server + about::kMargin > l.width - 1 ||
                                  about::kMargin + l.update_button_width + about::kButtonGap + about::kOkWidth +
                                          about::kMargin > l.width - 1 ||
                                  about::kHeadingLeft + c.needs.heading + about::kMargin > l.width - 1;
            EXPECT_TRUE(column_cut || line_cut) << "wider than needed: " << l.width;
        }
    }
    EXPECT_EQ(about::about_layout(cases[0].needs, kFrame).width, about::kBaseWidth);
    EXPECT_EQ(about::about_layout(cases[0].needs, kFrame).server_label_width, about::kBaseServerLabelWidth);
}

TEST(VersionMarker, PlaceAndClipping) {
    EXPECT_EQ(version_marker_place(-5, 40, 300), QRect(274, 40, 16, 16));
    // A wide column: the whole 16 x 16 (unless at the client's bottom).
    EXPECT_EQ(version_marker_drawn(QRect(274, 40, 16, 16), 300, 60, 200), QRect(274, 40, 16, 16));
    EXPECT_EQ(version_marker_drawn(QRect(274, 190, 16, 16), 300, 60, 200), QRect(274, 190, 16, 10));
    // A column of 17 or less: only up to its right edge.
    EXPECT_EQ(version_marker_drawn(QRect(100, 0, 16, 16), 110, 17, 200), QRect(100, 0, 10, 16));
    EXPECT_EQ(version_marker_drawn(QRect(100, 0, 16, 16), 110, 18, 200), QRect(100, 0, 16, 16));
}

// ---- A loopback update host ----

// Serves one connection: reads the request, then answers with `reply`; with
// an empty reply it answers nothing and waits until the client gives up.
class LoopbackHost {
public:
    explicit LoopbackHost(std::string reply) : reply_(std::move(reply)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            ADD_FAILURE() << "no loopback socket";
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHost() {
        thread_.join();
        ::close(listener_);
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Request() {
        thread_.join();
        thread_ = std::thread([] {});
        return request_;
    }

private:
    void Serve() {
        const int c = ::accept(listener_, nullptr, nullptr);
        if (c < 0) return;
        char buffer[4096];
        while (request_.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request_.append(buffer, size_t(n));
        }
        if (!reply_.empty()) {
            ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        } else {
            while (::recv(c, buffer, sizeof buffer, 0) > 0) {
            }
        }
        ::close(c);
    }
    std::string reply_, request_;
    int listener_ = -1, port_ = 0;
    std::thread thread_;
};

std::string ok_reply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A free port that nobody listens on.
std::string closed_port_address() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

class FakeShell : public ku::ShellService {
public:
    bool Open(const QString& path_or_url) override {
        opened.push_back(path_or_url.toStdString());
        return true;
    }
    bool Run(const QString&, const QStringList&, const QString&) override { return false; }
    QIcon Icon(const QString&) override { return {}; }
    QString DisplayName(const QString& p) override { return p; }
    std::vector<std::string> opened;
};

// An installation with the program, both drivers (the S7 one twice) and a
// module that is not listed; the program folder with its "version.ver".
class AboutDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ku::ResourceSource::instance().UseBuiltIn();
        fs::create_directories(install_ / "driver");
        fs::create_directories(program_);
        // Stamped modules of this build stand in for the components.
        for (const char* name : {"korvex", "brisel_1.so", "driver/brisel_1.so", "driver/marvot_1.so", "other.so"})
            fs::copy_file(QUELLIX_PATH, install_ / name);
        installed_ = kc::get_file_version(QUELLIX_PATH);
        ASSERT_NE(installed_, 0u);
        registry().set_string(kc::kSettingsKey, kInstallationPathValue, install_.string());
        CAboutDlg::SetProgramFolder(program_.string());
        CAboutDlg::SetUpdateTimeout(20000);
        ku::set_shell_service(&shell_);
    }
    void TearDown() override {
        registry().delete_value(kc::kSettingsKey, kInstallationPathValue);
        registry().delete_value(kc::kSettingsKey, about::kUpdateHostValue);
        CAboutDlg::SetProgramFolder("");
        ku::set_shell_service(nullptr);
    }
    static platform::Registry& registry() { return platform::Registry::instance(); }
    std::string VersionFile() const { return (program_ / kVersionFileName).string(); }
    void SetHost(const std::string& host) { registry().set_string(kc::kSettingsKey, about::kUpdateHostValue, host); }

    // Row texts by component code.
    static std::vector<std::string> Row(const CAboutDlg& dlg, int code) {
        CVersionListCtrl* list = dlg.List();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->data(0, Qt::UserRole).toInt() == code) {
                std::vector<std::string> texts;
                for (int c = 0; c < 4; ++c) texts.push_back(list->topLevelItem(r)->text(c).toStdString());
                return texts;
            }
        return {};
    }
    static int RowOf(const CAboutDlg& dlg, int code) {
        for (int r = 0; r < dlg.List()->topLevelItemCount(); ++r)
            if (dlg.List()->topLevelItem(r)->data(0, Qt::UserRole).toInt() == code) return r;
        return -1;
    }
    uint32_t Newer() const { return installed_ + (1 << 8); }

    ku::test::ScratchFolder scratch_{"about"};
    fs::path install_ = scratch_.path() / "install";
    fs::path program_ = scratch_.path() / "program";
    uint32_t installed_ = 0;
    FakeShell shell_;
};

TEST_F(AboutDlgTest, ListsEachComponentOnceWithTheVersionsThatApply) {
    write_all(VersionFile(), about::make_version_record(52, 0, Newer(), kWeb) +
                                 about::make_version_record(50, installed_ - 1, Newer(), "https://other") +
                                 about::make_version_record(49, installed_, installed_, "https://same"));
    CAboutDlg dlg;
    dlg.OnInitDialog();
    EXPECT_FALSE(ku::find_control(&dlg, kIdAboutHidden)->isVisibleTo(&dlg));
    CVersionListCtrl* list = dlg.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);  // brisel_1.so twice gives one row; other.so none
    const std::string installed = kc::version_text(installed_);
    EXPECT_EQ(Row(dlg, 49), (std::vector<std::string>{"korvex", installed, "-", ""}));
    EXPECT_EQ(Row(dlg, 52), (std::vector<std::string>{"SPS-Treiber S7 (brisel)", installed,
                                                      kc::version_text(Newer()), kWeb}));
    EXPECT_EQ(Row(dlg, 50), (std::vector<std::string>{"SPS-Treiber S5 (marvot)", installed, "-", ""}));
    EXPECT_TRUE(dlg.NewerVersionFound());
    // Columns from the client width: W x 6 / 10 - 10, W x 2 / 10 + 5 twice, 0.
    const int w = list->contentsRect().width() - 21;
    EXPECT_EQ(list->columnWidth(0), w * 6 / 10 - 10);
    EXPECT_EQ(list->columnWidth(1), w * 2 / 10 + 5);
    EXPECT_EQ(list->columnWidth(2), w * 2 / 10 + 5);
    EXPECT_EQ(list->columnWidth(3), 0);
    EXPECT_EQ(list->headerItem()->text(2).toStdString(), "Neueste");
}

TEST_F(AboutDlgTest, BadVersionFilesLeaveDashes) {
    for (const std::string& bad : {std::string(), std::string(300, '\xff'), std::string("garbage"),
                                   std::string(about::kMaxVersionFileSize + 269, '\x34')}) {
        write_all(VersionFile(), bad);
        CAboutDlg dlg;
        dlg.OnInitDialog();
        ASSERT_EQ(dlg.List()->topLevelItemCount(), 3);
        EXPECT_EQ(Row(dlg, 52)[2], "-");
        EXPECT_FALSE(dlg.NewerVersionFound());
    }
}

TEST_F(AboutDlgTest, UpdateCheckAgainstALoopbackHost) {
    write_all(VersionFile(), about::make_version_record(52, 0, installed_, "https://old"));
    const std::string newer = about::make_version_record(52, 0, Newer(), kWeb);
    const std::string nothing_newer = about::make_version_record(49, 0, installed_, "https://none");
    struct Case {
        const char* name;
        std::string reply;  // empty: the host stalls
        bool replaced;
        unsigned message;  // 0: none
    } cases[] = {
        {"newer", ok_reply(newer), true, 0},
        {"nothing_newer", ok_reply(nothing_newer), true, kMsgNoNewerVersion},
        // A failed download is not "no newer version".
        {"not_found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", false, kMsgUpdateServerUnreachable},
        {"cut_short", "HTTP/1.1 200 OK\r\nContent-Length: 538\r\n\r\n" + newer, false, kMsgUpdateServerUnreachable},
        {"too_large", ok_reply(std::string(about::kMaxVersionFileSize + 269, '\x34')), false, kMsgUpdateServerUnreachable},
        {"no_http", "garbage", false, kMsgUpdateServerUnreachable},
        {"stalls", "", false, kMsgUpdateServerUnreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = read_all(VersionFile());
        CAboutDlg::SetUpdateTimeout(c.reply.empty() ? 300 : 20000);
        LoopbackHost host(c.reply);
        SetHost(host.Address());
        CAboutDlg dlg;
        dlg.OnInitDialog();
        ku::test::ScriptedUser user;
        user.Answer(ku::kIdOk);
        ku::find_control<QPushButton>(&dlg, kIdUpdateCheck)->click();
        EXPECT_EQ(host.Request().rfind("GET /download/vex_versions.ver HTTP/1.", 0), 0u);
        const std::string after = read_all(VersionFile());
        EXPECT_EQ(after, c.replaced ? c.reply.substr(c.reply.find("\r\n\r\n") + 4) : before);
        ASSERT_EQ(dlg.List()->topLevelItemCount(), 3);  // refilled
        EXPECT_EQ(Row(dlg, 52)[2], c.message ? "-" : kc::version_text(Newer()));
        EXPECT_EQ(Row(dlg, 52)[3], c.message ? "" : kWeb);
        const std::vector<unsigned> codes = ku::test::message_codes(user.Seen());
        EXPECT_EQ(codes, c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{});
        write_all(VersionFile(), before);
    }
}

TEST_F(AboutDlgTest, AClosedPortKeepsTheOldFile) {
    const std::string old = about::make_version_record(52, 0, Newer(), kWeb);
    write_all(VersionFile(), old);
    EXPECT_EQ(about::download_to_file(closed_port_address(), about::kVersionFilePath, VersionFile(), 20000,
                                      about::kMaxVersionFileSize),
              about::DownloadResult::kNoConnection);
    SetHost(closed_port_address());
    CAboutDlg dlg;
    dlg.OnInitDialog();
    ku::test::ScriptedUser user;
    dlg.OnUpdateCheck();
    EXPECT_EQ(read_all(VersionFile()), old);
    EXPECT_EQ(Row(dlg, 52)[2], kc::version_text(Newer()));  // refilled from the old file
    // What the old file knows is shown, and the user learns it is not news.
    EXPECT_EQ(ku::test::message_codes(user.Seen()), std::vector<unsigned>{kMsgUpdateServerUnreachable});
    for (const char* bad : {"", "https://127.0.0.1:1", "file:///etc", "http://", "http://h:99999", "http://a b"})
        EXPECT_EQ(about::download_to_file(bad, about::kVersionFilePath, VersionFile(), 1000, 1000),
                  about::DownloadResult::kBadAddress)
            << bad;
    EXPECT_EQ(read_all(VersionFile()), old);
}

// Moves the mouse to `at` in the list's viewport and clicks there.
void move_and_click(CVersionListCtrl* list, QPoint at, bool click) {
    QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    if (!click) return;
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
}

TEST_F(AboutDlgTest, MarkersAreDrawnAndClickedOnlyWhereTheyShouldBe) {
    write_all(VersionFile(), about::make_version_record(52, 0, Newer(), kWeb) +
                                 about::make_version_record(50, 0, Newer(), "file:///etc/passwd"));
    CAboutDlg dlg;
    dlg.show();
    dlg.OnInitDialog();
    QApplication::processEvents();
    CVersionListCtrl* list = dlg.List();
    const int s7 = RowOf(dlg, 52), s5 = RowOf(dlg, 50), program = RowOf(dlg, 49);
    ASSERT_GE(s7, 0);
    ASSERT_GE(s5, 0);
    ASSERT_GE(program, 0);

    // Drawn beside column 2 of the rows with a version, not beside "-".
    const QImage image = list->viewport()->grab().toImage();
    const QImage bitmap = ku::picture_bitmap(297).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(bitmap.size(), QSize(16, 16));
    auto marker_at = [&](int row) {
        const QRect place = list->MarkerPlace(row);
        return image.copy(place).convertToFormat(QImage::Format_RGB32) == bitmap;
    };
    EXPECT_TRUE(marker_at(s7));
    EXPECT_TRUE(marker_at(s5));
    EXPECT_FALSE(marker_at(program));
    EXPECT_EQ(list->MarkerPlace(s7).right() + 1,
              list->header()->sectionPosition(2) + list->header()->sectionSize(2) - 21 + 16);

    // The https row opens; the "file:" row and the "-" row (whose place still
    // counts for the mouse) open nothing.
    struct Case {
        int row;
        QPoint offset;
        int hot;
        bool hand;
        std::vector<std::string> opened;
    } cases[] = {
        {s7, {8, 8}, s7, true, {kWeb}},
        {s5, {8, 8}, s5, true, {}},
        {program, {8, 8}, program, true, {}},
        {s7, {-8, 8}, -1, false, {}},
        {s7, {20, 8}, -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        shell_.opened.clear();
        move_and_click(list, list->MarkerPlace(c.row).topLeft() + c.offset, true);
        EXPECT_EQ(list->HotRow(), c.hot);
        EXPECT_EQ(list->viewport()->cursor().shape(), c.hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        EXPECT_EQ(shell_.opened, c.opened);
    }
    dlg.reject();
}

TEST_F(AboutDlgTest, TheAboutCommandRunsTheDialog) {
    write_all(VersionFile(), about::make_version_record(52, 0, Newer(), kWeb));
    int rows = -1;
    ku::set_dialog_script([&](QDialog& dialog) {
        auto* about = dynamic_cast<CAboutDlg*>(&dialog);
        rows = about ? about->List()->topLevelItemCount() : -2;
        return ku::kIdOk;
    });
    EXPECT_TRUE(CKorvexApp::Instance()->Commands().Execute(ku::cmd::kAbout));
    ku::set_dialog_script(nullptr);
    EXPECT_EQ(rows, 3);
}

class XvfbScreensAbout : public AboutDlgTest {};

TEST_F(XvfbScreensAbout, AboutDialog) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    write_all(VersionFile(), about::make_version_record(52, 0, Newer(), kWeb));
    SetHost("http://updates.example.org");
    CAboutDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QApplication::processEvents();
    ku::test::save_screen(&dlg, "about_dialog");
    dlg.reject();
}

}  // namespace
