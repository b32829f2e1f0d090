/*
 * A modal picker that moves file names between two lists: the left one starts with every file
 * given, and the right one holds the choice that choose() returns when the dialog is accepted. No
 * layout manager is used. Each resize runs placeWidgets, which takes the rectangles of the lists
 * and the move buttons from the static layoutFor and puts the button box under the right list.
 * Double clicks reach the dialog through an event filter on both lists' viewports, and both they
 * and the buttons end in moveSelected.
 */
#include "admin/undelete_dialog.h"

#include "dialogs/dialog_buttons.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace admin {

namespace {

// Space around the lists: above them, at the left edge and between the lists and the bottom row.
constexpr int kMargin = 8;
constexpr int kRightMargin = 16;
constexpr int kMoveButtonWidth = 33;
constexpr int kButtonHeight = 25;

// n / 2 rounded to the nearest whole number, a half to the even one.
int halvedToEven(int n)
{
    // Integer division truncates toward zero, so negative n is shifted first to get the floor: n =
    // -3 gives -((1 + 3) / 2) = -2.
    const int floor = n >= 0 ? n / 2 : -((1 - n) / 2);
    // An even n has no half to round. For an odd n the tie goes to whichever of floor and floor +
    // 1 is even: 5 gives 2, 7 gives 4, -1 gives 0.
    if (n % 2 == 0 || floor % 2 == 0)
        return floor;
    return floor + 1;
}

// Extended selection lets one move or double click carry several items at once.
QListWidget* fileList(const char* name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1StringView(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

} // namespace

TfrmUndelete::TfrmUndelete(const QStringList& files, QWidget* parent)
    : QDialog(parent), lbLeft_(fileList("lbLeft", this)), lbRight_(fileList("lbRight", this)),
      btnToRight_(new QPushButton(QStringLiteral(">"), this)),
      btnToLeft_(new QPushButton(QStringLiteral("<"), this))
{
    setObjectName(QStringLiteral("frmUndelete"));
    setWindowTitle(QStringLiteral("Undelete SQL objects"));
    setModal(true);
    setMinimumSize(603, 200);

    QPalette blue = lbLeft_->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    lbLeft_->setPalette(blue);
    lbLeft_->addItems(files);
    // Mouse events land on a list's viewport, not on the list itself, so the filter has to sit on
    // the viewport to see double clicks.
    lbLeft_->viewport()->installEventFilter(this);
    lbRight_->viewport()->installEventFilter(this);

    btnToRight_->setObjectName(QStringLiteral("btnToRight"));
    btnToLeft_->setObjectName(QStringLiteral("btnToLeft"));
    // With auto-default off, a focused move button does not take over Enter from the dialog's own
    // default button.
    for (QPushButton* button : {btnToRight_, btnToLeft_})
        button->setAutoDefault(false);
    connect(btnToRight_, &QPushButton::clicked, this, [this] { moveSelected(lbLeft_, lbRight_); });
    connect(btnToLeft_, &QPushButton::clicked, this, [this] { moveSelected(lbRight_, lbLeft_); });

    buttons_ = dialogs::okCancelButtons(this);
    btnOk_ = buttons_->button(QDialogButtonBox::Ok);
    btnOk_->setText(QStringLiteral("Ok"));
    btnCancel_ = buttons_->button(QDialogButtonBox::Cancel);

    // No child geometry is set here. The widgets are placed only when placeWidgets runs from
    // resizeEvent.
    resize(603, 340);
}

std::optional<QStringList> TfrmUndelete::choose(const QStringList& files, QWidget* parent)
{
    TfrmUndelete dialog(files, parent);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) // placed before it shows, so Qt does not centre it over the parent instead
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    // A rejected dialog, whether cancelled or closed, yields no value, which is different from an
    // accepted dialog with an empty right list.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

QStringList TfrmUndelete::chosen() const
{
    QStringList files;
    for (int i = 0; i < lbRight_->count(); ++i)
        files << lbRight_->item(i)->text();
    return files;
}

// At 603 × 340 with a 25-high bottom row: lists 265 wide and 291 high, the left list at x 8 and
// the right at 603 - 265 - 16 = 322. The buttons sit at x 281, with ">" at y 124 and "<" at y 157
// around the middle, 153. The height is clamped at 0 when the dialog is shorter than three margins
// plus the bottom row.
TfrmUndelete::Geometry TfrmUndelete::layoutFor(const QSize& size, const QSize& moveButton, int bottomRow)
{
    const int width = size.width();
    const int listWidth = halvedToEven(width - 73);
    const int listHeight = std::max(0, size.height() - 3 * kMargin - bottomRow);
    const int buttonLeft = halvedToEven(width - moveButton.width()) - 4;
    const int middle = kMargin + listHeight / 2;

    Geometry g;
    g.left = QRect(kMargin, kMargin, listWidth, listHeight);
    g.right = QRect(width - listWidth - kRightMargin, kMargin, listWidth, listHeight);
    g.toRight = QRect(QPoint(buttonLeft, middle - 4 - moveButton.height()), moveButton);
    g.toLeft = QRect(QPoint(buttonLeft, middle + 4), moveButton);
    return g;
}

void TfrmUndelete::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeWidgets();
}

void TfrmUndelete::placeWidgets()
{
    // The bottom row is never less than the move buttons' height, even if the button box asks for
    // less.
    const QSize box = buttons_->sizeHint().expandedTo(QSize(0, kButtonHeight));
    const Geometry g = layoutFor(size(), QSize(kMoveButtonWidth, kButtonHeight), box.height());
    lbLeft_->setGeometry(g.left);
    lbRight_->setGeometry(g.right);
    btnToRight_->setGeometry(g.toRight);
    btnToLeft_->setGeometry(g.toLeft);
    // "Ok" and "Cancel" in the bottom right corner, under the right list.
    buttons_->setGeometry(
        QRect(QPoint(g.right.x() + g.right.width() - box.width(), height() - kMargin - box.height()), box));
}

// A double click on either list is consumed here; every other event goes on to QDialog.
bool TfrmUndelete::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == lbLeft_->viewport()) {
            moveSelected(lbLeft_, lbRight_);
            return true;
        }
        if (watched == lbRight_->viewport()) {
            moveSelected(lbRight_, lbLeft_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmUndelete::moveSelected(QListWidget* from, QListWidget* to)
{
    // Walking from the last row keeps the rows not yet visited at their indices while takeItem
    // removes items above them.
    for (int row = from->count() - 1; row >= 0; --row) {
        if (from->item(row)->isSelected())
            to->addItem(from->takeItem(row));
    }
}

} // namespace admin
