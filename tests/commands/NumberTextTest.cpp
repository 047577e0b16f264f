/*
 * Checks that ParseInteger and ParseDecimal accept text only when the whole view is a plain number
 * within inclusive bounds, and otherwise give nullopt. Each named case feeds one call.
 */
#include "commands/NumberText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvek {
namespace {

// A nullopt expectation means the text must be rejected.
struct IntegerCase {
    const char* name;
    std::string_view text;
    std::int64_t least;
    std::int64_t most;
    std::optional<std::int64_t> expected;
};

TEST(ParseInteger, TakesTheWholeTextWithinItsRange)
{
    // The last case holds only "12" of "1234", so the parser must stop at the view's end and not
    // read on to a terminating zero.
    const IntegerCase cases[] = {
        {"inside", "12", 0, 100, 12},
        {"at the least", "-5", -5, 5, -5},
        {"at the most", "5", -5, 5, 5},
        {"below", "-6", -5, 5, std::nullopt},
        {"above", "101", 0, 100, std::nullopt},
        {"empty", "", 0, 100, std::nullopt},
        {"trailing text", "12a", 0, 100, std::nullopt},
        {"fraction", "1.5", 0, 100, std::nullopt},
        {"beyond 64 bits", "99999999999999999999", 0, 100, std::nullopt},
        {"view shorter than its text", std::string_view("1234").substr(0, 2), 0, 100, 12},
    };
    for (const IntegerCase& c : cases) EXPECT_EQ(ParseInteger(c.text, c.least, c.most), c.expected) << c.name;
}

struct DecimalCase {
    const char* name;
    std::string text;
    std::size_t viewLength;  // how much of text the view holds
    std::optional<double> expected;
};

TEST(ParseDecimal, TakesTheWholeTextWithinItsRange)
{
    // Exponent forms are rejected. With a view of 3, "2.59" is read as 2.5, and 400 nines exceed
    // the upper bound.
    const DecimalCase cases[] = {
        {"whole", "12", 2, 12.0},
        {"fraction", "0.25", 4, 0.25},
        {"at the most", "100", 3, 100.0},
        {"above", "100.5", 5, std::nullopt},
        {"below", "-0.5", 4, std::nullopt},
        {"exponent", "1e2", 3, std::nullopt},
        {"empty", "", 0, std::nullopt},
        {"trailing text", "2.5x", 4, std::nullopt},
        {"four hundred nines", std::string(400, '9'), 400, std::nullopt},
        {"view shorter than its text", "2.59", 3, 2.5},
    };
    // Every decimal case uses the bounds 0 to 100, so "100" passes and "100.5" fails.
    for (const DecimalCase& c : cases)
        EXPECT_EQ(ParseDecimal(std::string_view(c.text).substr(0, c.viewLength), 0, 100), c.expected) << c.name;
}

}  // namespace
}  // namespace orvek
