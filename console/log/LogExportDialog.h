#pragma once

#include "session/LogExport.h"

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace orvek {

class TrafficLogModel;

struct ExportTarget {
    QString path;
    ExportFormat format;
};

// The save dialog of "Esporta log…": suggests stem with the chosen type's extension, and
// switching the type switches the extension.
void SetUpExportDialog(QFileDialog& dialog, const QString& stem);
// What the dialog chose: the type's extension is added to a name without one.
ExportTarget ChosenExportTarget(const QFileDialog& dialog);

// "Esporta log…": asks for the file, then writes the log's frames as they are now on a thread
// of its own, with a progress dialog that can cancel; says where the file went, or why it
// could not be written. The export ends with parent.
void ExportLogInteractively(const TrafficLogModel& log, const QString& stem, QWidget* parent);

}  // namespace orvek
