#include "shell/dialogs/operatinginstruction.h"

#include "foundation/widgets/webtools.h"
#include "shell/appcontext.h"

namespace {
QString site(const TAppContext &context)
{
    QString s = context.Settings.MakerWebSite;
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}
} // namespace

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
