// The automation protocol. A client sends UTF-8 lines ending in "\n"; each
// command gets exactly one reply, in order:
//   "ok" or "ok " + fields    the command was carried out (or, for the
//                             actions below, is being carried out)
//   "error " + text           it was refused; nothing happened
//   "list N" + N lines        a listing
// Fields are separated by tabs; tabs, line ends and backslashes inside a
// field are written as \t, \n, \r and \\.
//
//   hello                  ok quorva-automation 1
//   page                   ok ID NAME CLASS WIDTH HEIGHT TITLE TEXT of the
//                          shown page, TEXT being what its face says (its
//                          accessible description); ID 0 and empty fields
//                          between pages
//   controls [all]         list of the page's visible (or all) controls:
//                          NAME CLASS VISIBLE ENABLED CHECKED TEXT, where
//                          CHECKED is 1, 0 or - for a control without a check
//   box                    ok none, or ok open ICON TITLE TEXT BUTTON...
//   windows                list of top-level windows: CLASS NAME VISIBLE MODAL TITLE
//   history                list of the pages and boxes shown so far, in order:
//                          "page" ID CLASS PICTURE, or "box" ICON TEXT PICTURE
//   autoshot [FOLDER]      ok: from now on every page and box that appears is
//                          saved as FOLDER/NN-pageID.png or NN-box.png (NN
//                          counts from 01); without FOLDER no more pictures
//   snapshot NAME          ok PATH: while autoshot is on, saves what is shown
//                          now as the next numbered picture, FOLDER/NN-NAME.png
//                          (NAME: letters, digits and '-')
//   shot PATH              ok WIDTH HEIGHT: a PNG of the page with the open
//                          box drawn centred over it (or of the box alone)
//   click NAME             action: click a visible, enabled button of the page
//   check NAME 0|1         action: click a check box or radio button whose
//                          state differs
//   answer BUTTON          action: press the box's button, by its text (是)
//                          or standard name (yes, no, ok, cancel, retry)
//   close                  action: close the page as its close box does
//   quit                   action: end every running event loop (pages and
//                          boxes return as if closed); the wizard winds up
//                          as after its last page
// An action's "ok" is written just before the action runs, outside the
// socket's read handler, so that a page or box the action opens runs its own
// loop while the next commands are read. The page cannot be clicked or
// closed while a message box is open, as for a person.
#include "app/qt/WizardAutomation.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/qt/AutomationView.h"

namespace {

using automation::EscapeField;

class Session : public QObject {
  public:
    Session(QLocalSocket* socket, AutomationJournal& journal, QObject* parent)
        : QObject(parent), socket_(socket), journal_(journal) {
        socket_->setParent(this);
        connect(socket_, &QLocalSocket::readyRead, this, [this] {
            buffer_ += socket_->readAll();
            ProcessLines();
        });
        connect(socket_, &QLocalSocket::disconnected, this, &QObject::deleteLater);
    }

  private:
    void ProcessLines() {
        while (!actionPending_) {
            const qsizetype end = buffer_.indexOf('\n');
            if (end < 0) {
                return;
            }
            QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            Handle(QString::fromUtf8(line));
        }
    }

    void Reply(const QString& line) {
        socket_->write(line.toUtf8() + '\n');
        socket_->flush();
    }

    void Error(const QString& text) { Reply(QStringLiteral("error ") + EscapeField(text)); }

    void ReplyList(const QStringList& lines) {
        QString reply = QStringLiteral("list %1").arg(lines.size());
        for (const QString& line : lines) {
            reply += QLatin1Char('\n') + line;
        }
        Reply(reply);
    }

    // Answers "ok", then runs the action from the event loop; commands that
    // arrived meanwhile wait until the action has begun.
    void Defer(std::function<void()> action) {
        actionPending_ = true;
        QTimer::singleShot(0, this, [this, action] {
            Reply(QStringLiteral("ok"));
            actionPending_ = false;
            QTimer::singleShot(0, this, [this] { ProcessLines(); });
            // The session may go away inside a modal loop the action opens.
            const std::function<void()> run = action;
            run();
        });
    }

