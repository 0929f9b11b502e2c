#pragma once

#include <QDialog>
#include <cstdint>

#include "app/message_box.h"
#include "app/page_loop.h"
#include "app/wizard_state.h"

// What every page needs from the application besides the wizard state.
struct PageServices {
    WizardState& state;
    MessageBoxService& boxes;
};

// The base of every wizard page: the shared window rectangle, the caption,
// the common close handling, and ending with a result word.
class CKioskDialog : public QDialog {
    Q_OBJECT
public:
    enum class Placement { Always, WhenSet };

    CKioskDialog(PageServices services, SharedRect* rect, QWidget* parent = nullptr);
    ~CKioskDialog() override;

    // Ends the page. A result that names a next page first hands the window's
    // position on through the shared rectangle.
    void EndPage(uint32_t result);

protected:
    // The common part of page initialisation; call once the page is built.
    void InitPage(Placement placement);
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    PageServices services_;
    SharedRect* rect_;

private:
    bool closing_ = false;
};
