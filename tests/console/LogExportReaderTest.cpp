/*
 * Checks that LogExportJob names each frame's reader only when more than one reader is labelled.
 * The expected export is built from AppendExport's unnamed lines, with the reader name inserted
 * after the time. Log puts four frames into a TrafficLogModel, one second apart from kStart.
 * Export runs the job to a temporary file and reads the file back. Each parameter case is checked
 * in both text and CSV format.
 */
#include "console/log/LogExportJob.h"
#include "console/log/TrafficLogModel.h"
#include "session/LogExport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvek {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kStart = 1'780'000'000'000;

struct LoggedFrame {
    Direction direction;
    std::uint16_t link;
    Bytes bytes;
};

// Frames on links 1, 1, 0 and 2. Link 2 has no label in any case, so the expected output names it
// "Lettore 3".
const std::vector<LoggedFrame> kFrames{
    {Direction::Sent, 1, {0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x06, 0x0D, 0x0A}},
    {Direction::Received, 1, {0x00, 0x85, 0x01, 0x00, 0x00, 0x00, 0x86, 0x0D, 0x0A}},
    {Direction::Received, 0, {0x00, 0x8F, 0x01, 0x00, 0x00, 0x00, 0x90, 0x0D, 0x0A}},
    {Direction::NotSent, 2, {0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x06, 0x0D, 0x0A}},
};

void Log(TrafficLogModel& model)
{
    for (std::size_t i = 0; i < kFrames.size(); ++i) {
        const LoggedFrame& frame = kFrames[i];
        const std::int64_t at = kStart + static_cast<std::int64_t>(i) * 1000;
        if (frame.direction == Direction::Received) {
            ReceivedFrame received;
            received.bytes = frame.bytes;
            model.appendReceived(at, received, frame.link);
        } else {
            // The third argument tells a sent frame from one not sent, which keeps
            // Direction::NotSent.
            model.appendSent(at, frame.bytes, frame.direction == Direction::Sent, frame.link);
        }
    }
    model.flush();
}

std::string Export(const TrafficLogModel& model, ExportFormat format)
{
    // The temporary folder and its file are removed when Export returns, after the content has
    // been read.
    QTemporaryDir folder;
    const QString path = folder.filePath("log.out");
    LogExportJob job(model, path, format);
    QSignalSpy finished(&job, &LogExportJob::finished);
    job.start();
    EXPECT_TRUE(finished.wait(20000));
    EXPECT_EQ(job.outcome(), LogExportJob::Outcome::Written) << job.errorText().toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

// What `orvek export` writes for the frame, unnamed.
std::string Unnamed(ExportFormat format, std::size_t frame)
{
    std::string out;
    const LoggedFrame& logged = kFrames[frame];
    AppendExport(
        format, {kStart + static_cast<std::int64_t>(frame) * 1000, logged.direction, LinkKind::Tcp, logged.bytes}, out);
    return out;
}

struct ExportCase {
    const char* name;
    std::vector<ReaderLabel> readers;
    std::vector<std::string> namesInText;  // by frame; empty: the export names no reader
    std::vector<std::string> namesInCsv;
};

class LogExportReaderTest : public testing::TestWithParam<ExportCase> {};

// With more than one reader each frame names its reader after its time, as `orvek export` does
// for a session of several links: in brackets in text, a column after "time" in CSV; with one,
// the export is what `orvek export` writes.
TEST_P(LogExportReaderTest, NamesTheReaderAfterTheTimeOnlyAmongSeveral)
{
    const ExportCase& param = GetParam();
    TrafficLogModel model;
    model.setReaders(param.readers);
    Log(model);
    for (const ExportFormat format : {ExportFormat::Text, ExportFormat::Csv}) {
        SCOPED_TRACE(format == ExportFormat::Text ? "text" : "csv");
        const bool csv = format == ExportFormat::Csv;
        std::string expected = ExportHeader(format);
        // In CSV the reader column goes just before "direction", which puts it right after "time".
        if (csv && !param.namesInCsv.empty()) expected.insert(expected.find("\"direction\""), "\"reader\";");
        for (std::size_t frame = 0; frame < kFrames.size(); ++frame) {
            std::string lines = Unnamed(format, frame);
            const std::string time = IsoLocalTime(kStart + static_cast<std::int64_t>(frame) * 1000);
            if (!param.namesInText.empty()) {
                const std::string& name = csv ? param.namesInCsv[frame] : param.namesInText[frame];
                // In text the name follows the time and its separator, at time.size() + 1. In CSV
                // it follows the quoted time and ';', at time.size() + 3: two quotes plus the
                // separator.
                lines.insert(csv ? time.size() + 3 : time.size() + 1, name);
            }
            expected += lines;
        }
        EXPECT_EQ(Export(model, format), expected);
    }
}

const ReaderLabel kFinale{QStringLiteral("Finale"), QColor(Qt::red)};
// A name with quotes checks escaping: CSV doubles each quote, and text keeps the name unchanged
// inside brackets.
const ReaderLabel kArrivo{QStringLiteral("Arrivo \"2\""), QColor(Qt::blue)};

// The None and One cases expect exactly the unnamed export. Only Two names readers.
INSTANTIATE_TEST_SUITE_P(Readers, LogExportReaderTest,
                         testing::Values(ExportCase{"None", {}, {}, {}}, ExportCase{"One", {kFinale}, {}, {}},
                                         ExportCase{"Two",
                                                    {kFinale, kArrivo},
                                                    {"[Arrivo \"2\"] ", "[Arrivo \"2\"] ", "[Finale] ", "[Lettore 3] "},
                                                    {"\"Arrivo \"\"2\"\"\";", "\"Arrivo \"\"2\"\"\";", "\"Finale\";",
                                                     "\"Lettore 3\";"}}),
                         [](const testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvek
