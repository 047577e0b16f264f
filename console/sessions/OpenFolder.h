#pragma once

// console/sessions/: sessions in the window (library orvek_console_sessions): the recorder that
// writes each link-up to a session file, the texts that word its faults, and the window of a
// recorded session, made of the log's and the reader's views.

#include <QString>

class QWidget;

namespace orvek {

// Shows folder (made first when missing) in the desktop's file manager; where there is none,
// says so and gives the folder's path as text that can be selected and copied.
void OpenFolder(const QString& folder, QWidget* parent);

}  // namespace orvek
