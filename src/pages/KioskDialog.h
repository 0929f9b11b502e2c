#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/message_box.h"
#include "app/page_loop.h"
#include "app/page_poster.h"
#include "app/wizard_state.h"
#include "pages/DialogTemplate.h"

class QtPagePoster;
class QPushButton;

// What every page needs from the application besides the wizard state.
struct PageServices {
    WizardState& state;
    MessageBoxService& boxes;
};

// The base of every wizard page: a dialog built from its template (controls
// named "ctl<id>"), the skin stretched over it with white text on top, the
// shared window rectangle, the caption and icon, the About item, the common
// close handling, and ending with a result word.
//
// A page derives from it, builds itself in its constructor (Control(id),
// AddControl for controls made at run time, SetBackground, SetTitleBody),
// calls InitPage once at the end, and handles what the user and its worker
// do in OnCommand and OnMessage. Buttons of the template reach OnCommand
// with their id.
class CKioskDialog : public QDialog {
    Q_OBJECT
  public:
    // Where the page goes at initialisation: to SharedRect's left and top
    // always, or only when both are non-zero.
    enum class Placement { Always, WhenSet };

    CKioskDialog(int templateId, PageServices services, SharedRect* rect,
                 QWidget* parent = nullptr);
    ~CKioskDialog() override;

    // Ends the page. A result that names a next page first hands the window's
    // position on through the shared rectangle.
    void EndPage(uint32_t result);
    // Runs the page modally; a page that ended while it was being built
    // answers its result at once instead of showing.
    int exec() override;
    // Whether the page has ended (EndPage ran).
    bool Ended() const { return ended_; }

    int TemplateId() const { return templateId_; }

    // The control of an id (template or run time), or null. For id -1 the
    // first control without an id.
    QWidget* Control(int id) const;
    template <typename Widget>
    Widget* ControlAs(int id) const {
        return qobject_cast<Widget*>(Control(id));
    }
    QPushButton* Button(int id) const;
    // Shows or hides, enables or disables a control; no-ops for an unknown id.
    void ShowControl(int id, bool show);
    void EnableControl(int id, bool enable);
    // Sets the text of a label, button, edit box or line edit.
    void SetControlText(int id, const QString& text);

    // Adopts a control made at run time (a radio button, say) under an id:
    // it becomes a child of the page named "ctl<id>", placed at `pixels`, with
    // the page's white text, and is found by Control(id). A push button's
    // clicks reach OnCommand(id).
    void AddControl(int id, QWidget* widget, const QRect& pixels);
    // Destroys a control made at run time.
    void RemoveControl(int id);

    // The poster a worker reports through: posts arrive in OnMessage (and
    // kMsgCommand in OnCommand) on the user-interface thread; once the page
    // is gone they are dropped. Workers keep the shared pointer.
    std::shared_ptr<PagePoster> Poster();
    // Posts a message or a command to the page itself.
    void PostMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void PostCommand(int controlId);

    // The background bitmap's size (its logical size: 640 × 480 for a skin),
    // and client size / bitmap size for placing things given in bitmap
    // coordinates. (1, 1) without a background.
    QSize BackgroundSize() const;
    // The bitmap id of the skin, 0 without one.
    int BackgroundId() const { return bitmapId_; }
    QPointF BitmapScale() const;

    // The About box, modal over the page.
    void ShowAbout();

    // The text of the title and body lines the page paints over its skin.
    const QString& Title() const { return title_; }
    const QString& Body() const { return body_; }

  protected:
    // Placement, rectangle and About item: call once the page is built.
    void InitPage(Placement placement);

    // A template button or a posted command. The default: Cancel (2) runs
    // OnCancel, every other id nothing.
    virtual void OnCommand(int controlId);
    // A posted private message (workers, the page itself). kMsgCommand never
    // gets here: it arrives in OnCommand with wParam as the id.
    virtual void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The cancel operation: Cancel, Esc, and a close the user confirmed.
    // The default ends the page with 2.
    virtual void OnCancel();
    // Painting over the stretched background. The default draws the title
    // and body (SetTitleBody) when there are any.
    virtual void PaintPage(QPainter& painter);

    // The skin: a bitmap id (308 ...), stretched over the whole page.
    void SetBackground(int bitmapId);
    // Title at 16 pt in (80, 160, right - 80, bottom - 150), body at 14 pt
    // word-wrapped in (80, 210, right - 80, bottom - 50), white.
    void SetTitleBody(const QString& title, const QString& body);
    // Draws text in white (or `colour`) on the skin, "Arial" at tenths of a point.
    static void DrawSkinText(QPainter& painter, const QRect& box, const QString& text,
                             int tenthsOfPoint, int flags, const QColor& colour = Qt::white);
    // The common close question (strings 326 and 315). True when the page may close.
    bool ConfirmClose();

    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override;

    PageServices services_;
    SharedRect* rect_;

  private:
    void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void ConnectButton(int id, QWidget* widget);

    int templateId_;
    int bitmapId_ = 0;
    QPixmap background_;
    QString title_;
    QString body_;
    std::vector<std::pair<int, QPointer<QWidget>>> controls_;
    std::shared_ptr<QtPagePoster> poster_;
    bool ended_ = false;
};
