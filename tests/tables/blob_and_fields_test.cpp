// The blob viewer, the field picker and the field dialog: telling a value's
// format from its bytes, the viewer on the sample shop's pictures and texts
// (read-only and editable rows), the picker on tables of the sandbox server,
// and the field dialog's fields and results.
#include "tables/blob_window.h"
#include "tables/field_dialog.h"
#include "tables/field_picker.h"

#include "db/connection.h"
#include "grid/result_model.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"
#include "tree/node_objects.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// gtest calls a PrintTo overload for a value's type when it prints a failed EXPECT_EQ; without
// these three, a QString, QSize or QRect would be printed as raw bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A QSize prints as width x height, e.g. "48x32".
static void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << 'x' << s.height();
}

// A QRect prints as its top-left corner, then its size, e.g. "1,22 298x363".
static void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace tables {
// These two sit in namespace tables so that argument-dependent lookup finds them for tables types;
// a BlobFormat prints as the text describeBlobFormat gives it.
static void PrintTo(BlobFormat f, std::ostream* os)
{
    *os << describeBlobFormat(f).toStdString();
}
// The five strings print in the order of the aggregate's fields, the same order the braced
// FieldDefinition values in the tests below are written in.
static void PrintTo(const FieldDefinition& f, std::ostream* os)
{
    *os << '{' << f.name.toStdString() << ", " << f.type.toStdString() << ", " << f.nullValue.toStdString()
        << ", " << f.defaultValue.toStdString() << ", " << f.extra.toStdString() << '}';
}
} // namespace tables

