/*
 * Builds the new-user dialog in code. A form of line edits covers the account, scope and limits,
 * and an All/Usage choice enables or disables a grid of privilege check boxes above the OK/Cancel
 * buttons. request() copies the widgets' state into a NewUserRequest, which the account code turns
 * into statements. The dialog filters key presses on its own account and scope fields so that
 * Enter moves focus on instead of accepting. When leaving the second password field, it checks
 * that the two passwords agree.
 */
#include "users/new_user_dialog.h"

#include "dialogs/dialog_buttons.h"
#include "ui/prompter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace users {

namespace {

// The privilege panel: object name and caption, in the order written.
const struct
{
    // Each caption is what request() passes on in checkedPrivileges, and so ends up verbatim in
    // the GRANT privilege list; the order here sets both the grid position and the list order.
    const char* name;
    const char* caption;
} kPrivilegeBoxes[] = {
    {"cbAlter", "Alter"},
    {"cbCreate", "Create"},
    {"cbCreateTmpTable", "Create temporary tables"},
    {"cbDelete", "Delete"},
    {"cbDrop", "Drop"},
    {"cbExecute", "Execute"},
    {"cbFile", "File"},
    {"cbIndex", "Index"},
    {"cbProcess", "Process"},
    {"cbReferences", "References"},
    {"cbReload", "Reload"},
    {"cbReplicationClient", "Replication client"},
    {"cbReplicationSlave", "Replication slave"},
    {"cbSelect", "Select"},
    {"cbShowDatabases", "Show databases"},
    {"cbShutdown", "Shutdown"},
    {"cbInsert", "Insert"},
    {"cbLock", "Lock tables"},
    {"cbSuper", "Super"},
    {"cbUpdate", "Update"},
};
// Box i sits at row i / 4, column i % 4, so the 20 boxes fill five rows; for example, index 6
// (File) is row 1, column 2.
constexpr int kPanelColumns = 4;

// The error shown when Enter is pressed in the second password field while the two passwords
// differ.
const QString kPasswordsDiffer =
    QStringLiteral("ERROR!\r\n\r\nPasswords entered in both password fields must be the same!!");

} // namespace

