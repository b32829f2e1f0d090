#pragma once

#include "users/account_statements.h"
#include "users/user_accounts.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace grid {
class ResultModel;
}
namespace tables {
struct TableWindowServices;
}
namespace tree {
class TServerNode;
class TreeNode;
} // namespace tree

namespace users {

// The accounts of one server in a grid, and the focused account's global
// privileges, SSL requirement and limits in the " User Properties " panel.
// View mode shows the panel disabled; Edit enables it until another row gets
// the focus, and Apply writes what changed.
class TfrmUsers : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmUsers(QWidget* parent = nullptr);
    ~TfrmUsers() override;

    // Connects to the server and loads the list; a failure leaves the window
    // empty after one message. Disables the account commands when the login's
    // own row says it is no administrator.
    void Open(tree::TServerNode& server);

    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnPassClick();
    void btnRefreshClick();
    void btnApplyClick();
    void btnOkClick();

    QTableView* grid() const { return grid_; }
    const grid::ResultModel* model() const { return model_; }
    UserAccounts& accounts() { return accounts_; }
    // Focuses the row of the account; false when the list has none.
    bool focusAccount(const QString& user, const QString& host);
    bool editMode() const { return editMode_; }

    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnPass = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnOk = nullptr;
    QGroupBox* gbProperties = nullptr;
    // In the order of globalPrivileges().
    std::array<QCheckBox*, kGlobalPrivilegeCount> privilegeBoxes{};
    QComboBox* cbSslType = nullptr;
    QLineEdit* edSslCipher = nullptr;
    QLineEdit* edX509Issuer = nullptr;
    QLineEdit* edX509Subject = nullptr;
    QLineEdit* edMaxQuestions = nullptr;
    QLineEdit* edMaxUpdates = nullptr;
    QLineEdit* edMaxConnections = nullptr;

private:
    void createGrid();
    void createProperties();
    // Reloads the list, focusing the same account again where it still is.
    void loadAccounts();
    void focusedRecordChanged();
    // Reads the focused account's record into the panel.
    void loadRecord();
    void showRecord(const PrivilegeRecord& record);
    PrivilegeRecord panelRecord() const;
    void setEditMode(bool edit);
    // User and Host of the focused row; nullopt without one.
    std::optional<std::pair<QString, QString>> focusedAccount() const;

    UserAccounts accounts_;
    grid::ResultModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    std::optional<PrivilegeRecord> record_; // the record as read
    bool editMode_ = false;
};

// Opens a new accounts window for a server node in the main window's area,
// captioned "User Accounts - " + the node's text, and loads it. The window is
// freed when it closes. nullptr when the node is no server.
TfrmUsers* OpenUserAccounts(const tables::TableWindowServices& services, tree::TreeNode* serverNode);

} // namespace users
