#include "shell/common/operatecontrolclass.h"

#include "foundation/recentlog.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/moduletypes.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/moduleform.h"

#include <QFont>
#include <QFontInfo>

#include <algorithm>

namespace {

// The module screen the grid belongs to: its owner, else the screen it is placed on.
TModuleForm *screenOfGrid(TDBGridEh *grid)
{
    if (auto *owner = qobject_cast<TModuleForm *>(ComponentOwner(grid)))
        return owner;
    for (QWidget *w = grid->parentWidget(); w; w = w->parentWidget())
        if (auto *screen = qobject_cast<TModuleForm *>(w))
            return screen;
    return nullptr;
}

} // namespace

int ChangeGridFontSize(TDBGridEh *grid, int delta)
{
    if (!grid)
        return 0;
    QFont font = grid->font();
    // A font set in pixels has no point size of its own: start from the one it shows in.
    const int current = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
    // A size below one point cannot be drawn; the smallest size stays usable.
    const int size = std::max(1, current + delta);
    font.setPointSize(size);
    grid->setFont(font);
    if (TModuleForm *screen = screenOfGrid(grid)) {
        const QString code = GetModuleCodeOfFormName(screen->objectName());
        if (const TModuleClass *module = screen->Context().Metadata.Modules.GetModuleByCode(code))
            WriteModuleRecentValue(module->ModuleNo, DBGridFontSizeKey, QString::number(size));
    }
    return size;
}

void TOperateControlClass::ControlAddFontSize(QObject *sender)
{
    ChangeGridFontSize(TagObject<TDBGridEh>(sender), 1);
}

void TOperateControlClass::ControlDecreaseFontSize(QObject *sender)
{
    ChangeGridFontSize(TagObject<TDBGridEh>(sender), -1);
}
