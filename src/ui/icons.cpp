/*
 * Maps image numbers to icons through one table, taking the desktop theme's picture where it has
 * one and the bundled resource otherwise. Entries with a badge wrap the theme picture in an icon
 * engine that paints a state dot over it. imageIcon builds each icon on first request into a
 * cache, which is emptied whenever the theme name changes; the other lookups read the table
 * directly. The bundled resources are registered once, on first need, before any of their paths
 * are used.
 */
#include "ui/icons.h"

#include <QColor>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>

// The bundled pictures live in a static library; registering them has to be
// asked for, or the linker drops them. Q_INIT_RESOURCE must be used outside any
// namespace.
static void registerBundledIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

void ensureBundledIcons()
{
    // A function-local static runs the registration once, on the first call, and skips it on every
    // later one.
    static const bool registered = (registerBundledIcons(), true);
    Q_UNUSED(registered);
}

} // namespace

namespace ui {

namespace {

// A state drawn on top of a theme picture. The bundled pictures draw their
// states themselves; a theme has no "connected" or "open" variants, so those
// get the theme's plain picture with a dot in the lower right corner, in the
// colours the bundled pictures use for the same state.
enum class Badge
{
    None,
    Connected,
    Open
};

// One row of the table: the number callers use, the theme name tried first, the bundled resource
// path, a short description, and the state dot drawn over a theme picture.
struct Picture
{
    int number;
    const char* themeName; // empty: no standard name fits, always the bundled picture
    const char* fallback;
    const char* description;
    Badge badge = Badge::None;
};

// clang-format off
constexpr Picture kPictures[] = {
    { 0, "folder",               ":/icons/folder.svg",             "root node and the tables, sql and reports folders"},
    { 1, "list-add",             ":/icons/server-add.svg",         "add server"},
    { 2, "x-office-spreadsheet", ":/icons/table.svg",              "table; table data window"},
    { 3, "server-database",      ":/icons/database.svg",           "database, not connected; designer window"},
    { 4, "text-x-sql",           ":/icons/sql.svg",                "saved SQL; new SQL; SQL editor window"},
    { 6, "network-server",       ":/icons/server.svg",             "server, no database connected"},
    { 7, "x-office-spreadsheet", ":/icons/table-open.svg",         "table with its data window open", Badge::Open},
    { 9, "zoom-fit-best",        ":/icons/best-fit.svg",           "best fit of the grid's columns"},
    {10, "view-refresh",         ":/icons/refresh.svg",            "refresh tables, refresh databases, reload"},
    {11, "text-x-sql",           ":/icons/sql-open.svg",           "saved SQL with its editor window open", Badge::Open},
    {13, "edit-clear",           ":/icons/clear.svg",              "clear the history"},
    {14, "list-remove",          ":/icons/server-remove.svg",      "remove server"},
    {15, "preferences-system",   ":/icons/options.svg",            "options"},
    {16, "application-exit",     ":/icons/exit.svg",               "exit"},
    {17, "document-properties",  ":/icons/properties.svg",         "server properties"},
    {23, "process-stop",         ":/icons/kill-process.svg",       "kill process"},
    {26, "",                     ":/icons/repair-table.svg",       "repair tables"},
    {31, "view-visible",         ":/icons/show-all.svg",           "show all tables"},
    {35, "document-save",        ":/icons/layout-save.svg",        "save layout"},
    {36, "document-open",        ":/icons/layout-load.svg",        "load layout"},
    {37, "",                     ":/icons/windows-cascade.svg",    "cascade windows"},
    {38, "window-close",         ":/icons/windows-close.svg",      "close all windows"},
    {39, "",                     ":/icons/collapse-all.svg",       "collapse all"},
    {40, "",                     ":/icons/expand-all.svg",         "expand all"},
    {42, "network-server",       ":/icons/server-connected.svg",   "server with a connected database", Badge::Connected},
    {43, "server-database",      ":/icons/database-connected.svg", "database, connected", Badge::Connected},
    {44, "network-offline",      ":/icons/disconnect.svg",         "disconnect"},
    {53, "",                     ":/icons/report.svg",             "report; report window"},
};
// clang-format on

const Picture* findPicture(int number)
{
    // A linear search of the table; a number with no row, such as 5, gives nullptr.
    const auto it = std::find_if(std::begin(kPictures), std::end(kPictures),
                                 [number](const Picture& p) { return p.number == number; });
    return it == std::end(kPictures) ? nullptr : it;
}

QColor badgeColour(Badge badge)
{
    // Connected gets one colour and every other badge the second; None never reaches here, because
    // makeIcon wraps only badged pictures.
    return badge == Badge::Connected ? QColor(0x2e, 0x9e, 0x44) : QColor(0xf5, 0x8a, 0x07);
}

// A theme picture with a state dot painted over it.
class BadgedIconEngine : public QIconEngine
{
public:
    BadgedIconEngine(const QIcon& base, Badge badge) : base_(base), badge_(badge) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The base picture is centred in `rect` and the dot is painted over it.
        base_.paint(painter, rect, Qt::AlignCenter, mode, state);
        paintBadge(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A transparent canvas of the full requested size; the theme may return a smaller base
        // pixmap, which is centred, so a 22x22 base in a 24x24 request lands at (1,1).
        QPixmap result(size);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        const QPixmap base = base_.pixmap(size, 1.0, mode, state);
        painter.drawPixmap((size.width() - base.width()) / 2, (size.height() - base.height()) / 2, base);
        paintBadge(&painter, QRect(QPoint(0, 0), size));
        return result;
    }

