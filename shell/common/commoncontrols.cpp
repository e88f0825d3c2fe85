/*
 * Builds and frees the program-wide set of shared controls: a pool of blank popup buttons, the
 * select-all and font-size buttons, and the field descriptors of the grid control columns.
 * CreateCommonControls builds a complete new set and only then stores it in the single static slot
 * that CommonControls and PopupPoolButton read. FreeCommonControls takes the set out of that slot
 * before clearing its lists. The buttons are parented to the application object rather than owned
 * by the lists, and each one clears its own list entry when destroyed.
 */
#include "shell/common/commoncontrols.h"

#include "foundation/widgets/controlfactory.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulemetadata.h"
#include "platform/widgets/button.h"
#include "shell/common/operatecontrolclass.h"
#include "shell/grids/generaldbgridobject.h"
#include "shell/shelltext.h"

#include <QCoreApplication>

namespace {

// Where a borrower leaves a shared button: nowhere yet, until it sets parent and place.
constexpr int PlaceholderLeft = 123;
constexpr int PlaceholderTop = 123;

std::unique_ptr<TCommonControls> &slot()
{
    // Holds the current set; it is null before CreateCommonControls and after FreeCommonControls,
    // which is why PopupPoolButton checks it.
    static std::unique_ptr<TCommonControls> controls;
    return controls;
}

// A parentless shared button owned by the application object, listed under its caption.
TButton *addButton(TCommonControls &controls, TStringList &list, const QString &caption, int imageIndex,
                   const TNotifyEvent &onClick)
{
    TButton *b = CreateButton(QCoreApplication::instance(), nullptr, PlaceholderLeft, PlaceholderTop,
                              CommonButtonWidth, CommonButtonHeight, caption, QString(), onClick, imageIndex, false);
    list.AddObject(caption, b);
    // A borrower may parent the button to a window that is freed before the lists are.
    QObject::connect(b, &QObject::destroyed, &controls.Watcher, [&list, b] {
        for (int i = 0; i < list.Count(); ++i)
            if (list.ObjectAs<TButton>(i) == b)
                list.SetObjects(i, QVariant());
    });
    return b;
}

struct TControlColumn {
    // Pointer to the member that receives this column's descriptor, so one table drives both
    // creation and freeing.
    std::unique_ptr<TModuleFieldClass> TCommonControls::*Field;
    const char *FieldName;
    const char16_t *Caption;
    int ImageIndex;
};

// Captions stay untranslated here: the grids translate their column titles themselves.
const TControlColumn ControlColumns[] = {
    {&TCommonControls::DeleteControlColumnField, "DeleteControlColumn", u"删除", 8},
    {&TCommonControls::EditControlColumnField, "EditControlColumn", u"修改", 4},
    {&TCommonControls::OkControlColumnField, "OkControlColumn", u"OK", 16},
    {&TCommonControls::MoveUpControlColumnField, "MoveUpControlColumn", u"上移", 104},
    {&TCommonControls::MoveDownControlColumnField, "MoveDownControlColumn", u"下移", 108},
    {&TCommonControls::OpenDownControlColumnField, "OpenDownControlColumn", u"打开", 72},
};

} // namespace

TCommonControls::TCommonControls() = default;
TCommonControls::~TCommonControls() = default;

TCommonControls *CommonControls()
{
    return slot().get();
}

TButton *PopupPoolButton(int index)
{
    const TCommonControls *c = CommonControls();
    // A negative or too-large index, or no current set, gives null.
    if (!c || index < 0 || index >= c->PopupButtonPool.Count())
        return nullptr;
    return c->PopupButtonPool.ObjectAs<TButton>(index);
}

void CreatePopupButtonPool(TCommonControls &controls)
{
    for (int i = 0; i < PopupButtonPoolSize; ++i)
        addButton(controls, controls.PopupButtonPool, QString(), -1, {});
}

void CreateGridSelectButtons(TCommonControls &controls)
{
    addButton(controls, controls.GridSelectButtonList, Tx(u"全选"), 44, &TGeneralDBGridObject::DBGridColumn_SelectAllRecord);
    addButton(controls, controls.GridSelectButtonList, Tx(u"全不选"), -1,
              &TGeneralDBGridObject::DBGridColumn_UnSelectAllRecord);
}

void CreateFontSizeButtons(TCommonControls &controls)
{
    const QString caption = Tx(u"字体大小");
    addButton(controls, controls.FontSizeButtonList, caption + QStringLiteral(" +1 "), 104,
              &TOperateControlClass::ControlAddFontSize);
    addButton(controls, controls.FontSizeButtonList, caption + QStringLiteral(" -1 "), 108,
              &TOperateControlClass::ControlDecreaseFontSize);
}

void CreateControlColumnFields(TCommonControls &controls, const TModuleMetadata &metadata)
{
    const TModuleFieldClass *shape = nullptr;
    // When the template module or its field is missing, shape stays null.
    if (const TModuleClass *module = metadata.Modules.GetModuleByCode(ControlColumnTemplateModuleCode))
        shape = metadata.Fields.GetModuleField(module->ModuleNo, 1, ControlColumnTemplateFieldName);
    for (const TControlColumn &c : ControlColumns) {
        auto field = std::make_unique<TModuleFieldClass>();
        // Without the template field a plain descriptor serves: the grids size it by its
        // caption.
        if (shape)
            CopyModuleFieldProperties(metadata, *shape, *field);
        // These are set after the copy, so they override whatever the template field carried.
        field->FieldName = QLatin1String(c.FieldName);
        field->FieldCaption = QString::fromUtf16(c.Caption);
        field->ImageIndex = c.ImageIndex;
        controls.*(c.Field) = std::move(field);
    }
}

void FreeControlColumnFields(TCommonControls &controls)
{
    for (const TControlColumn &c : ControlColumns)
        (controls.*(c.Field)).reset();
}

void CreateCommonControls(const TModuleMetadata &metadata)
{
    // Any earlier set is freed first, so a second call replaces the shared controls rather than
    // adding to them.
    FreeCommonControls();
    auto controls = std::make_unique<TCommonControls>();
    CreatePopupButtonPool(*controls);
    CreateGridSelectButtons(*controls);
    CreateFontSizeButtons(*controls);
    CreateControlColumnFields(*controls, metadata);
    // Stored last, once every part has been built.
    slot() = std::move(controls);
}

void FreeCommonControls()
{
    // Moving the set out first empties the slot, so CommonControls returns null while the set is
    // being torn down; the set itself is destroyed when this function returns.
    std::unique_ptr<TCommonControls> controls = std::move(slot());
    if (!controls)
        return;
    controls->PopupButtonPool.Clear();
    controls->GridSelectButtonList.Clear();
    controls->FontSizeButtonList.Clear();
    FreeControlColumnFields(*controls);
}
