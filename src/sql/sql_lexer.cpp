/*
 * Adjusts QScintilla's SQL lexer for the editor. It turns on "#" comments and backslash escapes,
 * and keeps a lower-case copy of the keyword list, which it hands to Scintilla as keyword set 1
 * only. Colours and fonts come from two overrides and are keyed by style number. setBaseFont
 * replaces the default font and then sets a styled copy on each style the lexer describes, so an
 * editor font change reaches every style.
 */
#include "sql/sql_lexer.h"

#include <Qsci/qsciscintillabase.h>

#include <QColor>
#include <QFont>

namespace sql {

namespace {

// The list is upper case and separated by single blanks. keywordList() splits it as it stands,
// while the constructor lowers a copy for Scintilla.
const char* const kKeywords =
    "ADD ALL ALTER ANALYZE AND AS ASC ASENSITIVE AUTO_INCREMENT BDB BEFORE BERKELEYDB BETWEEN BIGINT "
    "BINARY BLOB BOTH BY CALL CASCADE CASE CHANGE CHAR CHARACTER CHECK COLLATE COLUMN COLUMNS CONDITION "
    "CONNECTION CONSTRAINT CONTINUE CREATE CROSS CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP CURSOR "
    "DATABASE DATABASES DAY_HOUR DAY_MICROSECOND DAY_MINUTE DAY_SECOND DEC DECIMAL DECLARE DEFAULT "
    "DELAYED DELETE DESC DESCRIBE DETERMINISTIC DISTINCT DISTINCTROW DIV DOUBLE DROP ELSE ELSEIF "
    "ENCLOSED ESCAPED EXISTS EXIT EXPLAIN FALSE FETCH FIELDS FLOAT FOR FORCE FOREIGN FOUND FRAC_SECOND "
    "FROM FULLTEXT GRANT GROUP HAVING HIGH_PRIORITY HOUR_MICROSECOND HOUR_MINUTE HOUR_SECOND IF IGNORE "
    "IN INDEX INFILE INNER INNODB INOUT INSENSITIVE INSERT INT INTEGER INTERVAL INTO IO_THREAD IS "
    "ITERATE JOIN KEY KEYS KILL LEADING LEAVE LEFT LIKE LIMIT LINES LOAD LOCALTIME LOCALTIMESTAMP LOCK "
    "LONG LONGBLOB LONGTEXT LOOP LOW_PRIORITY MASTER_SERVER_ID MATCH MEDIUMBLOB MEDIUMINT MEDIUMTEXT "
    "MIDDLEINT MINUTE_MICROSECOND MINUTE_SECOND MOD NATURAL NOT NO_WRITE_TO_BINLOG NULL NUMERIC ON "
    "OPTIMIZE OPTION OPTIONALLY OR ORDER OUT OUTER OUTFILE PRECISION PRIMARY PRIVILEGES PROCEDURE PURGE "
    "READ REAL REFERENCES REGEXP RENAME REPEAT REPLACE REQUIRE RESTRICT RETURN REVOKE RIGHT RLIKE "
    "SECOND_MICROSECOND SELECT SENSITIVE SEPARATOR SET SHOW SMALLINT SOME SONAME SPATIAL SPECIFIC SQL "
    "SQLEXCEPTION SQLSTATE SQLWARNING SQL_BIG_RESULT SQL_CALC_FOUND_ROWS SQL_SMALL_RESULT SQL_TSI_DAY "
    "SQL_TSI_FRAC_SECOND SQL_TSI_HOUR SQL_TSI_MINUTE SQL_TSI_MONTH SQL_TSI_QUARTER SQL_TSI_SECOND "
    "SQL_TSI_WEEK SQL_TSI_YEAR SSL STARTING STRAIGHT_JOIN STRIPED TABLE TABLES TERMINATED THEN "
    "TIMESTAMPADD TIMESTAMPDIFF TINYBLOB TINYINT TINYTEXT TO TRAILING TRUE UNDO UNION UNIQUE UNLOCK "
    "UNSIGNED UPDATE USAGE USE USER_RESOURCES USING UTC_DATE UTC_TIME UTC_TIMESTAMP VALUES VARBINARY "
    "VARCHAR VARCHARACTER VARYING WHEN WHERE WHILE WITH WRITE XOR YEAR_MONTH ZEROFILL";

// Covers every comment style of the base lexer. The result decides both the green colour and the
// italics.
bool isComment(int style)
{
    switch (style) {
    case QsciLexerSQL::Comment:
    case QsciLexerSQL::CommentLine:
    case QsciLexerSQL::CommentDoc:
    case QsciLexerSQL::CommentLineHash:
    case QsciLexerSQL::CommentDocKeyword:
    case QsciLexerSQL::CommentDocKeywordError:
    case QsciLexerSQL::PlusComment:
        return true;
    default:
        return false;
    }
}

} // namespace

// The lower-case copy lives as long as the lexer, because keywords() returns a pointer into it.
SqlLexer::SqlLexer(QObject* parent) : QsciLexerSQL(parent), keywords_(QByteArray(kKeywords).toLower())
{
    setHashComments(true);
    setBackslashEscapes(true);
}

const QStringList& SqlLexer::keywordList()
{
    // This is a function-local static, so the list is split only once, on the first call.
    static const QStringList list = QString::fromLatin1(kKeywords).split(QLatin1Char(' '));
    return list;
}

const char* SqlLexer::keywords(int set) const
{
    // Set 1 is the keyword style; the other sets stay empty.
    return set == 1 ? keywords_.constData() : nullptr;
}

QColor SqlLexer::defaultColor(int style) const
{
    // Comments are tested before the switch, so all seven comment styles share one colour.
    if (isComment(style))
        return QColor(0x00, 0x80, 0x00); // green
    switch (style) {
    case Keyword:
        return QColor(0x00, 0x00, 0xFF); // blue
    case Number:
        return QColor(0xFF, 0x00, 0xFF); // fuchsia
    case DoubleQuotedString:
        return QColor(0xFF, 0x00, 0x00); // red
    case Operator:
        return QColor(0x00, 0x80, 0x80); // teal
    default:
        return QColor(0x00, 0x00, 0x00);
    }
}

// The base's default font is whatever setBaseFont last set through setDefaultFont, so new styles
// follow the editor's font.
QFont SqlLexer::defaultFont(int style) const
{
    // Every style in the lexer's one font (the editor's), not the base's mix.
    return styled(QsciLexer::defaultFont(), style);
}

void SqlLexer::setBaseFont(const QFont& font)
{
    // Set first so that defaultFont(style) agrees with the fonts set in the loop.
    setDefaultFont(font);
    // Every style number up to STYLE_MAX is tried. Only styles the lexer gives a description get a
    // font.
    for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style) {
        if (!description(style).isEmpty())
            setFont(styled(font, style), style);
    }
}

// The font is taken by value, so the caller's font is left unchanged.
QFont SqlLexer::styled(QFont font, int style)
{
    font.setItalic(isComment(style));
    font.setBold(style == Number);
    return font;
}

} // namespace sql