namespace {

using tables::BlobFormat;
using tables::FieldPickerModel;
using test::onModal;

// --- values of each kind ---

QImage sampleImage(int width, int height)
{
    // A solid colour with a yellow line across it, so that encoders have more than one colour to
    // store.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x66, 0x99));
    // Row y is x * height / width in integer arithmetic, so it stays inside the image: for 48 x 32
    // the last column, x = 47, gives 47 * 32 / 48 = 31.
    for (int x = 0; x < width; ++x)
        image.setPixelColor(x, x * height / width, Qt::yellow);
    return image;
}

// Encodes the image in memory under a Qt format name ("jpg", "bmp", "ico", "png").
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, because an ASSERT can't return from a function that returns a
    // value; a failed save reports the format name and returns whatever bytes were written.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QByteArray hex(const char* digits)
{
    // QByteArray::fromHex skips characters that aren't hex digits, so the spaces in the digit
    // strings below only group them.
    return QByteArray::fromHex(digits);
}

// A placeable metafile: the key, bounds, 1440 units per inch, then the
// metafile header and its end record.
QByteArray placeableMetafile()
{
    // 22 + 18 + 6 groups of bytes make 46 bytes, the size that the "Windows metafile, 46 bytes"
    // summary expects.
    return hex("d7cdc69a 0000 00000000 e803 e803 a005 00000000 0000"
               "0100 0900 0003 0c000000 0000 03000000 0000"
               "030000000000");
}

QByteArray plainMetafile()
{
    // The same bytes as placeableMetafile() without its first 22, so 24 bytes.
    return hex("0100 0900 0003 0c000000 0000 03000000 0000 030000000000");
}

// The header record of an enhanced metafile, " EMF" at offset 40.
QByteArray enhancedMetafile()
{
    // 8 bytes, then 32 zero bytes, so the next group starts at offset 40.
    QByteArray bytes = hex("01000000 58000000");
    bytes.append(32, '\0');
    bytes.append(hex("20454d46 00000100"));
    // 48 bytes so far, so 40 zero bytes pad the header to the 88 bytes that the "Enhanced Windows
    // metafile, 88 bytes" summary expects.
    bytes.append(88 - bytes.size(), '\0');
    return bytes;
}

QByteArray randomBytes()
{
    // A fixed seed gives the same 512 bytes on every run, so the Binary case can't pass or fail by
    // chance.
    QRandomGenerator generator(20240613);
    QByteArray bytes(512, Qt::Uninitialized);
    // 512 / 4 = 128 words of 32 bits fill the array exactly.
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// Each case pairs bytes with the format expected of them: a full file written by Qt, a bare
// signature, and values that begin like a format but don't go on like it. "BM" followed by text
// reads as Text; "BM" followed by 30 other bytes reads as Binary. Text has to be valid UTF-8 with
// no NUL byte, so Latin-1 reads as Binary. No bytes at all is Empty rather than Text.
TEST(BlobFormat, IsToldFromTheBytes)
{
    // Encoded once here because it is used in a single case; the picture test below encodes its
    // own.
    const QByteArray jpeg = encoded(sampleImage(48, 32), "jpg");
    const struct
    {
        const char* name;
        QByteArray bytes;
        BlobFormat expected;
    } cases[] = {
        {"JPEG written by Qt", jpeg, BlobFormat::Jpeg},
        {"JPEG start marker alone", hex("ffd8ffe0"), BlobFormat::Jpeg},
        {"bitmap written by Qt", encoded(sampleImage(20, 10), "bmp"), BlobFormat::Bitmap},
        {"icon written by Qt", encoded(sampleImage(16, 16), "ico"), BlobFormat::Icon},
        {"PNG", encoded(sampleImage(8, 8), "png"), BlobFormat::Png},
        {"GIF", QByteArray("GIF89a\x01\x00\x01\x00", 10), BlobFormat::Gif},
        {"placeable metafile", placeableMetafile(), BlobFormat::Metafile},
        {"metafile without placeable header", plainMetafile(), BlobFormat::Metafile},
        {"enhanced metafile", enhancedMetafile(), BlobFormat::EnhancedMetafile},
        {"plain text",
         "Gr\xC3\xBC\xC3\x9F"
         "e\r\n\tzweite Zeile\n",
         BlobFormat::Text},
        {"text that starts like a bitmap", "BMW 320i, 1998, one owner, full service history",
         BlobFormat::Text},
        {"random bytes", randomBytes(), BlobFormat::Binary},
        {"text with a NUL byte", QByteArray("abc\0def", 7), BlobFormat::Binary},
        {"Latin-1 text (not UTF-8)", "caf\xE9 cr\xE8me", BlobFormat::Binary},
        {"icon directory with no entries", hex("000001000000") + QByteArray(20, '\x01'), BlobFormat::Binary},
        {"bitmap signature with no DIB header", "BM" + QByteArray(30, '\x07'), BlobFormat::Binary},
        {"nothing", QByteArray(), BlobFormat::Empty},
    };
    // EXPECT lets the loop run every case after a failure, and SCOPED_TRACE names the case in each
    // failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tables::detectBlobFormat(c.bytes), c.expected);
    }
}

// readPicture asks for one kind of picture. Only a value of that kind gives an image; any other
// gives a summary and a message that name what the value is. A value that starts like the kind but
// is cut off gives "unreadable", and both NULL (nullopt) and an empty array give "(empty)".
TEST(BlobFormat, EachPictureEditorShowsOnlyItsKind)
{
    const QByteArray jpeg = encoded(sampleImage(48, 32), "jpg");
    const struct
    {
        const char* name;
        std::optional<QByteArray> value;
        BlobFormat kind;
        // QSize's default constructor gives an invalid size (-1 x -1), the value that the
        // comparison below uses for "no image".
        QSize picture; // invalid: no picture shown
        QString summary;
        QString message; // the start of the message shown instead
    } cases[] = {
        {"JPEG on the JPEG tab", jpeg, BlobFormat::Jpeg, {48, 32}, "JPEG picture, 48 x 32 pixels", ""},
        {"bitmap on the Bitmap tab",
         encoded(sampleImage(20, 10), "bmp"),
         BlobFormat::Bitmap,
         {20, 10},
         "Bitmap (BMP), 20 x 10 pixels",
         ""},
        {"icon on the Icon tab",
         encoded(sampleImage(16, 16), "ico"),
         BlobFormat::Icon,
         {16, 16},
         "Icon (ICO), 16 x 16 pixels",
         ""},
        {"JPEG on the Bitmap tab",
         jpeg,
         BlobFormat::Bitmap,
         {},
         "Not a bitmap (BMP)",
         "The value is a JPEG picture, not a bitmap (BMP)."},
        {"PNG on the Bitmap tab",
         encoded(sampleImage(8, 8), "png"),
         BlobFormat::Bitmap,
         {},
         "Not a bitmap (BMP)",
         "The value is a PNG picture, not a bitmap (BMP)."},
        {"metafile on the Metafile tab",
         placeableMetafile(),
         BlobFormat::Metafile,
         {},
         "Windows metafile, 46 bytes",
         "The value is a Windows metafile, a picture this program can't show."},
        {"enhanced metafile on the Metafile tab",
         enhancedMetafile(),
         BlobFormat::Metafile,
         {},
         "Enhanced Windows metafile, 88 bytes",
         "The value is an enhanced Windows metafile, a picture this program can't show."},
        {"metafile on the JPEG tab",
         plainMetafile(),
         BlobFormat::Jpeg,
         {},
         "Not a JPEG picture",
         "The value is a Windows metafile, not a JPEG picture."},
        {"JPEG on the Metafile tab",
         jpeg,
         BlobFormat::Metafile,
         {},
         "Not a Windows metafile",
         "The value is a JPEG picture, not a Windows metafile."},
        {"text on the JPEG tab",
         QByteArray("Oak chair"),
         BlobFormat::Jpeg,
         {},
         "Not a JPEG picture",
         "The value is text, not a JPEG picture."},
        {"random bytes on the Icon tab",
         randomBytes(),
         BlobFormat::Icon,
         {},
         "Not an icon (ICO)",
         "The value is binary data, not an icon (ICO)."},
        {"JPEG cut off after its header",
         jpeg.left(40),
         BlobFormat::Jpeg,
         {},
         "JPEG picture, unreadable",
         "The value starts like a JPEG picture but can't be read"},
        {"NULL", std::nullopt, BlobFormat::Icon, {}, "(empty)", "The field is empty."},
        {"empty value", QByteArray(), BlobFormat::Jpeg, {}, "(empty)", "The field is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tables::PictureView view = tables::readPicture(c.value, c.kind);
        // A null image stands as an invalid QSize, so it matches the rows written with {} for the
        // picture.
        EXPECT_EQ(view.image.isNull() ? QSize() : view.image.size(), c.picture);
        EXPECT_EQ(view.summary, c.summary);
        // An empty expected message means the message must be empty. Otherwise only its start is
        // compared, since messages such as the "can't be read" one go on with more text.
        if (c.message.isEmpty())
            EXPECT_EQ(view.message, "");
        else
            EXPECT_TRUE(view.message.startsWith(c.message)) << view.message.toStdString();
    }
}

// --- the viewer on the sample shop's rows ---

// product_media as a table window holds it: every row, in a grid model.
class BlobViewerTest : public ::testing::Test
{
protected:
    // Every test gets a fresh connection to the sandbox's shop database and all of product_media
    // ordered by id. A fatal failure in SetUp skips the test body, so the row numbers 0 to 2 used
    // below are known to exist.
    void SetUp() override
    {
        connection_ = test::connectSandbox(QStringLiteral("shop"));
        model_.setResult(connection_->select(QStringLiteral("select * from product_media order by id")));
        ASSERT_EQ(model_.rowCount(), 3);
        picture_ = column("picture");
        description_ = column("description");
    }

    int column(const QString& name) const
    {
        // A missing column is reported, but its negative index is still returned to the caller.
        const int c = model_.result().fieldIndex(name);
        EXPECT_GE(c, 0) << name.toStdString();
        return c;
    }

    // Reads the result as the server gave it, not the model's pending edits, so tests compare
    // against the stored value.
    QString storedText(int row, int column) const { return model_.result().text(row, column); }

    // Shows `viewer` and waits until it is on the screen.
    static void show(tables::TfrmBlob& viewer)
    {
        // A failed ASSERT here returns only from this helper; the calling test goes on.
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    }

    // The fixture owns the connection for the whole test; model_ keeps the selected rows.
    std::unique_ptr<db::Connection> connection_;
    grid::ResultModel model_;
    // -1 until SetUp has found the columns.
    int picture_ = -1;
    int description_ = -1;
};

// Row 0 opened on its picture field: the window's frame and tabs, then the JPEG editor with the
// value and the other picture editors without it.
TEST_F(BlobViewerTest, ShowsThePictureOnTheJpegTab)
{
    tables::TfrmBlob viewer(&model_, 0, QStringLiteral("picture"));
    show(viewer);

    EXPECT_EQ(viewer.windowTitle(), "BLOB");
    EXPECT_TRUE(viewer.isModal());
    EXPECT_TRUE(viewer.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(viewer.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_NE(viewer.minimumSize(), viewer.maximumSize()); // resizable
    QStringList outer, inner;
    for (int i = 0; i < viewer.pages()->count(); ++i)
        outer << viewer.pages()->tabText(i);
    for (int i = 0; i < viewer.imagePages()->count(); ++i)
        inner << viewer.imagePages()->tabText(i);
    EXPECT_EQ(outer, QStringList({"Memo", "Image"}));
    EXPECT_EQ(inner, QStringList({"JPEG", "Bitmap", "Icon", "Metafile"}));
    // Centred on the screen.
    const QPoint screenCentre = viewer.screen()->availableGeometry().center();
    // Up to one pixel is allowed for rounding when the frame is centred.
    EXPECT_LE((viewer.frameGeometry().center() - screenCentre).manhattanLength(), 1);

    // Outer tab 1 is Image and inner tab 0 is JPEG, in the order checked just above.
    viewer.pages()->setCurrentIndex(1);
    viewer.imagePages()->setCurrentIndex(0);
    tables::BlobPicture* jpeg = viewer.cxBlobJPEG();
    EXPECT_TRUE(jpeg->isDroppedDown());
    EXPECT_TRUE(jpeg->dropDown()->isVisible());
    EXPECT_EQ(jpeg->view().image.size(), QSize(48, 32));
    ASSERT_TRUE(jpeg->picture()->isVisible());
    EXPECT_EQ(jpeg->picture()->pixmap().size(), QSize(48, 32));
    EXPECT_EQ(jpeg->line()->text(), "JPEG picture, 48 x 32 pixels");
    // The picture comes through byte for byte.
    EXPECT_EQ(tables::BlobCell(&model_, 0, "picture").value(), model_.result().bytes(0, picture_));

    // The other picture tabs say what the value is instead of showing it wrongly.
    const struct
    {
        tables::BlobPicture* editor;
        QString message;
    } others[] = {
        {viewer.cxBlobBitmap(), "The value is a JPEG picture, not a bitmap (BMP)."},
        {viewer.cxBlobIcon(), "The value is a JPEG picture, not an icon (ICO)."},
        {viewer.cxBlobMetafile(), "The value is a JPEG picture, not a Windows metafile."},
    };
    // isVisibleTo(dropDown) checks that the picture stays hidden inside its own drop-down, whether
    // or not that tab is the current one.
    for (const auto& o : others) {
        SCOPED_TRACE(o.editor->objectName().toStdString());
        EXPECT_TRUE(o.editor->view().image.isNull());
        EXPECT_EQ(o.editor->message()->text(), o.message);
        EXPECT_FALSE(o.editor->picture()->isVisibleTo(o.editor->dropDown()));
    }
}

// Row 1's description has more than 7000 characters in two lines, so the memo must hold all of it,
// in two blocks, with no wrapping.
TEST_F(BlobViewerTest, ShowsTheWholeTextOnTheMemoTab)
{
    tables::TfrmBlob viewer(&model_, 1, QStringLiteral("description"));
    show(viewer);

    const QString stored = storedText(1, description_);
    ASSERT_TRUE(stored.startsWith("Product 2\nHand finished in small batches;"));
    ASSERT_GT(stored.size(), 7000);

    // Opened on a text field, the viewer starts on the Memo page.
    EXPECT_EQ(viewer.pages()->currentIndex(), 0);
    tables::BlobMemo* memo = viewer.cxBlobMemo();
    EXPECT_TRUE(memo->isDroppedDown());
    EXPECT_TRUE(memo->memo()->isVisible());
    EXPECT_EQ(memo->memo()->toPlainText(), stored);
    EXPECT_EQ(memo->memo()->document()->blockCount(), 2);
    // The editor's line shows the first line of the text.
    EXPECT_EQ(memo->line()->text(), "Product 2");
    EXPECT_EQ(memo->memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Text is no picture of any kind.
    for (tables::BlobPicture* editor :
         {viewer.cxBlobJPEG(), viewer.cxBlobBitmap(), viewer.cxBlobIcon(), viewer.cxBlobMetafile()}) {
        SCOPED_TRACE(editor->objectName().toStdString());
        EXPECT_TRUE(editor->view().image.isNull());
        EXPECT_TRUE(editor->view().message.startsWith("The value is text, not "));
    }
}

// The drop-down starts one pixel in from each side, just below the editor, and ends 15 pixels
// above the tab's bottom edge. For an editor at 0,0 300x22 on a tab 300x400, e.bottom() is 21, so
// the drop-down is at 1,22 298x363.
TEST_F(BlobViewerTest, DropDownsFillTheirTabsBelowTheEditor)
{
    tables::TfrmBlob viewer(&model_, 0, QStringLiteral("description"));
    show(viewer);
    const auto expectFills = [](tables::BlobEditor* editor, QWidget* tab) {
        SCOPED_TRACE(editor->objectName().toStdString());
        const QRect e = editor->geometry();
        EXPECT_EQ(editor->dropDown()->geometry(),
                  QRect(e.x() + 1, e.bottom() + 1, e.width() - 2, tab->height() - e.height() - 15));
        EXPECT_EQ(e.width(), tab->width()); // across the top of the tab
        EXPECT_EQ(e.y(), 0);
    };
    QWidget* tsMemo = viewer.pages()->widget(0);
    expectFills(viewer.cxBlobMemo(), tsMemo);

    // processEvents lets the resize and layout events run before the geometry is checked again.
    viewer.resize(viewer.width() + 120, viewer.height() + 90);
    QApplication::processEvents();
    expectFills(viewer.cxBlobMemo(), tsMemo);

    viewer.pages()->setCurrentIndex(1);
    // Each picture tab is made current in turn, so its editor has been laid out before it is
    // checked.
    for (int i = 0; i < viewer.imagePages()->count(); ++i) {
        viewer.imagePages()->setCurrentIndex(i);
        auto* editor = viewer.imagePages()->widget(i)->findChild<tables::BlobEditor*>();
        ASSERT_NE(editor, nullptr);
        expectFills(editor, viewer.imagePages()->widget(i));
    }

    // The drop-down button closes and opens the drop-down.
    tables::BlobEditor* metafile = viewer.cxBlobMetafile();
    // Each click on the drop-down button switches the drop-down, first hiding it and then showing
    // it again.
    QTest::mouseClick(metafile->dropDownButton(), Qt::LeftButton);
    EXPECT_FALSE(metafile->dropDown()->isVisible());
    QTest::mouseClick(metafile->dropDownButton(), Qt::LeftButton);
    EXPECT_TRUE(metafile->dropDown()->isVisible());
}

// The model isn't editable, so typing changes neither the memo nor the model, and Load and Clear
// are disabled. Save stays enabled because writing to a file doesn't touch the row. No prompt of
// any kind appears.
TEST_F(BlobViewerTest, ReadOnlyRowsTakeNoEdit)
{
    ASSERT_FALSE(model_.isEditable());
    test::ScriptedPrompter prompter;
    tables::TfrmBlob viewer(&model_, 0, QStringLiteral("description"));
    show(viewer);

    QPlainTextEdit* memo = viewer.cxBlobMemo()->memo();
    EXPECT_TRUE(memo->isReadOnly());
    memo->setFocus();
    QTest::keyClicks(memo, "typed");
    EXPECT_EQ(memo->toPlainText(), storedText(0, description_));
    EXPECT_EQ(model_.cellValue(0, description_), model_.result().bytes(0, description_));
    // Nothing is queued for writing after the typing.
    EXPECT_FALSE(model_.hasPendingEdits());
    for (tables::BlobPicture* editor : {viewer.cxBlobJPEG(), viewer.cxBlobBitmap()}) {
        EXPECT_FALSE(editor->loadButton()->isEnabled());
        EXPECT_FALSE(editor->clearButton()->isEnabled());
        EXPECT_TRUE(editor->saveButton()->isEnabled());
    }
    EXPECT_TRUE(prompter.prompts().empty());
}

// The three blocks below open viewers one after another on the same model, so their edits add up:
// row 2's description is typed over, row 0's picture is loaded and then cleared, and row 1 keeps
// its value.
TEST_F(BlobViewerTest, EditableRowsTakeEveryEditorsChange)
{
    model_.setEditable(true);
    test::ScriptedPrompter prompter;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray bitmap = encoded(sampleImage(20, 10), "bmp");
    const QString bitmapFile = folder.filePath("chair.bmp");
    {
        // The inner scope closes the file, so its bytes are on disk before the viewer reads it.
        QFile file(bitmapFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bitmap);
    }

    {
        SCOPED_TRACE("the memo writes the text at once");
        tables::TfrmBlob viewer(&model_, 2, QStringLiteral("description"));
        show(viewer);
        QPlainTextEdit* memo = viewer.cxBlobMemo()->memo();
        ASSERT_FALSE(memo->isReadOnly());
        // Selecting everything first makes the typing replace the text; Return adds the newline of
        // "Short\ntext".
        memo->selectAll();
        QTest::keyClicks(memo, "Short");
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "text");
        EXPECT_EQ(model_.cellValue(2, description_), QByteArray("Short\ntext"));
        // Each change reaches the model at once, and the model marks row 2 as pending.
        EXPECT_TRUE(model_.isPending(2));
        EXPECT_EQ(viewer.cxBlobMemo()->line()->text(), "Short");
        EXPECT_EQ(viewer.cxBlobJPEG()->view().message, "The value is text, not a JPEG picture.");
    }
    {
        SCOPED_TRACE("a picture loaded from a file goes into the row, the other tabs follow");
        tables::TfrmBlob viewer(&model_, 0, QStringLiteral("picture"));
        show(viewer);
        tables::BlobPicture* bmp = viewer.cxBlobBitmap();
        ASSERT_TRUE(bmp->loadButton()->isEnabled());
        // The scripted prompter answers the next file prompt with this path instead of opening a
        // file dialog.
        prompter.answerFile(bitmapFile);
        bmp->loadButton()->click();
        // The last prompt must be an open-file prompt titled "Load picture".
        EXPECT_EQ(prompter.prompts().back(), (test::Prompt{test::Kind::OpenFile, "Load picture"}));
        EXPECT_EQ(model_.cellValue(0, picture_), bitmap);
        EXPECT_EQ(bmp->view().image.size(), QSize(20, 10));
        EXPECT_EQ(viewer.cxBlobJPEG()->view().message, "The value is a bitmap (BMP), not a JPEG picture.");
        // A value that isn't text shows its kind and byte count on the memo's line.
        EXPECT_EQ(viewer.cxBlobMemo()->line()->text(),
                  QString("(bitmap (BMP), %1 bytes)").arg(bitmap.size()));
        // A picture is not text: the memo shows it but does not write it back.
        EXPECT_TRUE(viewer.cxBlobMemo()->memo()->isReadOnly());

        const QString saved = folder.filePath("copy.bmp");
        // The save prompt is answered with another file; that file must then hold exactly the
        // loaded bytes.
        prompter.answerFile(saved);
        bmp->saveButton()->click();
        QFile copy(saved);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), bitmap);

        // Clearing from the Icon tab sets the shared cell to NULL, so the Bitmap editor shows the
        // field as empty and has nothing to save.
        viewer.cxBlobIcon()->clearButton()->click();
        EXPECT_TRUE(model_.isNull(0, picture_));
        EXPECT_EQ(bmp->view().message, "The field is empty.");
        EXPECT_FALSE(bmp->saveButton()->isEnabled());
    }
    {
        SCOPED_TRACE("a file that can't be read");
        tables::TfrmBlob viewer(&model_, 1, QStringLiteral("picture"));
        show(viewer);
        // Earlier prompts and messages are dropped, so messages() holds only those of this block.
        prompter.clear();
        const QString missing = folder.filePath("missing.jpg");
        prompter.answerFile(missing);
        viewer.cxBlobJPEG()->loadButton()->click();
        ASSERT_EQ(prompter.messages().size(), 1);
        // The message starts with the path and a CRLF pair before the rest of the text.
        EXPECT_TRUE(prompter.messages()[0].startsWith("Can't read the file " + missing + "!\r\n\r\n"));
        // A failed load leaves row 1 with its stored bytes.
        EXPECT_EQ(model_.cellValue(1, picture_), model_.result().bytes(1, picture_));
    }
    // Nothing of this reached the server: writing is the table window's business.
    EXPECT_EQ(connection_->select("select count(*) from product_media where description like 'Product%'")
                  .text(0, 0),
              "3");
}

// A field name the result doesn't have gives an invalid cell, which reads as nullopt and refuses
// writes, even on an editable model.
TEST_F(BlobViewerTest, AFieldTheModelDoesNotHaveShowsNothing)
{
    model_.setEditable(true);
    tables::BlobCell cell(&model_, 0, QStringLiteral("no_such_field"));
    EXPECT_FALSE(cell.isValid());
    EXPECT_EQ(cell.value(), std::nullopt);
    EXPECT_FALSE(cell.writeText("x"));
    // Captions are found regardless of letter case.
    EXPECT_TRUE(tables::BlobCell(&model_, 0, QStringLiteral("PICTURE")).isValid());
}

// --- the field picker ---

class FieldPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The node gets the sandbox connection and the database name that LoadFields works from.
        database_.setDatabase(test::connectSandbox(QStringLiteral("shop")));
        database_.Name = QStringLiteral("shop");
    }

