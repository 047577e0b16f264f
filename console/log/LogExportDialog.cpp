/*
 * Sets up the save dialog for exporting the log, reads back the chosen path and format, and runs a
 * LogExportJob behind a progress dialog. kTypes holds the offered types; its first entry is the
 * default and the fallback for any filter text it does not know. ExportLogInteractively goes from
 * dialog to target to job: the job's progress drives the progress dialog, cancelling it cancels
 * the job, and when the job finishes the progress closes, the outcome is shown and the job is
 * deleted later.
 */
#include "console/log/LogExportDialog.h"

#include "console/log/LogExportJob.h"
#include "console/log/TrafficLogModel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

#include <chrono>

namespace orvek {

namespace {

struct ExportType {
    ExportFormat format;
    const char* filter;
    const char* extension;
};

constexpr ExportType kTypes[] = {
    {ExportFormat::Text, "Testo (*.txt)", "txt"},
    {ExportFormat::Csv, "CSV per fogli di calcolo (*.csv)", "csv"},
};

constexpr int kProgressSteps = 1000;
// An export shorter than this shows no progress at all.
constexpr auto kProgressDelay = std::chrono::milliseconds(500);

const ExportType& TypeOfFilter(const QString& filter)
{
    for (const ExportType& type : kTypes)
        if (filter == type.filter) return type;
    // A filter text matching no entry falls back to the first type, plain text.
    return kTypes[0];
}

QString StartFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The Documents folder when it exists, otherwise the home folder.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void ShowOutcome(const LogExportJob& job, QWidget* parent)
{
    QMessageBox* box = nullptr;
    if (job.outcome() == LogExportJob::Outcome::Written) {
        box = new QMessageBox(QMessageBox::Information, "Esporta log",
                              QString("Log esportato: %1 frame nel file\n%2")
                                  .arg(job.frameCount())
                                  .arg(QDir::toNativeSeparators(job.path())),
                              QMessageBox::Ok, parent);
        box->setObjectName("exportDoneBox");
    } else if (job.outcome() == LogExportJob::Outcome::Failed) {
        box = new QMessageBox(QMessageBox::Critical, "Errore", job.errorText(), QMessageBox::Ok, parent);
        box->setObjectName("exportFailedBox");
    } else {
        // A cancelled export, or one still running, shows no message.
        return;
    }
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Ok)->setText("OK");
    // The box deletes itself on close and opens without blocking, so this function returns at
    // once.
    box->open();
}

}  // namespace

void SetUpExportDialog(QFileDialog& dialog, const QString& stem)
{
    dialog.setWindowTitle("Esporta log");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const ExportType& type : kTypes) filters << type.filter;
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(kTypes[0].filter);
    dialog.setDefaultSuffix(kTypes[0].extension);
    dialog.setDirectory(StartFolder());
    dialog.selectFile(stem + "." + kTypes[0].extension);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const QString extension = TypeOfFilter(filter).extension;
        dialog.setDefaultSuffix(extension);
        const QString typed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        // With nothing typed there is no name to change, only the default suffix.
        if (typed.isEmpty()) return;
        const QString suffix = QFileInfo(typed).suffix();
        // The slice keeps the dot: "log.txt" becomes "log.csv" on choosing CSV, and "log" becomes
        // "log.csv".
        dialog.selectFile(suffix.isEmpty() ? typed + "." + extension
                                           : typed.left(typed.size() - suffix.size()) + extension);
    });
}

ExportTarget ChosenExportTarget(const QFileDialog& dialog)
{
    const ExportType& chosen = TypeOfFilter(dialog.selectedNameFilter());
    QString path = dialog.selectedFiles().value(0);
    // A known extension decides the format over the chosen filter, case aside: "dati.CSV" with the
    // text filter is written as CSV. An unknown one, as "log.dat", keeps the name and takes the
    // filter's format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) path += QString(".") + chosen.extension;
    for (const ExportType& type : kTypes)
        if (suffix == type.extension) return {path, type.format};
    return {path, chosen.format};
}

void ExportLogInteractively(const TrafficLogModel& log, const QString& stem, QWidget* parent)
{
    QFileDialog dialog(parent);
    SetUpExportDialog(dialog, stem);
    // A dismissed dialog, or one that returns no file, exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const ExportTarget target = ChosenExportTarget(dialog);

    // Parenting the job to parent makes it end with that widget.
    auto* job = new LogExportJob(log, target.path, target.format, parent);
    auto* progress = new QProgressDialog(
        QString("Esportazione di %1 frame in %2…").arg(job->frameCount()).arg(QFileInfo(target.path).fileName()),
        "Annulla", 0, kProgressSteps, parent);
    progress->setObjectName("exportProgress");
    progress->setWindowTitle("Esporta log");
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setAutoReset(false);
    // Automatic reset and close are off so the dialog stays up at full value until the finished
    // handler closes it.
    progress->setAutoClose(false);
    progress->setMinimumDuration(static_cast<int>(kProgressDelay.count()));
    QObject::connect(job, &LogExportJob::progress, progress, [progress](std::size_t written, std::size_t total) {
        // Progress is scaled to 1000 steps: 4096 of 8192 frames gives 500; an empty log shows full
        // at once.
        progress->setValue(total == 0 ? kProgressSteps : static_cast<int>(written * kProgressSteps / total));
    });
    QObject::connect(progress, &QProgressDialog::canceled, job, &LogExportJob::cancel);
    QObject::connect(job, &LogExportJob::finished, job, [job, progress, parent] {
        progress->close();
        ShowOutcome(*job, parent);
        job->deleteLater();
    });
    job->start();
}

}  // namespace orvek