    // Every size is reported as served exactly, since pixmap always returns the size asked for.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return base_.availableSizes(mode, state);
    }
    QString iconName() override { return base_.name(); }
    QString key() const override { return QStringLiteral("tornquil-badged"); }
    // A clone keeps the same base icon and badge, so copies of the QIcon paint the same picture.
    QIconEngine* clone() const override { return new BadgedIconEngine(base_, badge_); }

private:
    void paintBadge(QPainter* painter, const QRect& rect) const
    {
        // The dot's diameter is 45% of the shorter side and the white ring is side/16, at least 1;
        // for 32x32 that is 14.4 and 2, with the dot's square starting at (17.6, 17.6).
        const qreal side = std::min(rect.width(), rect.height());
        const qreal diameter = side * 0.45;
        const qreal ring = std::max(1.0, side / 16.0);
        const QRectF dot(rect.x() + rect.width() - diameter, rect.y() + rect.height() - diameter, diameter,
                         diameter);
        // Save and restore leave the caller's pen, brush and render hints as they were.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::white, ring));
        painter->setBrush(badgeColour(badge_));
        // Shrinking by half the ring keeps the stroke, which is centred on the outline, inside the
        // dot's square.
        painter->drawEllipse(dot.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        painter->restore();
    }

    QIcon base_;
    Badge badge_;
};

QIcon makeIcon(const Picture& picture)
{
    const QIcon bundled(QString::fromLatin1(picture.fallback));
    // An empty theme name means the bundled picture is used every time.
    if (*picture.themeName == '\0')
        return bundled;
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(picture.themeName));
    // A null theme icon, or one with no sizes, counts as missing from the theme; a badged entry
    // then gets the bundled picture, which draws its state itself.
    if (themed.isNull() || themed.availableSizes().isEmpty())
        return bundled;
    if (picture.badge == Badge::None)
        return themed;
    // QIcon takes ownership of the engine it is given.
    return QIcon(new BadgedIconEngine(themed, picture.badge));
}

} // namespace

QIcon imageIcon(int number)
{
    const Picture* picture = findPicture(number);
    // Unknown numbers give a null icon and are never cached.
    if (!picture)
        return {};

    ensureBundledIcons();

    // Built once per icon theme (GUI thread only). A change of theme name
    // starts over, so a picture that fell back to the bundled one can come
    // from the new theme.
    static QHash<int, QIcon> cache;
    static QString cachedTheme;
    // The theme name is compared on each call, so switching themes rebuilds the icons lazily, one
    // number at a time.
    const QString theme = QIcon::themeName();
    if (theme != cachedTheme) {
        cache.clear();
        cachedTheme = theme;
    }
    auto it = cache.constFind(number);
    // insert returns an iterator to the new entry, so both branches end at the cached icon.
    if (it == cache.constEnd())
        it = cache.insert(number, makeIcon(*picture));
    return *it;
}

QString imageIconName(int number)
{
    const Picture* picture = findPicture(number);
    // Also empty for rows whose theme name is empty.
    return picture ? QString::fromLatin1(picture->themeName) : QString();
}

QString imageIconFallback(int number)
{
    // Registers the resources so the returned path can be opened.
    ensureBundledIcons();
    const Picture* picture = findPicture(number);
    return picture ? QString::fromLatin1(picture->fallback) : QString();
}

QString imageIconDescription(int number)
{
    const Picture* picture = findPicture(number);
    return picture ? QString::fromLatin1(picture->description) : QString();
}

QList<int> imageNumbers()
{
    QList<int> numbers;
    for (const Picture& picture : kPictures)
        numbers.append(picture.number);
    // Sorting makes the ascending order independent of the table's row order.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace ui
