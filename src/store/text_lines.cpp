/*
 * Reads a whole text file into a list of lines, choosing one encoding for the whole file.
 */
#include "store/text_lines.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace store {

std::optional<QStringList> ReadTextLines(const QString& path, QString* error)
{
    QFile file(path);
    const auto failed = [&]() -> std::optional<QStringList> {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly))
        return failed();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed();

    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // A single invalid UTF-8 sequence switches the whole file to Latin-1, which maps every byte to
    // a character and so cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.isEmpty())
        return QStringList();

    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // "a\nb\n" splits into "a", "b", ""; dropping the empty last entry leaves two lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace store
