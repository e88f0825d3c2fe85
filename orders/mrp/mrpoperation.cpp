/*
 * The MRP operation screen loads the not-yet-planned manufacture orders from the server and lets
 * the user move orders into a chosen list through a multi-select chooser. It then runs the MRP
 * calculation on the chosen order numbers, either as a preview or committed. A run opens the
 * result module's screen and hands it the rows through hooks held in the shared MrpResultSeams;
 * until those hooks are set, a run stops before the server is called. Each show reloads both
 * lists, the bottom bar is built on the first show, and the chooser is built on the first show
 * whose list yields any column.
 */
#include "orders/mrp/mrpoperation.h"

#include "basedata/selectmultiitem.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulemetadata.h"
#include "orders/mrp/mrpoperationhelp.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "server/planningcalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSet>

namespace {

// Module codes looked up in the metadata; the manufacture order module's name also titles the
// order-number column and the "nothing chosen" prompt.
const QString ManufactureOrderCode = QStringLiteral("frmGoodsManufactureOrder");
const QString ResultModuleCode = QStringLiteral("frmMrpOperationResult");
const QString HelpModuleCode = QStringLiteral("frmMrpOperationHelp");
const QString OrderNoField = QStringLiteral("OrderNo");

// Pixel sizes of the bottom bar's buttons; the execute button is wider because its caption is the
// module's own name.
constexpr int ButtonHeight = 36;
constexpr int ButtonWidth = 96;
constexpr int ExecuteButtonWidth = 120;

// Falls back to the code itself when no module has it, so a caption or prompt still shows
// something.
QString ModuleNameByCode(const TAppContext &context, const QString &code)
{
    const TModuleClass *module = context.Metadata.Modules.GetModuleByCode(code);
    return module ? TranslateText(module->ModuleName) : code;
}

// The list's fields replaced by the packet's; without a packet (the call failed) the list is
// closed, so nothing of an earlier load stays on show.
void LoadOrders(TClientDataSet &list, const TPacketVariant &packet)
{
    if (packet && !packet->isEmpty())
        LoadDataPacket(list, *packet);
    else
        list.Close();
}

} // namespace

// A function-local static, made at its first call: every caller shares this one instance and its
// hooks.
TMrpResultSeams &MrpResultSeams()
{
    static TMrpResultSeams seams;
    return seams;
}

// Passing true gives the translated "MRP 运算 - 结果", and false gives "MRP 运算 - 预览".
QString MrpResultCaption(bool commitTrans)
{
    return Tx(u"MRP 运算") + QStringLiteral(" - ") + (commitTrans ? Tx(u"结果") : Tx(u"预览"));
}

