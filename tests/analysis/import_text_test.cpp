// The import's text layer: lines, fields, content hints, heading names, the
// separator guess, the time and date readers and the text encoding; and
// defined results for input that is no text table at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/import/import_text.h"
#include "analysis/import/text_import.h"

using namespace korvex::analysis;
namespace fs = std::filesystem;

namespace {

// Every line of a text held in memory; the lines' raw lengths add up to
// the whole text but a byte-order mark.
std::vector<std::string> lines_of(const std::string& text) {
    ImportLineReader reader;
    reader.attach_memory(text.data(), text.size());
    std::vector<std::string> lines;
    std::string line;
    size_t raw = 0;
    for (bool first = true; reader.read_line(line, first); first = false) {
        lines.push_back(line);
        raw += reader.last_raw_length();
    }
    const bool marked = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    EXPECT_EQ(raw + (marked ? 3 : 0), text.size()) << "raw lengths";
    return lines;
}

std::string nth_line(const std::string& text, size_t n) {
    const std::vector<std::string> lines = lines_of(text);
    return n < lines.size() ? lines[n] : "<none>";
}

std::string field(const char* line, char separator, int index) {
    return std::string(get_field(line, separator, index));
}

std::string time_parts(const char* text, bool leading_missing) {
    int32_t p[4] = {-7, -7, -7, -7};
    const int n = read_time_of_day(text, p, leading_missing);
    return std::to_string(n) + ":" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
           "," + std::to_string(p[3]);
}

std::string date_parts(const char* text) {
    int32_t p[3] = {-7, -7, -7};
    const int n = read_date(text, p, true);
    return std::to_string(n) + ":" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

}  // namespace

namespace {

std::string date_time_parts(const char* field) {
    int32_t d[3] = {-7, -7, -7}, t[4] = {-7, -7, -7, -7};
    if (!read_date_time(field, d, t)) return "none";
    return std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[2]) + " " +
           std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) + "," + std::to_string(t[3]);
}

}  // namespace

