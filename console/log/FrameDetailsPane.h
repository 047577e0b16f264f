#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>

class QLabel;
class QTableWidget;
class QTimer;

namespace orvek {

class TrafficLogModel;

// "Dettagli": the selected frame's reader (when more than one is watched), its fields (offset,
// size, name, bytes, value) from the field layouts of its code, its bytes with the chosen field
// marked, and for a command or a reply the frame paired with it, the round trip in
// milliseconds and a link to jump there.
class FrameDetailsPane : public QWidget {
    Q_OBJECT
public:
    explicit FrameDetailsPane(const TrafficLogModel* log, QWidget* parent = nullptr);

    // nullopt: no frame chosen.
    void showFrame(std::optional<std::size_t> frame);
    std::optional<std::size_t> frame() const { return m_frame; }

    QString pairingText() const;

signals:
    void jumpToFrame(std::size_t frame);

private:
    void showPairing();
    void markField();

    const TrafficLogModel* m_log;
    std::optional<std::size_t> m_frame;
    QLabel* m_summary;
    QLabel* m_pairing;
    QTableWidget* m_fields;
    QLabel* m_bytes;
    QTimer* m_replyWait;  // looks again when a command's reply window ends
};

}  // namespace orvek
