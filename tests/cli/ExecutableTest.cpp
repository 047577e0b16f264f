/*
 * Starts the built orvek program at ORVEK_TOOL_PATH as a separate process through QProcess, to
 * check what only a real process shows. Decode must print each frame while its input pipe is still
 * open, bad input must give one line and exit status 2, and export and passings must report
 * standard output that cannot be written. Every start, finish and output wait allows kGenerous.
 */
#include "tests/monitoring/ReportFrames.h"
#include "tests/session/SessionFiles.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace orvek::test {
namespace {

using namespace std::chrono_literals;

// QProcess waits take an int of milliseconds, hence the conversions below.
constexpr auto kGenerous = 20s;

// The built program, reading a pipe that stays open: each frame is printed when its bytes
// arrive, not at the end of input.
TEST(OrvekExecutable, DecodesAPipeAsItComes)
{
    QProcess decode;
    decode.start(QStringLiteral(ORVEK_TOOL_PATH), {QStringLiteral("decode")});
    ASSERT_TRUE(decode.waitForStarted(static_cast<int>(std::chrono::milliseconds(kGenerous).count())));

    decode.write("00 FF 01 05 01 00 00 00 01 06 0D 0A\n");
    QByteArray out;
    // qWaitFor polls, adding new output each time, until the first frame's line appears; the
    // process must still be running then, so the line came before the end of input.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (out += decode.readAllStandardOutput()).contains("CK ok (sum 262)\n"); },
                                std::chrono::milliseconds(kGenerous).count()));
    EXPECT_EQ(decode.state(), QProcess::Running);

    // The second frame arrives in two writes, cut before its last byte; closing the write channel
    // ends the input, so the process can exit.
    decode.write("00 8F 01 00 00 00 00 90 0D");
    decode.write(" 0A\n");
    decode.closeWriteChannel();
    ASSERT_TRUE(decode.waitForFinished(static_cast<int>(std::chrono::milliseconds(kGenerous).count())));
    out += decode.readAllStandardOutput();
    EXPECT_EQ(out.toStdString(),
              "ERRORE!!  ID(1)  Comando:\"5\"  Tipo:1 Checksum errato  Parametro:0 CK ok (sum 262)\n"
              "code 143: no decoded line CK ok (sum 144)\n");
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_EQ(decode.readAllStandardError().toStdString(), "");
}

TEST(OrvekExecutable, BadInputExitsTwoWithOneLine)
{
    QProcess encode;
    encode.start(QStringLiteral(ORVEK_TOOL_PATH),
                 {QStringLiteral("encode"), QStringLiteral("52"), QStringLiteral("x=1")});
    ASSERT_TRUE(encode.waitForFinished(static_cast<int>(std::chrono::milliseconds(kGenerous).count())));
    EXPECT_EQ(encode.exitCode(), 2);
    EXPECT_EQ(encode.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(encode.readAllStandardError().toStdString(),
              "orvek encode: command 52 takes no NAME=VALUE (it has no dialog): 'x=1'\n");
}

// Standard output on a full disk: export and passings say so in one line and exit 2.
TEST(OrvekExecutable, FullDiskIsExitStatusTwoWithOneLine)
{
    const TempFolder folder;
    const std::string path = folder.file("full.orvek");
    std::vector<FrameRow> passings;
    // 2000 passings with rising progressive numbers and times 1 ms apart give each subcommand
    // output to write.
    for (std::uint32_t progressive = 1; progressive <= 2000; ++progressive) {
        PassingFields fields;
        fields.progressive = progressive;
        passings.push_back({1'797'089'400'000 + progressive, Direction::Received, LinkKind::Tcp, PassingFrame(fields)});
    }
    WriteSession(path, passings);
    for (const char* command : {"export", "passings"}) {
        QProcess tool;
        // Every write to /dev/full fails as if the disk were full, so each subcommand must say so
        // in one line on standard error and exit with status 2.
        tool.setStandardOutputFile(QStringLiteral("/dev/full"));
        tool.start(QStringLiteral(ORVEK_TOOL_PATH), {QString::fromLatin1(command), QString::fromStdString(path)});
        ASSERT_TRUE(tool.waitForFinished(static_cast<int>(std::chrono::milliseconds(kGenerous).count())));
        EXPECT_EQ(tool.exitCode(), 2) << command;
        EXPECT_EQ(tool.readAllStandardError().toStdString(),
                  "orvek " + std::string(command) + ": standard output could not be written (is the disk full?)\n");
    }
}

}  // namespace
}  // namespace orvek::test
