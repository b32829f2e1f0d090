#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <optional>

class QDateTimeEdit;

namespace dialogs {

// A date and time prompt: the caption is the question, the editor starts at
// the given moment and drops down a calendar. Enter presses "OK", Escape
// "Cancel". Made for one prompt and freed after it.
class TfrmDateInput : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDateInput(QWidget* parent = nullptr);

    QDateTimeEdit* edValue() const { return edValue_; }

    // Shows the prompt modally: the date on "OK", nothing on "Cancel". An
    // empty caption keeps "Date input"; an invalid `initial` starts at now.
    static std::optional<QDateTime> ask(QWidget* parent, const QString& caption, const QDateTime& initial);

private:
    QDateTimeEdit* edValue_;
};

} // namespace dialogs
