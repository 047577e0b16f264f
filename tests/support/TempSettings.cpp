/*
 * Gives the process a private per-user settings location: one temporary folder, made on the first
 * call, becomes the config, data and home folder and the user-scope path for both settings
 * formats, so tests never touch real settings.
 */
#include "tests/support/TempSettings.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace orvek::test {

void UsePrivateSettingsLocation()
{
    // Static, so every call reuses the same folder, and it stays until the process exits.
    static QTemporaryDir folder;
    const QByteArray path = QDir::toNativeSeparators(folder.path()).toLocal8Bit();
    qputenv("XDG_CONFIG_HOME", path);
    qputenv("XDG_DATA_HOME", path);
    qputenv("HOME", path);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

}  // namespace orvek::test
