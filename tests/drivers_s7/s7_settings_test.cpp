// The S7 driver's settings blob and what the settings dialog commits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "s7/s7_settings.h"
#include "s7/s7_setup_model.h"
#include "s7/s7_strings.h"

using namespace drv::s7;

namespace {

S7Settings sample() {
    S7Settings s;
    copy_text_field(s.connection.station, sizeof s.connection.station, "12");
    s.connection.segment_id = 3;
    s.connection.slot = 2;
    s.connection.rack = 1;
    s.timeout_ms = 2500;
    s.interval_ms = 500;
    s.same_data = 0;
    s.mode = 1;
    s.options = 5;
    copy_text_field(s.display_name, sizeof s.display_name, "Press line");
    return s;
}

bool same(const S7Settings& a, const S7Settings& b) {
    return std::memcmp(&a.connection, &b.connection, sizeof a.connection) == 0 && a.timeout_ms == b.timeout_ms &&
           a.interval_ms == b.interval_ms && a.same_data == b.same_data && a.mode == b.mode &&
           a.options == b.options && std::strcmp(a.display_name, b.display_name) == 0;
}

int32_t get32(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

}  // namespace

TEST(S7Blob, LayoutWithAndWithoutChannelBlock) {
    const S7Settings s = sample();
    const std::vector<uint8_t> with = encode_s7_setup_blob(s, 35, false);
    ASSERT_EQ(with.size(), 240u);
    EXPECT_EQ(with[0], 1);
    EXPECT_EQ(with[1], 35);
    EXPECT_EQ(with[2], 1);  // mode
    EXPECT_EQ(with[3], 5);  // options
    EXPECT_EQ(get32(with, 4), 0) << "no bottom-layer part";
    const size_t part = 8;
    for (size_t i = 0; i < 32; ++i) ASSERT_EQ(with[part + i], 0) << "reserved " << i;
    EXPECT_STREQ(reinterpret_cast<const char*>(&with[part + 32]), "12");
    EXPECT_EQ(with[part + 92], 3);
    EXPECT_EQ(with[part + 93], 2);
    EXPECT_EQ(with[part + 94], 1);
    EXPECT_EQ(get32(with, part + 95), 2500);
    EXPECT_EQ(get32(with, part + 99), 500);
    EXPECT_EQ(with[part + 103], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(&with[part + 104]), "Press line");

    const std::vector<uint8_t> no_channel = encode_s7_setup_blob(s, -1, false);
    ASSERT_EQ(no_channel.size(), 240u) << "one byte stays unused";
    EXPECT_EQ(no_channel[0], 0);
    EXPECT_EQ(no_channel[1], 1) << "mode right behind the empty channel block";
    EXPECT_EQ(no_channel.back(), 0);
    EXPECT_EQ(encode_s7_setup_blob(s, 35, true).size(), 238u);
}

TEST(S7Blob, RoundTripAndVersions) {
    const S7Settings s = sample();
    const S7Settings defaults;
    const std::vector<uint8_t> blob = encode_s7_setup_blob(s, 35, false);
    S7BlobContents c = decode_s7_setup_blob(blob.data(), int(blob.size()), kS7DriverVersion, false, defaults);
    ASSERT_EQ(c.status, S7BlobStatus::kApplied) << c.message;
    EXPECT_TRUE(same(c.settings, s));
    EXPECT_EQ(c.channels, std::vector<uint8_t>{35});
    EXPECT_TRUE(c.has_display_name);

    // A driver of version 4 stored no display name: the current one stays.
    c = decode_s7_setup_blob(blob.data(), int(blob.size()), 0x40000, false, defaults);
    ASSERT_EQ(c.status, S7BlobStatus::kApplied);
    EXPECT_STREQ(c.settings.display_name, kS7FixedName);
    EXPECT_EQ(c.settings.interval_ms, 500);

    for (unsigned newer : {0x60000u, 0x50100u}) {
        c = decode_s7_setup_blob(blob.data(), int(blob.size()), newer, false, defaults);
        EXPECT_EQ(c.status, S7BlobStatus::kNewerVersion) << std::hex << newer;
        EXPECT_TRUE(same(c.settings, defaults));
    }
    const std::vector<uint8_t> bare = encode_s7_setup_blob(s, 35, true);
    c = decode_s7_setup_blob(bare.data(), int(bare.size()), kS7DriverVersion, true, defaults);
    EXPECT_TRUE(same(c.settings, s));
    EXPECT_TRUE(c.channels.empty());
}

TEST(S7Blob, OlderLayoutOfVersion1) {
    std::vector<uint8_t> blob(1 + 6 + kS7OldDriverPartSize, 0);  // no channel held
    uint8_t* part = &blob[7];
    part[32] = 5;  // MPI address
    part[33] = 1;
    part[34] = 2;
    part[35] = 3;
    const int32_t timeout = 3000, interval = 200;
    std::memcpy(part + 36, &timeout, 4);
    std::memcpy(part + 40, &interval, 4);
    part[44] = 1;
    for (unsigned v : {0x10000u, 0x10100u}) {
        const S7BlobContents c = decode_s7_setup_blob(blob.data(), int(blob.size()), v, false, S7Settings());
        ASSERT_EQ(c.status, S7BlobStatus::kApplied) << c.message;
        EXPECT_STREQ(c.settings.connection.station, "5");
        EXPECT_EQ(c.settings.connection.segment_id, 1);
        EXPECT_EQ(c.settings.connection.slot, 2);
        EXPECT_EQ(c.settings.connection.rack, 3);
        EXPECT_EQ(c.settings.timeout_ms, 3000);
        EXPECT_EQ(c.settings.interval_ms, 200);
        EXPECT_FALSE(c.has_display_name);
    }
}

TEST(S7Blob, ShortOrBrokenBlocksFallBackToDefaults) {
    const std::vector<uint8_t> blob = encode_s7_setup_blob(sample(), 35, false);
    std::vector<uint8_t> huge_b = blob;
    huge_b[4] = 0xFF;  // bottom-layer size beyond the block
    std::vector<uint8_t> negative_b = blob;
    negative_b[7] = 0x80;
    std::vector<uint8_t> bad_count = blob;
    bad_count[0] = 7;
    const struct {
        const char* what;
        const uint8_t* data;
        int size;
    } cases[] = {
        {"null", nullptr, 240},
        {"empty", blob.data(), 0},
        {"cut in the driver part", blob.data(), 200},
        {"cut in the head", blob.data(), 5},
        {"bottom-layer size too large", huge_b.data(), int(huge_b.size())},
        {"negative bottom-layer size", negative_b.data(), int(negative_b.size())},
        {"seven channels", bad_count.data(), int(bad_count.size())},
    };
    S7Settings current = sample();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const S7BlobContents r = decode_s7_setup_blob(c.data, c.size, kS7DriverVersion, false, current);
        EXPECT_EQ(r.status, S7BlobStatus::kFellBack);
        EXPECT_FALSE(r.message.empty());
        EXPECT_TRUE(same(r.settings, S7Settings()));
    }
}

