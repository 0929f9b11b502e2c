/*
 * Runs the wizard's pages one after another, each page's result word naming the next, then removes
 * the work folder.
 */
#include "app/page_loop.h"

#include "app/page_table.h"
#include "install/file_utils.h"

void RunPageLoop(CKioskLoop& loop, PageFactory& factory, WizardState& state) {
    while (loop.Done == 0) {
        if (FindPage(loop.NextPage) == nullptr) {
            // No page has this id (9, above 14): nothing sensible can follow.
            loop.Done = 1;
            break;
        }
        const uint32_t result = factory.RunPage(loop.NextPage, loop.Rect);
        loop.NextPage = ResultNextPage(result);
        // The next page is read as signed, so kResultEndsWizard (next page 0) and 0xFFFFFFFF (next
        // page -1) both stop the loop.
        if (loop.NextPage <= 0 || ResultControl(result) == kControlCancel) {
            loop.Done = 1;
        }
    }
    if (!state.WorkFolder.empty()) {
        DeleteFolderTree(state.WorkFolder);
    }
}
