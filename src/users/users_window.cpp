/*
 * Builds the accounts window: a read-only grid filled from UserAccounts::loadAccounts, a column of
 * account commands, and a properties panel with one check box per global privilege plus SSL and
 * limit fields. Each move of the grid's current row drops edit mode and reads that account's
 * record into record_. record_ then fills the panel and later serves as the "before" of Apply.
 * Edit reads the record again and enables the panel only when the account still exists. Apply
 * sends the difference between record_ and the panel, then reads the record back. Commands reach
 * the server through accounts_, whose connection Open points at the server; OpenUserAccounts calls
 * Open right after showing the window.
 */
#include "users/users_window.h"

#include "db/db_error.h"
#include "grid/result_model.h"
#include "tables/table_services.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "ui/busy_cursor.h"
#include "ui/icons.h"
#include "ui/prompter.h"
#include "users/new_user_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace users {

namespace {

// The server picture: the accounts are the server's.
constexpr int kServerImage = 6;

// The first size of the window, and also the upper bound OpenUserAccounts gives the sub-window: a
// 700x900 viewport yields a 700x600 sub-window.
constexpr QSize kWindowSize(760, 600);
constexpr int kRowHeight = 20;
// Box i of the privileges goes to grid row i/3, column i%3, so box 7 sits in row 2, column 1.
constexpr int kPrivilegeColumns = 3;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TfrmUsers::TfrmUsers(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUsers"));
    setWindowTitle(QStringLiteral("User Accounts"));
    resize(kWindowSize);
    createGrid();
    createProperties();

    btnNew = makeButton(this, "btnNew", QStringLiteral("New"));
    btnEdit = makeButton(this, "btnEdit", QStringLiteral("Edit"));
    btnDel = makeButton(this, "btnDel", QStringLiteral("Delete"));
    btnPass = makeButton(this, "btnPass", QStringLiteral("Password"));
    btnRefresh = makeButton(this, "btnRefresh", QStringLiteral("Refresh"));
    btnApply = makeButton(this, "btnApply", QStringLiteral("Apply"));
    btnOk = makeButton(this, "btnOk", QStringLiteral("Ok"));
    // Pairs each button with its handler so that one loop connects all seven; a new button needs
    // an entry here as well as a place in the layouts below.
    const struct
    {
        QPushButton* button;
        void (TfrmUsers::*click)();
    } clicks[] = {
        {btnNew, &TfrmUsers::btnNewClick},         {btnEdit, &TfrmUsers::btnEditClick},
        {btnDel, &TfrmUsers::btnDelClick},         {btnPass, &TfrmUsers::btnPassClick},
        {btnRefresh, &TfrmUsers::btnRefreshClick}, {btnApply, &TfrmUsers::btnApplyClick},
        {btnOk, &TfrmUsers::btnOkClick},
    };
    for (const auto& c : clicks)
        connect(c.button, &QPushButton::clicked, this, c.click);

    // Only the five account commands go in the side column; Apply and Ok sit at the bottom right,
    // behind a stretch.
    auto* side = new QVBoxLayout;
    for (QPushButton* button : {btnNew, btnEdit, btnDel, btnPass, btnRefresh})
        side->addWidget(button);
    side->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(grid_, 1);
    top->addLayout(side);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnApply);
    bottom->addWidget(btnOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(gbProperties);
    layout->addLayout(bottom);
    // The window starts in view mode, with the panel disabled until Edit.
    setEditMode(false);
}

TfrmUsers::~TfrmUsers() = default;

void TfrmUsers::createGrid()
{
    model_ = new grid::ResultModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("cxGridUsers"));
    grid_->setModel(model_);
    // Single-row selection keeps focusedAccount to one account, and cells cannot be edited in
    // place.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setAlternatingRowColors(true);
    QPalette palette = grid_->palette();
    palette.setColor(QPalette::AlternateBase, QColor(0xF4, 0xF4, 0xFF));
    grid_->setPalette(palette);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Connected after setModel, because setModel gives the view a new selection model. From here
    // on, every change of the current row resets edit mode and reloads the panel.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmUsers::focusedRecordChanged);
}

