/*
 * Builds the help-site addresses from the MakerWebSite setting and opens them with OpenURL; the
 * login link widget is created only when that setting is not blank.
 */
#include "shell/dialogs/operatinginstruction.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/webtools.h"
#include "shell/appcontext.h"

namespace {
QString site(const TAppContext &context)
{
    QString s = context.Settings.MakerWebSite;
    // Every trailing slash is dropped, so appending "/UserGuide.php" never gives a doubled slash,
    // whether the setting ends in none, one or several.
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}
} // namespace

bool TSystemOperatingInstruction::HasGuide(const TAppContext &context)
{
    // Only this test trims whitespace; the addresses are built from the untrimmed value.
    return !site(context).trimmed().isEmpty();
}

QString TSystemOperatingInstruction::GuideAddress(const TAppContext &context)
{
    return site(context) + QStringLiteral("/UserGuide.php");
}

QString TSystemOperatingInstruction::LoginGuideAddress(const TAppContext &context)
{
    return site(context) + QStringLiteral("/UserGuide-Login.php");
}

void TSystemOperatingInstruction::btnOperatingInstructionClick(const TAppContext &context)
{
    OpenURL(GuideAddress(context));
}

void TSystemOperatingInstruction::btnOperatingInstruction_LoginClick(const TAppContext &context)
{
    OpenURL(LoginGuideAddress(context));
}

TLabel *TSystemOperatingInstruction::CreateLoginGuideLink(const TAppContext &context, QObject *owner, QWidget *parent,
                                                          int left, int top, int labelWidth, const QString &caption)
{
    if (!HasGuide(context))
        return nullptr;
    // The click handler keeps a reference to context, which must outlive the label.
    return CreateImageWithLabel(owner, parent, left, top, labelWidth, 32, 152, caption, QString(), QString(),
                                TColors::Blue, false,
                                [&context](QObject *) { btnOperatingInstruction_LoginClick(context); });
}
