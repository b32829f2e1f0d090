/*
 * Builds the two-page server dialog and converts it to and from tree::ServerFields. The first page
 * holds the login fields; the Connection page groups TLS mode and files, an SSH tunnel and a local
 * socket, and updateConnectionPage enables only the fields the current choices use, running again
 * on each change of TLS mode, key file or socket path. fields() and setFields() map the combo
 * through kTlsModes, whose order matches the combo's items, and accept() checks the ports and the
 * SSH host before the dialog closes. QtServerDialog shows it for the registry and returns fields
 * only on OK.
 */
#include "dialogs/add_server_dialog.h"

#include "dialogs/dialog_buttons.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

// Adds a labelled line edit; the label is the edit's buddy, so clicking it or using its shortcut
// moves focus into the field.
QLineEdit* addField(QFormLayout* form, const QString& label, const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    auto* caption = new QLabel(label);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

// A file name field with a "..." button that picks the file.
QLineEdit* addFileField(QFormLayout* form, const QString& label, const QString& name, const QString& filter)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    auto* pick = new QToolButton;
    pick->setText(QStringLiteral("..."));
    pick->setObjectName(name + QStringLiteral("Pick"));
    QObject::connect(pick, &QToolButton::clicked, edit, [edit, label, filter] {
        // The picker opens in the folder of the current path, or wherever the file dialog chooses
        // when the field is empty.
        const QString folder = edit->text().isEmpty() ? QString() : QFileInfo(edit->text()).absolutePath();
        QString caption = label;
        // The label doubles as the picker's title with '&' and ':' dropped: "CA file:" becomes "CA
        // file".
        caption.remove(QLatin1Char('&'));
        caption.remove(QLatin1Char(':'));
        // Cancelling the picker leaves the field as it was.
        if (const std::optional<QString> file = ui::prompter().openFile(caption, folder, filter))
            edit->setText(*file);
    });
    auto* row = new QHBoxLayout;
    // Zero margins keep the edit and its button aligned with the form's plain rows.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    row->addWidget(pick);
    auto* caption = new QLabel(label);
    caption->setBuddy(edit);
    form->addRow(caption, row);
    return edit;
}

// QFileDialog filter strings: entries separated by ";;", each a name with its patterns in
// brackets.
const QString kCertificates = QStringLiteral("Certificates (*.pem *.crt *.cer);;All files (*)");
const QString kKeys = QStringLiteral("Keys (*.pem *.key);;All files (*)");

// The TLS modes in the order the list shows them.
const db::TlsMode kTlsModes[] = {db::TlsMode::Off, db::TlsMode::Preferred, db::TlsMode::Required,
                                 db::TlsMode::VerifyCa, db::TlsMode::VerifyIdentity};

} // namespace

