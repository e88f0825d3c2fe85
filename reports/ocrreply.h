#pragma once
// Reading the OCR web service's replies: outside input, kept apart from the screens and the
// request so that it can be fed any bytes. Knows nothing of widgets or connections.
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class TClientDataSet;

// The reply's "words_result" member as text (the JSON text of an object or array, a string's
// own text); empty for anything else: an error object, an empty or unreadable body, a null
// member.
QString OcrWordsResultText(const QByteArray &reply);

// The text form of a reply member: a string's own text; a number or a Boolean as written;
// empty for null; an array of strings (the business-card service answers every member so)
// its strings joined with "; "; any other array or object its compact JSON text.
QString OcrMemberText(const QJsonValue &value);
// A date member as a date column stores it: "年" and "月" become "-", "日" goes.
QString OcrDateText(const QString &text);

// A result column of the grid screens: the reply member of that name fills it.
struct TOcrColumn {
    QString name;
    bool isDate = false; // the member goes through OcrDateText first
};

enum class TOcrReplyTake {
    Taken,     // a new row holds the reply
    Duplicate, // a row with the same key values is there already
    Unusable,  // not a JSON object, a key member missing, a value the column does not take
};

// One reply of the grid screens (a JSON object) as a new row of the open result rows. The
// key members must all be there; a row with the same key values (compared one by one,
// without regard to case) is the same document, unless its first key column is empty. Each
// column gets its member's text, an empty text clearing it. An unusable reply leaves the rows
// as they were.
TOcrReplyTake OcrReplyIntoRows(const QString &text, const QStringList &keyNames, const QList<TOcrColumn> &columns,
                               TClientDataSet &rows);

// The text screen's reply: a JSON array of objects, each with a "words" member.
struct TOcrReplyLines {
    bool parsed = false; // the text is JSON at all
    bool usable = false; // an array whose every item has its words
    QStringList lines;   // the words of the items read, up to the first that has none
};
TOcrReplyLines OcrReplyLines(const QString &text);
