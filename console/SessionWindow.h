#pragma once

#include "session/SessionReader.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <optional>
#include <variant>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

namespace orvek {

class PassingsView;
class TrafficLogModel;
class TrafficLogView;

// A saved session in a window of its own: the traffic log as it was recorded and its passings
// ("Transiti"), read-only, the session's facts in the title and the status bar. The frames are loaded in slices of a few
// tens of milliseconds, so the window keeps answering while a long session comes in.
class SessionWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kSliceTime = std::chrono::milliseconds(40);

    // The window, or an Italian sentence saying why the file is refused.
    static std::variant<SessionWindow*, QString> Open(const QString& path, QWidget* parent = nullptr);

    TrafficLogModel* model() const { return m_model; }
    TrafficLogView* view() const { return m_view; }
    PassingsView* passingsView() const { return m_passings; }
    bool isLoading() const;

signals:
    void loaded();

private:
    SessionWindow(const QString& path, SessionReader reader, QWidget* parent);
    void loadSlice();
    void exportLog();
    QString factsText() const;

    QString m_path;
    std::optional<SessionReader> m_reader;
    TrafficLogModel* m_model;
    TrafficLogView* m_view;
    PassingsView* m_passings;
    QStatusBar* m_statusBar;
    QLabel* m_factsLabel;
    QProgressBar* m_progress;
    QTimer* m_sliceTimer;
    QString m_loadError;
};

// The refusal of a session file, in Italian.
QString SessionErrorText(const SessionError& error, const QString& path);

}  // namespace orvek