TEST(ImportTextFormat, CasesOfTheFormat) {
    const std::string long_line = std::string(999, 'x') + std::string(501, 'y') + "\r\n";
    const struct {
        const char* what;
        std::function<std::string()> actual;
        std::string expected;
    } cases[] = {
        {"a;b;c has 3 fields", [] { return std::to_string(count_fields("a;b;c", ';')); }, "3"},
        {"a;b;c field 3", [] { return field("a;b;c", ';', 3); }, "a"},
        {"a;b;c field 4", [] { return field("a;b;c", ';', 4); }, "b"},
        {"a;;c field 1", [] { return field("a;;c", ';', 1); }, ""},
        {"a;;c field 2", [] { return field("a;;c", ';', 2); }, "c"},
        {"a;b; has 3 fields", [] { return std::to_string(count_fields("a;b;", ';')); }, "3"},
        {"a;b; field 2", [] { return field("a;b;", ';', 2); }, ""},
        {"empty line field 5", [] { return field("", ';', 5); }, ""},
        {"1500 characters: first piece", [&] { return std::to_string(nth_line(long_line, 0).size()); }, "999"},
        {"1500 characters: second piece", [&] { return nth_line(long_line, 1); }, std::string(501, 'y')},
        {"1500 characters: no third", [&] { return std::to_string(lines_of(long_line).size()); }, "2"},
        {"hint 12:30:45.250", [] { return std::to_string(classify_field("12:30:45.250")); }, "1"},
        {"hint 01.02.2005", [] { return std::to_string(classify_field("01.02.2005")); }, "2"},
        {"hint 1.5", [] { return std::to_string(classify_field("1.5")); }, "3"},
        {"hint 3", [] { return std::to_string(classify_field("3")); }, "3"},
        {"hint .5.6", [] { return std::to_string(classify_field(".5.6")); }, "3"},
        {"hint :1:2", [] { return std::to_string(classify_field(":1:2")); }, "3"},
        {"heading Relativzeit", [] { return std::to_string(heading_kind("Relativzeit")); }, "0"},
        {"heading Zyklus", [] { return std::to_string(heading_kind("Zyklus")); }, "0"},
        {"heading Absolutzeit", [] { return std::to_string(heading_kind("Absolutzeit")); }, "1"},
        {"heading Datum", [] { return std::to_string(heading_kind("Datum")); }, "2"},
        {"heading relativzeit", [] { return std::to_string(heading_kind("relativzeit")); }, "-1"},
        {"separator of Zeit;A;B,C", [] { return std::string(1, guess_separator("Zeit;A;B,C")); }, ";"},
        {"separator of a,b,c;d", [] { return std::string(1, guess_separator("a,b,c;d")); }, ","},
        {"separator of a\\tb\\tc,d;e", [] { return std::string(1, guess_separator("a\tb\tc,d;e")); }, "\t"},
        {"separator of a b c", [] { return std::string(1, guess_separator("a b c")); }, ";"},
        {"relative 12.7", [] { return std::to_string(relative_time_ticks("12.7")); }, "120"},
        {"relative empty", [] { return std::to_string(relative_time_ticks("")); }, "0"},
        {"relative  -25x", [] { return std::to_string(relative_time_ticks(" -25x")); }, "-250"},
        // An exponent makes the number another one: read whole, in whole ms.
        {"relative 1e3", [] { return std::to_string(relative_time_ticks("1e3")); }, "10000"},
        {"relative -2.57E+2", [] { return std::to_string(relative_time_ticks(" -2.57E+2")); }, "-2570"},
        {"relative 9.9e300", [] { return std::to_string(relative_time_ticks("9.9e300")); }, std::to_string(INT64_MAX)},
        {"relative 1e400", [] { return std::to_string(relative_time_ticks("1e400")); }, std::to_string(INT64_MAX)},
        {"relative 3e without digits", [] { return std::to_string(relative_time_ticks("3e")); }, "30"},
        {"relative 12.7ms", [] { return std::to_string(relative_time_ticks("12.7ms")); }, "120"},
        {"time 12:30:45.250", [] { return time_parts("12:30:45.250", true); }, "4:12,30,45,250"},
        {"time 12:30 keeps the rest", [] { return time_parts("12:30", true); }, "2:12,30,-7,-7"},
        {"time 7:5:3 keeps ms", [] { return time_parts("7:5:3", true); }, "3:7,5,3,-7"},
        {"time :30:45.1 in a row", [] { return time_parts(":30:45.1", true); }, "1:0,-7,-7,-7"},
        {"time :30:45.1 at the start", [] { return time_parts(":30:45.1", false); }, "4:0,30,45,1"},
        {"date 01.02.2005", [] { return date_parts("01.02.2005"); }, "3:1,2,2005"},
        {"date 24.12", [] { return date_parts("24.12"); }, "2:24,12,-7"},
        {"hint ISO date-time", [] { return std::to_string(classify_field("2026-12-13 08:00:00.000")); }, "1"},
        {"hint German date-time", [] { return std::to_string(classify_field("13.12.2026 08:00:00,250")); }, "1"},
        {"date-time ISO", [] { return date_time_parts("2026-12-13 08:00:00.000"); }, "13,12,2026 8,0,0,0"},
        {"date-time ISO with T", [] { return date_time_parts("2026-12-13T23:59:58.5"); }, "13,12,2026 23,59,58,500"},
        {"date-time German", [] { return date_time_parts("13.12.2026 08:00:00,250"); }, "13,12,2026 8,0,0,250"},
        {"date-time without seconds", [] { return date_time_parts("1.2.2005 7:05"); }, "1,2,2005 7,5,0,0"},
        {"date-time: a date alone", [] { return date_time_parts("13.12.2026"); }, "none"},
        {"date-time: a time alone", [] { return date_time_parts("08:00:00.000"); }, "none"},
        {"date-time: words", [] { return date_time_parts("am 13.12.2026"); }, "none"},
        {"decimal comma 20,25", [] { return with_decimal_point("20,25"); }, "20.25"},
        {"decimal comma 1.234,5", [] { return with_decimal_point("1.234,5"); }, "1234.5"},
        {"grouping comma 1,234.5", [] { return with_decimal_point("1,234.5"); }, "1234.5"},
        {"point kept 1.5", [] { return with_decimal_point("1.5"); }, "1.5"},
        {"fraction 20,25", [] { return std::to_string(has_fraction("20,25")); }, "1"},
        {"fraction 1.5", [] { return std::to_string(has_fraction("1.5")); }, "1"},
        {"no fraction 17", [] { return std::to_string(has_fraction("17")); }, "0"},
        {"no fraction E 0.1", [] { return std::to_string(has_fraction("E 0.1x")); }, "1"},
        {"no fraction 1.2.3", [] { return std::to_string(has_fraction("1.2.3")); }, "0"},
        {"BOM skipped", [] { return nth_line("\xEF\xBB\xBFRelativzeit;A\n0;1\n", 0); }, "Relativzeit;A"},
        {"BOM only at the start", [] { return nth_line("a\n\xEF\xBB\xBF" "b\n", 1); }, "\xEF\xBB\xBF" "b"},
        {"Windows-1252 heading", [] { return nth_line("Relativzeit;Z\xE4hler\r\n0;1\r\n", 0); },
         "Relativzeit;Z\xC3\xA4hler"},
        {"UTF-8 heading kept", [] { return nth_line("Z\xC3\xA4hler\n", 0); }, "Z\xC3\xA4hler"},
        {"Windows-1252 euro and quotes", [] { return nth_line("\x80\x93\x81\n", 0); },
         "\xE2\x82\xAC\xE2\x80\x9C\xC2\x81"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual(), c.expected) << c.what;
}

// Input that is no text table still reads to defined lines.
TEST(ImportTextFormat, BadInputGivesDefinedLines) {
    const std::string megabyte(1 << 20, 'z');
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty file", "", {}},
        {"empty lines", "\n\r\n\n", {"", "", ""}},
        {"separators only", ";;;\n", {";;;"}},
        {"heading only, no line end", "Relativzeit;A", {"Relativzeit;A"}},
        {"lone CR ends the text of its piece", "a\rb\nc\n", {"a", "c"}},
        {"NUL bytes stay in the line", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"line of exactly 999 and its end", std::string(999, 'q') + "\r\nr\n", {std::string(999, 'q'), "r"}},
        {"CR LF split by the cut", std::string(998, 'q') + "\r\nr", {std::string(998, 'q'), "r"}},
        {"lines of 998 with LF and with CR LF", std::string(998, 'q') + "\n" + std::string(998, 'p') + "\r\n",
         {std::string(998, 'q'), std::string(998, 'p')}},
        {"line of 999 with LF, then a cut one", std::string(999, 'q') + "\n" + std::string(1000, 'p') + "\n",
         {std::string(999, 'q'), std::string(999, 'p'), "p"}},
        {"Windows-1252 beside UTF-8", "\xE4;1\r\n\xC3\xA4;2\r\n", {"\xC3\xA4;1", "\xC3\xA4;2"}},
        {"CR CR LF", "a\r\r\nb\n", {"a", "b"}},
    };
    // Alone, and after a first line (which alone looks for a byte-order mark).
    for (const auto& c : cases) {
        EXPECT_EQ(lines_of(c.text), c.lines) << c.what;
        std::vector<std::string> after = {"kopf"};
        after.insert(after.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines_of("kopf\n" + c.text), after) << c.what;
    }

    // A megabyte line arrives in pieces of 999, every piece but the last cut.
    ImportLineReader reader;
    const std::string text = megabyte + "\n";
    reader.attach_memory(text.data(), text.size());
    std::string line;
    size_t total = 0, pieces = 0;
    for (bool first = true; reader.read_line(line, first); first = false) {
        ++pieces;
        total += line.size();
        EXPECT_EQ(reader.last_cut(), total < megabyte.size());
    }
    EXPECT_EQ(total, megabyte.size());
    EXPECT_EQ(pieces, (megabyte.size() + 998) / 999);

    // UTF-16 (with its byte-order mark) shows up as NUL bytes.
    const std::string utf16("\xFF\xFE" "a\0;\0b\0\r\0\n\0", 12);
    reader.attach_memory(utf16.data(), utf16.size());
    ASSERT_EQ(reader.read_line(line, true), 1);
    EXPECT_TRUE(reader.last_had_nul());

    // A huge field is held whole by the field functions.
    const std::string huge = "0;" + megabyte + ";1";
    EXPECT_EQ(get_field(huge, ';', 1).size(), megabyte.size());
    EXPECT_EQ(classify_field(huge), kColumnSignal);
}