TEST(S7SetupModel, ShowsTheSettingsAndCommitsWhatOkReads) {
    S7Settings s = sample();
    s.interval_ms = 1234;  // not a choice: empty selection
    S7SetupModel m(s, false, kLanguageOffsetGerman, "");
    EXPECT_EQ(m.station, "12");
    EXPECT_EQ(m.interval_text, "");
    EXPECT_TRUE(m.cycle_exact);
    EXPECT_TRUE(m.check_beb && !m.plc_stop && m.timestamps);
    EXPECT_FALSE(m.interval_enabled());
    EXPECT_TRUE(m.options_enabled());
    EXPECT_EQ(m.add_button_text(), "Hinzufügen...");

    m.cycle_exact = false;
    m.interval_text = "unknown";
    BlConnection tried{};
    S7SetupModel::CommitResult r = m.commit([&](const BlConnection& c) {
        tried = c;
        return 1;
    });
    ASSERT_EQ(r.result, S7SetupModel::Commit::kOk) << r.message;
    EXPECT_STREQ(tried.station, "12");
    EXPECT_EQ(r.settings.mode, 0);
    EXPECT_EQ(r.settings.interval_ms, 1234) << "an unknown text keeps the old interval";
    EXPECT_EQ(r.settings.options, 5);

    m.interval_text = "2 s";
    EXPECT_EQ(m.commit([](const BlConnection&) { return 1; }).settings.interval_ms, 2000);
    m.cycle_exact = true;
    EXPECT_EQ(m.commit([](const BlConnection&) { return 1; }).settings.interval_ms, 0) << "mode 1 reads no interval";
}

