#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace app {

// The about box: the product logo, the version ("Version 0.1.0") and an
// "Ok" button that closes it.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QPushButton* btnOk() const { return btnOk_; }
    QLabel* lblVersion() const { return version_; }

private:
    QLabel* version_;
    QPushButton* btnOk_;
};

} // namespace app