void TfrmUsers::createProperties()
{
    gbProperties = new QGroupBox(QStringLiteral(" User Properties "), this);
    gbProperties->setObjectName(QStringLiteral("gbProperties"));

    auto* boxes = new QGridLayout;
    // privilegeBoxes, globalPrivileges() and PrivilegeRecord::privileges share one order, so index
    // i names the same privilege in all three.
    for (size_t i = 0; i < privilegeBoxes.size(); ++i) {
        const GlobalPrivilege& privilege = globalPrivileges()[i];
        auto* box = new QCheckBox(QLatin1String(privilege.caption), gbProperties);
        box->setObjectName(QStringLiteral("cb") + QLatin1String(privilege.column));
        boxes->addWidget(box, int(i) / kPrivilegeColumns, int(i) % kPrivilegeColumns);
        privilegeBoxes[i] = box;
    }

    const auto edit = [this](const char* name) {
        auto* line = new QLineEdit(gbProperties);
        line->setObjectName(QLatin1String(name));
        return line;
    };
    cbSslType = new QComboBox(gbProperties);
    cbSslType->setObjectName(QStringLiteral("cbSslType"));
    // The first item is the empty text; showRecord falls back to it for any SSL type the list
    // lacks.
    cbSslType->addItems(
        {QString(), QStringLiteral("ANY"), QStringLiteral("X509"), QStringLiteral("SPECIFIED")});
    edSslCipher = edit("edSslCipher");
    edX509Issuer = edit("edX509Issuer");
    edX509Subject = edit("edX509Subject");
    edMaxQuestions = edit("edMaxQuestions");
    edMaxUpdates = edit("edMaxUpdates");
    edMaxConnections = edit("edMaxConnections");

    auto* ssl = new QFormLayout;
    ssl->addRow(QStringLiteral("SSL Type:"), cbSslType);
    ssl->addRow(QStringLiteral("SSL Cipher:"), edSslCipher);
    ssl->addRow(QStringLiteral("X509 Issuer:"), edX509Issuer);
    ssl->addRow(QStringLiteral("X509 Subject:"), edX509Subject);
    auto* limits = new QFormLayout;
    limits->addRow(QStringLiteral("MAX Questions:"), edMaxQuestions);
    limits->addRow(QStringLiteral("MAX Updates:"), edMaxUpdates);
    limits->addRow(QStringLiteral("MAX Connections:"), edMaxConnections);

    auto* fields = new QHBoxLayout;
    fields->addLayout(ssl, 2);
    fields->addLayout(limits, 1);

    auto* layout = new QVBoxLayout(gbProperties);
    layout->addLayout(boxes);
    layout->addLayout(fields);
}

// The busy cursor lasts for the whole call. A DbError from opening or loading gives one message. A
// cancelled password question returns quietly and leaves the grid empty.
void TfrmUsers::Open(tree::TServerNode& server)
{
    ui::BusyCursor busy;
    try {
        if (!accounts_.open(server))
            return;
        loadAccounts();
        // Compared with false on purpose: nullopt (no row, or unreadable) keeps the commands
        // enabled. Only a row without the grant privilege disables New, Edit, Delete and Password.
        // Refresh, Apply and Ok stay enabled.
        if (accounts_.isAdministrator(server.HostUser) == false) {
            for (QPushButton* button : {btnNew, btnEdit, btnDel, btnPass})
                button->setEnabled(false);
        }
    } catch (const db::DbError& e) {
        ui::prompter().error(QStringLiteral("Can't read the user accounts!\r\n\r\n") + e.message());
    }
}

void TfrmUsers::loadAccounts()
{
    // Read before setResult replaces the rows, while the current index still points into the old
    // result.
    const std::optional<std::pair<QString, QString>> focused = focusedAccount();
    model_->setResult(accounts_.loadAccounts());
    // When the old account is gone, the first row gets the focus. With no rows at all, selectRow
    // has nothing to select, so the panel is reset directly and does not keep showing the old
    // account.
    if (!focused || !focusAccount(focused->first, focused->second)) {
        if (model_->rowCount() > 0)
            grid_->selectRow(0);
        else
            focusedRecordChanged();
    }
}

bool TfrmUsers::focusAccount(const QString& user, const QString& host)
{
    // A linear scan; User (column 0) and Host (column 1) must both match exactly, and the first
    // matching row wins.
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->cellText(row, 0) == user && model_->cellText(row, 1) == host) {
            grid_->selectRow(row);
            return true;
        }
    }
    return false;
}

std::optional<std::pair<QString, QString>> TfrmUsers::focusedAccount() const
{
    const QModelIndex current = grid_->selectionModel()->currentIndex();
    // The row check rejects a current index left past the end of a shorter result.
    if (!current.isValid() || current.row() >= model_->rowCount())
        return std::nullopt;
    return std::pair{model_->cellText(current.row(), 0), model_->cellText(current.row(), 1)};
}

void TfrmUsers::focusedRecordChanged()
{
    setEditMode(false);
    loadRecord();
}

void TfrmUsers::loadRecord()
{
    // Cleared first, so that a failed or empty read leaves no earlier account for Apply to write
    // over.
    record_.reset();
    if (const auto account = focusedAccount()) {
        try {
            record_ = accounts_.readPrivileges(account->first, account->second);
        } catch (const db::DbError&) {
            // The panel stays empty: the list itself said what went wrong.
        }
    }
    // Without a record the panel shows a default-constructed PrivilegeRecord.
    showRecord(record_.value_or(PrivilegeRecord{}));
}

