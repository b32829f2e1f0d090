/*
 * Builds the modal BLOB dialog, which shows and edits one cell of an item model in a Memo tab and
 * four picture tabs (JPEG, Bitmap, Icon, Metafile). BlobCell finds the cell by row and column
 * header and reads and writes its bytes; the dialog owns the one BlobCell, and every editor holds
 * a reference to it. Each editor derives from BlobEditor, a read-only summary line with a toggle
 * button that shows a drop-down frame beneath it. When one editor writes the cell it emits
 * written(), and the dialog reloads every other editor from the cell, so all tabs stay in step.
 */
#include "tables/blob_window.h"

#include "tables/blob_format.h"

#include "grid/result_model.h"
#include "ui/prompter.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tables {

namespace {


QString fileFilter(BlobFormat kind)
{
    // Begins with ";;" so that it follows a named filter; the default case uses the catch-all
    // alone.
    const QString all = QStringLiteral(";;All files (*)");
    switch (kind) {
    case BlobFormat::Jpeg:
        return QStringLiteral("JPEG pictures (*.jpg *.jpeg)") + all;
    case BlobFormat::Bitmap:
        return QStringLiteral("Bitmaps (*.bmp)") + all;
    case BlobFormat::Icon:
        return QStringLiteral("Icons (*.ico)") + all;
    case BlobFormat::Metafile:
        return QStringLiteral("Metafiles (*.wmf *.emf)") + all;
    default:
        return QStringLiteral("All files (*)");
    }
}

// Where the drop-down of `editor` goes: under it, 2 pixels narrower, as high
// as the tab minus the editor and 15 pixels.
QRect dropDownGeometry(const QRect& editor, const QSize& tab)
{
    // E.g. an editor at (0, 0) sized 300 x 22 on a 300 x 400 tab gives (1, 22, 298, 363). On a low
    // tab the height comes out negative; setDropDownSize() clamps it to 0.
    return {editor.x() + 1, editor.y() + editor.height(), editor.width() - 2,
            tab.height() - editor.height() - 15};
}

QWidget* addPage(QTabWidget* tabs, const QString& caption, const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    tabs->addTab(page, caption);
    return page;
}

// Puts `editor` across the top of `page`.
void placeOnTop(QWidget* page, QWidget* editor)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    // The stretch keeps the fixed-height editor at the top of the page instead of centred; the
    // drop-down is not in this layout.
    layout->addStretch(1);
}

} // namespace

// --- BlobCell ---

BlobCell::BlobCell(QAbstractItemModel* model, int row, const QString& field) : model_(model)
{
    if (!model)
        return;
    // Two passes: an exact header match anywhere wins over one that differs only in case. With no
    // match the index stays invalid and isValid() is false.
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString().compare(field, cs) == 0) {
                index_ = model->index(row, column);
                return;
            }
        }
    }
}

bool BlobCell::isValid() const
{
    return model_ && index_.isValid();
}

std::optional<QByteArray> BlobCell::value() const
{
    // A NULL cell gives nullopt, which the editors treat as empty.
    if (!isValid() || index_.data(grid::ResultModel::IsNullRole).toBool())
        return std::nullopt;
    // RawRole gives the cell's bytes when the model offers them; otherwise EditRole is used, where
    // a value that is not a byte array is taken as its UTF-8 text.
    const QVariant raw = index_.data(grid::ResultModel::RawRole);
    if (raw.isValid())
        return raw.toByteArray();
    const QVariant edit = index_.data(Qt::EditRole);
    if (!edit.isValid())
        return std::nullopt;
    if (edit.typeId() == QMetaType::QByteArray)
        return edit.toByteArray();
    return edit.toString().toUtf8();
}

bool BlobCell::isWritable() const
{
    if (!isValid())
        return false;
    // The grid keeps binary cells out of its own inline editing, yet takes
    // their bytes whenever its rows are editable.
    if (const auto* rows = qobject_cast<const grid::ResultModel*>(model_.data()))
        return rows->isEditable();
    // Any other model decides per cell through its flags.
    return model_->flags(index_) & Qt::ItemIsEditable;
}

