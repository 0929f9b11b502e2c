#pragma once

#include <QDialog>
#include <QPixmap>

// The About box (dialog 100): the icon, the product name, the version and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap ground_;
};
