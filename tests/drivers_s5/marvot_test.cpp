// The plug-in marvot as the runtime loads it: copies in driver slots,
// channels, scans queued with their stamps, settings, texts and symbols.
#include "marvot_fixture.h"

#include "common/symbol_table.h"
#include "s5/s5_settings.h"
#ifdef BRISEL_PATH
#include "s7/s7_settings.h"
#endif

#include <QApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using s5test::checked_record;
using s5test::DataPacket;

constexpr int kS5TypeId = 1024;

class Marvot : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KORVEX_S5_SIM_SEED", "77", 1);
        ASSERT_EQ(rt().sb_init(), 1);
        rt().init_highres_timer();
        rt().timer_restart(1, 0);
        consumer_ = std::make_unique<s5test::PacketConsumer>(rt());
        types_.push_back(folder_.add(MARVOT_PATH, "marvot", kS5TypeId));
    }
    void TearDown() override {
        rt().unload_all_softdriver(int(types_.size()), types_.data());
        consumer_->stop();
        for (int ch = 0; ch < SOFTDRV_CHANNEL_COUNT; ++ch) rt().softdriver_free_ch_num(ch);
        rt().sb_deinit();
    }
    static QuellixApi& rt() { return s5test::runtime_api(); }

    SoftDriverSlot* load_copy(size_t type = 0) {
        SoftDriverSlot* slot = rt().load_softdriver(&types_[type]);
        EXPECT_NE(slot, nullptr);
        if (slot) {
            EXPECT_EQ(slot->init(rt().get_drv_crit_sec_ptr(), folder_.folder().c_str()), 1);
        }
        return slot;
    }
    int channel_of(SoftDriverSlot* slot) {
        int ch = -1;
        slot->get_channel_numbers(&ch);
        return ch;
    }
    // Hands the driver its addresses as the host's recording start does.
    void start_recording(SoftDriverSlot* slot, std::vector<AddressRecord>& records) {
        std::vector<AddressRecord*> list;
        int extra = 0;
        for (AddressRecord& r : records) {
            list.push_back(&r);
            extra += slot->addr_query_size_add(&r);
        }
        ASSERT_EQ(slot->addr_count_query(int(list.size()), extra), 0);
        ASSERT_EQ(slot->register_connection(), 1);
        ASSERT_EQ(slot->establish_connection(), 0);
        ASSERT_EQ(slot->modify_scan_struc(int(list.size()), list.data(), extra), 0);
        ASSERT_EQ(slot->start(), 0);
    }
    std::vector<DataPacket> packets_on(int channel) {
        std::lock_guard<std::mutex> lk(consumer_->lock());
        std::vector<DataPacket> out;
        for (const DataPacket& d : consumer_->data)
            if (d.channel == channel) out.push_back(d);
        return out;
    }
    const s5test::ScanStruc* structure_of(int channel) {
        std::lock_guard<std::mutex> lk(consumer_->lock());
        for (const s5test::ScanStruc& s : consumer_->structures)
            if (s.channel == channel) return &s;
        return nullptr;
    }

    s5test::DriverFolder folder_;
    std::vector<DriverTypeRecord> types_;
    std::unique_ptr<s5test::PacketConsumer> consumer_;
};

AddressRecord bit_of(SoftDriverSlot* slot, const AddressRecord& byte, int bit) {
    AddressRecord r = byte;
    EXPECT_EQ(slot->adr_get_split(const_cast<AddressRecord*>(&byte), bit, &r), 0);
    return r;
}

int32_t i32(const std::vector<uint8_t>& d, int32_t bit_offset) {
    int32_t v;
    memcpy(&v, d.data() + bit_offset / 8, 4);
    return v;
}

