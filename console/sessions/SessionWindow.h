#pragma once

#include "session/SessionReader.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>
#include <variant>

class QAction;
class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

namespace orvek {

class PassingsView;
class ReaderStatusView;
class TrafficLogModel;
class TrafficLogPanel;
class TrafficLogView;

// A saved session in a window of its own, read-only, with the live log's views: the traffic
// log as it was recorded with its find bar, filters and details pane, its passings
// ("Transiti") and the reader's status ("Stato lettore"); the session's facts in the title
// and the status bar. The frames are loaded in slices of a few tens of milliseconds, so the
// window keeps answering while a long session comes in; the log is exported once it is in.
class SessionWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kSliceTime = std::chrono::milliseconds(40);

    // The window, or an Italian sentence saying why the file is refused.
    static std::variant<SessionWindow*, QString> Open(const QString& path, QWidget* parent = nullptr);

    TrafficLogModel* model() const { return m_model; }
    TrafficLogView* view() const { return m_view; }
    TrafficLogPanel* logPanel() const { return m_logPanel; }
    PassingsView* passingsView() const { return m_passings; }
    ReaderStatusView* statusView() const { return m_status; }
    QAction* exportAction() const { return m_exportAction; }
    bool isLoading() const;

signals:
    void loaded();

private:
    SessionWindow(const QString& path, SessionReader reader, QWidget* parent);
    void showReaders();
    void loadSlice();
    void exportLog();
    QString factsText() const;

    QString m_path;
    std::optional<SessionReader> m_reader;
    TrafficLogModel* m_model;
    TrafficLogView* m_view;
    TrafficLogPanel* m_logPanel;
    PassingsView* m_passings;
    ReaderStatusView* m_status;
    QStatusBar* m_statusBar;
    QLabel* m_factsLabel;
    QProgressBar* m_progress;
    QTimer* m_sliceTimer;
    QAction* m_exportAction;
    QString m_loadError;
};

}  // namespace orvek
