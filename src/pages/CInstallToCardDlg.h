#pragma once

#include <QString>
#include <memory>

#include "install/install_to_card.h"
#include "pages/KioskDialog.h"

// Page 13: installs the card image onto the card by itself as it opens (the
// checks, the backup of the user's files, the two-line copy script with its
// progress bar, the restore), then offers "離開" and "更新內容". The script,
// filter and status controls stay hidden; the page paints the status line.
class CInstallToCardDlg : public CKioskDialog, public InstallPageView {
    Q_OBJECT
  public:
    static constexpr int kProgressBar = 1003;
    static constexpr int kScriptView = 1004;
    static constexpr int kFolderFilterView = 1005;
    static constexpr int kFileFilterView = 1006;
    static constexpr int kStatusControl = 1007;

    CInstallToCardDlg(PageServices services, SharedRect* rect, QWidget* parent = nullptr);
    ~CInstallToCardDlg() override;

    const InstallToCard& Install() const { return *install_; }
    // The status line as painted.
    const QString& StatusLine() const { return statusLine_; }

    // The controls the install logic drives.
    std::string ScriptViewText() const override;
    std::string FolderFilterText() const override;
    std::string FileFilterText() const override;
    void SelectScriptRange(int start, int end) override;
    void EndScriptDisplay() override;
    void SetControlState(int id, bool visible, bool enabled) override;
    void SetProgressRange(int low, int high) override;
    void SetProgressPosition(int position) override;
    void SetScriptViews(const std::string& script, const std::string& folderFilter,
                        const std::string& fileFilter) override;
    void ShowStatusLine(const std::string& text) override;
    void FlashCaption() override;
    void EndPage(int resultWord) override;
    using CKioskDialog::EndPage;

  protected:
    void OnCommand(int controlId) override;
    void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void OnCancel() override;
    void PaintPage(QPainter& painter) override;

  private:
    void Handle(uint32_t message, uintptr_t wParam, intptr_t lParam);
    QRect StatusRect() const;

    QString statusLine_;
    bool abandonShown_ = false;
    std::unique_ptr<InstallToCard> install_;
};
