#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

#include "app/qt/AutomationJournal.h"

// A remote control for tests and the demo: a local socket that takes one
// command a line and answers each with one reply (the protocol is described
// in WizardAutomation.cpp). The wizard opens it only when the environment
// variable QUORVA_AUTOMATION names the socket's path; pages know nothing of it.
// Everything runs on the user-interface thread, also while a page or a
// message box runs its own modal loop.
class WizardAutomation : public QObject {
    Q_OBJECT
  public:
    // Listens on the path in QUORVA_AUTOMATION; null when it is not set or
    // the socket cannot be opened (the wizard then runs without it).
    static std::unique_ptr<WizardAutomation> FromEnvironment();

    explicit WizardAutomation(QObject* parent = nullptr);
    ~WizardAutomation() override;
    bool Listen(const QString& path);

  private:
    void OnNewConnection();

    QLocalServer server_;
    AutomationJournal journal_;
};