TEST(ImportTextFormat, NumbersSaturateInsteadOfOverflowing) {
    EXPECT_EQ(read_decimal64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(read_decimal64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(read_decimal64("99999999999999999999999"), INT64_MAX);
    EXPECT_EQ(read_decimal64("-99999999999999999999999"), INT64_MIN);
    EXPECT_EQ(read_decimal32("4294967296"), INT32_MAX);
    EXPECT_EQ(read_decimal32("\t+17:"), 17);
    EXPECT_EQ(relative_time_ticks("922337203685477581"), INT64_MAX);
    EXPECT_EQ(relative_time_ticks("-922337203685477581"), INT64_MIN);

    // Every length of digit run up to 30, against a sum in 128 bits that
    // stops growing past the range; with leading zeros, signs and a tail.
    uint32_t seed = 99;
    for (size_t length = 1; length <= 30; ++length) {
        for (int draw = 0; draw < 30; ++draw) {
            std::string digits;
            for (size_t k = 0; k < length; ++k) {
                seed = seed * 1103515245u + 12345u;
                digits += char('0' + (draw == 0 ? 9 : draw == 1 ? (k == 0 ? 0 : 9) : int((seed >> 16) % 10)));
            }
            for (const char* sign : {"", "-", "+", " -"}) {
                const bool negative = std::strchr(sign, '-') != nullptr;
                __int128 sum = 0;
                for (const char d : digits) sum = std::min<__int128>(sum * 10 + (d - '0'), __int128(1) << 70);
                if (negative) sum = -sum;
                const int64_t expected = int64_t(std::clamp<__int128>(sum, INT64_MIN, INT64_MAX));
                EXPECT_EQ(read_decimal64(sign + digits + ";7"), expected) << sign << digits;
            }
        }
    }
}

// A UTF-8 character that straddles the 999th byte moves whole to the next
// piece, so neither piece turns into Windows-1252.
TEST(ImportTextFormat, CutNeverSplitsAUtf8Character) {
    const std::string text = std::string(998, 'a') + "\xC3\xA4" + "b\n";
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(998, 'a'));
    EXPECT_EQ(lines[1], "\xC3\xA4" "b");
}

// A sequence's verdict does not depend on where it stands among plain
// ASCII: before, inside or after a run of eight bytes, and at the very end.
TEST(ImportTextFormat, Utf8VerdictHoldsAtEveryPlaceInAsciiText) {
    const struct {
        const char* bytes;
        bool valid;
    } sequences[] = {
        {"\xC3\xA4", true},          {"\xE2\x82\xAC", true},     {"\xF0\x9F\x98\x80", true},
        {"\x80", false},             {"\xC3", false},             {"\xC3\x28", false},
        {"\xC0\xAF", false},         {"\xE0\x80\xAF", false},     {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\xFF", false},             {"\xE4hler", false},
    };
    for (const auto& s : sequences) {
        for (size_t before = 0; before <= 17; ++before) {
            for (size_t after : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9)}) {
                const std::string text = std::string(before, 'a') + s.bytes + std::string(after, 'b');
                EXPECT_EQ(is_valid_utf8(text), s.valid) << before << " + " << s.bytes << " + " << after;
            }
        }
    }
    for (size_t n = 0; n <= 33; ++n) EXPECT_TRUE(is_valid_utf8(std::string(n, 'x'))) << n;
}

