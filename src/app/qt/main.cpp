#include <QApplication>
#include <QTimer>

#include "app/command_line.h"
#include "app/qt/TrovaneApp.h"
#include "app/qt/WizardAutomation.h"
#include "pages/PageResources.h"

int main(int argc, char** argv) {
    // Before QApplication: these need no display.
    if (const std::optional<int> code = HandleInfoOptions(argc, argv, stdout)) {
        return *code;
    }
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    // "Arial" of the pages, also for message boxes and menus.
    QApplication::setFont(ArialFont(120));
    WizardState state;
    CTrovaneApp app(state);
    if (!app.InitInstance()) {
        return app.ExitCode();
    }
    // Tests and the demo drive the wizard through a socket when one is named.
    const std::unique_ptr<WizardAutomation> automation = WizardAutomation::FromEnvironment();
    // The page loop starts once the event loop runs, as the hidden main
    // window's posted message started it.
    QTimer::singleShot(0, &application, [&] {
        app.RunWizard();
        QApplication::quit();
    });
    QApplication::exec();
    return app.ExitInstance();
}
