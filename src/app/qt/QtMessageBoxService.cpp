/*
 * Implements the message box service with a modal QMessageBox. The caller's icon and button set
 * become Qt standard buttons with fixed labels, the box runs its own event loop, and the pressed
 * button is mapped back to the service's answer constants. Show runs the box directly on the
 * application's thread, or, when called from any other thread, hands the box to that thread and
 * waits for the answer.
 */
#include "app/qt/QtMessageBoxService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "app/strings.h"

namespace {

// Must run on the thread that owns the application, because QMessageBox is a widget; Show ensures
// this.
int ShowOnUiThread(const std::string& text, const std::string& caption, BoxIcon icon,
                   BoxButtons buttons) {
    QMessageBox box;
    // An empty caption falls back to the product title.
    box.setWindowTitle(QString::fromUtf8(caption.empty() ? kProductTitle : caption.c_str()));
    box.setText(QString::fromUtf8(text.c_str()));
    switch (icon) {
        case BoxIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case BoxIcon::Stop:
            box.setIcon(QMessageBox::Critical);
            break;
        case BoxIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case BoxIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case BoxIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
    }
    // Each Choice ties a Qt standard button to its shown label and to the answer returned when it
    // is pressed.
    struct Choice {
        QMessageBox::StandardButton button;
        const char* label;
        int answer;
    };
    std::vector<Choice> choices;
    switch (buttons) {
        case BoxButtons::Ok:
            choices = {{QMessageBox::Ok, "確定", kAnswerOk}};
            break;
        case BoxButtons::OkCancel:
            choices = {{QMessageBox::Ok, "確定", kAnswerOk},
                       {QMessageBox::Cancel, "取消", kAnswerCancel}};
            break;
        case BoxButtons::YesNo:
            choices = {{QMessageBox::Yes, "是", kAnswerYes}, {QMessageBox::No, "否", kAnswerNo}};
            break;
        case BoxButtons::YesNoCancel:
            choices = {{QMessageBox::Yes, "是", kAnswerYes},
                       {QMessageBox::No, "否", kAnswerNo},
                       {QMessageBox::Cancel, "取消", kAnswerCancel}};
            break;
        case BoxButtons::RetryCancel:
            choices = {{QMessageBox::Retry, "重試", kAnswerRetry},
                       {QMessageBox::Cancel, "取消", kAnswerCancel}};
            break;
        case BoxButtons::YesNoDefaultNo:
            choices = {{QMessageBox::Yes, "是", kAnswerYes}, {QMessageBox::No, "否", kAnswerNo}};
            break;
    }
    // All buttons are set in one call first, so that box.button() finds each of them when they are
    // relabelled below.
    QMessageBox::StandardButtons set;
    for (const Choice& choice : choices) {
        set |= choice.button;
    }
    box.setStandardButtons(set);
    for (const Choice& choice : choices) {
        box.button(choice.button)->setText(QString::fromUtf8(choice.label));
    }
    // Uses the same buttons as YesNo, but both Enter and Escape pick No.
    if (buttons == BoxButtons::YesNoDefaultNo) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    }
    // For standard buttons, exec returns the pressed StandardButton value, which is matched
    // against the choices below.
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Choice& choice : choices) {
        if (choice.button == pressed) {
            return choice.answer;
        }
    }
    // Closing the box answers like its cancel or last button.
    return choices.back().answer;
}

}  // namespace

// Qt widgets may only be used on the application's thread. A call from there, or before any
// application exists, shows the box directly.
int QtMessageBoxService::Show(const std::string& text, const std::string& caption, BoxIcon icon,
                              BoxButtons buttons) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        return ShowOnUiThread(text, caption, icon, buttons);
    }
    // The answer stays kAnswerCancel if the queued call never runs.
    int answer = kAnswerCancel;
    // BlockingQueuedConnection holds the calling thread until the lambda has finished, so the
    // locals it captures by reference remain valid.
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOnUiThread(text, caption, icon, buttons); },
        Qt::BlockingQueuedConnection);
    return answer;
}
