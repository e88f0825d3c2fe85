#pragma once
// The partner calls name the partner's account set in a text they all carry already. The
// key the partner's server issued for the link travels in the same text, after a line break:
// no account-set name holds a line break (nor any blank), so a server that knows no keys
// finds no such account set and refuses, and the method table stays as it is.
#include <QString>

inline constexpr char16_t PartnerLinkKeySeparator = u'\n';

// The text the partner calls carry for the account set: the name alone without a key.
inline QString PartnerLinkText(const QString &accountSetName, const QString &key)
{
    return key.isEmpty() ? accountSetName : accountSetName + PartnerLinkKeySeparator + key;
}

struct TPartnerLinkText {
    QString AccountSetName;
    QString Key; // empty when the text carries none
};

inline TPartnerLinkText SplitPartnerLinkText(const QString &text)
{
    const qsizetype at = text.indexOf(PartnerLinkKeySeparator);
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + 1)};
}
