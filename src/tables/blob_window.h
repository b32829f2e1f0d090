#pragma once

#include "tables/blob_format.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace tables {

// One field of one row of a table window's model: what the viewer shows and
// where its edits go. Reading takes the cell's bytes as the server sent them
// (the grid model's raw role; models without it give their edit role); a
// write goes through the model's setData(), which refuses it unless the
// model's rows are editable.
class BlobCell
{
public:
    // `field` is the caption of the column; an unknown field gives an invalid cell.
    BlobCell(QAbstractItemModel* model, int row, const QString& field);

    bool isValid() const;
    // The cell's bytes; nullopt for NULL.
    std::optional<QByteArray> value() const;
    bool isWritable() const;
    bool writeText(const QString& text);
    // nullopt writes NULL.
    bool writeBytes(const std::optional<QByteArray>& bytes);

private:
    bool write(const QVariant& value);

    QPointer<QAbstractItemModel> model_;
    QPersistentModelIndex index_;
};

// A one-line editor with a drop-down panel that shows the value in full. The
// panel belongs to the tab page the editor sits on; the viewer sizes it.
class BlobEditor : public QWidget
{
    Q_OBJECT
public:
    BlobEditor(const QString& name, QWidget* page);

    QLineEdit* line() const { return line_; }
    QToolButton* dropDownButton() const { return button_; }
    QFrame* dropDown() const { return dropDown_; }
    bool isDroppedDown() const;
    void setDroppedDown(bool dropped);
    // Places the drop-down under the editor with the given size.
    void setDropDownSize(int width, int height);

    virtual void load(const BlobCell& cell) = 0;

signals:
    // The editor wrote the cell; the others show the new value.
    void written();

private:
    QLineEdit* line_;
    QToolButton* button_;
    QFrame* dropDown_;
};

class BlobMemo : public BlobEditor
{
    Q_OBJECT
public:
    BlobMemo(const QString& name, QWidget* page, BlobCell& cell);

    QPlainTextEdit* memo() const { return memo_; }
    void load(const BlobCell& cell) override;

private:
    void memoChanged();

    BlobCell& cell_;
    QPlainTextEdit* memo_;
    bool loading_ = false;
};

class BlobPicture : public BlobEditor
{
    Q_OBJECT
public:
    BlobPicture(const QString& name, QWidget* page, BlobCell& cell, BlobFormat kind);

    BlobFormat kind() const { return kind_; }
    // What the editor shows now.
    const PictureView& view() const { return view_; }
    QLabel* picture() const { return picture_; }
    QLabel* message() const { return message_; }
    QPushButton* loadButton() const { return load_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* clearButton() const { return clear_; }

    void load(const BlobCell& cell) override;

private:
    void loadFromFile();
    void saveToFile();
    void clearValue();

    BlobCell& cell_;
    BlobFormat kind_;
    PictureView view_;
    QPushButton* load_;
    QPushButton* save_;
    QPushButton* clear_;
    QScrollArea* scroll_;
    QLabel* picture_;
    QLabel* message_;
};

// The blob viewer: one field of the current row of a table window as text
// ("Memo") and as a picture of each kind ("Image": "JPEG", "Bitmap", "Icon",
// "Metafile"). Every editor writes a change back to the row at once, which
// only takes while the window's rows are editable; otherwise the editors are
// read-only.
class TfrmBlob : public QDialog
{
    Q_OBJECT
public:
    TfrmBlob(QAbstractItemModel* model, int row, const QString& field, QWidget* parent = nullptr);
    ~TfrmBlob() override;

    // Creates the viewer, shows it modally and frees it when it closes.
    static void showBlob(QAbstractItemModel* model, int row, const QString& field, QWidget* parent);

    QTabWidget* pages() const { return pages_; }
    QTabWidget* imagePages() const { return imagePages_; }
    BlobMemo* cxBlobMemo() const { return memo_; }
    BlobPicture* cxBlobJPEG() const { return jpeg_; }
    BlobPicture* cxBlobBitmap() const { return bitmap_; }
    BlobPicture* cxBlobIcon() const { return icon_; }
    BlobPicture* cxBlobMetafile() const { return metafile_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sizeDropDowns();

    BlobCell cell_;
    QTabWidget* pages_;
    QTabWidget* imagePages_;
    QWidget* tsMemo_;
    BlobMemo* memo_;
    BlobPicture* jpeg_;
    BlobPicture* bitmap_;
    BlobPicture* icon_;
    BlobPicture* metafile_;
};

} // namespace tables