// A CR, a NUL or a Windows-1252 byte at every place of lines of up to 24
// characters, ended by LF or CR LF, read as the obvious rule says: a lone CR
// ends the line's text, a NUL stays and is reported, the byte becomes its
// UTF-8 character.
TEST(ImportTextFormat, ALinesOddByteIsReadWhereverItLies) {
    for (const char odd : {'\r', '\0', '\xE9', 'x'}) {
        for (size_t length = 1; length <= 24; ++length) {
            for (size_t at = 0; at < length; ++at) {
                for (const char* end : {"\n", "\r\n"}) {
                    std::string body(length, 'a');
                    for (size_t k = 0; k < length; ++k) body[k] = char('a' + k % 26);
                    body[at] = odd;
                    std::string expected = body;
                    if (odd == '\r') expected.resize(at);
                    if (odd == '\xE9') expected.replace(at, 1, "\xC3\xA9");
                    const std::string text = "kopf\n" + body + end + "next\n";
                    ImportLineReader reader;
                    reader.attach_memory(text.data(), text.size());
                    std::string line;
                    ASSERT_EQ(reader.read_line(line, true), 1);
                    ASSERT_EQ(reader.read_line(line, false), 1);
                    const std::string where = "byte " + std::to_string(int(static_cast<unsigned char>(odd))) +
                                              " at " + std::to_string(at) + " of " + std::to_string(length);
                    EXPECT_EQ(line, expected) << where;
                    EXPECT_EQ(reader.last_had_nul(), odd == '\0') << where;
                    EXPECT_FALSE(reader.last_cut()) << where;
                    EXPECT_EQ(reader.last_raw_length(), body.size() + std::strlen(end)) << where;
                    ASSERT_EQ(reader.read_line(line, false), 1);
                    EXPECT_EQ(line, "next") << where;
                }
            }
        }
    }
}

