/*
 * Writes the traffic log to a file in the text or CSV form produced by ExportHeader and
 * AppendExport. A save dialog wraps the export and reports any failure in a message box.
 */
#include "console/LogExportDialog.h"

#include "console/TrafficLogModel.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>

namespace orvek {

namespace {

constexpr std::size_t kFramesPerWrite = 4096;
const QString kTextFilter = "Testo (*.txt)";
const QString kCsvFilter = "CSV per fogli di calcolo (*.csv)";

}  // namespace

std::optional<QString> ExportLog(const TrafficLogModel& log, const QString& path, ExportFormat format)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed export
    // leaves any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString("Impossibile scrivere il file %1 (%2).").arg(path, file.errorString());
    std::string out = ExportHeader(format);
    const std::size_t frames = log.frameCount();
    for (std::size_t frame = 0; frame < frames; ++frame) {
        AppendExport(format, log.storedFrame(frame), out);
        // Output goes to the file every 4096 frames and after the last frame, which bounds the
        // buffered text.
        if ((frame + 1) % kFramesPerWrite == 0 || frame + 1 == frames) {
            file.write(out.data(), static_cast<qint64>(out.size()));
            out.clear();
        }
    }
    // Only a log with no frames reaches this with text left, and then the header alone is written.
    if (!out.empty()) file.write(out.data(), static_cast<qint64>(out.size()));
    if (!file.commit()) return QString("Impossibile scrivere il file %1 (%2).").arg(path, file.errorString());
    return std::nullopt;
}

void ExportLogInteractively(const TrafficLogModel& log, QWidget* parent)
{
    QString filter = kTextFilter;
    const QString path = QFileDialog::getSaveFileName(
        parent, "Esporta log", QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        kTextFilter + ";;" + kCsvFilter, &filter);
    if (path.isEmpty()) return;
    // A name ending in .csv picks CSV under either filter, and the CSV filter picks CSV whatever
    // the name.
    const bool csv = path.endsWith(".csv", Qt::CaseInsensitive) || filter == kCsvFilter;
    if (const std::optional<QString> error = ExportLog(log, path, csv ? ExportFormat::Csv : ExportFormat::Text)) {
        QMessageBox box(QMessageBox::Critical, "Errore", *error, QMessageBox::Ok, parent);
        box.button(QMessageBox::Ok)->setText("OK");
        box.exec();
    }
}

}  // namespace orvek
