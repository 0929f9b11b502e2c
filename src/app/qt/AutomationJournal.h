#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QEvent;
class QWidget;

// Notes every page and message box the wizard shows, in the order they
// appear, so that a test can check the road taken even through pages that
// move on by themselves; on request it saves a picture of each as it
// appears, numbered in that order.
class AutomationJournal : public QObject {
  public:
    struct Entry {
        QString kind;  // "page" or "box"
        int pageId = 0;
        QString className;  // of the page
        QString icon;       // of the box
        QString text;       // of the box
        QString picture;    // the PNG saved for it, if any
    };

    explicit AutomationJournal(QObject* parent = nullptr);
    ~AutomationJournal() override;

    const QVector<Entry>& entries() const { return entries_; }
    // Pictures of what appears from now on go to `folder`, beginning with the
    // window that appeared last if it is still shown; empty stops them.
    void SetPictureFolder(const QString& folder);
    // While pictures are on, saves what is shown now as the next numbered
    // picture, "NN-<name>.png"; false with `error` otherwise.
    bool TakePictureNow(const QString& name, QString& path, QString& error);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A picture asked for but not taken yet.
    struct PendingPicture {
        QPointer<QWidget> window;
        int index = 0;
        QString path;
    };

    void Note(QWidget& window);
    // FOLDER/NN-<what>.png, NN counting on from the last picture.
    QString NextPicturePath(const QString& what);
    void TakePictureLater(QWidget& window, int index);
    // Takes the pending picture of `window` now, from the window as it is.
    void TakePendingPicture(QWidget& window);

    QVector<Entry> entries_;
    QVector<PendingPicture> pending_;
    QPointer<QWidget> lastWindow_;
    QString pictureFolder_;
    int pictureCount_ = 0;
};