    // The table node lives only during LoadFields. Each load replaces the picker's rows and
    // returns the picker, so that calls can be chained.
    tables::TfrmFields& load(const QString& table)
    {
        tree::TTableNode node;
        node.Name = table;
        picker_.LoadFields(database_, node);
        return picker_;
    }

    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return picker_.model()->index(row, column).data(role);
    }

    void click(int row, int column)
    {
        QTableView* grid = picker_.grid();
        // visualRect gives viewport coordinates, which is where the click is sent; an invalid rect
        // means the cell isn't laid out and stops this helper.
        const QRect r = grid->visualRect(picker_.model()->index(row, column));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    // One entry per row, true where the Key cell's check state is Qt::Checked.
    QList<bool> keys() const
    {
        QList<bool> k;
        for (int r = 0; r < picker_.model()->rowCount(); ++r)
            k << (cell(r, FieldPickerModel::KeyColumn, Qt::CheckStateRole).toInt() == Qt::Checked);
        return k;
    }

    tree::TDatabaseNode database_;
    tables::TfrmFields picker_;
};

// order_items has five columns, listed in table order with numbers 1 to 5 and no key checked.
TEST_F(FieldPickerTest, ListsTheColumnsNumberedFromOne)
{
    load("order_items");
    picker_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker_));

    EXPECT_EQ(picker_.windowTitle(), "Fields");
    EXPECT_EQ(picker_.size(), QSize(255, 482));
    const struct
    {
        QString name;
        QString type;
    } expected[] = {
        {"order_id", "int(10) unsigned"},   {"line_no", "smallint(5) unsigned"},
        {"product_id", "int(10) unsigned"}, {"quantity", "int(11)"},
        {"unit_price", "decimal(10,2)"},
    };
    ASSERT_EQ(picker_.model()->rowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cell(r, FieldPickerModel::NumberColumn), r + 1);
        EXPECT_EQ(cell(r, FieldPickerModel::FieldColumn).toString(), expected[r].name);
        EXPECT_EQ(cell(r, FieldPickerModel::TypeColumn).toString(), expected[r].type);
    }
    EXPECT_EQ(keys(), QList<bool>({false, false, false, false, false}));

    QStringList headers;
    for (int c = 0; c < picker_.model()->columnCount(); ++c)
        headers << picker_.model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"", "Field", "Type", "Key"}));
    // The columns keep their proportions (25, 80, 100, 40) across the grid's width.
    QHeaderView* header = picker_.grid()->horizontalHeader();
    // The four sections share out the whole viewport width; their sizes must rank as 25 < 40 < 80
    // < 100 do.
    EXPECT_EQ(header->length(), picker_.grid()->viewport()->width());
    EXPECT_LT(header->sectionSize(0), header->sectionSize(3));
    EXPECT_LT(header->sectionSize(3), header->sectionSize(1));
    EXPECT_LT(header->sectionSize(1), header->sectionSize(2));
    EXPECT_FALSE(picker_.grid()->isSortingEnabled());
    EXPECT_EQ(picker_.grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

    QStringList buttons;
    // The buttons are sorted because a QDialogButtonBox orders them according to the platform's
    // style.
    for (QAbstractButton* b : picker_.findChild<QDialogButtonBox*>()->buttons())
        buttons << b->text();
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancel", "Ok"}));
}