TEST_F(Marvot, TwoCopiesScanOnTheirOwnChannelsIntoTheOneQueue) {
    SoftDriverSlot* a = load_copy();
    SoftDriverSlot* b = load_copy();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->allocate_channels(a, -1, nullptr), 0);
    ASSERT_EQ(b->allocate_channels(b, -1, nullptr), 0);
    const int cha = channel_of(a), chb = channel_of(b);
    EXPECT_GE(cha, 0);
    EXPECT_NE(cha, chb);

    std::vector<AddressRecord> ra = {checked_record(a, "MD 0"), checked_record(a, "MW 4")};
    const AddressRecord eb = checked_record(b, "EB 0");
    std::vector<AddressRecord> rb = {checked_record(b, "MD 8"), eb, bit_of(b, eb, 3)};
    start_recording(a, ra);
    start_recording(b, rb);
    ASSERT_TRUE(consumer_->wait_for([&] { return consumer_->count_on(cha) >= 4 && consumer_->count_on(chb) >= 4; }));
    EXPECT_EQ(a->kill(), 0);
    EXPECT_EQ(b->kill(), 0);

    // Each structure tells the host the layout of its channel's scans.
    const s5test::ScanStruc* sa = structure_of(cha);
    const s5test::ScanStruc* sb = structure_of(chb);
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(sa->data_size, 6);  // MW, MD
    EXPECT_EQ(sb->data_size, 5);  // EB with its bit, MD
    EXPECT_EQ(sb->bit_offsets.at(&rb[2]), sb->bit_offsets.at(&rb[1]) + 3);

    // Both copies run their own simulator: each dword starts the sine anew.
    for (auto [slot_channel, md, st] : {std::tuple{cha, &ra[0], sa}, std::tuple{chb, &rb[0], sb}}) {
        SCOPED_TRACE(slot_channel);
        const std::vector<DataPacket> got = packets_on(slot_channel);
        ASSERT_GE(got.size(), 4u);
        const int32_t off = st->bit_offsets.at(md);
        EXPECT_EQ(i32(got[0].data, off), 1017);
        EXPECT_EQ(i32(got[1].data, off), 1034);
        EXPECT_EQ(i32(got[2].data, off), 1052);
        EXPECT_EQ(got[0].data.size(), size_t(st->data_size));
        for (size_t i = 1; i < got.size(); ++i) EXPECT_GT(got[i].stamp, got[i - 1].stamp);
    }
    // Stamped under the one driver lock: the queue holds them in time order.
    std::lock_guard<std::mutex> lk(consumer_->lock());
    EXPECT_TRUE(std::is_sorted(consumer_->queue_order_stamps.begin(), consumer_->queue_order_stamps.end()));
    int64_t now = 0;
    rt().get_sdrv_timestamp(&now, 0);
    EXPECT_LE(consumer_->queue_order_stamps.back(), now);
    EXPECT_GT(consumer_->queue_order_stamps.front(), 0);
}

