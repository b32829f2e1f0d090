#pragma once

class QDialog;
class QDialogButtonBox;

namespace dialogs {

// The "OK" and "Cancel" buttons of a small modal dialog: OK is the default
// button (Enter in a field presses it), Cancel rejects (as Escape does).
QDialogButtonBox* okCancelButtons(QDialog* dialog);

} // namespace dialogs
