#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace dialogs {

// A one-line text prompt: the caption is the question, the field may be
// prefilled and may hide what is typed. Enter presses "OK", Escape "Cancel".
// Made for one prompt and freed after it.
class TfrmTextInput : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTextInput(QWidget* parent = nullptr);

    QLineEdit* edValue() const { return edValue_; }
    void setPassword(bool password);

    // Shows the prompt modally: the text on "OK", nothing on "Cancel".
    static std::optional<QString> ask(QWidget* parent, const QString& caption, const QString& initial,
                                      bool password);

private:
    QLineEdit* edValue_;
};

} // namespace dialogs
