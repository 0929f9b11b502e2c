#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A check box drawn as one of two images: the normal image while unchecked,
// the selected image while checked, each at its natural size at the
// control's top-left corner, never stretched. A click or the space bar
// toggles it.
class CImgCheckButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit CImgCheckButton(QWidget* parent = nullptr);

    // Bitmap resource ids, e.g. 339 (unchecked) and 340 (checked).
    void LoadImages(int normalId, int selectedId);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
    // The id of the image the button draws now.
    int ShownImage() const { return isChecked() ? selectedId_ : normalId_; }
    QSize ShownImageSize() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const QPixmap& Shown() const { return isChecked() ? selected_ : normal_; }

    int normalId_ = 0;
    int selectedId_ = 0;
    QPixmap normal_;
    QPixmap selected_;
};