void TfrmUsers::showRecord(const PrivilegeRecord& record)
{
    for (size_t i = 0; i < privilegeBoxes.size(); ++i)
        privilegeBoxes[i]->setChecked(record.privileges[i]);
    // findText gives -1 for text not in the list; max turns that into 0, the empty item.
    cbSslType->setCurrentIndex(std::max(0, cbSslType->findText(record.sslType)));
    edSslCipher->setText(record.sslCipher);
    edX509Issuer->setText(record.x509Issuer);
    edX509Subject->setText(record.x509Subject);
    edMaxQuestions->setText(record.maxQuestions);
    edMaxUpdates->setText(record.maxUpdates);
    edMaxConnections->setText(record.maxConnections);
}

PrivilegeRecord TfrmUsers::panelRecord() const
{
    // Starts from record_, so whatever the record holds beyond the panel's fields passes through
    // to "after" unchanged.
    PrivilegeRecord record = record_.value_or(PrivilegeRecord{});
    for (size_t i = 0; i < privilegeBoxes.size(); ++i)
        record.privileges[i] = privilegeBoxes[i]->isChecked();
    record.sslType = cbSslType->currentText();
    record.sslCipher = edSslCipher->text();
    record.x509Issuer = edX509Issuer->text();
    record.x509Subject = edX509Subject->text();
    record.maxQuestions = edMaxQuestions->text();
    record.maxUpdates = edMaxUpdates->text();
    record.maxConnections = edMaxConnections->text();
    return record;
}

void TfrmUsers::setEditMode(bool edit)
{
    editMode_ = edit;
    // Disabling the group box disables every box and field inside it.
    gbProperties->setEnabled(edit);
}

void TfrmUsers::btnNewClick()
{
    {
        TfrmNewUser dialog(this);
        if (dialog.exec() == QDialog::Accepted) {
            ui::BusyCursor busy;
            accounts_.createAccount(dialog.request());
        }
    }
    btnRefreshClick();
}

void TfrmUsers::btnEditClick()
{
    loadRecord();
    // The panel opens for editing only when the account was read back; a dropped account stays
    // disabled.
    setEditMode(record_.has_value());
}

void TfrmUsers::btnDelClick()
{
    const auto account = focusedAccount();
    if (!account)
        return;
    // deleteAccount does its own asking and reporting. Only a dropped account reloads the list,
    // and since its row is gone, focusAccount fails and row 0 gets the focus.
    if (accounts_.deleteAccount(account->first, account->second)) {
        try {
            ui::BusyCursor busy;
            loadAccounts();
        } catch (const db::DbError&) {
            ui::prompter().error(QStringLiteral("Can't delete user!"));
        }
    }
}

void TfrmUsers::btnPassClick()
{
    if (const auto account = focusedAccount())
        accounts_.changePassword(account->first, account->second);
}

void TfrmUsers::btnRefreshClick()
{
    ui::BusyCursor busy;
    try {
        loadAccounts();
    } catch (const db::DbError& e) {
        // On failure the grid is emptied and the panel reset, so nothing from the old list stays
        // editable.
        model_->clear();
        focusedRecordChanged();
        ui::prompter().error(QStringLiteral("Can't read the user accounts!\r\n\r\n") + e.message());
    }
}

void TfrmUsers::btnApplyClick()
{
    // No account: nothing goes out (the panel's empty names would read as
    // the anonymous account).
    if (!record_)
        return;
    ui::BusyCursor busy;
    // Without an edit only the flush goes out.
    const PrivilegeRecord before = *record_;
    // Outside edit mode "before" and "after" are equal, so apply sends only the flush.
    accounts_.apply(before, editMode_ ? panelRecord() : before);
    // The panel shows what the server holds now, still open for editing.
    if (editMode_)
        loadRecord();
}

void TfrmUsers::btnOkClick()
{
    // Inside the MDI area the sub-window closes, and WA_DeleteOnClose frees it with the window
    // inside; otherwise the window closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

TfrmUsers* OpenUserAccounts(const tables::TableWindowServices& services, tree::TreeNode* serverNode)
{
    // A missing node, or one whose object is no TServerNode, creates no window.
    auto* server = serverNode ? serverNode->objectAs<tree::TServerNode>() : nullptr;
    if (!server)
        return nullptr;
    auto* window = new TfrmUsers;
    window->setWindowTitle(QStringLiteral("User Accounts - ") + serverNode->text());
    // Without an MDI area the window opens on its own, freed on close.
    if (services.mdiArea) {
        QMdiSubWindow* sub = services.mdiArea->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(ui::imageIcon(kServerImage));
        const QSize room = services.mdiArea->viewport()->size();
        sub->resize(std::min(room.width(), kWindowSize.width()),
                    std::min(room.height(), kWindowSize.height()));
        sub->show();
    } else {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
    // Open runs once the window is visible; a failure leaves it shown and empty after the message.
    window->Open(*server);
    return window;
}

} // namespace users
