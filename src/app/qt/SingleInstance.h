#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

// The one-wizard-per-user rule. The first start listens on a local socket in
// the user's private runtime folder ($XDG_RUNTIME_DIR, or a 0700 folder in the
// user's cache); a later start connects, asks the first to raise its current
// page, and leaves.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(std::function<void()> onRaiseRequest, QObject* parent = nullptr);

    // The socket's full path; empty when no private folder can be had.
    static QString ServerName();

    // True when this process is the first: it now answers raise requests.
    // False when another wizard runs and has been asked to come forward.
    bool Claim();

  private:
    bool AskRunningInstance();
    void OnNewConnection();

    QLocalServer server_;
    std::function<void()> onRaiseRequest_;
};
