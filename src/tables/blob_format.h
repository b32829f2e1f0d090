#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <optional>

namespace tables {

// What a field value holds, told from its bytes alone.
enum class BlobFormat
{
    Empty, // NULL or no bytes
    Jpeg,
    Bitmap, // Windows BMP
    Icon,   // Windows ICO
    Metafile,
    EnhancedMetafile,
    Png,
    Gif,
    Text, // UTF-8 without control characters other than tab, line feed, form feed, carriage return
    Binary,
};

BlobFormat detectBlobFormat(QByteArrayView bytes);
// "a JPEG picture", "text", "binary data", ... for the viewer's messages.
QString describeBlobFormat(BlobFormat format);

// What one picture editor shows for a value.
struct PictureView
{
    QImage image;    // null when the value is no picture of the editor's kind
    QString summary; // the editor's one-line text
    QString message; // shown instead of a picture when `image` is null
};

// The value as the picture editor for `kind` (Jpeg, Bitmap, Icon, Metafile)
// shows it: the picture when the value is one of that kind and Qt can read it,
// otherwise a message that says what the value is.
PictureView readPicture(const std::optional<QByteArray>& value, BlobFormat kind);

// The format's name without an article: "JPEG picture", "binary data", ...
QString blobFormatName(BlobFormat format);
// "1 byte", "12 bytes".
QString byteSizeText(qsizetype bytes);

} // namespace tables