bool BlobCell::writeText(const QString& text)
{
    return write(text);
}

bool BlobCell::writeBytes(const std::optional<QByteArray>& bytes)
{
    // nullopt is passed as an invalid QVariant; what that stores is up to the model.
    return write(bytes ? QVariant(*bytes) : QVariant());
}

bool BlobCell::write(const QVariant& value)
{
    // A cell that is not writable never reaches setData(); the result is false then, as it is when
    // the model refuses the value.
    return isWritable() && model_->setData(index_, value, Qt::EditRole);
}

// --- BlobEditor ---

BlobEditor::BlobEditor(const QString& name, QWidget* page)
    : QWidget(page), line_(new QLineEdit(this)), button_(new QToolButton(this)), dropDown_(new QFrame(page))
{
    setObjectName(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line_->setReadOnly(true);
    button_->setObjectName(QStringLiteral("dropDownButton"));
    button_->setArrowType(Qt::DownArrow);
    button_->setCheckable(true);
    button_->setFixedHeight(line_->sizeHint().height());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(line_);
    row->addWidget(button_);

    // The drop-down is a child of the page, not of this editor, so it can reach below the editor's
    // fixed height; its geometry is set in page coordinates, the same ones this editor's x() and
    // y() use.
    dropDown_->setObjectName(name + QStringLiteral("DropDown"));
    dropDown_->setFrameShape(QFrame::StyledPanel);
    dropDown_->hide();
    // The button's toggle drives the drop-down; setDroppedDown() setting the same checked state
    // again emits nothing, so the two do not loop.
    connect(button_, &QToolButton::toggled, this, &BlobEditor::setDroppedDown);
}

bool BlobEditor::isDroppedDown() const
{
    return !dropDown_->isHidden();
}

void BlobEditor::setDroppedDown(bool dropped)
{
    button_->setChecked(dropped);
    dropDown_->setVisible(dropped);
    if (dropped)
        dropDown_->raise();
}

void BlobEditor::setDropDownSize(int width, int height)
{
    // The drop-down starts 1 pixel right of the editor's left edge, just below it; a negative
    // width or height is clamped to 0.
    dropDown_->setGeometry(x() + 1, y() + this->height(), qMax(width, 0), qMax(height, 0));
}

// --- BlobMemo ---

BlobMemo::BlobMemo(const QString& name, QWidget* page, BlobCell& cell)
    : BlobEditor(name, page), cell_(cell), memo_(new QPlainTextEdit(dropDown()))
{
    memo_->setObjectName(QStringLiteral("memo"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(dropDown());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo_);
    connect(memo_, &QPlainTextEdit::textChanged, this, &BlobMemo::memoChanged);
}

void BlobMemo::load(const BlobCell& cell)
{
    const std::optional<QByteArray> value = cell.value();
    const BlobFormat format = detectBlobFormat(value.value_or(QByteArray()));
    // NULL and empty both give an empty text.
    const QString text = QString::fromUtf8(value.value_or(QByteArray()));
    // loading_ makes memoChanged() ignore the textChanged that setPlainText() emits, so loading
    // never writes the value back.
    loading_ = true;
    memo_->setPlainText(text);
    loading_ = false;
    // A value that isn't text would not survive a round trip through the
    // editor: it is shown, never written back from here.
    const bool textual = format == BlobFormat::Text || format == BlobFormat::Empty;
    memo_->setReadOnly(!cell.isWritable() || !textual);
    // Text shows its first line, anything else a summary such as "(PNG picture, 2048 bytes)". The
    // value is present on that branch, since a NULL value detects as Empty and counts as text.
    line()->setText(textual ? text.section(QLatin1Char('\n'), 0, 0)
                            : QStringLiteral("(%1, %2)").arg(blobFormatName(format), byteSizeText(value->size())));
}

void BlobMemo::memoChanged()
{
    if (loading_)
        return;
    const QString text = memo_->toPlainText();
    line()->setText(text.section(QLatin1Char('\n'), 0, 0));
    // Every change writes the whole text to the cell; written() fires only when the model takes
    // it.
    if (cell_.writeText(text))
        emit written();
}

// --- BlobPicture ---

BlobPicture::BlobPicture(const QString& name, QWidget* page, BlobCell& cell, BlobFormat kind)
    : BlobEditor(name, page), cell_(cell), kind_(kind), load_(new QPushButton(QStringLiteral("Load..."))),
      save_(new QPushButton(QStringLiteral("Save As..."))), clear_(new QPushButton(QStringLiteral("Clear"))),
      scroll_(new QScrollArea), picture_(new QLabel), message_(new QLabel)
{
    load_->setObjectName(QStringLiteral("load"));
    save_->setObjectName(QStringLiteral("save"));
    clear_->setObjectName(QStringLiteral("clear"));
    picture_->setObjectName(QStringLiteral("picture"));
    message_->setObjectName(QStringLiteral("message"));
    picture_->setAlignment(Qt::AlignCenter);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);

    // These widgets are made without a parent; setting the drop-down's layout below makes the
    // drop-down their parent.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load_);
    buttons->addWidget(save_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(message_);
    contentLayout->addWidget(picture_);
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(dropDown());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(scroll_, 1);

    connect(load_, &QPushButton::clicked, this, &BlobPicture::loadFromFile);
    connect(save_, &QPushButton::clicked, this, &BlobPicture::saveToFile);
    connect(clear_, &QPushButton::clicked, this, &BlobPicture::clearValue);
}

void BlobPicture::load(const BlobCell& cell)
{
    const std::optional<QByteArray> value = cell.value();
    view_ = readPicture(value, kind_);
    line()->setText(view_.summary);
    // Either the picture or the message is shown, never both.
    if (view_.image.isNull()) {
        picture_->clear();
        picture_->hide();
        message_->setText(view_.message);
        message_->show();
    } else {
        picture_->setPixmap(QPixmap::fromImage(view_.image));
        picture_->show();
        message_->clear();
        message_->hide();
    }
    load_->setEnabled(cell.isWritable());
    // Clear needs a non-NULL value, even an empty one; Save As needs at least one byte.
    clear_->setEnabled(cell.isWritable() && value);
    save_->setEnabled(value && !value->isEmpty());
}

void BlobPicture::loadFromFile()
{
    const std::optional<QString> path =
        ui::prompter().openFile(QStringLiteral("Load picture"), QString(), fileFilter(kind_));
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::prompter().error(
            QStringLiteral("Can't read the file %1!\r\n\r\n%2").arg(*path, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    // The file's bytes go in whatever their format; the reload then shows a message when they are
    // not this editor's kind.
    if (cell_.writeBytes(bytes)) {
        // This editor reloads itself; written() makes the dialog reload the others.
        load(cell_);
        emit written();
    }
}

void BlobPicture::saveToFile()
{
    const std::optional<QByteArray> value = cell_.value();
    if (!value)
        return;
    const std::optional<QString> path =
        ui::prompter().saveFile(QStringLiteral("Save picture"), QString(), fileFilter(kind_));
    if (!path)
        return;
    QSaveFile file(*path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // or short write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(*value) != value->size() || !file.commit())
        ui::prompter().error(
            QStringLiteral("Can't write the file %1!\r\n\r\n%2").arg(*path, file.errorString()));
}

void BlobPicture::clearValue()
{
    if (cell_.writeBytes(std::nullopt)) {
        load(cell_);
        emit written();
    }
}

// --- TfrmBlob ---

TfrmBlob::TfrmBlob(QAbstractItemModel* model, int row, const QString& field, QWidget* parent)
    : QDialog(parent), cell_(model, row, field), pages_(new QTabWidget(this)), imagePages_(new QTabWidget)
{
    setWindowTitle(QStringLiteral("BLOB"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(640, 480);

    pages_->setObjectName(QStringLiteral("cxPageControl"));
    tsMemo_ = addPage(pages_, QStringLiteral("Memo"), QStringLiteral("tsMemo"));
    QWidget* tsImage = addPage(pages_, QStringLiteral("Image"), QStringLiteral("tsImage"));
    auto* imageLayout = new QVBoxLayout(tsImage);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->addWidget(imagePages_);

    imagePages_->setObjectName(QStringLiteral("cxImagePages"));
    QWidget* tsJPEG = addPage(imagePages_, QStringLiteral("JPEG"), QStringLiteral("tsJPEG"));
    QWidget* tsBitmap = addPage(imagePages_, QStringLiteral("Bitmap"), QStringLiteral("tsBitmap"));
    QWidget* tsIcon = addPage(imagePages_, QStringLiteral("Icon"), QStringLiteral("tsIcon"));
    QWidget* tsMetafile = addPage(imagePages_, QStringLiteral("Metafile"), QStringLiteral("tsMetafile"));

    // Each editor is created on its page and keeps a reference to the dialog's cell_.
    memo_ = new BlobMemo(QStringLiteral("cxBlobMemo"), tsMemo_, cell_);
    jpeg_ = new BlobPicture(QStringLiteral("cxBlobJPEG"), tsJPEG, cell_, BlobFormat::Jpeg);
    bitmap_ = new BlobPicture(QStringLiteral("cxBlobBitmap"), tsBitmap, cell_, BlobFormat::Bitmap);
    icon_ = new BlobPicture(QStringLiteral("cxBlobIcon"), tsIcon, cell_, BlobFormat::Icon);
    metafile_ = new BlobPicture(QStringLiteral("cxBlobMetafile"), tsMetafile, cell_, BlobFormat::Metafile);
    // The array is copied into each handler below, so every handler still lists all five editors
    // after the constructor returns.
    const std::array<BlobEditor*, 5> editors{memo_, jpeg_, bitmap_, icon_, metafile_};
    for (BlobEditor* editor : editors) {
        // Each editor's parent is the page it was constructed on, so this lays it out on that
        // page.
        placeOnTop(editor->parentWidget(), editor);
        editor->load(cell_);
        // Whatever one editor writes, the others show.
        connect(editor, &BlobEditor::written, this, [this, editor, editors] {
            for (BlobEditor* other : editors) {
                if (other != editor)
                    other->load(cell_);
            }
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);

    // A page laid out while hidden gets its final geometry when it shows.
    connect(pages_, &QTabWidget::currentChanged, this, &TfrmBlob::sizeDropDowns);
    connect(imagePages_, &QTabWidget::currentChanged, this, &TfrmBlob::sizeDropDowns);
}

TfrmBlob::~TfrmBlob() = default;

void TfrmBlob::showBlob(QAbstractItemModel* model, int row, const QString& field, QWidget* parent)
{
    // The dialog lives on the stack: exec() blocks until it closes, and it is destroyed when this
    // call returns.
    TfrmBlob viewer(model, row, field, parent);
    viewer.exec();
}

void TfrmBlob::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres the whole frame, title bar included, on the screen's available area; with no screen
    // the position stays as it is.
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    pages_->setCurrentWidget(tsMemo_);
    // Sizing comes before opening, so each drop-down first appears at its final size.
    sizeDropDowns();
    // Every drop-down opens, so whichever tab the user picks shows the value at once.
    for (BlobEditor* editor : std::array<BlobEditor*, 5>{jpeg_, bitmap_, icon_, metafile_, memo_})
        editor->setDroppedDown(true);
    memo_->memo()->setFocus();
}

void TfrmBlob::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The drop-downs are in no layout, so each resize must size them again.
    sizeDropDowns();
}

void TfrmBlob::sizeDropDowns()
{
    const QRect memo = dropDownGeometry(memo_->geometry(), tsMemo_->size());
    memo_->setDropDownSize(memo.width(), memo.height());
    // The inner tabs all have one size, but a hidden one learns it only when
    // it shows: each editor is measured against its own tab.
    for (BlobPicture* editor : {jpeg_, bitmap_, icon_, metafile_}) {
        const QRect r = dropDownGeometry(editor->geometry(), editor->parentWidget()->size());
        editor->setDropDownSize(r.width(), r.height());
    }
}

} // namespace tables