TEST(S7SetupModel, RefusalsOfOk) {
    const struct {
        const char* station;
        const char* segment;
        int dry_run;
        S7SetupModel::Commit result;
        const char* message;
    } cases[] = {
        {"1234", "0", 1, S7SetupModel::Commit::kInvalidStation, "Ungültige Stationsadresse"},
        {"", "0", 1, S7SetupModel::Commit::kEmptyStation, "Adresse darf nicht 0 sein!"},
        {"2", "0", 0, S7SetupModel::Commit::kInUse, "Adresse wird bereits benutzt!"},
        {"2", "256", 1, S7SetupModel::Commit::kBadNumber, "Please enter an integer between 0 and 255."},
        {"2", "x", 1, S7SetupModel::Commit::kBadNumber, "Please enter an integer between 0 and 255."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        S7SetupModel m(S7Settings(), false, kLanguageOffsetGerman, "");
        m.station = c.station;
        m.segment = c.segment;
        const S7SetupModel::CommitResult r = m.commit([&](const BlConnection&) { return c.dry_run; });
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.caption, "Fehler");
    }
}

TEST(S7Strings, LanguagesFallBackToGerman) {
    EXPECT_EQ(s7_text(kLanguageOffsetEnglish, 5), "Demo - Driver\nSimulates a acquisition.");
    EXPECT_EQ(s7_text(kLanguageOffsetFrench, 13), "Note");
    EXPECT_EQ(s7_text(kLanguageOffsetEnglish, 32), "Invalid station address");
    EXPECT_EQ(s7_string(47), nullptr);
}

// The notice of what recording inside the PLC changes there names the PLC
// with each language's own word (AG, PLC, API), never the German one
// translated letter by letter ("AD") or left in French; each text starts at
// its first word, the notice setting it apart from the list of blocks.
TEST(S7Strings, PlcChangeNoticeNamesThePlcInEachLanguage) {
    struct Language {
        int offset;
        const char* plc;
        std::vector<const char*> foreign;
    };
    const Language languages[] = {{kLanguageOffsetGerman, "AG", {" AD", "PLC", "API"}},
                                  {kLanguageOffsetEnglish, "PLC", {" AD", " AD:", " AG", "resons"}},
                                  {kLanguageOffsetFrench, "API", {" AD", "AG", "PLC", "\xC2\xB4"}}};
    for (const Language& l : languages) {
        bool named = false;
        for (int k : {10, 12, 14, 15}) {
            const std::string text = s7_text(l.offset, k);
            ASSERT_FALSE(text.empty()) << l.offset << "+" << k;
            EXPECT_NE(text.front(), '\t') << l.offset << "+" << k;
            for (const char* word : l.foreign) EXPECT_EQ(text.find(word), std::string::npos) << l.offset << "+" << k << ": " << text;
            named = named || text.find(l.plc) != std::string::npos;
        }
        EXPECT_TRUE(named) << l.offset;
    }
}
