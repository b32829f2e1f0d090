/*
 * Keeps design and table-box passwords in the password store rather than in the design file, under
 * keys built from the design name. A box's password is stored only when it differs from the
 * design's. On restore, an empty box password is taken from its own stored entry, or else from the
 * design password. A password the store fails to write is kept for the session.
 */
#include "designer/design_passwords.h"

#include "store/password_store.h"

namespace designer {

namespace {

QString boxKey(const QString& designName, int index)
{
    // Design "Sales", box 3 gives "Designs/Sales/000003".
    return DesignPasswordKey(designName) + QStringLiteral("/%1").arg(index, 6, 10, QLatin1Char('0'));
}

void keep(store::PasswordStore& passwords, const QString& key, const QString& password)
{
    if (!passwords.write(key, password))
        passwords.rememberForSession(key, password);
}

} // namespace

QString DesignPasswordKey(const QString& designName)
{
    return QStringLiteral("Designs/") + designName;
}

void StoreDesignPasswords(store::PasswordStore& passwords, const DesignValues& design,
                          const std::vector<TableBoxValues>& boxes)
{
    keep(passwords, DesignPasswordKey(design.Name), design.Pass);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QString key = boxKey(design.Name, int(i));
        // A password equal to the design's is removed, so restoring falls back to the design
        // password.
        if (boxes[i].TablePassword == design.Pass)
            passwords.remove(key);
        else
            keep(passwords, key, boxes[i].TablePassword);
    }
}

bool RestoreDesignPasswords(store::PasswordStore& passwords, DesignValues& design,
                            std::vector<TableBoxValues>& boxes)
{
    // A password already present in the design values counts as known without reading the store.
    bool known = !design.Pass.isEmpty();
    if (!known) {
        if (const std::optional<QString> stored = passwords.read(DesignPasswordKey(design.Name))) {
            design.Pass = *stored;
            known = true;
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        TableBoxValues& box = boxes[i];
        if (!box.TablePassword.isEmpty())
            continue;
        const std::optional<QString> own = passwords.read(boxKey(design.Name, int(i)));
        box.TablePassword = own ? *own : design.Pass;
    }
    return known;
}

} // namespace designer
