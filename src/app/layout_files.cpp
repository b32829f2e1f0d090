/*
 * Saves and restores which table and saved-SQL windows are open, with one INI section per window
 * and one grid filter file beside the layout for each table window. Saving takes the child windows
 * from front to back, turns each into a LayoutEntry with entryOf, and writes it under
 * WINDOW_<position>. Loading reads the whole file first, closes the open windows, then restores
 * the sections from last to first. restore reopens a window by double-clicking each tree node
 * along its NodePath through OpenNodeByPath. It then finds the window that node opened and
 * reapplies the state, geometry, filter and focused row. The escape helpers let line breaks and
 * backslashes in names survive a single INI line.
 */
#include "app/layout_files.h"

#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/window_menu.h"
#include "grid/result_model.h"
#include "sql/sql_window.h"
#include "store/ini_file.h"
#include "store/options.h"
#include "tables/table_grid.h"
#include "tables/table_window.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeView>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace app {

namespace {

// Key names of a WINDOW_ section, written in this order by WriteLayoutEntry. kError is also what a
// missing OBJECT or CAPTION reads as, which IsLayoutEntryValid rejects.
const QString kObject = QStringLiteral("OBJECT");
const QString kCaption = QStringLiteral("CAPTION");
const QString kLeft = QStringLiteral("LEFT");
const QString kTop = QStringLiteral("TOP");
const QString kWidth = QStringLiteral("WIDTH");
const QString kHeight = QStringLiteral("HEIGHT");
const QString kState = QStringLiteral("STATE");
const QString kRowIndex = QStringLiteral("FROWINDEX");
const QString kError = QStringLiteral("ERROR");

// A case-insensitive match: files named on other systems end in ".LAY" too.
const QString kDialogFilter = QStringLiteral("Tornquil Layout (*.lay *.LAY)");

// STATE values as LayoutWindowState returns them and applyState reads them; any other number
// leaves the window in the state it opened in.
constexpr int kMinimised = 1;
constexpr int kNormal = 2;
constexpr int kMaximised = 3;

// An INI line can't hold a line break: a backslash starts an escape. On
// reading, a backslash before anything but '\', 'n' or 'r' stays as it is.
QString escaped(const QString& text)
{
    // Reserving the input's size covers text with nothing to escape; each escaped character adds
    // one more character to the output.
    QString out;
    out.reserve(text.size());
    // For example, a, backslash, b, line break becomes a\\b\n: each escaped character is written
    // as two characters.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Reads left to right and steps over the second character of each escape. So backslash,
    // backslash, n gives a backslash followed by n, not a backslash followed by a line break.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has no next character and falls through to be kept as it is.
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == QLatin1Char('\\') && next == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            ++i;
        } else if (c == QLatin1Char('\\') && next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
            ++i;
        } else if (c == QLatin1Char('\\') && next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString layoutsFolder()
{
    const QString folder = store::options().LayoutsFolder;
    // Start-up sets the folder; until it has, the program folder's Layouts
    // is the place it would have set.
    return folder.isEmpty() ? store::programFolder() + QStringLiteral("Layouts/") : folder;
}

// The entry of a table window on a table node or of an SQL window on a
// saved-SQL node; nothing for any other window.
std::optional<LayoutEntry> entryOf(const QMdiSubWindow* frame)
{
    // Only the object and the row depend on the window kind; the caption, geometry and state come
    // from the frame in the same way for both.
    LayoutEntry entry;
    if (auto* table = qobject_cast<const tables::TfrmTable*>(frame->widget())) {
        if (!table->TreeNode || !table->TreeNode->objectAs<tree::TTableNode>())
            return std::nullopt;
        entry.object = tree::NodePath(table->TreeNode);
        // This is -1 when the grid has no current index, and restoreGrid skips a negative row as
        // out of range.
        entry.rowIndex = table->grid()->currentIndex().row();
    } else if (auto* sql = qobject_cast<const sql::TfrmSql*>(frame->widget())) {
        if (!sql->TreeNode() || !sql->TreeNode()->objectAs<tree::TSQLNode>())
            return std::nullopt;
        entry.object = tree::NodePath(sql->TreeNode());
        entry.rowIndex = 0;
    } else {
        return std::nullopt;
    }
    entry.caption = frame->windowTitle();
    // The frame's rectangle relative to its parent, which is the same coordinate system
    // setGeometry takes in applyState.
    const QRect bounds = frame->geometry();
    entry.left = bounds.left();
    entry.top = bounds.top();
    entry.width = bounds.width();
    entry.height = bounds.height();
    entry.state = LayoutWindowState(frame);
    return entry;
}

void applyState(QMdiSubWindow* frame, const LayoutEntry& entry)
{
    // In the normal case the geometry is set after showNormal, so the saved rectangle replaces the
    // one that showNormal brings back. Minimised and maximised windows keep whatever normal
    // geometry they opened with.
    switch (entry.state) {
    case kMinimised:
        frame->showMinimized();
        break;
    case kNormal:
        frame->showNormal();
        frame->setGeometry(entry.left, entry.top, entry.width, entry.height);
        break;
    case kMaximised:
        frame->showMaximized();
        break;
    default:
        break;
    }
}

// The saved filter, then the focused row; what fails here is left as it is.
void restoreGrid(tables::TfrmTable* table, const QString& filterFile, int row)
{
    try {
        grid::ResultModel* model = table->model();
        // A missing filter file leaves the grid as it opened. The row below is checked against
        // rowCount as it stands after the filter is loaded.
        if (QFileInfo::exists(filterFile))
            model->loadFilter(filterFile);
        if (row < 0 || row >= model->rowCount())
            return;
        // Keeps the grid's current column, or uses 0 when there is none (-1), so only the row
        // changes.
        const int column = std::max(table->grid()->currentIndex().column(), 0);
        table->grid()->setCurrentIndex(model->index(row, column));
    } catch (const std::exception&) {
    }
}

} // namespace

QString LayoutSectionName(int position)
{
    // For example, position 3 gives WINDOW_3.
    return QStringLiteral("WINDOW_") + QString::number(position);
}

void WriteLayoutEntry(store::IniFile& ini, int position, const LayoutEntry& entry)
{
    const QString section = LayoutSectionName(position);
    ini.setValue(section, kObject, escaped(entry.object));
    ini.setValue(section, kCaption, escaped(entry.caption));
    ini.setValue(section, kLeft, QString::number(entry.left));
    ini.setValue(section, kTop, QString::number(entry.top));
    ini.setValue(section, kWidth, QString::number(entry.width));
    ini.setValue(section, kHeight, QString::number(entry.height));
    ini.setValue(section, kState, QString::number(entry.state));
    ini.setValue(section, kRowIndex, QString::number(entry.rowIndex));
}

LayoutEntry ReadLayoutEntry(const store::IniFile& ini, const QString& section)
{
    // Each missing key falls back to the LayoutEntry initial value. A section without LEFT
    // therefore reads left = -1 and fails IsLayoutEntryValid.
    const LayoutEntry defaults;
    LayoutEntry entry;
    // Text is unescaped after reading, the reverse of WriteLayoutEntry; numbers are stored
    // unescaped.
    entry.object = unescaped(ini.value(section, kObject, defaults.object));
    entry.caption = unescaped(ini.value(section, kCaption, defaults.caption));
    entry.left = ini.intValue(section, kLeft, defaults.left);
    entry.top = ini.intValue(section, kTop, defaults.top);
    entry.width = ini.intValue(section, kWidth, defaults.width);
    entry.height = ini.intValue(section, kHeight, defaults.height);
    entry.state = ini.intValue(section, kState, defaults.state);
    entry.rowIndex = ini.intValue(section, kRowIndex, defaults.rowIndex);
    return entry;
}

bool IsLayoutEntryValid(const LayoutEntry& entry)
{
    if (entry.object == kError || entry.caption == kError)
        return false;
    // A bound equal to -1 counts as missing whether or not the key was written; any other value,
    // negative ones included, passes.
    const int bounds[] = {entry.left, entry.top, entry.width, entry.height};
    return std::none_of(std::begin(bounds), std::end(bounds), [](int v) { return v == -1; });
}

QString FilterFileName(const QString& layoutPath, const QString& caption)
{
    // A caption comes from server and table names and may hold a path
    // separator; as '_' it can't lead the file out of the layout's folder.
    QString name = caption;
    // For example, layout /x/a.lay with caption srv/db.t gives /x/a.lay.srv_db.t.filter.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return layoutPath + QLatin1Char('.') + name + QStringLiteral(".filter");
}

QString WithLayoutExtension(const QString& path)
{
    // For example, "work" becomes "work.lay", while "work.txt" and "my.layout" stay as they are
    // because they already have a suffix.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".lay") : path;
}

int LayoutWindowState(const QMdiSubWindow* window)
{
    // Minimised is tested first, so a window flagged both minimised and maximised reports 1.
    if (window->isMinimized())
        return kMinimised;
    if (window->isMaximized())
        return kMaximised;
    return kNormal;
}

// ---- the commands ------------------------------------------------------------

LayoutFiles::LayoutFiles(TfrmMain& main) : QObject(&main), main_(main)
{
    // The object's QObject parent is main, so these connections last as long as the main window
    // does.
    connect(main_.windowMenu().acLayoutSave(), &QAction::triggered, this, &LayoutFiles::acLayoutSaveExecute);
    connect(main_.windowMenu().acLayoutLoad(), &QAction::triggered, this, &LayoutFiles::acLayoutLoadExecute);
}

void LayoutFiles::acLayoutSaveExecute()
{
    // A cancelled or empty choice ends the command with nothing written.
    const std::optional<QString> chosen =
        ui::prompter().saveFile(QStringLiteral("Save layout"), layoutsFolder(), kDialogFilter);
    if (!chosen || chosen->isEmpty())
        return;
    // The extension is added before the exists check, so the overwrite prompt asks about the file
    // that will really be written.
    const QString path = WithLayoutExtension(*chosen);
    // The file is replaced in one step below: a failed write keeps the old one.
    if (QFileInfo::exists(path) && store::options().Idiotic == 1 &&
        ui::prompter().askYesNo(QStringLiteral("Layout file exists!\r\n\r\nOverwrite?")) == ui::YesNo::No)
        return;

    // Front first, so that loading the last section first brings the
    // window saved in front to the front again.
    QList<QMdiSubWindow*> windows = main_.mdiArea()->subWindowList(QMdiArea::StackingOrder);
    // StackingOrder lists windows from back to front, so after reversing, position 0 is the front
    // window. For example, with window A behind B, B is written as WINDOW_0 and A as WINDOW_1.
    std::reverse(windows.begin(), windows.end());

    store::IniFile ini;
    QStringList failed;
    // Positions follow the list index, so a skipped window such as a plain SQL editor leaves a
    // gap, for example WINDOW_0 followed by WINDOW_2.
    for (int p = 0; p < windows.size(); ++p) {
        const std::optional<LayoutEntry> entry = entryOf(windows[p]);
        if (!entry)
            continue;
        if (auto* table = qobject_cast<tables::TfrmTable*>(windows[p]->widget())) {
            const QString filterFile = FilterFileName(path, entry->caption);
            // A failed filter write is reported, but the window's section is still written, so the
            // layout reopens that window without its filter.
            if (!table->model()->saveFilter(filterFile))
                failed << QStringLiteral("Can't write the filter file %1.")
                              .arg(QDir::toNativeSeparators(filterFile));
        }
        WriteLayoutEntry(ini, p, *entry);
    }
    // Messages are collected during the loop and shown once the save is done, with the layout
    // file's own failure listed first.
    if (!ini.save(path))
        failed.prepend(QStringLiteral("Can't write the layout file %1.").arg(QDir::toNativeSeparators(path)));
    for (const QString& message : std::as_const(failed))
        ui::prompter().error(message);
}

void LayoutFiles::acLayoutLoadExecute()
{
    const std::optional<QString> chosen =
        ui::prompter().openFile(QStringLiteral("Load layout"), layoutsFolder(), kDialogFilter);
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = WithLayoutExtension(*chosen);
    // A chosen name that, after .lay is added, is not an existing regular file is dropped without
    // a message.
    if (!QFileInfo(path).isFile())
        return;
    LoadLayout(path);
}

void LayoutFiles::LoadLayout(const QString& path)
{
    // Read before anything is closed: a file that can't be read changes nothing.
    bool read = false;
    const store::IniFile ini = store::IniFile::load(path, &read);
    if (!read) {
        ui::prompter().error(
            QStringLiteral("Can't read the layout file %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }

    // Open windows are closed unless Idiotic is 1 and the user answers No. On No, the layout's
    // windows open alongside the ones already open.
    if (!main_.mdiArea()->subWindowList().isEmpty()) {
        if (store::options().Idiotic != 1 ||
            ui::prompter().askYesNo(QStringLiteral("Close all opened windows?!\r\n\r\nAre you sure?")) ==
                ui::YesNo::Yes)
            main_.windowMenu().acCloseAllWindowsExecute();
    }

    const QStringList sections = ini.sections();
    // The progress window is a local object and is destroyed when this function returns.
    TfrmProgress progress(&main_);
    progress.setWindowTitle(QStringLiteral("Loading layout..."));
    progress.setMaximum(int(sections.size()));
    progress.show();
    // The last section first: the window saved at position 0 opens last.
    for (qsizetype i = sections.size() - 1; i >= 0; --i) {
        // The bar counts down: with three sections it shows 3, 2 and then 1.
        progress.setPosition(int(i) + 1);
        // Each entry is restored on its own, so an invalid section or an unreachable node skips
        // only that window.
        restore(ReadLayoutEntry(ini, sections[i]), path);
    }
}

void LayoutFiles::restore(const LayoutEntry& entry, const QString& layoutPath)
{
    if (!IsLayoutEntryValid(entry))
        return;
    tree::TreeNavigator& navigator = main_.navigator();
    // A table hidden as inactive is listed on the way; the user's own next
    // listing hides it again.
    navigator.ForceShowAll = true;
    // Stays nullptr when a segment is missing or the walk throws, because OpenNodeByPath sets
    // reached only at the end of a full walk.
    tree::TreeNode* node = nullptr;
    OpenNodeByPath(entry.object, &node);
    navigator.ForceShowAll = false;

    // The window that shows the node the walk ended on: CAPTION is that
    // node's TreePath, and another window may carry the same caption.
    auto* frame = qobject_cast<QMdiSubWindow*>(main_.objectTree().windows().find(node));
    // There is no window when the walk stopped early or when the node's double-click opened none;
    // the restore ends here for this entry.
    if (!frame)
        return;
    applyState(frame, entry);
    // Only table windows get back their filter and row; the row saved for an SQL window is not
    // used.
    if (auto* table = qobject_cast<tables::TfrmTable*>(frame->widget()))
        restoreGrid(table, FilterFileName(layoutPath, entry.caption), entry.rowIndex);
}

bool LayoutFiles::OpenNodeByPath(const QString& object, tree::TreeNode** reached)
{
    QTreeView* view = main_.treeView();
    const tree::ObjectTree& tree = main_.objectTree();
    try {
        view->setFocus();
        // The root's text goes first.
        QString rest = object;
        // For example, "Root.srv.db." drops "Root." and leaves "srv.db.". Text with no dot at all
        // is left whole, because indexOf gives -1 and nothing is removed.
        rest.remove(0, rest.indexOf(QLatin1Char('.')) + 1);
        QString path;
        tree::TreeNode* node = nullptr;
        // Each pass takes the text before the next dot and extends path by one level: "srv", then
        // "srv.db". Text after the last dot is never used as a segment, so the NodePath's trailing
        // '.' is what makes its last name count.
        while (rest.contains(QLatin1Char('.'))) {
            const qsizetype dot = rest.indexOf(QLatin1Char('.'));
            const QString segment = rest.left(dot);
            rest.remove(0, dot + 1);
            path = path.isEmpty() ? segment : path + QLatin1Char('.') + segment;
            // The node is looked up again at each level because the double-click on the level
            // above is what connects and lists the node's children into the tree.
            node = tree::FindNodeByPath(tree, path);
            if (!node)
                return false;
            // The node is selected before it is opened, so the view's current item follows the
            // walk.
            view->setCurrentIndex(tree.indexOf(node));
            main_.navigator().DoubleClick(node);
        }
        // Left as nullptr for a path with no segment after the root's text, even though the walk
        // returns true.
        if (reached)
            *reached = node;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace app
