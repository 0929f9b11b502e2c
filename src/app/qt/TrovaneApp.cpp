#include "app/qt/TrovaneApp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/startup.h"
#include "app/strings.h"
#include "pages/PlaceholderDlg.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/removable_drives.h"

CTrovaneApp::CTrovaneApp(WizardState& state) : state_(state) { ApplyStartupDefaults(state_); }

CTrovaneApp::~CTrovaneApp() = default;

bool CTrovaneApp::InitInstance() {
    instance_ = std::make_unique<SingleInstance>([this] { RaiseCurrentPage(); });
    if (!instance_->Claim()) {
        exitCode_ = 0;
        return false;
    }
    if (!InitialiseNetwork(boxes_)) {
        exitCode_ = 1;
        return false;
    }
    networkReady_ = true;
    // Folders named in QUORVA_DRIVES first, so they keep the letters given.
    platform::LoadDrivesFromEnvironment();
    platform::MapRemovableDrives();
    SetExeFolder(state_, platform::ModuleFileName());
    return true;
}

void CTrovaneApp::RunWizard() { RunPageLoop(loop_, *this, state_); }

uint32_t CTrovaneApp::RunPage(int id, SharedRect& rect) {
    auto* page = new PlaceholderDlg(id, PageServices{state_, boxes_}, &rect);
    currentPage_ = page;
    // A demo without a display: picture the first page, then leave.
    const QByteArray screenshot = qgetenv("QUORVA_SCREENSHOT");
    if (!screenshot.isEmpty() && !screenshotTaken_) {
        screenshotTaken_ = true;
        QTimer::singleShot(500, page, [page, screenshot] {
            const QString path = QString::fromLocal8Bit(screenshot);
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!page->grab().save(path)) {
                std::fprintf(stderr, "quorva-wizard: cannot save %s\n", screenshot.constData());
            }
            page->EndPage(0);
        });
    }
    const auto result = static_cast<uint32_t>(page->exec());
    currentPage_.clear();
    delete page;
    return result;
}

void CTrovaneApp::RaiseCurrentPage() {
    if (currentPage_) {
        currentPage_->showNormal();
        currentPage_->raise();
        currentPage_->activateWindow();
    }
}

int CTrovaneApp::ExitInstance() {
    if (!StopWorkerForExit(state_, kExitWorkerWaitMs)) {
        // A worker that ignores its stop request would run on inside freed
        // state; end the process here instead of waiting for ever.
        std::fprintf(stderr, "quorva-wizard: a worker did not stop; leaving at once\n");
        std::fflush(nullptr);
        std::_Exit(exitCode_);
    }
    ReleaseLists(state_);
    if (networkReady_) {
        ShutDownNetwork();
    }
    return exitCode_;
}
