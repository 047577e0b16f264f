/*
 * Tests how passing frames built by the ReportFrames helpers become records, and how PassingLog
 * files them. The log keeps marks, gaps, damaged entries, and per-transponder and per-link
 * tallies. It also tests how records become CSV rows. Each test sets only the PassingFields it
 * checks and leaves the rest at the helper's defaults, and checks that Clear empties the
 * collections it looked at.
 */
#include "monitoring/PassingCsv.h"
#include "monitoring/PassingLog.h"
#include "tests/monitoring/ReportFrames.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

using test::PassingFields;
using test::PassingFrame;

TEST(PassingFromFrame, ReadsEveryField)
{
    PassingFields fields;
    fields.readerId = 3;
    fields.progressive = 0x01020304;
    fields.transponder = 0xFFFFFFFE;
    fields.tempo = 0xFFFFFF9C;
    fields.redundancy = 300;
    fields.battery = 1;
    fields.code = 90;
    // 1234 is the receive time in milliseconds and lands unchanged in receivedMs.
    const auto record = PassingFromFrame(PassingFrame(fields), 1234);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->receivedMs, 1234);
    EXPECT_EQ(record->readerId, 3);
    EXPECT_EQ(record->code, 90);
    EXPECT_EQ(record->progressive, 0x01020304u);
    // Transponder and tempo are stored unsigned; casting shows the two's-complement values -2 and
    // -100 that 0xFFFFFFFE and 0xFFFFFF9C carry.
    EXPECT_EQ(static_cast<std::int32_t>(record->transponder), -2);
    EXPECT_EQ(static_cast<std::int32_t>(record->tempo), -100);
    EXPECT_EQ(record->redundancy, 300);
    EXPECT_TRUE(record->LowBattery());
    // Year and minute come from the helper's default clock, which this test does not set.
    EXPECT_EQ(record->clock.year, 26);
    EXPECT_EQ(record->clock.minute, 30);
}

TEST(PassingFromFrame, RefusesOtherCodesAndShortFrames)
{
    std::vector<std::uint8_t> frame = PassingFrame({});
    // Byte 1 is overwritten with 81, a code PassingFromFrame must refuse.
    frame[1] = 81;
    EXPECT_FALSE(PassingFromFrame(frame, 0));
    const std::vector<std::uint8_t> whole = PassingFrame({});
    // Every prefix from empty up to two bytes short of the full frame must be refused.
    for (std::size_t size = 0; size < whole.size() - 2; ++size) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(PassingFromFrame(cut, 0)) << size << " bytes";
    }
}

TEST(PassingLog, KeepsGapsRepeatsAndTransponders)
{
    PassingLog log;
    const auto add = [&](std::uint32_t progressive, std::uint32_t transponder, std::int64_t receivedMs) {
        PassingFields fields;
        fields.progressive = progressive;
        fields.transponder = transponder;
        return log.Add(PassingFrame(fields), receivedMs);
    };
    EXPECT_TRUE(add(17, 7, 100));
    EXPECT_TRUE(add(21, 8, 200));
    EXPECT_TRUE(add(17, 7, 300));  // resent
    EXPECT_TRUE(add(22, 7, 400));
    // A status frame is no passing, so Add returns false and adds no record.
    EXPECT_FALSE(log.Add(test::StatusFrame({}), 500));

    ASSERT_EQ(log.Records().size(), 4u);
    EXPECT_EQ(log.Records()[2].mark, PassingMark::Repeated);
    ASSERT_EQ(log.Gaps().size(), 1u);
    // Gap 18..20 lies between 17 and 21 and is filed before record index 1, the record that
    // revealed it.
    EXPECT_EQ(log.Gaps()[0].beforeRecord, 1u);
    EXPECT_EQ(log.Gaps()[0].gap, (ProgressGap{1, 18, 20}));
    EXPECT_EQ(log.Progress().MissingCount(), 3u);
    EXPECT_EQ(log.RepeatedCount(), 1u);

    const auto& transponders = log.Transponders();
    ASSERT_EQ(transponders.size(), 2u);
    // Transponder 7 was added three times but counts 2 passings: the Repeated resend is left out,
    // while first and last receive times still span 100 to 400.
    EXPECT_EQ(transponders.at(7).passings, 2u);
    EXPECT_EQ(transponders.at(7).firstReceivedMs, 100);
    EXPECT_EQ(transponders.at(7).lastReceivedMs, 400);
    EXPECT_EQ(transponders.at(8).passings, 1u);

    log.Clear();
    EXPECT_TRUE(log.Records().empty());
    EXPECT_TRUE(log.Gaps().empty());
    EXPECT_TRUE(log.Transponders().empty());
    EXPECT_EQ(log.RepeatedCount(), 0u);
    EXPECT_TRUE(add(17, 7, 500));
    // After Clear, progressive 17 is Normal again instead of Repeated.
    EXPECT_EQ(log.Records()[0].mark, PassingMark::Normal) << "the passing before Clear() is forgotten";
}