// The fields of a line, against splitting at each separator one by one.
TEST(ImportTextFormat, SplitFieldsGivesEveryFieldBetweenSeparators) {
    const auto reference = [](const std::string& line, char separator) {
        std::vector<std::string> out(1);
        for (const char c : line) {
            if (c == separator)
                out.emplace_back();
            else
                out.back() += c;
        }
        return out;
    };
    const struct {
        std::string line;
        char separator;
    } cases[] = {
        {"", ';'},           {";", ';'},          {";;", ';'},            {"a", ';'},
        {"a;b;c", ';'},      {";a;;b;", ';'},      {"12;1,5;-3", ';'},     {"1,5;2", ','},
        {"a\tb\t\tc", '\t'}, {"a b;c", ' '},       {std::string(1000, ';'), ';'},
        {"Relativzeit;B0;B1;B2;B3;B4;B5;B6;B7;MW 20;Wert", ';'},
    };
    std::vector<std::string_view> fields{"left over"};
    for (const auto& c : cases) {
        split_fields(c.line, c.separator, fields);
        EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), reference(c.line, c.separator)) << c.line;
    }
    // Separators at every place of lines up to 40 characters, beside bytes
    // one bit away from them and bytes with the high bit set, for the
    // separators a table uses.
    uint32_t seed = 12345;
    for (const char separator : {';', ',', '\t', ' '}) {
        const char pool[] = {separator, 'a', '0', char(separator ^ 1), char(separator | 0x80), '\xFF', '\0'};
        for (size_t length = 0; length <= 40; ++length) {
            for (int draw = 0; draw < 40; ++draw) {
                std::string line(length, 'x');
                for (char& ch : line) {
                    seed = seed * 1103515245u + 12345u;
                    ch = pool[(seed >> 16) % std::size(pool)];
                }
                split_fields(line, separator, fields);
                ASSERT_EQ(std::vector<std::string>(fields.begin(), fields.end()), reference(line, separator))
                    << "length " << length << ", separator " << int(separator);
            }
        }
    }
}

