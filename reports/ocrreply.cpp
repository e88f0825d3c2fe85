#include "reports/ocrreply.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <vector>

namespace {

// A JSON number's text: a whole number within 15 digits without a fraction, as JSON writers
// print it; anything else (a fraction, a number past what 64 bits hold, not finite) in `digits`
// significant digits. The range is checked before the number is converted to an integer.
QString numberText(double d, int digits)
{
    if (std::isfinite(d) && std::abs(d) < 1e15 && std::trunc(d) == d)
        return QString::number(qint64(d));
    return QString::number(d, 'g', digits);
}

// The text form of the "words_result" member: a string's own text, the compact JSON of an
// object or an array, the literal of a number or a Boolean.
QString wordsResultText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return numberText(value.toDouble(), 17);
    default: return {};
    }
}

struct EUnusableReply {
};

} // namespace

QString OcrWordsResultText(const QByteArray &reply)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue words = document.object().value(QStringLiteral("words_result"));
    if (words.isUndefined() || words.isNull())
        return {};
    return wordsResultText(words);
}

QString OcrMemberText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return numberText(value.toDouble(), 15);
    case QJsonValue::Array: {
        // The business-card service answers every member as a list of the texts it found;
        // the grid shows those texts, not the list's JSON.
        const QJsonArray array = value.toArray();
        QStringList texts;
        for (const QJsonValue &item : array) {
            if (!item.isString())
                return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
            texts << item.toString();
        }
        return texts.join(QStringLiteral("; "));
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

QString OcrDateText(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("年"), QStringLiteral("-"));
    out.replace(QStringLiteral("月"), QStringLiteral("-"));
    out.remove(QStringLiteral("日"));
    return out;
}

TOcrReplyTake OcrReplyIntoRows(const QString &text, const QStringList &keyNames, const QList<TOcrColumn> &columns,
                               TClientDataSet &rows)
{
    try {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject() || !rows.Active())
            throw EUnusableReply();
        const QJsonObject reply = document.object();
        QStringList keyValues;
        for (const QString &name : keyNames) {
            if (!reply.contains(name))
                throw EUnusableReply();
            keyValues << OcrMemberText(reply.value(name));
        }
        // A row holding the same key values is the same document, unless its first key
        // column is empty (a document whose key was not read is never taken for another).
        // Values are compared one by one, so a value holding "," finds its own row only.
        if (!keyNames.isEmpty()) {
            std::vector<const TField *> keys;
            for (const QString &name : keyNames) {
                const TField *f = rows.FindField(name);
                if (!f)
                    throw EUnusableReply();
                keys.push_back(f);
            }
            for (rows.First(); !rows.Eof(); rows.Next()) {
                if (keys.front()->AsString().isEmpty())
                    continue;
                bool same = true;
                for (size_t k = 0; k < keys.size() && same; ++k)
                    same = keys[k]->AsString().compare(keyValues[int(k)], Qt::CaseInsensitive) == 0;
                if (same)
                    return TOcrReplyTake::Duplicate;
            }
        }
        rows.Append();
        try {
            for (const TOcrColumn &column : columns) {
                QString value = OcrMemberText(reply.value(column.name));
                if (column.isDate)
                    value = OcrDateText(value);
                TField &cell = rows.FieldByName(column.name);
                if (value.isEmpty())
                    cell.Clear();
                else
                    cell.SetAsString(value);
            }
            rows.Post();
        } catch (...) {
            rows.Cancel();
            throw;
        }
        return TOcrReplyTake::Taken;
    } catch (const EUnusableReply &) {
    } catch (const EAppError &) {
    }
    return TOcrReplyTake::Unusable;
}

TOcrReplyLines OcrReplyLines(const QString &text)
{
    TOcrReplyLines read;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return read;
    read.parsed = true;
    if (!document.isArray())
        return read;
    for (const QJsonValue &item : document.array()) {
        if (!item.isObject() || !item.toObject().contains(QStringLiteral("words")))
            return read;
        read.lines << OcrMemberText(item.toObject().value(QStringLiteral("words")));
    }
    read.usable = true;
    return read;
}
