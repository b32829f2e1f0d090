#pragma once

#include <QDialog>
#include <QRect>
#include <QStringList>

#include <optional>

class QDialogButtonBox;
class QListWidget;
class QPushButton;

namespace admin {

// "Undelete SQL objects": the files that can be restored on the left (drawn
// in blue), the chosen ones on the right, ">" and "<" between them. Both
// buttons, and a double click on their list, move the selected items to the
// end of the other list, walking the source list from its last item to its
// first, so the moved items arrive in reverse order.
class TfrmUndelete : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUndelete(const QStringList& files, QWidget* parent = nullptr);

    // Shows the dialog modally, centred on the screen; the chosen files in
    // the order of the right list, or nothing when cancelled.
    static std::optional<QStringList> choose(const QStringList& files, QWidget* parent = nullptr);

    QListWidget* lbLeft() const { return lbLeft_; }
    QListWidget* lbRight() const { return lbRight_; }
    QPushButton* btnToRight() const { return btnToRight_; }
    QPushButton* btnToLeft() const { return btnToLeft_; }
    QPushButton* btnOk() const { return btnOk_; }
    QPushButton* btnCancel() const { return btnCancel_; }

    // The item texts of the right list, first to last.
    QStringList chosen() const;

    // Where the lists and the two move buttons go in a dialog of `size`
    // whose bottom row ("Ok", "Cancel") is `bottomRow` high: each list
    // (width - 73) / 2 wide, the right one ending 16 from the right edge, the
    // move buttons centred between them; halves round to the even number.
    struct Geometry
    {
        QRect left, right, toRight, toLeft;
    };
    static Geometry layoutFor(const QSize& size, const QSize& moveButton, int bottomRow);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveSelected(QListWidget* from, QListWidget* to);
    void placeWidgets();

    QListWidget* lbLeft_;
    QListWidget* lbRight_;
    QPushButton* btnToRight_;
    QPushButton* btnToLeft_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    QDialogButtonBox* buttons_;
};

} // namespace admin