// The engine's file members: the same lines from a file, rewinding with
// continue 0, and the out line left alone at the end.
TEST(ImportTextFormat, EngineReadsLinesOfAFile) {
    const fs::path path = fs::temp_directory_path() / ("import_text_" + std::to_string(::getpid()) + ".csv");
    {
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBFRelativzeit;MW 2\r\n0;17\r\n10;18";
    }
    CTextImport engine;
    std::string line = "unchanged";
    EXPECT_EQ(engine.ReadLine(line, 0), 0);
    EXPECT_EQ(line, "unchanged");
    EXPECT_EQ(engine.OpenFile((path.string() + ".missing")), 0);
    ASSERT_EQ(engine.OpenFile(path.string()), 1);
    std::vector<std::string> lines;
    for (uint8_t more = 0; engine.ReadLine(line, more); more = 1) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"Relativzeit;MW 2", "0;17", "10;18"}));
    EXPECT_EQ(line, "10;18");
    ASSERT_EQ(engine.ReadLine(line, 0), 1);
    EXPECT_EQ(line, "Relativzeit;MW 2");
    EXPECT_EQ(CTextImport::GetField(line, ';', 1), "MW 2");
    engine.CloseFile();
    EXPECT_EQ(engine.ReadLine(line, 1), 0);
    fs::remove(path);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The fuzz target's body over its seed corpus: it aborts on any disagreement.
TEST(ImportTextFormat, FuzzBodyPassesItsSeeds) {
    size_t seeds = 0;
    for (const auto& entry : fs::directory_iterator(TEXT_IMPORT_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        ++seeds;
    }
    EXPECT_GT(seeds, 0u);
}

// ISO times with a zone come in as this machine's local times (here a
// fixed UTC+1); a zone no one reads refuses the field.
TEST(ImportTextFormat, ZonedTimesBecomeLocalTimes) {
    const char* before = std::getenv("TZ");
    const std::string kept = before ? before : "";
    setenv("TZ", "XYZ-1", 1);
    tzset();
    const struct {
        const char* field;
        bool read;
        std::vector<int32_t> date, time;
    } cases[] = {
        {"2026-12-13T08:00:00Z", true, {13, 12, 2026}, {9, 0, 0, 0}},
        {"2026-12-13T08:00:00.500+01:00", true, {13, 12, 2026}, {8, 0, 0, 500}},
        {"2026-12-13T23:30:00.25-0130", true, {14, 12, 2026}, {2, 0, 0, 250}},
        {"2026-12-31T23:00:00+00", true, {1, 1, 2027}, {0, 0, 0, 0}},
        {"2026-12-13 08:00:00.000", true, {13, 12, 2026}, {8, 0, 0, 0}},  // no zone: as written
        {"2026-12-13T08:00:00 CET", false, {}, {}},
        {"2026-12-13T08:00:00+1", false, {}, {}},
        {"2026-12-13T08:00:00+25:00", false, {}, {}},
    };
    for (const auto& c : cases) {
        int32_t date[3] = {-1, -1, -1}, time[4] = {-1, -1, -1, -1};
        EXPECT_EQ(read_date_time(c.field, date, time), c.read) << c.field;
        if (!c.read) continue;
        EXPECT_EQ(std::vector<int32_t>(date, date + 3), c.date) << c.field;
        EXPECT_EQ(std::vector<int32_t>(time, time + 4), c.time) << c.field;
    }
    // A zoned time is an absolute time of the column proposal.
    EXPECT_EQ(classify_field("2026-12-13T08:00:00Z"), kColumnAbsoluteTime);
    if (before)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ImportTextFormat, FractionDigitsAsTheDecimalMarkIsRead) {
    const struct {
        const char* field;
        int digits;
    } cases[] = {{"20,25", 2}, {"1,5", 1}, {"-0,125", 3}, {"1.234,50", 2}, {"1,234.5", 1}, {"7", 0}, {"", 0}, {"3.", 0}};
    for (const auto& c : cases) EXPECT_EQ(fraction_digits(c.field), c.digits) << c.field;
}
