/*
 * Drives the wizard's whole life. The constructor applies start-up defaults to the shared state.
 * InitInstance claims the single instance, starts the network, maps drives and prepares folders,
 * and a false return means the process ends with ExitCode. RunWizard runs the page loop with this
 * object creating each page, and ExitInstance stops workers, releases the lists and shuts the
 * network down only if it was started.
 */
#include "app/qt/TrovaneApp.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/app_folders.h"
#include "app/page_table.h"
#include "app/startup.h"
#include "app/strings.h"
#include "app/wizard_config.h"
#include "pages/PageFactory.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/removable_drives.h"

CTrovaneApp::CTrovaneApp(WizardState& state) : state_(state) {
    ApplyStartupDefaults(state_);
}

CTrovaneApp::~CTrovaneApp() = default;

bool CTrovaneApp::InitInstance() {
    instance_ = std::make_unique<SingleInstance>([this] { RaiseCurrentPage(); });
    if (!instance_->Claim()) {
        // Finding another wizard already running is a normal end, with exit code 0.
        exitCode_ = 0;
        return false;
    }
    if (!InitialiseNetwork(boxes_)) {
        exitCode_ = 1;
        return false;
    }
    // Recorded so that ExitInstance shuts the network down even when a later start-up step fails.
    networkReady_ = true;
    // Folders named in QUORVA_DRIVES first, so they keep the letters given.
    platform::LoadDrivesFromEnvironment();
    platform::MapRemovableDrives();
    SetExeFolder(state_, platform::ModuleFileName());
    if (!PrepareFolders(state_, DecideLayout(CurrentLayoutInputs()), boxes_)) {
        exitCode_ = 1;
        return false;
    }
    ShowConfigProblems(LoadWizardConfig(CurrentConfigSources()).problems, boxes_);
    return true;
}

void CTrovaneApp::RunWizard() {
    RunPageLoop(loop_, *this, state_);
}

uint32_t CTrovaneApp::RunPage(int id, SharedRect& rect) {
    std::unique_ptr<CKioskDialog> page = CreatePage(id, PageServices{state_, boxes_}, &rect);
    if (!page) {
        // A page id that yields no page ends that page step as if it were cancelled.
        return kControlCancel;
    }
    // A QPointer becomes null when the page is destroyed, so a raise request never reaches a freed
    // page.
    currentPage_ = page.get();
    const auto result = static_cast<uint32_t>(page->exec());
    currentPage_.clear();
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
        // _Exit skips destructors and atexit handlers, so buffered output is flushed here first.
        std::fflush(nullptr);
        std::_Exit(exitCode_);
    }
    ReleaseLists(state_);
    if (networkReady_) {
        ShutDownNetwork();
    }
    return exitCode_;
}