QLineEdit* TfrmNewUser::addField(QFormLayout* form, const QString& caption, const char* name)
{
    // Each field is a child of the dialog and has the dialog installed as its event filter, so
    // eventFilter sees its key presses. The label becomes its buddy.
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->installEventFilter(this);
    auto* label = new QLabel(caption, this);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

TfrmNewUser::TfrmNewUser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewUser"));
    setWindowTitle(QStringLiteral("New user"));
    setModal(true);

    auto* account = new QFormLayout;
    edUser = addField(account, QStringLiteral("User:"), "edUser");
    edPass1 = addField(account, QStringLiteral("Password:"), "edPass1");
    edPass2 = addField(account, QStringLiteral("Password:"), "edPass2");
    for (QLineEdit* password : {edPass1, edPass2}) {
        password->setEchoMode(QLineEdit::Password);
        password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    cbOldPass = new QCheckBox(QStringLiteral("Old password"), this);
    cbOldPass->setObjectName(QStringLiteral("cbOldPass"));
    cbOldPass->setChecked(false);
    cbOldPass->setEnabled(false);
    cbOldPass->setToolTip(QStringLiteral("The old password format is no longer written: "
                                         "servers of today refuse it."));
    account->addRow(QString(), cbOldPass);
    edHost = addField(account, QStringLiteral("From host:"), "edHost");
    // The host starts as %, the same as the NewUserRequest default.
    edHost->setText(QStringLiteral("%"));
    edDb = addField(account, QStringLiteral("Database:"), "edDb");
    edTable = addField(account, QStringLiteral("Table:"), "edTable");

    rbAll = new QRadioButton(QStringLiteral("All privileges"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbUsage = new QRadioButton(QStringLiteral("Usage (no privileges)"), this);
    rbUsage->setObjectName(QStringLiteral("rbUsage"));
    // Usage is selected at start, so the privilege panel starts enabled.
    rbUsage->setChecked(true);
    // clicked fires only on user interaction, so the constructor calls UpdatePrivilegePanel itself
    // before it returns.
    connect(rbAll, &QRadioButton::clicked, this, &TfrmNewUser::UpdatePrivilegePanel);
    connect(rbUsage, &QRadioButton::clicked, this, &TfrmNewUser::UpdatePrivilegePanel);

    privilegePanel = new QGroupBox(this);
    privilegePanel->setObjectName(QStringLiteral("pnlPrivileges"));
    auto* boxes = new QGridLayout(privilegePanel);
    int index = 0;
    for (const auto& box : kPrivilegeBoxes) {
        auto* check = new QCheckBox(QString::fromLatin1(box.caption), privilegePanel);
        check->setObjectName(QLatin1String(box.name));
        boxes->addWidget(check, index / kPanelColumns, index % kPanelColumns);
        // privilegeBoxes keeps the table order, which request() follows when it collects the
        // checked captions.
        privilegeBoxes.push_back(check);
        ++index;
    }

    cbGrant = new QCheckBox(QStringLiteral("Grant option"), this);
    cbGrant->setObjectName(QStringLiteral("cbGrant"));

    auto* limits = new QFormLayout;
    edMaxQueries = addField(limits, QStringLiteral("Max queries:"), "edMaxQueries");
    edMaxUpdates = addField(limits, QStringLiteral("Max updates:"), "edMaxUpdates");
    edMaxConnections = addField(limits, QStringLiteral("Max connections:"), "edMaxConnections");

    auto* choice = new QHBoxLayout;
    choice->addWidget(rbAll);
    choice->addWidget(rbUsage);
    choice->addStretch(1);
    choice->addWidget(cbGrant);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(account);
    layout->addLayout(choice);
    layout->addWidget(privilegePanel);
    layout->addLayout(limits);
    layout->addWidget(dialogs::okCancelButtons(this));
    // With a fixed size constraint, the layout sets the dialog's size and the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    UpdatePrivilegePanel();
    edUser->setFocus();
}

void TfrmNewUser::UpdatePrivilegePanel()
{
    // Checked boxes keep their state while disabled and request() still reports them; when All is
    // chosen, privilegeList ignores them.
    const bool usage = !rbAll->isChecked();
    privilegePanel->setEnabled(usage);
    for (QCheckBox* box : privilegeBoxes)
        box->setEnabled(usage);
}

NewUserRequest TfrmNewUser::request() const
{
    // The field texts are copied as typed; the limit checks trim them later.
    NewUserRequest request;
    request.user = edUser->text();
    request.password = edPass1->text();
    request.passwordAgain = edPass2->text();
    request.host = edHost->text();
    request.database = edDb->text();
    request.table = edTable->text();
    request.allPrivileges = rbAll->isChecked();
    for (const QCheckBox* box : privilegeBoxes) {
        if (box->isChecked())
            request.checkedPrivileges << box->text();
    }
    request.grantOption = cbGrant->isChecked();
    request.maxQueries = edMaxQueries->text();
    request.maxUpdates = edMaxUpdates->text();
    request.maxConnections = edMaxConnections->text();
    return request;
}

bool TfrmNewUser::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on instead of pressing OK, in every field but the limits.
    const bool moves = watched == edUser || watched == edPass1 || watched == edPass2 || watched == edHost ||
                       watched == edDb || watched == edTable;
    // Only key presses on the six account and scope fields are taken. The limit fields and every
    // other event pass on to QDialog's normal handling.
    if (moves && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // On a mismatch, the error is shown and focus stays in the second password field.
            if (watched == edPass2 && edPass1->text() != edPass2->text())
                ui::prompter().error(kPasswordsDiffer);
            else
                focusNextChild();
            // Returning true consumes the key, so neither the line edit nor the dialog acts on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace users