    void Handle(const QString& line) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString command = space < 0 ? line : line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1);
        if (command == QLatin1String("hello")) {
            Reply(QStringLiteral("ok quorva-automation 1"));
        } else if (command == QLatin1String("page")) {
            ReplyPage();
        } else if (command == QLatin1String("controls")) {
            ReplyControls(rest == QLatin1String("all"));
        } else if (command == QLatin1String("box")) {
            ReplyBox();
        } else if (command == QLatin1String("windows")) {
            ReplyWindows();
        } else if (command == QLatin1String("history")) {
            ReplyHistory();
        } else if (command == QLatin1String("autoshot")) {
            if (!rest.isEmpty() && !QDir().mkpath(rest)) {
                Error(QStringLiteral("cannot create ") + rest);
                return;
            }
            journal_.SetPictureFolder(rest.isEmpty() ? QString() : QDir(rest).absolutePath());
            Reply(QStringLiteral("ok"));
        } else if (command == QLatin1String("snapshot")) {
            TakeSnapshot(rest);
        } else if (command == QLatin1String("shot")) {
            SavePicture(rest);
        } else if (command == QLatin1String("click")) {
            Click(rest);
        } else if (command == QLatin1String("check")) {
            Check(rest);
        } else if (command == QLatin1String("answer")) {
            Answer(rest);
        } else if (command == QLatin1String("close")) {
            ClosePage();
        } else if (command == QLatin1String("quit")) {
            Defer([] { QCoreApplication::exit(0); });
        } else {
            Error(QStringLiteral("unknown command \"%1\"").arg(command));
        }
    }

    void ReplyPage() {
        QDialog* page = automation::CurrentPage();
        if (page == nullptr) {
            Reply(QStringLiteral("ok 0\t\t\t0\t0\t\t"));
            return;
        }
        Reply(
            QStringLiteral("ok %1\t%2\t%3\t%4\t%5\t%6\t%7")
                .arg(automation::PageIdOf(*page))
                .arg(EscapeField(page->objectName()),
                     QString::fromLatin1(page->metaObject()->className()))
                .arg(page->width())
                .arg(page->height())
                .arg(EscapeField(page->windowTitle()), EscapeField(page->accessibleDescription())));
    }

    void ReplyControls(bool includeHidden) {
        QDialog* page = automation::CurrentPage();
        if (page == nullptr) {
            Error(QStringLiteral("no page is shown"));
            return;
        }
        QStringList lines;
        for (const automation::ControlInfo& control :
             automation::ControlsOf(*page, includeHidden)) {
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                         .arg(EscapeField(control.name), control.className,
                              control.visible ? QStringLiteral("1") : QStringLiteral("0"),
                              control.enabled ? QStringLiteral("1") : QStringLiteral("0"),
                              control.checked < 0 ? QStringLiteral("-")
                                                  : QString::number(control.checked),
                              EscapeField(control.text));
        }
        ReplyList(lines);
    }

    void ReplyBox() {
        QMessageBox* box = automation::OpenBox();
        if (box == nullptr) {
            Reply(QStringLiteral("ok none"));
            return;
        }
        QStringList fields = {QStringLiteral("ok open"), automation::IconName(*box),
                              EscapeField(box->windowTitle()), EscapeField(box->text())};
        for (const QString& button : automation::ButtonTexts(*box)) {
            fields << EscapeField(button);
        }
        Reply(fields.join(QLatin1Char('\t')));
    }

    void ReplyWindows() {
        QStringList lines;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5")
                         .arg(QString::fromLatin1(widget->metaObject()->className()),
                              EscapeField(widget->objectName()),
                              widget->isVisible() ? QStringLiteral("1") : QStringLiteral("0"),
                              widget->isModal() ? QStringLiteral("1") : QStringLiteral("0"),
                              EscapeField(widget->windowTitle()));
        }
        ReplyList(lines);
    }

    void ReplyHistory() {
        QStringList lines;
        for (const AutomationJournal::Entry& entry : journal_.entries()) {
            if (entry.kind == QLatin1String("page")) {
                lines << QStringLiteral("page\t%1\t%2\t%3")
                             .arg(entry.pageId)
                             .arg(entry.className, EscapeField(entry.picture));
            } else {
                lines << QStringLiteral("box\t%1\t%2\t%3")
                             .arg(entry.icon, EscapeField(entry.text), EscapeField(entry.picture));
            }
        }
        ReplyList(lines);
    }

    void SavePicture(const QString& path) {
        if (path.isEmpty()) {
            Error(QStringLiteral("shot needs a file path"));
            return;
        }
        QSize size;
        QString error;
        if (!automation::SavePicture(automation::CurrentPage(), automation::OpenBox(), path, size,
                                     error)) {
            Error(error);
            return;
        }
        Reply(QStringLiteral("ok %1 %2").arg(size.width()).arg(size.height()));
    }

    void TakeSnapshot(const QString& name) {
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9-]+$"));
        if (!plainName.match(name).hasMatch()) {
            Error(QStringLiteral("snapshot needs a name of letters, digits and '-'"));
            return;
        }
        QString path;
        QString error;
        if (!journal_.TakePictureNow(name, path, error)) {
            Error(error);
            return;
        }
        Reply(QStringLiteral("ok ") + EscapeField(path));
    }

    // The page's button `name`, if a person could press it now.
    QAbstractButton* PressableButton(const QString& name) {
        QDialog* page = automation::CurrentPage();
        if (page == nullptr) {
            Error(QStringLiteral("no page is shown"));
            return nullptr;
        }
        if (automation::OpenBox() != nullptr) {
            Error(QStringLiteral("a message box is open"));
            return nullptr;
        }
        QWidget* control = automation::FindControl(*page, name);
        auto* button = qobject_cast<QAbstractButton*>(control);
        if (button == nullptr) {
            Error(control == nullptr ? QStringLiteral("no control \"%1\" on page %2")
                                           .arg(name)
                                           .arg(automation::PageIdOf(*page))
                                     : QStringLiteral("\"%1\" is not a button").arg(name));
            return nullptr;
        }
        if (!button->isVisibleTo(page)) {
            Error(QStringLiteral("\"%1\" is hidden").arg(name));
            return nullptr;
        }
        if (!button->isEnabled()) {
            Error(QStringLiteral("\"%1\" is disabled").arg(name));
            return nullptr;
        }
        return button;
    }

    void Click(const QString& name) {
        if (QAbstractButton* button = PressableButton(name)) {
            const QPointer<QAbstractButton> target(button);
            Defer([target] {
                if (target) {
                    target->click();
                }
            });
        }
    }

    void Check(const QString& arguments) {
        const QStringList parts = arguments.split(QLatin1Char(' '));
        if (parts.size() != 2 ||
            (parts[1] != QLatin1String("0") && parts[1] != QLatin1String("1"))) {
            Error(QStringLiteral("usage: check NAME 0|1"));
            return;
        }
        QAbstractButton* button = PressableButton(parts[0]);
        if (button == nullptr) {
            return;
        }
        const bool wanted = parts[1] == QLatin1String("1");
        if (!button->isCheckable()) {
            Error(QStringLiteral("\"%1\" cannot be checked").arg(parts[0]));
            return;
        }
        if (button->isChecked() == wanted) {
            Reply(QStringLiteral("ok"));
            return;
        }
        if (!wanted && button->autoExclusive()) {
            Error(QStringLiteral("a radio button is cleared by checking another"));
            return;
        }
        const QPointer<QAbstractButton> target(button);
        Defer([target] {
            if (target) {
                target->click();
            }
        });
    }

    void Answer(const QString& name) {
        QMessageBox* box = automation::OpenBox();
        if (box == nullptr) {
            Error(QStringLiteral("no message box is open"));
            return;
        }
        QAbstractButton* button = automation::FindBoxButton(*box, name);
        if (button == nullptr) {
            Error(QStringLiteral("the box has no button \"%1\"; it has %2")
                      .arg(name, automation::ButtonTexts(*box).join(QLatin1Char(' '))));
            return;
        }
        const QPointer<QAbstractButton> target(button);
        Defer([target] {
            if (target) {
                target->click();
            }
        });
    }

    void ClosePage() {
        QDialog* page = automation::CurrentPage();
        if (page == nullptr) {
            Error(QStringLiteral("no page is shown"));
            return;
        }
        if (automation::OpenBox() != nullptr) {
            Error(QStringLiteral("a message box is open"));
            return;
        }
        const QPointer<QDialog> target(page);
        Defer([target] {
            if (target) {
                target->close();
            }
        });
    }

    QLocalSocket* socket_;
    AutomationJournal& journal_;
    QByteArray buffer_;
    bool actionPending_ = false;
};

}  // namespace