TfrmMrpOperation::TfrmMrpOperation(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBaseOther(context, className, parent),
      m_notSelectedSet(std::make_unique<TClientDataSet>()),
      m_selectedSet(std::make_unique<TClientDataSet>())
{
    // The raw pointers alias the two datasets, which are owned by the unique_ptrs and live as long
    // as the screen.
    dtsNotSelected = m_notSelectedSet.get();
    dtsSelected = m_selectedSet.get();
    // Without that module DataModuleNo keeps its initial value, and the screen then never gets a
    // field list or a chooser.
    if (const TModuleClass *m = context.Metadata.Modules.GetModuleByCode(ManufactureOrderCode))
        DataModuleNo = m->ModuleNo;
    pnlMain = CreatePanel(this, this, 0, 0, width(), height(), TAlign::None);
    // Both panels start unaligned, and the bottom one has no height; CreateMrpControls docks and
    // sizes them.
    pnlBottom = CreatePanel(this, this, 0, 0, width(), 0, TAlign::None);
    ControlIsCreated = false;
}

TfrmMrpOperation::~TfrmMrpOperation() = default;

void TfrmMrpOperation::AfterFormShow(QObject *sender)
{
    TfrmBaseOther::AfterFormShow(sender);
    // The refresh comes first on every show, so a repeated show also empties the chosen list.
    btnRefreshClick();
    if (!ControlIsCreated) {
        ControlIsCreated = true;
        CreateMrpControls();
    }
    // A first show whose load failed brings no columns: the chooser waits for a show that
    // has them, rather than leaving the screen without one for good.
    if (!m_chooserCreated && BuildMrpFieldList())
        CreateChooser();
}

// ---- building ------------------------------------------------------------------------------

bool TfrmMrpOperation::BuildMrpFieldList()
{
    // Cleared first, so a failed build leaves no descriptors behind.
    m_fields.clear();
    if (!dtsNotSelected->Active() || DataModuleNo == 0)
        return false;
    const TModuleMetadata &md = Context().Metadata;
    // The key of a reference whose name the rows carry too (the employee's number beside
    // the employee's name) is no column of its own: the name says it.
    QSet<QString> namedKeys;
    // First pass: this collects every key field named by a row field, before any descriptor is
    // kept.
    for (int i = 0; i < dtsNotSelected->FieldCount(); ++i) {
        TModuleFieldClass *field = nullptr;
        if (md.Fields.FindModuleField(DataModuleNo, 1, dtsNotSelected->Fields(i).FieldName(), field) && field &&
            !field->KeyFieldName.isEmpty() && field->KeyFieldName != field->FieldName)
            namedKeys.insert(field->KeyFieldName);
    }
    for (int i = 0; i < dtsNotSelected->FieldCount(); ++i) {
        TModuleFieldClass *field = nullptr;
        if (!md.Fields.FindModuleField(DataModuleNo, 1, dtsNotSelected->Fields(i).FieldName(), field) || !field)
            continue;
        // The order number is kept even when it is some field's key, since the run reads it.
        if (field->FieldName != OrderNoField && namedKeys.contains(field->FieldName))
            continue;
        // The descriptor is owned by m_fields; every column is forced visible and read-only,
        // because the list only displays orders.
        std::unique_ptr<TModuleFieldClass> copy = CloneModuleField(md, *field);
        copy->ReadOnlyFlag = true;
        copy->VisibleFlag = true;
        if (copy->FieldName == OrderNoField)
            copy->FieldCaption = ModuleNameByCode(Context(), ManufactureOrderCode);
        m_fields.push_back(std::move(copy));
    }
    return !m_fields.empty();
}

void TfrmMrpOperation::CreateChooser()
{
    // The chooser gets raw pointers while m_fields keeps ownership of the descriptors.
    QList<TModuleFieldClass *> list;
    for (const std::unique_ptr<TModuleFieldClass> &field : m_fields)
        list << field.get();
    // Both lists go to the chooser; it moves rows from the not-selected list into the selected
    // one.
    m_chooserCreated = CreateSelectMultiItemPanel(Context().Metadata, this, pnlMain, *dtsNotSelected, *dtsSelected,
                                                  true, false, list, nullptr);
    // The chooser's own "添加 (F4)" and "删除 (F5)" would promise keys that reach this screen's
    // preview and refresh: a chooser button whose key the bottom bar uses loses its key text and
    // stays a button to click.
    if (!m_chooserCreated)
        return;
    QStringList barKeys;
    for (const QAbstractButton *bar : pnlBottom->findChildren<QAbstractButton *>()) {
        // The key text runs from the last " (" to the end; for example, "刷新 (F5)" gives " (F5)".
        // Buttons without one add no key.
        const qsizetype open = bar->text().lastIndexOf(QStringLiteral(" ("));
        if (open >= 0)
            barKeys << bar->text().mid(open);
    }
    // The hint names the key too (the key handler reads it): it goes with the caption's.
    for (QAbstractButton *button : pnlMain->findChildren<QAbstractButton *>())
        for (const QString &key : std::as_const(barKeys))
            if (button->text().endsWith(key)) {
                // For example, a chooser button "删除 (F5)" becomes "删除" once " (F5)" is chopped.
                button->setText(button->text().chopped(key.size()));
                if (Hint(button).endsWith(key))
                    SetHint(button, Hint(button).chopped(key.size()));
            }
}

void TfrmMrpOperation::CreateMrpControls()
{
    // The bottom panel is docked before the main panel takes the rest. The realign gives pnlBottom
    // its current width, which is read below.
    SetControlAlign(pnlBottom, TAlign::Bottom);
    SetControlAlign(pnlMain, TAlign::Client);
    RealignControls(this);

    const QString formula = Tx(u"MRP 运算结果数") + QStringLiteral(" = (") + Tx(u"总需求数") + QStringLiteral(" - ") +
                            Tx(u"总已入库数") + QStringLiteral(" + ") + Tx(u"总未完成数") + QStringLiteral(" + ") +
                            Tx(u"领取原材料单多领取的部分") + QStringLiteral(" + ") + Tx(u"仓库内原材料报损单") +
                            QStringLiteral(" + ") + Tx(u"库存数量下限") + QStringLiteral(") / (1 - ") +
                            Tx(u"损坏率(%)") + QStringLiteral(") ");
    const int w = pnlBottom->width();
    lblFormula = CreateLabel(this, pnlBottom, 0, 8, w, 24, formula, QString(), Qt::AlignCenter, TNotifyEvent(), true);
    SetFontSize(lblFormula, 15);
    SetFontBold(lblFormula, true);
    // One line, as wide as the formula.
    lblFormula->setWordWrap(false);
    lblFormula->adjustSize();
    // Centred in the bar: a 1000-wide bar and a 600-wide label put the label's left edge at 200.
    lblFormula->move((w - lblFormula->width()) / 2, 8);

    // Buttons sit around the middle m, 128 apart (96 wide plus a 32 gap): help at m-416, refresh
    // at m-288, preview at m-160, OK at m-32, and exit at m+120, leaving 32 after the 120-wide OK
    // button.
    const int m = w / 2;
    const int top = lblFormula->height() + 16;
    btnHelp = CreateButton(this, pnlBottom, m - 416, top, ButtonWidth, ButtonHeight,
                           Tx(u"帮助") + QStringLiteral(" (F1)"), QString(), [this](QObject *) { btnHelpClick(); },
                           152, false);
    btnRefresh = CreateButton(this, pnlBottom, m - 288, top, ButtonWidth, ButtonHeight,
                              Tx(u"刷新") + QStringLiteral(" (F5)"), QString(),
                              [this](QObject *) { btnRefreshClick(); }, 28, false);
    btnPreview = CreateButton(this, pnlBottom, m - 160, top, ButtonWidth, ButtonHeight,
                              Tx(u"预览") + QStringLiteral(" (F4)"), QString(),
                              [this](QObject *) { btnPreviewClick(); }, 220, false);
    // Without MP the OK button shows only " (F9)".
    const QString ownName = MP ? TranslateText(MP->ModuleName) : QString();
    btnOK = CreateButton(this, pnlBottom, m - 32, top, ExecuteButtonWidth, ButtonHeight,
                         ownName + QStringLiteral(" (F9)"), QString(), [this](QObject *) { btnOKClick(); }, 16, true);
    btnExit = CreateButton(this, pnlBottom, m + ExecuteButtonWidth, top, ButtonWidth, ButtonHeight,
                           Tx(u"退出") + QStringLiteral(" (Esc)"), QString(), [this](QObject *) { btnExitClick(); },
                           48, false);
    // The height is the label's height plus 60: the 16 gap, the 36-high buttons and an 8 margin
    // below them.
    pnlBottom->resize(pnlBottom->width(), lblFormula->height() + 60);
    RealignControls(this);
}

// ---- buttons ---------------------------------------------------------------------------------

void TfrmMrpOperation::btnHelpClick()
{
    // Without a forms service the help button does nothing.
    if (Context().Forms)
        Context().Forms->OpenFormInMainTab(HelpModuleCode, QString());
}

void TfrmMrpOperation::btnRefreshClick()
{
    TPacketVariant packet;
    // The call's outcome is judged only by the packet it leaves, which LoadOrders checks.
    CallGetUnMrpGoodsManufactureOrder(Context().Call, packet);
    LoadOrders(*dtsNotSelected, packet);
    // The same packet makes the chosen list, so both have the same fields; it starts empty.
    LoadOrders(*dtsSelected, packet);
    // Only an open list is emptied; after a failed load it stays closed.
    if (dtsSelected->Active())
        dtsSelected->EmptyDataSet();
}

void TfrmMrpOperation::btnPreviewClick()
{
    RunMrp(false);
}

void TfrmMrpOperation::btnOKClick()
{
    RunMrp(true);
}

void TfrmMrpOperation::btnExitClick()
{
    close();
}

// ---- the run -----------------------------------------------------------------------------------

QString TfrmMrpOperation::SelectedOrderNoList()
{
    // An empty string here means "nothing chosen" to RunMrp, whether the list is closed, lacks the
    // field or has no rows.
    if (!dtsSelected->Active())
        return QString();
    const TField *orderNo = dtsSelected->FindField(OrderNoField);
    if (!orderNo)
        return QString();
    QStringList orders;
    TQuietScope quiet(*dtsSelected, TQuietScope::ReturnToRecord);
    for (dtsSelected->First(); !dtsSelected->Eof(); dtsSelected->Next())
        orders << orderNo->AsString();
    // Orders A1 and A2 give "A1,A2", with no spaces.
    return orders.join(u',');
}

void TfrmMrpOperation::RunMrp(bool commitTrans)
{
    TAppContext &context = Context();
    const QString orderNoList = SelectedOrderNoList();
    // With nothing chosen, the user is prompted and no screen is opened and no server call is
    // made.
    if (orderNoList.isEmpty()) {
        ShowAutoCloseMessage(Tx(u"请选择") + QStringLiteral("【") + ModuleNameByCode(context, ManufactureOrderCode) +
                             QStringLiteral("】"));
        return;
    }
    const TModuleClass *resultModule = context.Metadata.Modules.GetModuleByCode(ResultModuleCode);
    const TMrpResultSeams &seams = MrpResultSeams();
    // If the result module or any required hook is missing, the run stops silently.
    if (!resultModule || !context.Forms || !seams.PrepareRun || !seams.ResultRows)
        return;
    TModuleForm *opened = nullptr;
    if (!context.Forms->OpenModule(*resultModule, QString(), &opened) || !opened)
        return;
    // The calls below may take a while; the screen is followed so that one closed meanwhile
    // is never touched.
    QPointer<TModuleForm> result(opened);
    // The result screen is prepared before the server call, with the same order list and mode.
    seams.PrepareRun(*result, orderNoList, commitTrans);

    TPacketVariant packet;
    // With commitTrans false the run is a preview; true commits it.
    CallInterfaceMrpCalculate(context.Call, orderNoList, commitTrans, packet);
    // If the result screen was closed during the call, nothing more is done.
    if (!result)
        return;
    TRecordSet *rows = seams.ResultRows(*result);
    if (rows) {
        if (packet && !packet->isEmpty())
            LoadDataPacketToADO(*rows, *packet);
        else
            rows->Close(); // a failed call shows no rows rather than an earlier run's
    }
    // The title is set even when the call failed, so the tab still shows which mode ran.
    result->setWindowTitle(MrpResultCaption(commitTrans));
    // The caption is seen on the result's tab.
    if (context.MainWindow)
        context.MainWindow->RetitleTab(result->objectName(), result->windowTitle());
    if (seams.SetDetailButtonShown)
        seams.SetDetailButtonShown(*result, commitTrans);
    // References are filled only into loaded rows, using the result module's descriptors.
    if (rows && rows->Active()) {
        QString emptyFields;
        if (TBaseDataCache *cache = BaseFormCacheOf(context))
            TReferenceFiller(*cache).FillDataSetReferenceFieldsAndList(*resultModule, 1, *rows, emptyFields);
    }
}

void RegisterMrpScreens(TModuleFormFactory &factory)
{
    // The screen is registered with its base classes, so it can be made wherever those bases are
    // asked for; the help screen is registered alongside it.
    factory.RegisterClass(
        QStringLiteral("TfrmMrpOperation"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmMrpOperation(context, className);
        },
        {QStringLiteral("TfrmBase"), QStringLiteral("TfrmBaseOther")});
    RegisterMrpHelpScreen(factory);
}
