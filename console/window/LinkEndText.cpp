/*
 * Turns a TCP link's end reason into the texts the window shows: a short state word, and a
 * status-bar sentence that ends with the retry interval in whole seconds. ClosedHere, a close made
 * by this program, gets the neutral word and no sentence.
 */
#include "console/window/LinkEndText.h"

namespace orvek {

QString LinkEndWord(TcpLink::EndReason reason)
{
    // ClosedHere, and any value without a case, falls through to the neutral word after the
    // switch.
    switch (reason) {
        case TcpLink::EndReason::Refused:
            return QStringLiteral("Rifiutato");
        case TcpLink::EndReason::Unreachable:
            return QStringLiteral("Irraggiungibile");
        case TcpLink::EndReason::TimedOut:
            return QStringLiteral("Nessuna risposta");
        case TcpLink::EndReason::ClosedByReader:
            return QStringLiteral("Chiuso dal lettore");
        case TcpLink::EndReason::Lost:
            return QStringLiteral("Perso");
        case TcpLink::EndReason::ClosedHere:
            break;
    }
    return QStringLiteral("Non connesso");
}

QString LinkEndSentence(TcpLink::EndReason reason, const QString& target, const QString& systemText,
                        std::chrono::milliseconds retryInterval)
{
    // Short enough to be read whole beside the status bar's permanent panels.
    QString sentence;
    switch (reason) {
        case TcpLink::EndReason::Refused:
            sentence = QString("%1 rifiuta la connessione: nessun lettore in ascolto.").arg(target);
            break;
        case TcpLink::EndReason::Unreachable:
            sentence = QString("%1 irraggiungibile (%2).").arg(target, systemText);
            break;
        case TcpLink::EndReason::TimedOut:
            // Quotes TcpLink::kConnectTimeOut, not retryInterval. duration_cast truncates, so 2500
            // ms would read as 2 s.
            sentence = QString("Nessuna risposta da %1 in %2 s.")
                           .arg(target)
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(TcpLink::kConnectTimeOut).count());
            break;
        case TcpLink::EndReason::ClosedByReader:
            sentence = QString("Il lettore %1 ha chiuso il collegamento.").arg(target);
            break;
        case TcpLink::EndReason::Lost:
            sentence = QString("Collegamento con %1 perso (%2).").arg(target, systemText);
            break;
        case TcpLink::EndReason::ClosedHere:
            // Returns before the retry clause, so a deliberate close yields an empty sentence.
            return {};
    }
    // The retry clause is appended to each failure sentence; with an interval of 2000 ms it reads
    // " Riprovo ogni 2 s.".
    return sentence + QString(" Riprovo ogni %1 s.")
                          .arg(std::chrono::duration_cast<std::chrono::seconds>(retryInterval).count());
}

}  // namespace orvek