// Each step is a click followed by the key flags expected after it. A second click on the same Key
// cell takes its check back off; clicks on the number, Field and Type cells change nothing; and no
// click leaves a selection.
TEST_F(FieldPickerTest, ClicksToggleOnlyKeyCells)
{
    load("order_items");
    picker_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker_));

    const struct
    {
        const char* name;
        int row;
        int column;
        QList<bool> keys;
    } steps[] = {
        {"Key of line_no", 1, FieldPickerModel::KeyColumn, {false, true, false, false, false}},
        {"Key of line_no again", 1, FieldPickerModel::KeyColumn, {false, false, false, false, false}},
        {"Field of quantity", 3, FieldPickerModel::FieldColumn, {false, false, false, false, false}},
        {"Type of quantity", 3, FieldPickerModel::TypeColumn, {false, false, false, false, false}},
        {"number of order_id", 0, FieldPickerModel::NumberColumn, {false, false, false, false, false}},
        {"Key of unit_price", 4, FieldPickerModel::KeyColumn, {false, false, false, false, true}},
        {"Key of order_id", 0, FieldPickerModel::KeyColumn, {true, false, false, false, true}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        click(s.row, s.column);
        EXPECT_EQ(keys(), s.keys);
        EXPECT_TRUE(picker_.grid()->selectionModel()->selectedIndexes().isEmpty());
    }
    // In row order, whatever the order of the clicks.
    EXPECT_EQ(picker_.keyFields(), QStringList({"order_id", "unit_price"}));

    // A new load starts over.
    load("order_items");
    // Reloading the same table clears every key.
    EXPECT_EQ(keys(), QList<bool>({false, false, false, false, false}));
    EXPECT_TRUE(picker_.keyFields().isEmpty());
}