#ifdef BRISEL_PATH
// The S5 driver beside two copies of the S7 driver: every copy scans on its
// own channel, and all their scans enter the one queue in stamp order.
TEST_F(Marvot, OneS5CopyBesideTwoS7CopiesEachOnItsOwnChannel) {
    folder_.add_file(DUNMERE_PATH, "dunmere.so");
    types_.push_back(folder_.add(BRISEL_PATH, "brisel", 592));
    SoftDriverSlot* s7a = load_copy(1);
    SoftDriverSlot* s5 = load_copy(0);
    SoftDriverSlot* s7b = load_copy(1);
    ASSERT_TRUE(s7a && s5 && s7b);
    // Two S7 copies on one station would be one connection of the bottom
    // layer; the second copy talks to a station of its own.
    using namespace drv::s7;
    S7Settings station3;
    copy_text_field(station3.connection.station, sizeof station3.connection.station, "3");
    const std::vector<uint8_t> blob = encode_s7_setup_blob(station3, -1, true);
    ASSERT_EQ(s7b->setup_update(1, s7b, blob.data(), int(blob.size()), kS7DriverVersion), 0);
    std::vector<SoftDriverSlot*> copies = {s7a, s5, s7b};
    std::vector<std::vector<AddressRecord>> records;
    for (SoftDriverSlot* slot : copies) {
        ASSERT_EQ(slot->allocate_channels(slot, -1, nullptr), 0);
        records.push_back({checked_record(slot, "MW 10"), checked_record(slot, "MB 3")});
    }
    std::vector<int> channels;
    for (size_t i = 0; i < copies.size(); ++i) {
        channels.push_back(channel_of(copies[i]));
        start_recording(copies[i], records[i]);
    }
    EXPECT_EQ(std::set<int>(channels.begin(), channels.end()).size(), 3u);
    ASSERT_TRUE(consumer_->wait_for([&] {
        for (int ch : channels)
            if (consumer_->count_on(ch) < 3) return false;
        return true;
    }));
    for (SoftDriverSlot* slot : copies) EXPECT_EQ(slot->kill(), 0);

    int id = 0;
    s5->get_name_id(&id, 1);
    EXPECT_EQ(id, kS5TypeId);
    s7a->get_name_id(&id, 1);
    EXPECT_EQ(id, 592);
    for (int ch : channels) {
        SCOPED_TRACE(ch);
        const s5test::ScanStruc* st = structure_of(ch);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->data_size, 3);  // MB, MW
        const std::vector<DataPacket> got = packets_on(ch);
        for (size_t i = 1; i < got.size(); ++i) EXPECT_GT(got[i].stamp, got[i - 1].stamp);
    }
    std::lock_guard<std::mutex> lk(consumer_->lock());
    EXPECT_TRUE(std::is_sorted(consumer_->queue_order_stamps.begin(), consumer_->queue_order_stamps.end()));
}
#endif

TEST_F(Marvot, IdentityTextsAndSerialPort) {
    SoftDriverSlot* d = load_copy();
    ASSERT_NE(d, nullptr);
    int id = 0;
    EXPECT_STREQ(d->get_name_id(&id, 1), "SIMATIC S5 (Demo)");
    EXPECT_EQ(id, kS5TypeId);
    EXPECT_EQ(d->get_version(), 0x50000);
    EXPECT_STREQ(d->get_comment_string(),
                 "Siemens SIMATIC S5\n\nDEMO - Treiber\nDie Erfassung mit diesem Treiber wird simuliert!");
    d->change_language(1);
    EXPECT_STREQ(d->get_comment_string(), "Siemens SIMATIC S5\n\nDemo - Driver\nSimulates a acquisition.");
    char text[64] = "x";
    d->get_error_text(-99, text);
    EXPECT_STREQ(text, "TIMEOUT-Error");
    d->get_error_text(-2146022, text);
    EXPECT_STREQ(text, "");
    d->create_drvname_appendix(text);
    EXPECT_STREQ(text, "COM 1");
    int port = 0, baud = 0, bits = 0, stop = 0;
    char parity = 0;
    EXPECT_EQ(d->get_comport_data(&port, &baud, &bits, &parity, &stop), 1);
    EXPECT_EQ(port, 1);
    EXPECT_EQ(baud, 9600);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(parity, 'E');
    EXPECT_EQ(stop, 2);
    EXPECT_EQ(d->get_cycle_status(), 255);
    EXPECT_EQ(d->addr_count_query(21, 0), -1);
    EXPECT_EQ(d->addr_count_query(18, 2), 0);
}

std::vector<uint8_t> blob_of(SoftDriverSlot* d, int no_channel_block) {
    int size = 0;
    DriverSetupBlob* blob = d->setup_get_actual(no_channel_block, &size);
    std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(blob), reinterpret_cast<uint8_t*>(blob) + size);
    void* block = blob;
    s5test::runtime_api().xfree_intern(&block);
    return out;
}

