#pragma once

#include "store/settings_store.h"

#include <QDialog>

#include <array>
#include <variant>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace store {
struct OptionSpec;
} // namespace store

namespace options {

// "Tornquil Options": nine of the settings of group "Options" of the settings
// file. Each time the dialog is shown it reads what the file holds (not the
// running program's copies); Apply and OK write the nine controls to the file
// and to store::options(). Closing, with OK or Cancel, only hides the dialog.
class TfrmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);

    // Sets each control whose value the settings file holds: a check box is
    // checked when the stored integer is 1 and unchecked for any other; the
    // texts and the period take the stored value. Controls without a stored
    // value (or with one of the wrong type) are left as they are.
    void FormShow();
    // Copies the nine controls, in the order FormShow reads them, into
    // store::options() and the settings file: a check box as 1 or 0, the
    // period as an integer, the four texts as they stand (empty ones too).
    // Nothing happens when the settings file exists but cannot be read, or is
    // missing and its folder cannot be made.
    void StoreOptions();

    void btnApplyClick();
    void btnOkClick();
    void btnCancelClick();
    // Asks for a folder, starting in the running SQL folder, and shows the
    // answer ending with '/'. Nothing is stored until Apply or OK.
    void btnSQLPathClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Control = std::variant<QCheckBox*, QLineEdit*, QSpinBox*>;

    // One control and the setting it edits.
    struct Binding
    {
        const store::OptionSpec* spec;
        Control control;
    };

    void centreOnScreen();

    store::SettingsStore settings_;
    QCheckBox* cbIdioticMode_;
    QLineEdit* txtSQLPath_;
    QPushButton* btnSQLPath_;
    QCheckBox* cbSyntaxHighlight_;
    QCheckBox* cbExpand_;
    QCheckBox* cbHide_;
    QSpinBox* edPeriod_;
    QLineEdit* edKeyPrefix_;
    QLineEdit* edParamStart_;
    QLineEdit* edParamEnd_;
    std::array<Binding, 9> bindings_;
};

// The File menu's Options command: a new options dialog owned by `mainWindow`,
// shown without blocking it. Every call makes another dialog.
TfrmOptions* ShowOptions(QWidget* mainWindow);

} // namespace options