// A table name with a space still lists its columns. An unknown table, and a name holding a
// backquote and a further statement, give no rows and no prompt. The customers table still has its
// 1000 rows afterwards.
TEST_F(FieldPickerTest, NamesAreQuotedAndFailuresReadAsNoColumns)
{
    test::ScriptedPrompter prompter;
    const struct
    {
        QString table;
        QStringList fields;
    } cases[] = {
        {"order archive", {"id", "archived_on", "total"}},
        {"no_such_table", {}},
        {"products`; drop table customers; --", {}},
        {"visit_log", {"visited_at", "page", "customer_id"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // The same picker is reloaded for each case, so a case that gives no rows also shows that
        // the previous rows were dropped.
        load(c.table);
        QStringList fields;
        for (int r = 0; r < picker_.model()->rowCount(); ++r)
            fields << cell(r, FieldPickerModel::FieldColumn).toString();
        EXPECT_EQ(fields, c.fields);
    }
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(database_.Database()->select("select count(*) from shop.customers").text(0, 0), "1000");
}

// --- the field dialog ---

TEST(TfrmField, ShowsItsFieldsWithTheirLabels)
{
    // The dialog is modal, fixed in size and centred; each field carries its object name and a
    // label, left of it, whose buddy it is.
    tables::TfrmField dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.windowTitle(), "Field edit");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()); // fixed
    const QPoint screenCentre = dialog.screen()->availableGeometry().center();
    EXPECT_LE((dialog.frameGeometry().center() - screenCentre).manhattanLength(), 1);

    const struct
    {
        QString label;
        QWidget* field;
        QString name;
    } rows[] = {
        {"Name:", dialog.edName(), "edName"},         {"Type:", dialog.edType(), "edType"},
        {"Null value:", dialog.cmbNull(), "cmbNull"}, {"Default value:", dialog.edDefault(), "edDefault"},
        {"Extra:", dialog.edExtra(), "edExtra"},
    };
    int lastY = -1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(row.field->objectName(), row.name);
        QLabel* label = nullptr;
        // Every label in the dialog is checked for its buddy; if several match, the last one wins.
        for (QLabel* l : dialog.findChildren<QLabel*>()) {
            if (l->buddy() == row.field)
                label = l;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), row.label);
        EXPECT_LT(label->x(), row.field->x()); // beside it
        // mapTo gives each field's y in the dialog's coordinates, so fields inside different
        // parent widgets can be compared; each must lie below the one before.
        const int y = row.field->mapTo(&dialog, QPoint()).y();
        EXPECT_GT(y, lastY);
        lastY = y;
    }
    QStringList items;
    for (int i = 0; i < dialog.cmbNull()->count(); ++i)
        items << dialog.cmbNull()->itemText(i);
    EXPECT_EQ(items, QStringList({"Yes", "No"}));
    EXPECT_FALSE(dialog.cmbNull()->isEditable());
    // A new dialog offers "Yes" for the null value and empty strings for everything else.
    EXPECT_EQ(dialog.values(), (tables::FieldDefinition{"", "", "Yes", "", ""}));

    QStringList buttons;
    for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
        buttons << b->text();
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancel", "OK"}));
}