TEST_F(Marvot, SettingsBlobRoundTripAndRefusals) {
    SoftDriverSlot* d = load_copy();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->allocate_channels(d, -1, nullptr), 0);
    EXPECT_EQ(blob_of(d, 0).size(), 179u);
    EXPECT_EQ(blob_of(d, 1).size(), 177u);

    drv::s5::S5Settings s;
    s.serial_flags = drv::s5::with_serial_port(0x112C, 4);
    s.timeout_ms = 3000;
    s.interval_ms = 200;
    s.same_data = 0;
    s.cycle_divider = 3;
    s.options = 2;
    strcpy(s.display_name, "Presse 4");
    const std::vector<uint8_t> stored = drv::s5::encode_setup_blob(true, 40, s);
    ASSERT_EQ(d->setup_update(0, d, stored.data(), int(stored.size()), 0x50000), 0);
    EXPECT_EQ(channel_of(d), 40);
    EXPECT_EQ(blob_of(d, 0), stored);
    EXPECT_STREQ(d->get_name_id(nullptr, 0), "Presse 4");
    char text[32];
    d->create_drvname_appendix(text);
    EXPECT_STREQ(text, "COM 4");
    int port = 0, baud, bits, stop;
    char parity;
    d->get_comport_data(&port, &baud, &bits, &parity, &stop);
    EXPECT_EQ(port, 4);  // the port the settings name, as the appendix says

    // Refused whole: nothing of the stored settings changes.
    std::vector<uint8_t> s7_blob(240, 0);
    s7_blob[0] = 1;
    s7_blob[1] = 41;
    EXPECT_EQ(d->setup_update(0, d, s7_blob.data(), 240, 0x50000), drv::s5::kErrForeignBlob);
    char why[128];
    d->get_error_text(drv::s5::kErrForeignBlob, why);
    EXPECT_STREQ(why, "Die Einstellungen geh\xC3\xB6ren zu einem anderen Treiber oder sind besch\xC3\xA4" "digt.");
    EXPECT_EQ(d->setup_update(0, d, stored.data(), 178, 0x50000), drv::s5::kErrForeignBlob);
    EXPECT_EQ(d->setup_update(0, d, nullptr, 179, 0x50000), drv::s5::kErrForeignBlob);
    EXPECT_EQ(d->setup_update(0, d, stored.data(), 179, 0x50100), -7);
    EXPECT_EQ(blob_of(d, 0), stored);
    EXPECT_EQ(channel_of(d), 40);

    // An older blob keeps the display name; mode 1 limits the addresses.
    s.mode = 1;
    strcpy(s.display_name, "ignored");
    const std::vector<uint8_t> older = drv::s5::encode_setup_blob(false, -1, s);
    ASSERT_EQ(d->setup_update(1, d, older.data(), int(older.size()), 0x40000), 0);
    EXPECT_STREQ(d->get_name_id(nullptr, 0), "Presse 4");
    EXPECT_EQ(d->get_cycle_status(), 0);
    EXPECT_EQ(d->addr_count_query(9, 0), -1);
    EXPECT_EQ(d->addr_count_query(8, 0), 0);

    ASSERT_EQ(d->allocate_channels(d, -1, nullptr), 0);  // an update without channel block frees it
    ASSERT_EQ(d->register_connection(), 1);
    ASSERT_EQ(d->establish_connection(), 0);
    EXPECT_EQ(d->setup_update(0, d, stored.data(), 179, 0x50000), -3);
}

TEST_F(Marvot, SimulatorRefusesAScanItsStoreCannotHold) {
    SoftDriverSlot* d = load_copy();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->allocate_channels(d, -1, nullptr), 0);
    ASSERT_EQ(d->register_connection(), 1);
    ASSERT_EQ(d->establish_connection(), 0);
    // A host that ignores addr_count_query: 251 flag words are 502 raw bytes.
    std::vector<AddressRecord> records;
    for (int i = 0; i < 251; ++i) records.push_back(checked_record(d, ("MW " + std::to_string(i)).c_str()));
    std::vector<AddressRecord*> list;
    for (AddressRecord& r : records) list.push_back(&r);
    // The trial read takes a packet of the renewed pool.
    auto installed = [&](int count) {
        int before;
        {
            std::lock_guard<std::mutex> lk(consumer_->lock());
            before = consumer_->renewals;
        }
        EXPECT_EQ(d->modify_scan_struc(count, list.data(), 0), 0);
        return consumer_->wait_for([&] { return consumer_->renewals > before; });
    };
    ASSERT_TRUE(installed(250));
    EXPECT_EQ(d->addr_test_access(), 0);  // 500 bytes fit
    ASSERT_TRUE(installed(251));
    EXPECT_EQ(d->addr_test_access(), -1);  // refused: read as an error, never walked
}

