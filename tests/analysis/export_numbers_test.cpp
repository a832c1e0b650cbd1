// The export's numbers without printf: each text compared with printf's for
// the same conversion, over a table of values (negatives, zeros, halves
// that round, the largest exported magnitudes, the smallest fractions),
// every decimal count the export writes and every pad width of its clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "analysis/export/export_numbers.h"
#include "analysis/export/text_export.h"

using namespace korvex::analysis;

namespace {

std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

const double kValues[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.5,
                          -0.5,
                          1.5,
                          2.5,
                          0.125,
                          2.675,
                          -2.675,
                          0.1,
                          1.0 / 3.0,
                          -2.0 / 3.0,
                          65535.999,
                          4294967295.0,
                          -2147483648.0,
                          123456789.5,
                          1e-7,
                          -1e-7,
                          5e-31,
                          4.9e-324,
                          1e17 + 3.0,
                          999999999999999872.0,
                          -999999999999999872.0,
                          1e300,
                          -DBL_MAX};

}  // namespace

TEST(ExportNumbers, FixedDecimalsAreThoseOfPrintf) {
    for (const double v : kValues)
        for (int decimals = 0; decimals <= 30; ++decimals) {
            std::string out = "x";
            append_fixed(out, v, decimals);
            EXPECT_EQ(out, "x" + printf_text("%.*f", decimals, v)) << v << " with " << decimals;
        }
    for (const double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()})
        for (int decimals : {0, 2, 30}) {
            std::string out;
            append_fixed(out, v, decimals);
            EXPECT_EQ(out, printf_text("%.*f", decimals, v)) << v << " with " << decimals;
        }
}

TEST(ExportNumbers, WholeAndPaddedNumbersAreThoseOfPrintf) {
    const int64_t values[] = {0,     5,      9,     10,   99,   100,  999,  1000,      1234,      9999,     10000,
                              30828, 99999,  100000, -1,   -5,   -99,  -100, -1000,     INT32_MIN, INT32_MAX, INT64_MIN,
                              INT64_MAX};
    for (const int64_t v : values) {
        std::string out = "x";
        append_decimal(out, v);
        EXPECT_EQ(out, "x" + printf_text("%" PRId64, v));
        for (int width : {1, 2, 3, 4, 5}) {
            out = "x";
            append_zero_padded(out, v, width);
            EXPECT_EQ(out, "x" + printf_text("%0*" PRId64, width, v)) << v << " in " << width;
        }
    }
}

// A decimal-format signal's value: printf's "%.*f" with at least the
// display's decimals (at most 30), and more while the text is further from
// the value than its twelfth significant digit (a scaling's fraction is not
// cut); "%lld" for a whole value shown without decimals. Whatever the sign
// and size below 1e18.
TEST(ExportNumbers, DecimalFormatValuesAreThoseOfPrintf) {
    const auto expected_text = [](double v, int digits) {
        int d = std::min(digits, 30);
        for (; d < 30; ++d)
            if (std::fabs(std::strtod(printf_text("%.*f", d, v).c_str(), nullptr) - v) <= std::fabs(v) * 5e-12) break;
        return d == 0 ? printf_text("%lld", static_cast<long long>(v)) : printf_text("%.*f", d, v);
    };
    for (const int format : {kExportFormatUnsigned, kExportFormatSigned})
        for (const double v : kValues) {
            if (std::fabs(v) >= 1e18) continue;  // the driver's text
            for (int digits : {0, 1, 2, 3, 7, 15, 30, 31, 255}) {
                AddressRecord r{};
                r.type = kAddrTypeDword;
                r.value_format = uint16_t(format);
                r.display_digits = uint8_t(digits);
                r.new_value = 1;
                r.scaled_value = v;
                const std::string expected = expected_text(v, digits);
                EXPECT_EQ(FormatExportValue(r), expected) << v << " with " << digits;
                std::string appended = ";";
                AppendExportValue(appended, r);
                EXPECT_EQ(appended, ";" + expected);
            }
        }
}