// Both Return and Enter accept the dialog and Escape rejects it; values() gives what was typed in
// either case. Focus is put on a line edit first so that the key goes to a widget inside the
// dialog.
TEST(TfrmField, GivesWhatWasTypedOnOk)
{
    const struct
    {
        const char* name;
        std::function<void(tables::TfrmField*)> fill;
        Qt::Key key;
        int result;
        tables::FieldDefinition values;
    } cases[] = {
        {"everything filled in, Enter",
         [](tables::TfrmField* d) {
             QTest::keyClicks(d->edName(), "weight");
             QTest::keyClicks(d->edType(), "decimal(8,3)");
             d->cmbNull()->setCurrentIndex(1);
             QTest::keyClicks(d->edDefault(), "0.5");
             QTest::keyClicks(d->edExtra(), "comment 'kg'");
             d->edExtra()->setFocus();
         },
         Qt::Key_Return,
         QDialog::Accepted,
         {"weight", "decimal(8,3)", "No", "0.5", "comment 'kg'"}},
        {"name and type only, Enter",
         [](tables::TfrmField* d) {
             QTest::keyClicks(d->edName(), "note");
             QTest::keyClicks(d->edType(), "text");
             d->edType()->setFocus();
         },
         Qt::Key_Enter,
         QDialog::Accepted,
         {"note", "text", "Yes", "", ""}},
        {"typed, then Escape",
         [](tables::TfrmField* d) {
             QTest::keyClicks(d->edName(), "gone");
             d->edName()->setFocus();
         },
         Qt::Key_Escape,
         QDialog::Rejected,
         {"gone", "", "Yes", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tables::TfrmField dialog;
        // exec() blocks, so the answer is set up before it; onModal runs it inside exec's event
        // loop once the dialog is the active window.
        onModal([&](QDialog*) {
            c.fill(&dialog);
            // The key goes to whatever widget has focus, the line edit that fill() focused last.
            QTest::keyClick(QApplication::focusWidget(), c.key);
        });
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(dialog.values(), c.values);
    }
}

} // namespace