TEST_F(Marvot, SeqSymbolFileKeepsS5RowsAndReadsTheLastRowOnce) {
    SoftDriverSlot* d = load_copy();
    ASSERT_NE(d, nullptr);
    const std::string path = folder_.folder() + "ANLAGE.SEQ";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("x\tE 1.3\tStart\tStart button\r\n"
          "x\tPW 10\tAnalog\t\n"
          "x\tPY 4\tByte\tnot read\n"
          "x\tS 12\tMerker\t\n"
          "x\tT 5\t\t\n"
          "x\t10 DW 5\tWort\tlast row",
          f);
    fclose(f);
    char p[SOFTDRV_PATH_SIZE];
    snprintf(p, sizeof p, "%s", path.c_str());
    int count = -1;
    SymbolEntry* table = d->translate_symbol_file(p, &count);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(count, 4);
    struct Row {
        const char* operand;
        const char* symbol;
        const char* comment;
        uint16_t area;
    };
    const Row rows[] = {{"E      1.3", "Start", "Start button", 0x0100},
                        {"PW    10", "Analog", "", 0x0700},
                        {"S     12", "Merker", "", 0x0300},
                        {"10 DW  5", "Wort", "last row", 0x0400}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(table[i].operand, rows[i].operand);
        EXPECT_STREQ(table[i].symbol, rows[i].symbol);
        EXPECT_STREQ(table[i].comment, rows[i].comment);
        EXPECT_EQ(table[i].area_class, rows[i].area);
    }
    EXPECT_EQ(table[4].operand[0], 0);
    void* block = table;
    rt().xfree_intern(&block);

    char missing[SOFTDRV_PATH_SIZE] = "/nonexistent/none.seq";
    count = -1;
    EXPECT_EQ(d->translate_symbol_file(missing, &count), nullptr);
    EXPECT_EQ(count, -1);
}

// Without a QApplication the dialogs cannot open: setup_win answers -2 and
// the symbol-file chooser counts as cancelled. Run in a fresh process, as
// other tests of this program create a QApplication.
TEST_F(Marvot, DialogsWithoutQApplicationAnswerWithAnErrorCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SoftDriverSlot* d = load_copy();
            char path[SOFTDRV_PATH_SIZE] = "";
            int count = 0;
            const bool no_app = QCoreApplication::instance() == nullptr;
            const bool ok = no_app && d && d->setup_win() == -2 && !d->translate_symbol_file(path, &count) &&
                            count == 0;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Marvot, SetupWinShowsTheDialogAndAppliesOnlyOk) {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "drivers_s5_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives for the whole test run
    }
    SoftDriverSlot* d = load_copy();
    ASSERT_NE(d, nullptr);
    auto play = [](const char* name, int button) {
        QTimer::singleShot(0, [name, button] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_NE(dlg, nullptr);
            if (name) dlg->findChild<QLineEdit*>(QStringLiteral("ctl1026"))->setText(QString::fromUtf8(name));
            dlg->findChild<QPushButton*>(QStringLiteral("ctl%1").arg(button))->click();
        });
    };
    play("Abgebrochen", 2);
    EXPECT_EQ(d->setup_win(), -1);
    EXPECT_STREQ(d->get_name_id(nullptr, 0), "SIMATIC S5 (Demo)");
    play("Linie 2", 1);
    EXPECT_EQ(d->setup_win(), 0);
    EXPECT_STREQ(d->get_name_id(nullptr, 0), "Linie 2");
}

}  // namespace
