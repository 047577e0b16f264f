#pragma once

#include <QString>

class QWidget;

namespace orvek {

// Shows folder (made first when missing) in the desktop's file manager; where there is none,
// says so and gives the folder's path as text that can be selected and copied.
void OpenFolder(const QString& folder, QWidget* parent);

}  // namespace orvek
