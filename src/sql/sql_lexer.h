#pragma once

#include <Qsci/qscilexersql.h>

#include <QByteArray>
#include <QStringList>

namespace sql {

// The SQL editor's highlighting: the editor's own keyword list (matched
// without regard to letter case) in blue, comments green italic, numbers
// fuchsia bold, text in double quotes red, delimiters teal, everything else
// black. "#" starts a line comment, as do "--"; "/*" ... "*/" is a block
// comment.
class SqlLexer : public QsciLexerSQL
{
public:
    explicit SqlLexer(QObject* parent = nullptr);

    // The 229 keywords, in upper case.
    static const QStringList& keywordList();

    const char* keywords(int set) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;

    // Every style in `font`, comments in italics and numbers in bold.
    void setBaseFont(const QFont& font);

private:
    static QFont styled(QFont font, int style);

    QByteArray keywords_; // lower case, blank separated
};

} // namespace sql
