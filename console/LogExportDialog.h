#pragma once

#include "session/LogExport.h"

#include <QString>

#include <optional>

class QWidget;

namespace orvek {

class TrafficLogModel;

// Writes every frame of the log to path; an Italian sentence when the file cannot be written.
std::optional<QString> ExportLog(const TrafficLogModel& log, const QString& path, ExportFormat format);

// "Esporta log…": asks for the file and its format (by the filter or the name's ending),
// writes it and says so when it fails.
void ExportLogInteractively(const TrafficLogModel& log, QWidget* parent);

}  // namespace orvek
