/*
 * Turns session errors into Italian sentences, chosen by the error's kind, for reading a file and
 * for recording into a folder. The detail text is searched only for a number after "schema" or
 * "frame", and that number is added in brackets when found. Kinds without a sentence of their own
 * fall back to a generic disk error.
 */
#include "console/sessions/SessionErrorText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvek {

namespace {

// The number after word in detail ("schema 9", "frame 8 is not..."), or nothing.
QString NumberAfter(const std::string& detail, const QString& word)
{
    // word enters the pattern unescaped, so it must be a plain word. With the detail "unsupported
    // schema 9" and the word "schema" the result is "9"; "schema9" or no match gives an empty
    // string.
    const QRegularExpression pattern("\\b" + word + " ([0-9]{1,19})\\b");
    return pattern.match(QString::fromStdString(detail)).captured(1);
}

// Empty text adds nothing, so the sentence then ends without brackets.
QString InBrackets(const QString& text) { return text.isEmpty() ? QString() : " (" + text + ")"; }

}  // namespace

QString SessionReadErrorText(const SessionError& error, const QString& path)
{
    using Kind = SessionError::Kind;
    // Only the file name is shown, never the full path.
    const QString name = QFileInfo(path).fileName();
    const QString schema = NumberAfter(error.detail, "schema");
    switch (error.kind) {
        case Kind::NotASession:
            return QString("Il file \"%1\" non è una sessione ORVEK%2.")
                .arg(name, InBrackets(schema.isEmpty() ? QString() : "schema " + schema));
        case Kind::NewerVersion:
            return QString("La sessione \"%1\" è di una versione più recente di questo programma%2.")
                .arg(name, InBrackets(schema.isEmpty() ? QString() : "schema " + schema));
        case Kind::Damaged: {
            // The frame number is looked for only in damaged sessions.
            const QString frame = NumberAfter(error.detail, "frame");
            return QString("La sessione \"%1\" è danneggiata%2.")
                .arg(name, InBrackets(frame.isEmpty() ? QString() : "frame " + frame));
        }
        case Kind::Locked:
            return QString("Il file \"%1\" è bloccato da un altro programma.").arg(name);
        case Kind::CannotOpen:
            return QString("Impossibile aprire il file \"%1\": non esiste, non è un file o mancano i permessi.")
                .arg(name);
        case Kind::CannotWrite:
            return QString("Impossibile aprire il file \"%1\": la cartella non è scrivibile.").arg(name);
        case Kind::DiskFull:
            return QString("Impossibile leggere il file \"%1\": il disco è pieno.").arg(name);
        case Kind::FileGone:
            return QString("Il file \"%1\" è stato rimosso o rinominato durante la lettura.").arg(name);
        // Exists and Io have no reading sentence of their own and fall to the generic disk error
        // below.
        case Kind::Exists:
        case Kind::Io:
            break;
    }
    return QString("Impossibile leggere il file \"%1\": errore del disco.").arg(name);
}

QString SessionWriteErrorText(const SessionError& error, const QString& folder)
{
    using Kind = SessionError::Kind;
    switch (error.kind) {
        // Each failure to open or create the file is worded as a folder that cannot be written.
        case Kind::CannotOpen:
        case Kind::CannotWrite:
        case Kind::Exists:
            return QString("impossibile scrivere nella cartella %1").arg(QDir::toNativeSeparators(folder));
        case Kind::DiskFull:
            return "il disco è pieno";
        case Kind::Locked:
            return "il file è bloccato da un altro programma";
        case Kind::FileGone:
            return "il file è stato rimosso o rinominato";
        // A reading-side kind met while recording means the file went bad.
        case Kind::NotASession:
        case Kind::NewerVersion:
        case Kind::Damaged:
            return "il file della sessione si è danneggiato";
        case Kind::Io:
            break;
    }
    return "errore del disco";
}

}  // namespace orvek