TEST(PassingLog, DamagedPassingFeedsNothing)
{
    PassingLog log;
    const auto frame = [](std::uint32_t progressive) {
        PassingFields fields;
        fields.progressive = progressive;
        fields.transponder = 100 + progressive;
        return PassingFrame(fields);
    };
    for (std::uint32_t progressive = 1; progressive <= 5; ++progressive) log.Add(frame(progressive), progressive);
    std::vector<std::uint8_t> damaged = frame(6);
    damaged[10] ^= 0x80;  // a bit flipped in the progressive by line noise: 8,388,614
    EXPECT_TRUE(log.Add(damaged, 6));
    for (std::uint32_t progressive = 7; progressive <= 9; ++progressive) log.Add(frame(progressive), progressive);

    ASSERT_EQ(log.Damaged().size(), 1u);
    // Records 1 to 5 sit at indices 0 to 4 and 7 at index 5, so the damaged passing is filed
    // before record 5 and kept apart from Records.
    EXPECT_EQ(log.Damaged()[0].beforeRecord, 5u);
    EXPECT_EQ(log.Damaged()[0].record.progressive, 8'388'614u);
    ASSERT_EQ(log.Records().size(), 8u);
    for (const PassingRecord& record : log.Records()) EXPECT_EQ(record.mark, PassingMark::Normal) << record.progressive;
    // The damaged progressive opens no session and marks nothing after it; only 6 counts as
    // missing.
    EXPECT_EQ(log.Progress().MissingCount(), 1u);
    ASSERT_EQ(log.Gaps().size(), 1u);
    EXPECT_EQ(log.Gaps()[0].gap, (ProgressGap{1, 6, 6}));
    EXPECT_EQ(log.Transponders().size(), 8u);
    // Its transponder, 106, is not tallied.
    EXPECT_FALSE(log.Transponders().contains(106));

    log.Clear();
    EXPECT_TRUE(log.Damaged().empty());
}

TEST(PassingLog, ReadersOnTwoLinksWithTheSameIdAreTalliedApart)
{
    PassingLog log;
    const auto add = [&](std::uint16_t link, std::uint32_t progressive) {
        PassingFields fields;
        fields.progressive = progressive;
        // The third argument of Add is the link; the receive time equals the progressive.
        return log.Add(PassingFrame(fields), progressive, link);
    };
    for (const std::uint32_t progressive : {1u, 2u, 5u, 2u}) add(0, progressive);
    for (const std::uint32_t progressive : {1u, 2u, 3u}) add(3, progressive);
    std::vector<std::uint8_t> damaged = PassingFrame({});
    damaged[10] ^= 0x80;
    log.Add(damaged, 9, 3);

    EXPECT_EQ(log.Links().at(0), (LinkTally{4, 1, 1}));
    EXPECT_EQ(log.Links().at(3), (LinkTally{3, 0, 0}));
    EXPECT_EQ(log.Progress().MissingCount(0), 2u);
    EXPECT_EQ(log.Progress().MissingCount(3), 0u);
    ASSERT_EQ(log.Gaps().size(), 1u);
    // The fourth ProgressGap field, 0, is the link the gap was found on.
    EXPECT_EQ(log.Gaps()[0].gap, (ProgressGap{1, 3, 4, 0}));
    ASSERT_EQ(log.Records().size(), 7u);
    // LinkOf takes a record index: index 2 is link 0's progressive 5, and index 4 is link 3's
    // first passing.
    EXPECT_EQ(log.LinkOf(2), 0);
    EXPECT_EQ(log.LinkOf(4), 3);
    ASSERT_EQ(log.Damaged().size(), 1u);
    EXPECT_EQ(log.Damaged()[0].link, 3);

    log.Clear();
    EXPECT_TRUE(log.Links().empty());
}

TEST(PassingCsv, RowShowsSignedFieldsAndMarks)
{
    PassingFields fields;
    fields.progressive = 17;
    fields.transponder = 0xFFFFFFFE;
    fields.tempo = 0xFFFFFF9C;
    fields.redundancy = 300;
    fields.battery = 1;
    fields.code = 90;
    fields.clock = {99, 13, 2, 7, 8, 9};  // as sent, even when it is no date
    // 1'797'089'400'123 ms since the Unix epoch is the instant the row shows as
    // 2026-12-12T15:30:00.123Z.
    auto record = *PassingFromFrame(PassingFrame(fields), 1'797'089'400'123);
    record.mark = PassingMark::Repeated;
    EXPECT_EQ(PassingCsvHeader(), "received,reader,prog,transponder,reader_clock,tempo,redundancy,battery,code,mark");
    // The reader clock is shown as 20yy with month 13 kept as sent; transponder and tempo are
    // shown signed.
    EXPECT_EQ(PassingCsvRow(record), "2026-12-12T15:30:00.123Z,1,17,-2,2099-13-02 07:08:09,-100,300,1,90,repeated");
    // -1 ms formats as the last millisecond before the epoch, so negative times are floored rather
    // than rounded toward zero.
    EXPECT_EQ(UtcTimeText(-1), "1969-12-31T23:59:59.999Z");
}

TEST(PassingCsv, NamedLayoutQuotesTheReaderNameWhenItMust)
{
    const auto record = *PassingFromFrame(PassingFrame({}), 1'797'089'400'123);
    EXPECT_EQ(NamedPassingCsvHeader(),
              "received,reader_name,reader,prog,transponder,reader_clock,tempo,redundancy,battery,code,mark");
    // A name containing a comma, a quote or a newline is wrapped in quotes with inner quotes
    // doubled; plain and empty names are written bare.
    const struct {
        std::string_view name;
        std::string_view field;
    } cases[] = {
        {"Arrivo", "Arrivo"},
        {"", ""},
        {"Arrivo, lato A", "\"Arrivo, lato A\""},
        {"Il \"traguardo\"", "\"Il \"\"traguardo\"\"\""},
        {"due\nrighe", "\"due\nrighe\""},
    };
    for (const auto& c : cases) {
        // The other fields come from the helper's default passing, and a Normal record leaves the
        // mark column empty.
        EXPECT_EQ(NamedPassingCsvRow(record, c.name),
                  "2026-12-12T15:30:00.123Z," + std::string(c.field) + ",1,1,123456,2026-12-12 15:30:00,5000,3,0,80,")
            << c.name;
    }
}

}  // namespace
}  // namespace orvek