TfrmAddServer::TfrmAddServer(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add server"));
    setModal(true);

    auto* form = new QFormLayout;
    edName_ = addField(form, QStringLiteral("Name:"), QStringLiteral("edName"));
    edIP_ = addField(form, QStringLiteral("IP:"), QStringLiteral("edIP"));
    edPort_ = addField(form, QStringLiteral("Port:"), QStringLiteral("edPort"));
    edUser_ = addField(form, QStringLiteral("User:"), QStringLiteral("edUser"));
    edPass_ = addField(form, QStringLiteral("Password:"), QStringLiteral("edPass"));
    edName_->setMinimumWidth(220);
    edPort_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The port starts at 3306; accept() still lets it be cleared.
    edPort_->setText(QStringLiteral("3306"));
    edPass_->setEchoMode(QLineEdit::Password);

    auto* buttons = okCancelButtons(this);

    auto* serverPage = new QWidget;
    serverPage->setObjectName(QStringLiteral("pgServer"));
    serverPage->setLayout(form);
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addTab(serverPage, QStringLiteral("Server"));
    // connectionPage creates every connection widget and runs updateConnectionPage, so all of them
    // exist and are consistent before setFields can be called.
    pages_->addTab(connectionPage(), QStringLiteral("Connection"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
    // The dialog takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edName_->setFocus();
}

QWidget* TfrmAddServer::connectionPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgConnection"));

    auto* tls = new QGroupBox(QStringLiteral("TLS"));
    auto* tlsForm = new QFormLayout(tls);
    cbTlsMode_ = new QComboBox;
    cbTlsMode_->setObjectName(QStringLiteral("cbTlsMode"));
    // The items follow kTlsModes, so a combo index is a table index: 3 is VerifyCa.
    cbTlsMode_->addItems({QStringLiteral("off"), QStringLiteral("if the server offers it"),
                          QStringLiteral("required"), QStringLiteral("verify the CA"),
                          QStringLiteral("verify the CA and the host name")});
    // "off" until set: the registry offers new servers "if the server offers it".
    auto* modeCaption = new QLabel(QStringLiteral("TLS mode:"));
    modeCaption->setBuddy(cbTlsMode_);
    tlsForm->addRow(modeCaption, cbTlsMode_);
    edTlsCa_ = addFileField(tlsForm, QStringLiteral("CA file:"), QStringLiteral("edTlsCa"), kCertificates);
    edTlsCert_ = addFileField(tlsForm, QStringLiteral("Client certificate:"), QStringLiteral("edTlsCert"),
                              kCertificates);
    edTlsKey_ = addFileField(tlsForm, QStringLiteral("Client key:"), QStringLiteral("edTlsKey"), kKeys);

    gbSsh_ = new QGroupBox(QStringLiteral("SSH tunnel"));
    gbSsh_->setObjectName(QStringLiteral("gbSsh"));
    // The group's check box is the tunnel switch: while it is unchecked its fields are disabled,
    // and fields() reports its state as sshTunnel.
    gbSsh_->setCheckable(true);
    gbSsh_->setChecked(false);
    auto* sshForm = new QFormLayout(gbSsh_);
    edSshHost_ = addField(sshForm, QStringLiteral("SSH host:"), QStringLiteral("edSshHost"));
    edSshPort_ = addField(sshForm, QStringLiteral("SSH port:"), QStringLiteral("edSshPort"));
    edSshPort_->setText(QStringLiteral("22"));
    edSshPort_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edSshUser_ = addField(sshForm, QStringLiteral("SSH user:"), QStringLiteral("edSshUser"));
    edSshPass_ = addField(sshForm, QStringLiteral("SSH password:"), QStringLiteral("edSshPass"));
    edSshPass_->setEchoMode(QLineEdit::Password);
    edSshKey_ = addFileField(sshForm, QStringLiteral("Private key file:"), QStringLiteral("edSshKey"),
                             QStringLiteral("All files (*)"));
    edSshPassphrase_ =
        addField(sshForm, QStringLiteral("Key passphrase:"), QStringLiteral("edSshPassphrase"));
    edSshPassphrase_->setEchoMode(QLineEdit::Password);

    auto* local = new QGroupBox(QStringLiteral("Local socket"));
    auto* localForm = new QFormLayout(local);
    edSocket_ = addFileField(localForm, QStringLiteral("Socket path:"), QStringLiteral("edSocket"),
                             QStringLiteral("Sockets (*.sock);;All files (*)"));
    auto* note = new QLabel(QStringLiteral("Used instead of IP and port when set."));
    // Disabled so the note is drawn greyed, as a hint.
    note->setEnabled(false);
    localForm->addRow(note);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(tls);
    layout->addWidget(gbSsh_);
    layout->addWidget(local);
    layout->addStretch(1);

    // Each of these changes can alter which fields are in use; the call after them sets the first
    // state.
    connect(cbTlsMode_, &QComboBox::currentIndexChanged, this, [this] { updateConnectionPage(); });
    connect(edSshKey_, &QLineEdit::textChanged, this, [this] { updateConnectionPage(); });
    connect(edSocket_, &QLineEdit::textChanged, this, [this] { updateConnectionPage(); });
    updateConnectionPage();
    return page;
}

void TfrmAddServer::updateConnectionPage()
{
    // Index 0 is Off; any other mode may use a client certificate and key.
    const bool tlsOn = cbTlsMode_->currentIndex() > 0;
    // The CA file is used only from index 3 on: VerifyCa and VerifyIdentity.
    edTlsCa_->setEnabled(cbTlsMode_->currentIndex() >= 3);
    edTlsCert_->setEnabled(tlsOn);
    edTlsKey_->setEnabled(tlsOn);
    // A socket is on this machine: no tunnel leads to it.
    gbSsh_->setEnabled(edSocket_->text().isEmpty());
    // With a key file the passphrase is in use and the password is not; without one, the reverse.
    const bool withKey = !edSshKey_->text().isEmpty();
    edSshPass_->setEnabled(!withKey);
    edSshPassphrase_->setEnabled(withKey);
}

tree::ServerFields TfrmAddServer::fields() const
{
    tree::ServerTransport t;
    // currentIndex is -1 when nothing is selected; the clamp turns that into Off and keeps any
    // index inside the five-entry table.
    t.tls.mode = kTlsModes[std::clamp(cbTlsMode_->currentIndex(), 0, 4)];
    t.tls.caFile = edTlsCa_->text();
    t.tls.certFile = edTlsCert_->text();
    t.tls.keyFile = edTlsKey_->text();
    t.sshTunnel = gbSsh_->isChecked();
    t.sshHost = edSshHost_->text();
    t.sshPort = edSshPort_->text();
    t.sshUser = edSshUser_->text();
    t.sshKeyFile = edSshKey_->text();
    // Only the secret the chosen way of logging in uses is kept.
    t.sshPassword = t.sshKeyFile.isEmpty() ? edSshPass_->text() : QString();
    // With a key file set, a password still left in the disabled field is dropped and the
    // passphrase kept; with none, the passphrase is dropped.
    t.sshPassphrase = t.sshKeyFile.isEmpty() ? QString() : edSshPassphrase_->text();
    t.socketPath = edSocket_->text();
    // Braced in ServerFields' order: name, ip, port, user, password, transport.
    return {edName_->text(), edIP_->text(), edPort_->text(), edUser_->text(), edPass_->text(), t};
}

void TfrmAddServer::setFields(const tree::ServerFields& fields)
{
    edName_->setText(fields.name);
    edIP_->setText(fields.ip);
    edPort_->setText(fields.port);
    edUser_->setText(fields.user);
    edPass_->setText(fields.password);
    const tree::ServerTransport& t = fields.transport;
    // Finds the combo index of the stored mode; a mode not in the table leaves the combo where it
    // was.
    for (int i = 0; i < 5; ++i) {
        if (kTlsModes[i] == t.tls.mode)
            cbTlsMode_->setCurrentIndex(i);
    }
    edTlsCa_->setText(t.tls.caFile);
    edTlsCert_->setText(t.tls.certFile);
    edTlsKey_->setText(t.tls.keyFile);
    gbSsh_->setChecked(t.sshTunnel);
    edSshHost_->setText(t.sshHost);
    edSshPort_->setText(t.sshPort);
    edSshUser_->setText(t.sshUser);
    edSshPass_->setText(t.sshPassword);
    edSshKey_->setText(t.sshKeyFile);
    edSshPassphrase_->setText(t.sshPassphrase);
    edSocket_->setText(t.socketPath);
    // Signals fire only on change, so when the TLS index, key file and socket all stay the same,
    // this call is what sets the enabled states.
    updateConnectionPage();
}

void TfrmAddServer::accept()
{
    const QString port = edPort_->text();
    // The server port is checked first, on whichever page is showing; an empty port passes.
    if (!port.isEmpty() && !tree::IsValidPort(port)) {
        ui::prompter().warning(tree::BadPortMessage(port));
        edPort_->setFocus();
        edPort_->selectAll();
        return;
    }
    // SSH fields count only when the tunnel is on and no socket is set, since a socket disables
    // the whole group.
    if (gbSsh_->isChecked() && edSocket_->text().isEmpty()) {
        const QString sshPort = edSshPort_->text();
        if (!sshPort.isEmpty() && !tree::IsValidPort(sshPort)) {
            ui::prompter().warning(QStringLiteral("SSH ") + tree::BadPortMessage(sshPort));
            // Index 1 is the Connection page, where the offending field is.
            pages_->setCurrentIndex(1);
            edSshPort_->setFocus();
            return;
        }
        if (edSshHost_->text().trimmed().isEmpty()) {
            ui::prompter().warning(QStringLiteral("The SSH tunnel needs an SSH host!"));
            pages_->setCurrentIndex(1);
            edSshHost_->setFocus();
            return;
        }
    }
    // The dialog closes as accepted only when every check has passed.
    QDialog::accept();
}

std::optional<tree::ServerFields> QtServerDialog::edit(const tree::ServerFields& initial, bool properties)
{
    // Without its own parent, the dialog is owned by whichever window is active.
    TfrmAddServer dialog(parent_ ? parent_ : QApplication::activeWindow());
    dialog.setFields(initial);
    // Properties changes only the title; the fields come from initial in both cases.
    if (properties)
        dialog.setWindowTitle(QStringLiteral("Server Properties"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

} // namespace dialogs
