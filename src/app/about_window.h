#pragma once

#include <QDialog>

class QPushButton;

namespace app {

// The about box: the product logo and an "Ok" button that closes it.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QPushButton* btnOk() const { return btnOk_; }

private:
    QPushButton* btnOk_;
};

} // namespace app
