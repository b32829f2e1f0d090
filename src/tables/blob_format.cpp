/*
 * Tells a field value's format from its bytes, and turns a value into what a picture editor shows.
 * detectBlobFormat() tries the fixed signatures first (JPEG, PNG, GIF), then the header checks for
 * bitmaps, icons and the two metafile kinds, then the UTF-8 text test, and falls back to Binary;
 * the first test that matches decides. blobFormatName() and describeBlobFormat() give the wording
 * of the viewer's messages, and readPicture() joins detection with a QImageReader held to the
 * editor's format.
 */
#include "tables/blob_format.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

#include <cstdint>

namespace tables {

namespace {

uint16_t le16(QByteArrayView b, qsizetype at)
{
    // Little-endian: bytes 0x34 0x12 at `at` give 0x1234. The caller must have checked that at + 1
    // lies inside b.
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint32_t le32(QByteArrayView b, qsizetype at)
{
    return uint32_t(le16(b, at)) | uint32_t(le16(b, at + 2)) << 16;
}

bool startsWith(QByteArrayView b, QByteArrayView prefix)
{
    return b.size() >= prefix.size() && b.first(prefix.size()) == prefix;
}

// "BM", the file header, then a DIB header of one of the sizes Windows and OS/2 write.
bool isBitmap(QByteArrayView b)
{
    // At least 26 bytes, so the reads at offsets 10 and 14 stay inside the value.
    if (b.size() < 26 || !startsWith(b, "BM"))
        return false;
    const uint32_t dibSize = le32(b, 14);
    const std::array<uint32_t, 8> sizes{12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(sizes.begin(), sizes.end(), dibSize) == sizes.end())
        return false;
    // The offset read at 10 must lie past both headers: for a 40-byte DIB header, at least 54.
    return le32(b, 10) >= 14 + dibSize;
}

// An icon directory: reserved 0, type 1, at least one entry, each entry's
// reserved byte 0 and its picture after the directory.
bool isIcon(QByteArrayView b)
{
    if (b.size() < 22 || le16(b, 0) != 0 || le16(b, 2) != 1)
        return false;
    const int count = le16(b, 4);
    // Each entry takes 16 bytes after the 6-byte directory header, so one entry ends at 22, the
    // same as the minimum size tested above.
    const qsizetype directoryEnd = 6 + 16 * qsizetype(count);
    if (count == 0 || b.size() < directoryEnd)
        return false;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * qsizetype(i);
        // The offset at entry + 12 is where the entry's picture starts; an offset inside the
        // directory cannot point at a picture.
        if (uint8_t(b[entry + 3]) != 0 || le32(b, entry + 12) < directoryEnd)
            return false;
    }
    return true;
}

// A placeable metafile starts with its key; a plain one with its header:
// type 1 (memory) or 2 (disk), header size 9 words, version 1.0 or 3.0.
bool isMetafile(QByteArrayView b)
{
    // The placeable key alone decides, provided the value has at least 22 bytes.
    if (b.size() >= 22 && le32(b, 0) == 0x9AC6CDD7u)
        return true;
    return b.size() >= 18 && (le16(b, 0) == 1 || le16(b, 0) == 2) && le16(b, 2) == 9 &&
           (le16(b, 4) == 0x0100 || le16(b, 4) == 0x0300);
}

// The header record (type 1) with the signature " EMF" at offset 40.
bool isEnhancedMetafile(QByteArrayView b)
{
    return b.size() >= 88 && le32(b, 0) == 1 && le32(b, 40) == 0x464D4520u;
}

bool isText(QByteArrayView b)
{
    // Stateless decoding also reports a sequence cut off at the end as an error, so truncated
    // UTF-8 is not text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(b);
    if (decoder.hasError())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // DEL counts as a control character as well; any other code unit, including every
        // non-ASCII one, passes.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\f' && u != '\r') || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

QString blobFormatName(BlobFormat format)
{
    switch (format) {
    case BlobFormat::Empty:
        return QStringLiteral("empty value");
    case BlobFormat::Jpeg:
        return QStringLiteral("JPEG picture");
    case BlobFormat::Bitmap:
        return QStringLiteral("bitmap (BMP)");
    case BlobFormat::Icon:
        return QStringLiteral("icon (ICO)");
    case BlobFormat::Metafile:
        return QStringLiteral("Windows metafile");
    case BlobFormat::EnhancedMetafile:
        return QStringLiteral("enhanced Windows metafile");
    case BlobFormat::Png:
        return QStringLiteral("PNG picture");
    case BlobFormat::Gif:
        return QStringLiteral("GIF picture");
    case BlobFormat::Text:
        return QStringLiteral("text");
    case BlobFormat::Binary:
        return QStringLiteral("binary data");
    }
    return {};
}

namespace {

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    // Upper-cases only the first letter: "bitmap (BMP)" becomes "Bitmap (BMP)".
    return text;
}

} // namespace

QString byteSizeText(qsizetype bytes)
{
    // Only exactly 1 takes the singular; 0 gives "0 bytes".
    return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}

namespace {

// The reader Qt uses for a picture kind.
QByteArray readerFormat(BlobFormat kind)
{
    switch (kind) {
    case BlobFormat::Jpeg:
        return "jpeg";
    case BlobFormat::Bitmap:
        return "bmp";
    case BlobFormat::Icon:
        return "ico";
    default:
        return {};
    }
}

} // namespace

BlobFormat detectBlobFormat(QByteArrayView b)
{
    if (b.isEmpty())
        return BlobFormat::Empty;
    if (startsWith(b, "\xFF\xD8\xFF"))
        return BlobFormat::Jpeg;
    if (startsWith(b, "\x89PNG\r\n\x1A\n"))
        return BlobFormat::Png;
    if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a"))
        return BlobFormat::Gif;
    if (isBitmap(b))
        return BlobFormat::Bitmap;
    if (isIcon(b))
        return BlobFormat::Icon;
    if (isMetafile(b))
        return BlobFormat::Metafile;
    if (isEnhancedMetafile(b))
        return BlobFormat::EnhancedMetafile;
    // Text is tested after every picture kind, so a value whose header passes a picture check
    // counts as that picture even when it also decodes as clean UTF-8.
    if (isText(b))
        return BlobFormat::Text;
    return BlobFormat::Binary;
}

QString describeBlobFormat(BlobFormat format)
{
    switch (format) {
    case BlobFormat::Empty:
        return QStringLiteral("empty");
    case BlobFormat::Text:
    case BlobFormat::Binary:
        return blobFormatName(format);
    case BlobFormat::Icon:
    case BlobFormat::EnhancedMetafile:
        // These two names begin with a vowel sound: "an icon (ICO)", "an enhanced Windows
        // metafile".
        return QStringLiteral("an ") + blobFormatName(format);
    default:
        return QStringLiteral("a ") + blobFormatName(format);
    }
}

PictureView readPicture(const std::optional<QByteArray>& value, BlobFormat kind)
{
    PictureView view;
    // A NULL value and a value of zero bytes look the same here.
    if (!value || value->isEmpty()) {
        view.summary = QStringLiteral("(empty)");
        view.message = QStringLiteral("The field is empty.");
        return view;
    }
    const BlobFormat format = detectBlobFormat(*value);
    const bool metafile = format == BlobFormat::Metafile || format == BlobFormat::EnhancedMetafile;
    // Both metafile kinds match the Metafile editor, so an enhanced metafile gets this message
    // rather than a "Not a ..." one.
    if (kind == BlobFormat::Metafile && metafile) {
        // Qt has no reader for metafiles: say so rather than show something wrong.
        view.summary = capitalized(blobFormatName(format)) + QStringLiteral(", ") + byteSizeText(value->size());
        view.message = QStringLiteral("The value is %1, a picture this program can't show.")
                           .arg(describeBlobFormat(format));
        return view;
    }
    if (format != kind) {
        // E.g. a PNG in the JPEG editor: summary "Not a JPEG picture", message "The value is a PNG
        // picture, not a JPEG picture."
        view.summary = QStringLiteral("Not ") + describeBlobFormat(kind);
        view.message = QStringLiteral("The value is %1, not %2.")
                           .arg(describeBlobFormat(format), describeBlobFormat(kind));
        return view;
    }
    QBuffer buffer;
    buffer.setData(*value);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, readerFormat(kind));
    // The detected format already equals the kind, so the reader is held to it instead of guessing
    // again from the content.
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull()) {
        view.summary = capitalized(blobFormatName(kind)) + QStringLiteral(", unreadable");
        view.message = QStringLiteral("The value starts like %1 but can't be read (%2).")
                           .arg(describeBlobFormat(kind), reader.errorString());
        return view;
    }
    // E.g. "JPEG picture, 640 x 480 pixels".
    view.summary = QStringLiteral("%1, %2 x %3 pixels")
                       .arg(capitalized(blobFormatName(kind)))
                       .arg(image.width())
                       .arg(image.height());
    view.image = std::move(image);
    return view;
}

} // namespace tables