std::unique_ptr<WizardAutomation> WizardAutomation::FromEnvironment() {
    const QString path = qEnvironmentVariable("QUORVA_AUTOMATION");
    if (path.isEmpty()) {
        return nullptr;
    }
    auto automation = std::make_unique<WizardAutomation>();
    if (!automation->Listen(path)) {
        return nullptr;
    }
    return automation;
}

WizardAutomation::WizardAutomation(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, &WizardAutomation::OnNewConnection);
}

WizardAutomation::~WizardAutomation() = default;

bool WizardAutomation::Listen(const QString& path) {
    // A socket file left by a wizard that crashed would block the name; any
    // other file there is the user's and is never replaced.
    struct stat entry {};
    const QByteArray native = QFile::encodeName(path);
    if (lstat(native.constData(), &entry) == 0) {
        if (!S_ISSOCK(entry.st_mode)) {
            std::fprintf(stderr,
                         "quorva-wizard: %s is not a socket; the automation socket is not opened "
                         "and the file is left as it is\n",
                         native.constData());
            return false;
        }
        QLocalServer::removeServer(path);
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
        std::fprintf(stderr, "quorva-wizard: cannot open the automation socket %s: %s\n",
                     path.toLocal8Bit().constData(),
                     server_.errorString().toLocal8Bit().constData());
        return false;
    }
    std::fprintf(stderr, "quorva-wizard: automation listening on %s\n",
                 path.toLocal8Bit().constData());
    return true;
}

void WizardAutomation::OnNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        new Session(socket, journal_, this);
    }
}
