/*
 * Checks how logged frames become export text: ISO timestamps in UTC and in local time, plain text
 * lines and CSV rows, each with and without a reader name. Every test runs under the ItalianTime
 * fixture, which sets the process time zone only while the test runs, so the local offsets
 * expected are +01:00 in January and +02:00 in July. ReaderFrame builds received frames whose
 * checksum field can be made to match or not. Each test fills one string by calling ExportHeader
 * once, or not at all, and then AppendExport once per frame.
 */
#include "session/LogExport.h"

#include "protocol/Frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace orvek {
namespace {

// Italian time without the time zone database: CET, CEST from the last Sunday of March.
class ItalianTime : public testing::Test {
protected:
    void SetUp() override
    {
        // std::getenv returns null when TZ is unset; that case is kept as nullopt so that TearDown
        // unsets TZ rather than setting it to an empty value.
        const char* zone = std::getenv("TZ");
        m_savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        // By the POSIX rule string, summer time ends on the last Sunday of October at 03:00 local
        // time; the overwrite flag 1 replaces any TZ already present.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_savedZone)
            setenv("TZ", m_savedZone->c_str(), 1);
        else
            unsetenv("TZ");
        // Without this tzset the restored zone would not reach the local time conversions of later
        // tests in the same process.
        tzset();
    }

private:
    std::optional<std::string> m_savedZone;
};

// A reader frame with the given code and payload; its checksum field is the whole sum, or
// one more when the field must not match.
std::vector<std::uint8_t> ReaderFrame(std::uint8_t code, std::string_view payload, bool fieldMatches = true)
{
    // The leading zero byte, the code and then 0x01, which the expected exports show as reader ID
    // 1.
    std::vector<std::uint8_t> frame{0x00, code, 0x01};
    for (const char c : payload) frame.push_back(static_cast<std::uint8_t>(c));
    // The sum covers every byte after the leading zero; for code 0x81 and payload "x" the expected
    // CSV row shows sum 250 and, with fieldMatches false, field 251.
    const std::uint32_t field = FrameSum(frame, 1, frame.size() - 1) + (fieldMatches ? 0 : 1);
    // The field goes out big-endian in four bytes, and CR LF closes the frame.
    for (const int shift : {24, 16, 8, 0}) frame.push_back(static_cast<std::uint8_t>(field >> shift));
    frame.insert(frame.end(), {0x0D, 0x0A});
    return frame;
}

constexpr std::int64_t kWinter = 1'767'225'600'042;  // 2026-01-01 00:00:00.042 UTC
constexpr std::int64_t kSummer = 1'782'864'000'500;  // 2026-07-01 00:00:00.500 UTC

const std::vector<std::uint8_t> kReadFirmware{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x0D, 0x0A};

TEST_F(ItalianTime, IsoTimeCarriesTheOffsetOfItsDate)
{
    // January is winter time, so 00:00 UTC reads 01:00 at +01:00; July is summer time at +02:00;
    // the milliseconds pass through unchanged.
    EXPECT_EQ(IsoLocalTime(kWinter), "2026-01-01T01:00:00.042+01:00");
    EXPECT_EQ(IsoLocalTime(kSummer), "2026-07-01T02:00:00.500+02:00");
    EXPECT_EQ(IsoUtcTime(kSummer), "2026-07-01T00:00:00.500Z");
}

TEST_F(ItalianTime, StampsOutsideYearsOneTo9999AreInvalid)
{
    EXPECT_EQ(IsoUtcTime(kEarliestTimeMs), "0001-01-01T00:00:00.000Z");
    EXPECT_EQ(IsoUtcTime(kLatestTimeMs), "9999-12-31T23:59:59.999Z");
    // One hour before the latest stamp, winter time at +01:00 lands on the same last wall-clock
    // instant, so local formatting also reaches the end of the range.
    EXPECT_EQ(IsoLocalTime(kLatestTimeMs - 3'600'000), "9999-12-31T23:59:59.999+01:00");
    // One millisecond outside the range, and the int64 extremes, give the same marker in both
    // formats instead of a date.
    for (const std::int64_t stamp : {std::numeric_limits<std::int64_t>::min(), kEarliestTimeMs - 1, kLatestTimeMs + 1,
                                     std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(IsoUtcTime(stamp), "invalid time") << stamp;
        EXPECT_EQ(IsoLocalTime(stamp), "invalid time") << stamp;
    }
}

TEST_F(ItalianTime, TextHasTheLinesOfTheLogWithoutTags)
{
    const std::vector<std::uint8_t> firmware = ReaderFrame(0x81, "ZTB Ver: 7.02");
    const std::vector<std::uint8_t> unknown = ReaderFrame(0x60, "", false);
    // The text header is taken in as well; the expected output starts straight with the first
    // frame line.
    std::string out = ExportHeader(ExportFormat::Text);
    AppendExport(ExportFormat::Text, {kWinter, Direction::Sent, LinkKind::Tcp, kReadFirmware}, out);
    // NotSent and Serial change only the direction word: the link kind never appears in a text
    // line.
    AppendExport(ExportFormat::Text, {kWinter + 1, Direction::NotSent, LinkKind::Serial, kReadFirmware}, out);
    AppendExport(ExportFormat::Text, {kSummer, Direction::Received, LinkKind::Tcp, firmware}, out);
    // A frame with an unknown code still gets a second line, which holds nothing but its CK value.
    AppendExport(ExportFormat::Text, {kSummer, Direction::Received, LinkKind::Tcp, unknown}, out);
    EXPECT_EQ(out,
              "2026-01-01T01:00:00.042+01:00 Inviato:  000101000000010D0A CK(2)\n"
              "2026-01-01T01:00:00.043+01:00 Non inviato:  000101000000010D0A CK(2)\n"
              "2026-07-01T02:00:00.500+02:00 Ricevuto:  0081015A5442205665723A20372E3032000003E00D0A CK(992)\n"
              "    (1)Firmware ID(1)  Ver:\"ZTB Ver: 7.02\" CK(992)\n"
              "2026-07-01T02:00:00.500+02:00 Ricevuto:  006001000000620D0A CK(98)\n"
              "     CK(97)\n");
}

// A session of several readers: the frame line names its reader before the direction word,
// taken as text, so that a name that looks like a tag stays as it is.
TEST_F(ItalianTime, TextNamesTheReaderBeforeTheDirection)
{
    const std::vector<std::uint8_t> firmware = ReaderFrame(0x81, "ZTB Ver: 7.02");
    std::string out;
    // The name is printed in brackets exactly as given, markup or path alike; the empty name in
    // the last call leaves the line as if no name had been passed.
    AppendExport(ExportFormat::Text, {kWinter, Direction::Sent, LinkKind::Tcp, kReadFirmware}, "arrivo", out);
    AppendExport(ExportFormat::Text, {kWinter, Direction::NotSent, LinkKind::Tcp, kReadFirmware}, "<B>2</B>", out);
    AppendExport(ExportFormat::Text, {kSummer, Direction::Received, LinkKind::Tcp, firmware}, "/dev/ttyUSB0", out);
    AppendExport(ExportFormat::Text, {kSummer, Direction::Received, LinkKind::Tcp, firmware}, "", out);
    EXPECT_EQ(out,
              "2026-01-01T01:00:00.042+01:00 [arrivo] Inviato:  000101000000010D0A CK(2)\n"
              "2026-01-01T01:00:00.042+01:00 [<B>2</B>] Non inviato:  000101000000010D0A CK(2)\n"
              "2026-07-01T02:00:00.500+02:00 [/dev/ttyUSB0] Ricevuto:  0081015A5442205665723A20372E3032000003E00D0A "
              "CK(992)\n"
              "    (1)Firmware ID(1)  Ver:\"ZTB Ver: 7.02\" CK(992)\n"
              "2026-07-01T02:00:00.500+02:00 Ricevuto:  0081015A5442205665723A20372E3032000003E00D0A CK(992)\n"
              "    (1)Firmware ID(1)  Ver:\"ZTB Ver: 7.02\" CK(992)\n");
}

TEST_F(ItalianTime, CsvIsOneQuotedRowPerFrameAfterTheMarkAndHeader)
{
    const std::vector<std::uint8_t> firmware = ReaderFrame(0x81, "ZTB Ver: 7.02");
    const std::vector<std::uint8_t> badSum = ReaderFrame(0x81, "x", false);
    // The CSV header starts with the UTF-8 byte order mark; every field is quoted, fields are
    // separated by semicolons, inner quotes are doubled and rows end in CR LF.
    std::string out = ExportHeader(ExportFormat::Csv);
    // A sent frame leaves the checksum and decoded-line columns empty, and the code column is
    // decimal, so 0x81 shows as 129.
    AppendExport(ExportFormat::Csv, {kWinter, Direction::Sent, LinkKind::Serial, kReadFirmware}, out);
    AppendExport(ExportFormat::Csv, {kSummer, Direction::Received, LinkKind::Tcp, firmware}, out);
    // With the field one above the sum, the checksum column says mismatch and gives both numbers,
    // yet the line is still decoded.
    AppendExport(ExportFormat::Csv, {kSummer, Direction::Received, LinkKind::Tcp, badSum}, out);
    EXPECT_EQ(out,
              "\xEF\xBB\xBF\"time\";\"direction\";\"link\";\"code\";\"reader ID\";\"hex dump\";\"checksum\";"
              "\"decoded line\"\r\n"
              "\"2026-01-01T01:00:00.042+01:00\";\"sent\";\"serial\";\"1\";\"1\";\"000101000000010D0A\";\"\";\"\"\r\n"
              "\"2026-07-01T02:00:00.500+02:00\";\"received\";\"tcp\";\"129\";\"1\";"
              "\"0081015A5442205665723A20372E3032000003E00D0A\";\"ok\";"
              "\"(1)Firmware ID(1)  Ver:\"\"ZTB Ver: 7.02\"\"\"\r\n"
              "\"2026-07-01T02:00:00.500+02:00\";\"received\";\"tcp\";\"129\";\"1\";\"00810178000000FB0D0A\";"
              "\"mismatch (field 251, sum 250)\";\"(1)Firmware ID(1)  Ver:\"\"x\"\"\"\r\n");
}

// A session of several readers in CSV: the reader's name in a column after "time", quoted.
TEST_F(ItalianTime, CsvNamesTheReaderInAColumnAfterTheTime)
{
    // The second argument adds the reader column to the header; the name passed to the row fills
    // that column, with its quotes doubled like those of any other field.
    std::string out = ExportHeader(ExportFormat::Csv, true);
    AppendExport(ExportFormat::Csv, {kWinter, Direction::Sent, LinkKind::Tcp, kReadFirmware}, "Arrivo \"2\"", out);
    EXPECT_EQ(out,
              "\xEF\xBB\xBF\"time\";\"reader\";\"direction\";\"link\";\"code\";\"reader ID\";\"hex dump\";"
              "\"checksum\";\"decoded line\"\r\n"
              "\"2026-01-01T01:00:00.042+01:00\";\"Arrivo \"\"2\"\"\";\"sent\";\"tcp\";\"1\";\"1\";"
              "\"000101000000010D0A\";\"\";\"\"\r\n");
}

}  // namespace
}  // namespace orvek
