/*
 * Words the session recorder's status and faults in Italian, passing write errors to
 * SessionWriteErrorText and naming the folder when it could not be created.
 */
#include "console/sessions/RecordingText.h"

#include "console/sessions/SessionErrorText.h"

#include <QDir>

namespace orvek {

namespace {

QString Reason(const RecordingFault& fault, const QString& folder)
{
    // A folder that could not be created carries no session error, so the reason names the folder
    // instead.
    if (fault.kind == RecordingFault::Kind::FolderNotCreated)
        return QString("impossibile creare la cartella %1").arg(QDir::toNativeSeparators(folder));
    return SessionWriteErrorText(fault.error, folder);
}

}  // namespace

QString RecordingStatusText(const RecordingStatus& status, const QString& folder)
{
    // A fault outranks everything else: the text says recording stopped even when a file name is
    // known.
    if (status.fault) return "Registrazione interrotta: " + Reason(*status.fault, folder);
    // No fault and no file means nothing is being recorded, which gives empty text.
    if (status.fileName.isEmpty()) return {};
    // Skipped frames turn the line into an incomplete recording with both counts.
    if (status.skippedFrames > 0)
        return QString("Registrazione incompleta: %1 (%2 frame, %3 non registrati)")
            .arg(status.fileName)
            .arg(status.committedFrames)
            .arg(status.skippedFrames);
    return QString("Registrazione: %1 (%2 frame)").arg(status.fileName).arg(status.committedFrames);
}

QString RecordingFaultText(const RecordingFault& fault, const QString& folder)
{
    // Only a stopped session whose last write failed is named by its file; other faults add that
    // recording resumes at the next connection.
    if (fault.kind == RecordingFault::Kind::NotClosedWhole)
        return QString("La sessione %1 non è stata chiusa per intero: %2.").arg(fault.fileName, Reason(fault, folder));
    return QString("La sessione non viene più registrata: %1.\nIl log resta in memoria; la registrazione "
                   "riprende alla prossima connessione.")
        .arg(Reason(fault, folder));
}

QString SessionIncompleteText(const QString& fileName)
{
    return QString(
               "Il disco non tiene il passo: la sessione %1 sarà incompleta.\nI frame che non si è fatto in tempo "
               "a registrare restano nel log; la sessione annota quanti sono.")
        .arg(fileName);
}

}  // namespace orvek
