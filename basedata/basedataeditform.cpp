/*
 * The editing screen for one record of a base-data module. The launcher fills it through
 * PrepareLaunch and shows it with ShowModalEdit, which initialises it once (InitForm builds the
 * inputs and buttons from the module's metadata), runs FormShow and wraps the form in a modal
 * dialog. OpenThisDataset loads the record by key into dtsDetail, or no row for a new record.
 * dtsDetailAfterOpen then clears secret values, keeps the stored computed values, fills the
 * reference names, takes a snapshot into DataSetBeforeEdit, and either edits the row or appends a
 * new one with defaults and a new code. Preset lines and pasted records both go through
 * ApplyFieldValueList. On closing, the row is compared with the snapshot to decide whether to ask
 * about saving.
 */
#include "basedata/basedataeditform.h"

#include "basedata/basedatapicker.h"
#include "basedata/basedataproperty.h"
#include "basedata/promotionsettingedit.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/recentlog.h"
#include "foundation/recorditeration.h"
#include "foundation/stringfunctions.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "server/supplychaincalls.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referenceediting.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduletypes.h"
#include "metadata/moduledatasetroutines.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/field.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/showdatagridform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

int TfrmBaseDataEdit::ServerClockWaitLimitMs = 10000;

namespace {

const QString EmployeeModuleCode = QStringLiteral("frmEmployee");
const QString GoodsModuleCode = QStringLiteral("frmGoods");
const QString PromotionModuleCode = QStringLiteral("frmGoodsPromotionSetting");
const QString RightsModuleCode = QStringLiteral("frmEmployeeModuleOperationRight");
const QString UserModuleFieldCode = QStringLiteral("frmUserModuleField");
const QString CanLoginSystemField = QStringLiteral("CanLoginSystem");
const QString CanViewFinanceField = QStringLiteral("CanViewFinanceField");
const QString MaskedText = QStringLiteral("******");

// The bottom panel's height is taken off the main panel, which fills the rest of the form.
constexpr int DesignedWidth = 394, DesignedHeight = 452, BottomPanelHeight = 56;
// A form with more than 16 inputs is made wide: 17 inputs give 800 px, 16 give 512.
constexpr int NarrowFormWidth = 512, WideFormWidth = 800;
// Up to this many inputs fit the narrow form's one column.
constexpr int InputsOfNarrowForm = 16;
constexpr int InputColumns = 2; // 256-px controls
constexpr int SaveImage = 12, PasteImage = 68;
// Characters a secret column (a password) can take on this screen.
constexpr int SecretColumnSize = 3072;

// The dataset column of a module field is the part of its FieldName that TextAfterDot returns.
QString dataFieldName(const TModuleFieldClass &field)
{
    return TextAfterDot(field.FieldName);
}

// A finance value the employee may not see: its edit is bound to a stand-in row holding
// "******" instead of the record, so neither the shown nor the edited text is the stored
// value, whatever has the focus.
void maskEditValue(QWidget *control, TDataSource *record, TDataSource *masked, bool mask)
{
    // Only TDBEdit controls are rebound; any other kind of control is left as it is.
    auto *edit = qobject_cast<TDBEdit *>(control);
    if (!edit)
        return;
    TDataSource *wanted = mask ? masked : record;
    // The edit is rebound only when its source differs, so repeated FormShow calls leave a
    // correctly bound edit alone.
    if (edit->dataSource() != wanted)
        edit->setDataSource(wanted);
    // A masked edit is read-only, and unmasking makes it writable again.
    edit->setLinkReadOnly(mask);
}

// The dialog around the form while it is shown modally: its close box asks the form first.
class TDialogCloseWatch final : public QObject {
public:
    // The watch is parented to the dialog, so it is deleted with the dialog; it filters the
    // dialog's own events.
    TDialogCloseWatch(QDialog *dialog, TfrmBaseDataEdit *form) : QObject(dialog), m_form(form)
    {
        dialog->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only close events are handled, and only while the form still exists (the QPointer turns
        // null otherwise) and is showing.
        if (event->type() != QEvent::Close || !m_form || m_form->isHidden())
            return false;
        // If the form agrees to close, the dialog goes on closing. Otherwise the event is ignored
        // and consumed, so the dialog stays open with the edits.
        if (m_form->close())
            return false;
        event->ignore();
        return true;
    }

private:
    QPointer<TfrmBaseDataEdit> m_form;
};

} // namespace

TfrmBaseDataEdit::TfrmBaseDataEdit(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
    setWindowTitle(QStringLiteral("编辑基本资料"));
    resize(DesignedWidth, DesignedHeight);
    pnlBottom = CreatePanel(this, this, 0, DesignedHeight - BottomPanelHeight, DesignedWidth, BottomPanelHeight,
                            TAlign::Bottom);
    pnlMain = CreatePanel(this, this, 0, 0, DesignedWidth, DesignedHeight - BottomPanelHeight, TAlign::Client);
    for (TPanel *panel : {pnlBottom, pnlMain}) {
        panel->setBevel(false);
        panel->setFrameShape(QFrame::NoFrame);
    }
    // dtsDetail holds the record being edited. Its after-open step prepares the row, and its
    // before-post step runs before every post.
    CreateClientDataSetWithSource(this, dsDetail, dtsDetail);
    dtsDetail->AfterOpen = [this](TClientDataSet &) { dtsDetailAfterOpen(); };
    dtsDetail->BeforePost = [this](TClientDataSet &) { dtsDetailBeforePost(); };
    // Holds the snapshot of the loaded row that FormClose compares the edits against.
    DataSetBeforeEdit = std::make_unique<TClientDataSet>();
    // These defaults hold until PrepareLaunch replaces them: close after saving, fill reference
    // names after opening, and no saving by itself.
    CloseAfterSaved = true;
    WriteForeignFieldAfterOpen = true;
    AutoSaveAfterShow = false;
}

TfrmBaseDataEdit::~TfrmBaseDataEdit()
{
    // FormDestroy guards itself with m_formDestroyed, so it runs once however it is reached.
    FormDestroy();
}

// ---- the launcher's side -------------------------------------------------------------------

void TfrmBaseDataEdit::PrepareLaunch(const TBaseDataEditLaunch &launch)
{
    // This must come before ShowModalEdit, because InitForm, FormShow and the after-open step all
    // read these values.
    strBasePrivateKeyFieldValue = launch.keyText;
    MP = launch.module;
    EditTypeFlag = launch.editTypeFlag;
    FieldValueList = launch.fieldValueList;
    AutoSaveAfterShow = launch.autoSaveAfterShow;
    WriteForeignFieldAfterOpen = launch.writeForeignFieldAfterOpen;
}

void TfrmBaseDataEdit::ShowModalEdit()
{
    // Stays true for as long as the dialog runs; EditScreenIsShowing reports it.
    m_showing = true;
    // Set up and loaded before the dialog opens, so that it opens at the form's size and
    // with its caption.
    if (!FormIsInitialized) {
        InitForm();
        FormIsInitialized = true;
    }
    FormShow();
    // Tells showEvent that FormShow has already run for this showing, so it does not run twice.
    m_preparedForShow = true;
    // A dialog around the form for the time of the showing, as the module screens show
    // modally.
    QDialog dialog(Context().MainWindow);
    dialog.setWindowTitle(windowTitle());
    // The form is handed back to its old parent after exec. The dialog lives on the stack and
    // would otherwise delete the form as its child.
    QWidget *oldParent = parentWidget();
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    setParent(&dialog);
    layout->addWidget(this);
    // The form has no layout of its own: the dialog takes its size from the form's.
    dialog.resize(size());
    show();
    // Blocks until the dialog closes, through the form's close or the close box that
    // TDialogCloseWatch filters.
    dialog.exec();
    setParent(oldParent);
    // Cleared again here in case showEvent never used the flag.
    m_preparedForShow = false;
    m_showing = false;
}

bool TfrmBaseDataEdit::EditScreenIsShowing() const
{
    return m_showing;
}

bool TfrmBaseDataEdit::ContinueEditTicked() const
{
    // Counts only while the box exists and is visible; FormShow hides it except when adding
    // without presets.
    return ckbContinueEdit && !ckbContinueEdit->isHidden() && ckbContinueEdit->isChecked();
}

// ---- building the screen -------------------------------------------------------------------

QString TfrmBaseDataEdit::ModeText(int editTypeFlag)
{
    // 1 adds, 2 modifies, 3 views; any other flag gives empty text, and the title then starts with
    // the bracket.
    switch (editTypeFlag) {
    case 1:
        return Tx(u"新增");
    case 2:
        return Tx(u"修改");
    case 3:
        return Tx(u"查看");
    default:
        return QString();
    }
}

void TfrmBaseDataEdit::InitForm()
{
    // For example, when the form name gives "frmGoodsEdit" as its code, the trailing "Edit" is
    // dropped and the module is looked up as "frmGoods".
    if (!MP) {
        // Opened otherwise than by the launcher: the module its name stands for.
        QString code = GetModuleCodeOfFormName(objectName());
        if (code.endsWith(QLatin1String("Edit")))
            code.chop(4);
        MP = Context().Metadata.Modules.GetModuleByCode(code);
    }
    // OpenThisDataset returns at once without a module, so calling it before the module check does
    // no harm.
    OpenThisDataset(strBasePrivateKeyFieldValue);
    AssignBaseImages(this);
    TranslateForm(this);
    // With no module, no inputs are built. The form is still marked initialised, so ShowModalEdit
    // does not try again.
    if (!MP) {
        FormIsInitialized = true;
        return;
    }
    const int inputs = CountSearchConditions(Context().Metadata, MP->ModuleNo, 1, true);
    const int formWidth = inputs > InputsOfNarrowForm ? WideFormWidth : NarrowFormWidth;
    resize(formWidth, height());
    // The controls are aligned at the new width before the panel's height is fitted to the number
    // of inputs, then aligned again at that height.
    RealignControls(this);
    AdjustInputPanelHeight(this, pnlMain, inputs, InputColumns * 128);
    RealignControls(this);
    {
        // Finance fields get their controls whoever is logged in: the mask decides what they
        // show (see FormShow), so a new record can still be given its values.
        bool &mayView = Context().State.CanViewFinanceFields;
        // The rights flag is raised only while the controls are built and is put back on every
        // path, including when an exception is thrown again.
        const bool saved = mayView;
        mayView = true;
        try {
            CreateModuleFieldControls(Context(), this, pnlMain, MP->ModuleNo, false, false, InputColumns, TKeyEvent(),
                                      dsDetail, 1);
        } catch (...) {
            mayView = saved;
            throw;
        }
        mayView = saved;
    }
    const TModuleFieldRegistry &fields = Context().Metadata.Fields;
    // Only on the employee screen, and only when that field has a control, does a button beside it
    // open the list of finance fields.
    if (MP->ModuleCode == EmployeeModuleCode)
        if (TModuleFieldClass *field = fields.GetModuleField(MP->ModuleNo, 1, CanViewFinanceField))
            if (QWidget *control = FindModuleFieldControl(this, *field)) {
                btnFinanceFieldList = CreateButton(
                    this, control->parentWidget(), control->x() + control->height() + 8,
                    control->y() + control->height() / 2 - 20, 200, 32,
                    QStringLiteral("【") + Tx(u"财务字段") + QStringLiteral("】") + Tx(u"列表"), QString(),
                    [this](QObject *) { btnFinanceFieldListClick(); }, -1, false);
            }
    BaseDataEditCreateOperatingButton();
    BuildRelatedFieldList();
    // The OK/Cancel pair widens a narrow form; the form keeps the width its inputs ask for.
    resize(formWidth, height());
    // The minimum size is fixed at the final size, so the dialog cannot shrink the inputs out of
    // view.
    setMinimumSize(size());
    RealignControls(this);
    FormIsInitialized = true;
}

void TfrmBaseDataEdit::BaseDataEditCreateOperatingButton()
{
    TButton *cancel = nullptr;
    // OK runs the save. Cancel only closes, which goes through closeEvent and FormClose, so
    // unsaved edits are still asked about.
    btnSave = CreateOKCancelButtonsAt(
        this, pnlBottom, pnlBottom->width() / 2, 4, SaveImage, [this](QObject *) { btnSaveClick(); },
        [this](QObject *) { close(); }, &cancel);
    btnCancel = cancel;
    btnSave->setText(Tx(u"保存") + QStringLiteral(" (Enter)"));
    // The continue-adding box starts unticked; FormShow sets it from the value remembered for the
    // module.
    ckbContinueEdit = CreateCheckBox(this, pnlBottom, 8, 12, 160, 24, QVariant(),
                                     Tx(u"继续") + QStringLiteral("【") + Tx(u"新增") + QStringLiteral("】"), QString(),
                                     QString(), false, true, TNotifyEvent());
    // Placed 96 px to the left of the save button, at the same height.
    btnPaste = CreateButton(this, pnlBottom, btnSave->x() - 96, 4, 80, btnSave->height(),
                            Tx(u"粘贴") + QStringLiteral(" (F5)"), QString(), [this](QObject *) { PasteFromRecord(); },
                            PasteImage, false);
}

void TfrmBaseDataEdit::BuildRelatedFieldList()
{
    // The list is rebuilt from scratch on each call; without a module it stays empty.
    RelatedFieldList.clear();
    if (!MP)
        return;
    const TModuleMetadata &md = Context().Metadata;
    const int moduleNo = MP->ModuleNo;
    const auto has = [&](const QString &name) { return md.Fields.ModuleFieldExists(moduleNo, 1, name); };
    const QString code = MP->ModuleCode;

    if (has(QStringLiteral("SendOrderInfoAfterAudited"))) {
        TRelatedFieldEntry entry{QStringLiteral("SendOrderInfoAfterAudited"), {}};
        // Each use type is matched to this module's field, and a use type with no field is
        // skipped. RelatedField_OnClick reads only the part of each line before "=".
        for (const char *useType : {"UserIp", "UserPortNo", "UserDatabaseName", "MyCodeInForeignSystem", "PartnerKey"}) {
            TModuleFieldClass *field = nullptr;
            const QString useTypeCode = QLatin1String(useType);
            if (md.Fields.FindModuleFieldByUseTypeNo(moduleNo, 1, md.CodeLists.GetFieldUseTypeNo(useTypeCode), field) &&
                field)
                entry.governed << dataFieldName(*field) + QStringLiteral("=1");
        }
        RelatedFieldList.push_back(entry);
        // The key is issued by the company the partner calls: beside the flag, which every
        // partner record shows whether or not this company sends it orders. Only an
        // administrator issues keys (the server refuses anyone else), so only he sees the button.
        TModuleFieldClass *flag = md.Fields.GetModuleField(moduleNo, 1, QStringLiteral("SendOrderInfoAfterAudited"));
        QWidget *control = flag ? FindModuleFieldControl(this, *flag) : nullptr;
        // The button is made only once, even if the list is rebuilt, and only for a system
        // employee.
        if (control && !btnIssuePartnerKey && Context().State.CurrentEmployeeIsSystem)
            btnIssuePartnerKey = CreateButton(
                this, control->parentWidget(), control->x() + control->width() + 8,
                control->y() + control->height() / 2 - 16, 160, 32, Tx(u"发放对方密钥"), QString(),
                [this](QObject *) { btnIssuePartnerKeyClick(); }, -1, false);
    }
    if (code == EmployeeModuleCode && has(CanLoginSystemField)) {
        // The rights module comes from the shared state, or failing that from its code; without
        // it, or without a can-login control, no button is made.
        TModuleClass *rights = Context().State.EmployeeModuleOperationRightModule;
        if (!rights)
            rights = md.Modules.GetModuleByCode(RightsModuleCode);
        TModuleFieldClass *canLogin = md.Fields.GetModuleField(moduleNo, 1, CanLoginSystemField);
        QWidget *control = canLogin ? FindModuleFieldControl(this, *canLogin) : nullptr;
        if (rights && control && !btnGoto_frmEmployeeModuleOperationRight)
            btnGoto_frmEmployeeModuleOperationRight = CreateButton(
                this, control->parentWidget(), control->x() + control->height() + 8,
                control->y() + control->height() / 2 - 20, 160, 32, TranslateText(rights->ModuleName), QString(),
                [this](QObject *) { btnGotoRightsClick(); }, rights->ImageIndex, false);
        // Logging in governs the password field, so the password can be typed only while the box
        // is ticked.
        if (has(QStringLiteral("Password")))
            RelatedFieldList.push_back({CanLoginSystemField, {QStringLiteral("Password=1")}});
    } else if (code == GoodsModuleCode) {
        // The shelf-life flag governs the days field.
        RelatedFieldList.push_back({QStringLiteral("ShelfLifeEnabled"), {QStringLiteral("ShelfLifeDays=1")}});
    } else if (code == PromotionModuleCode) {
        // The promotion flag governs four fields; only the names before "=" are read.
        RelatedFieldList.push_back({QStringLiteral("PromotionFlag"),
                                    {QStringLiteral("PromotionTypeName=1"), QStringLiteral("PromotionBeginDate=1"),
                                     QStringLiteral("PromotionEndDate=1"), QStringLiteral("PromotionStartQuantity=0")}});
    }
}

// ---- showing ---------------------------------------------------------------------------------

void TfrmBaseDataEdit::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // A re-show from the window system skips the rest, so FormShow and the focus change happen
    // only on the program's own showing.
    if (event->spontaneous())
        return;
    auto *dialog = qobject_cast<QDialog *>(parentWidget());
    // A watch is added only if the dialog has none among its direct children, so repeated showings
    // do not stack filters.
    if (dialog && !dialog->findChild<TDialogCloseWatch *>(QString(), Qt::FindDirectChildrenOnly))
        new TDialogCloseWatch(dialog, this);
    if (m_preparedForShow)
        m_preparedForShow = false;
    else
        FormShow();
    // Focus goes to the name field on every showing.
    focusNameField();
    if (dialog)
        dialog->setWindowTitle(windowTitle());
    // The after-show step waits a moment so that a user sees the form painted first. A form
    // that saves by itself (an import shows one per sheet row) has no user to wait for: its
    // step, the save, runs as soon as the showing is done, the steps the same and in the same
    // order.
    if (AutoSaveAfterShow)
        for (QTimer *timer : findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
            if (timer->isSingleShot() && timer->isActive() && timer->interval() == AfterFormShowDelayMs)
                timer->start(0);
}

void TfrmBaseDataEdit::focusNameField()
{
    // Nothing is focused without a module or a name field.
    if (!MP || MP->PrimaryNameField.isEmpty())
        return;
    if (TModuleFieldClass *name = Context().Metadata.Fields.GetModuleField(MP->ModuleNo, 1, MP->PrimaryNameField))
        FocusModuleFieldEdit(this, *name);
}

void TfrmBaseDataEdit::FormShow()
{
    // A close before any save reads false, so an unsaved close never reports success.
    m_isOk = false;
    if (!MP)
        return;
    // The record is reloaded on every showing, so a reused form shows the current key's row.
    OpenThisDataset(strBasePrivateKeyFieldValue);
    const bool mayView = Context().State.CanViewFinanceFields;
    MaskDatasetFields(dtsDetail, MP->MasterFinanceFieldList, mayView);
    const TModuleFieldRegistry &fields = Context().Metadata.Fields;
    // Finance values the employee may not see: a new record's are typed in, a stored one's
    // stay hidden behind the mask.
    const QStringList financeFields = MP->MasterFinanceFieldList.split(u',', Qt::SkipEmptyParts);
    // For example, modifying a record whose list is "Cost,Price" as a user without finance rights
    // masks both fields; adding a record never masks.
    const bool mask = !mayView && EditTypeFlag != 1 && !financeFields.isEmpty();
    if (mask && !m_maskedValues) {
        CreateClientDataSetWithSource(this, m_maskedSource, m_maskedValues);
        for (const QString &name : financeFields)
            m_maskedValues->FieldDefs().Add(name.trimmed(), TFieldType::WideString, MaskedText.size());
        m_maskedValues->CreateDataSet();
        m_maskedValues->Append();
        for (int i = 0; i < m_maskedValues->FieldCount(); ++i)
            m_maskedValues->Fields(i).SetAsString(MaskedText);
        m_maskedValues->Post();
    }
    for (const QString &name : financeFields)
        if (TModuleFieldClass *field = fields.GetModuleField(MP->ModuleNo, 1, name.trimmed()))
            maskEditValue(FindModuleFieldControl(this, *field), dsDetail, m_maskedSource, mask);
    // Viewing: every field is read-only, so every control is.
    if (EditTypeFlag == 3 && dtsDetail->Active()) {
        for (int i = 0; i < dtsDetail->FieldCount(); ++i)
            dtsDetail->Fields(i).SetReadOnly(true);
        // Out of editing: the controls take the read-only state with the change of state.
        dtsDetail->Cancel();
    }
    disableComputedControls();
    focusNameField();
    const bool editing = EditTypeFlag == 1 || EditTypeFlag == 2;
    const bool presets = !FieldValueList.isEmpty();
    if (btnSave) {
        // Saving is offered only when adding or modifying. Cancel is always shown, because it is
        // the way out.
        btnSave->setVisible(editing);
        if (btnCancel)
            btnCancel->setVisible(true);
    }
    // Pasting is hidden when preset values decide the fields.
    if (btnPaste)
        btnPaste->setVisible(editing && !presets);
    if (ckbContinueEdit) {
        // The box is ticked when the remembered value is "1", and shown only when adding without
        // presets.
        ckbContinueEdit->setChecked(ReadModuleRecentValue(MP->ModuleNo, ContinueEditKey) == QLatin1String("1"));
        ckbContinueEdit->setVisible(EditTypeFlag == 1 && !presets);
    }
    // The title is the mode text followed by the module's name in brackets.
    setWindowTitle(ModeText(EditTypeFlag) + QStringLiteral("【") + TranslateText(MP->ModuleName) +
                   QStringLiteral("】"));
}

void TfrmBaseDataEdit::AfterFormShow(QObject *)
{
    if (!MP)
        return;
    // A form that saves by itself saves through the same click a user would make, before the
    // check-box wiring below.
    if (AutoSaveAfterShow && btnSave)
        btnSave->click();
    const TModuleFieldRegistry &fields = Context().Metadata.Fields;
    // Each related check box gets its click handler and runs it once now, so the governed fields
    // start enabled or disabled by the stored value.
    for (const TRelatedFieldEntry &entry : RelatedFieldList) {
        TModuleFieldClass *field = fields.GetModuleField(MP->ModuleNo, 1, entry.checkBoxField);
        QWidget *control = field ? FindModuleFieldControl(this, *field) : nullptr;
        if (!control)
            continue;
        SetOnClick(control, [this](QObject *sender) { RelatedField_OnClick(sender); });
        RelatedField_OnClick(control);
    }
    if (MP->ModuleCode == EmployeeModuleCode && dtsDetail->Active()) {
        TModuleFieldClass *canLogin = fields.GetModuleField(MP->ModuleNo, 1, CanLoginSystemField);
        QWidget *control = canLogin ? FindModuleFieldControl(this, *canLogin) : nullptr;
        const TField *systemFlag = dtsDetail->FindField(QStringLiteral("SystemFlag"));
        TField *canLoginValue = dtsDetail->FindField(CanLoginSystemField);
        // A null SystemFlag counts as not a system record.
        const bool system = systemFlag && !systemFlag->IsNull() && systemFlag->AsBoolean();
        // A system record must be able to log in: an unticked, writable value is ticked, which
        // puts the set into editing, and the box is then disabled.
        if (system && canLoginValue && !canLoginValue->AsBoolean() && !canLoginValue->ReadOnly()) {
            dtsDetail->Edit();
            canLoginValue->SetAsBoolean(true);
        }
        if (control)
            control->setEnabled(!system);
    }
    // Colour boxes show their colour.
    for (TModuleFieldClass *field : fields.TableFields(MP->ModuleNo, 1)) {
        if (field->ControlTypeCode != u"ColorBox")
            continue;
        auto *edit = qobject_cast<TDBButtonEdit *>(FindModuleFieldControl(this, *field));
        const TField *value = dtsDetail->Active() ? dtsDetail->FindField(dataFieldName(*field)) : nullptr;
        if (!edit)
            continue;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, value && !value->IsNull() ? ToQColor(TColor(value->AsInteger()))
                                                                   : QApplication::palette().color(QPalette::Base));
        edit->setPalette(palette);
    }
}

void TfrmBaseDataEdit::RelatedField_OnClick(QObject *sender)
{
    bool checked = false;
    // Returns unless the sender's checked state can be read.
    if (!MP || !GetCheckBoxChecked(sender, checked))
        return;
    // The sender's help keyword names its field and is matched to the entries in any case.
    const QString name = HelpKeyword(sender);
    const TModuleFieldRegistry &fields = Context().Metadata.Fields;
    for (const TRelatedFieldEntry &entry : RelatedFieldList) {
        if (entry.checkBoxField.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Each governed field is enabled while the box is ticked and disabled when it is not; only
        // the first matching entry is used.
        for (const QString &line : entry.governed)
            if (TModuleFieldClass *field = fields.GetModuleField(MP->ModuleNo, 1, line.section(u'=', 0, 0)))
                SetModuleFieldControlEnabled(this, *field, checked);
        break;
    }
    // The rights button is shown only while logging in is ticked.
    if (name.compare(CanLoginSystemField, Qt::CaseInsensitive) == 0 && btnGoto_frmEmployeeModuleOperationRight)
        btnGoto_frmEmployeeModuleOperationRight->setVisible(checked);
}

// ---- loading ---------------------------------------------------------------------------------

QString TfrmBaseDataEdit::OpenCondition(const TModuleClass &module, const QString &keyText)
{
    // An empty key gives a condition that matches no row, so a new record opens with an empty set.
    if (keyText.isEmpty())
        return QStringLiteral(" and 1=2");
    QString condition;
    QString rest = keyText;
    // Each key field adds " and a.<field>='<value>'" with the value's quotes doubled, so O'Neil is
    // written as 'O''Neil'.
    for (const QString &keyField : module.PrimaryKeyField.split(u',', Qt::SkipEmptyParts)) {
        QString token;
        GetNextToken(rest, QStringLiteral(","), token);
        token.replace(u'\'', QStringLiteral("''"));
        condition += QStringLiteral(" and a.") + keyField.trimmed() + QStringLiteral("='") + token + u'\'';
    }
    return condition;
}

void TfrmBaseDataEdit::OpenThisDataset(const QString &strKeyFieldValue)
{
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    // Without a module or a cache nothing is loaded, and the set stays as it was.
    if (!MP || !cache)
        return;
    {
        // The after-open hook is detached while loading and adding the columns, which reopens the
        // set; it then runs once, below, on the final set.
        TEventDetachScope quiet(dtsDetail->AfterOpen);
        TModuleDataLoader(*cache).QueryModuleDataByPacket(*dtsDetail, MP->ModuleNo, 1,
                                                          OpenCondition(*MP, strKeyFieldValue), QString(),
                                                          BaseDataOriginalData);
        addSecretColumns();
    }
    if (dtsDetail->Active())
        dtsDetailAfterOpen();
}

void TfrmBaseDataEdit::addSecretColumns()
{
    // A record never arrives with its secret columns (a password is not loaded); the screen
    // still takes a new value for them, so they are added empty.
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    // Nothing is added to a closed set.
    if (!cache || !dtsDetail->Active())
        return;
    QStringList missing;
    // A secret column is added only when the set lacks it and the module's table 1 defines it.
    for (const QString &name : cache->SecretColumns().ColumnsOf(MP->ModuleNo))
        if (!dtsDetail->FindField(name) && Context().Metadata.Fields.ModuleFieldExists(MP->ModuleNo, 1, name))
            missing << name;
    if (missing.isEmpty())
        return;
    // The new layout keeps every existing column and appends each missing secret column as wide
    // text of SecretColumnSize characters.
    std::vector<TFieldDef> defs;
    for (int i = 0; i < dtsDetail->FieldCount(); ++i) {
        TFieldDef def;
        AddFieldDefFromField(def, dtsDetail->Fields(i));
        defs.push_back(def);
    }
    for (const QString &name : missing) {
        TFieldDef def;
        def.Name = name;
        def.DataType = TFieldType::WideString;
        def.Size = SecretColumnSize;
        defs.push_back(def);
    }
    // The rows are copied aside, the set is rebuilt with the new layout, and the rows are put back
    // with the change log off, so they do not count as edits.
    TClientDataSet rows;
    CopyDataSetWith(*dtsDetail, rows);
    dtsDetail->Close();
    CreateDataSetFromDefs(*dtsDetail, defs);
    dtsDetail->SetLogChanges(false);
    dtsDetail->AppendRowsFrom(rows);
    dtsDetail->First();
}

void TfrmBaseDataEdit::dtsDetailAfterOpen()
{
    if (!MP)
        return;
    TClientDataSet &ds = *dtsDetail;
    const TModuleMetadata &md = Context().Metadata;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    // Loading steps are not logged as changes.
    ds.SetLogChanges(false);
    const bool hasRow = !ds.IsEmpty();
    // The key text is refreshed from the loaded row and is empty for a new record.
    strBasePrivateKeyFieldValue = hasRow ? GetFieldListValues(ds, MP->PrimaryKeyField) : QString();
    // A password is written, never shown: whatever a server sent, the control starts empty.
    if (cache && hasRow)
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (TField &f = ds.Fields(i); !f.IsNull() && cache->SecretColumns().IsSecret(MP->ModuleNo, f.FieldName())) {
                ds.Edit();
                f.Clear();
                ds.Post();
            }
    // Records which columns are computed; disableComputedControls and keepStoredComputedValues
    // read it.
    DisplayColumns = TDisplayColumns::Of(md, *MP, 1, ds);
    // The stored values, before the fill puts the figures on show.
    StoredComputedValues.clear();
    if (hasRow)
        keepStoredComputedValues();
    if (WriteForeignFieldAfterOpen && cache && hasRow)
        TReferenceFiller(*cache).FillDataSetReferenceFields(*MP, 1, ds);
    SetNullBitFieldsFalse(md, MP->ModuleNo, 1, ds);
    // The snapshot is taken after the reference fill and the bit defaults, but before any edit or
    // append, so FormClose compares the edits against the row as loaded. For a new record the
    // snapshot has no row.
    CopyDataSetWith(ds, *DataSetBeforeEdit);
    if (hasRow) {
        ds.Edit();
    } else {
        // A new record: each non-empty default is set from its text, and a default the field
        // refuses leaves it empty.
        ds.Append();
        for (TModuleFieldClass *field : md.Fields.TableFields(MP->ModuleNo, 1)) {
            if (field->DefaultValue.isEmpty())
                continue;
            if (TField *f = ds.FindField(dataFieldName(*field))) {
                try {
                    SetFieldFromText(f, field->DefaultValue, false);
                } catch (...) {
                    // A default that does not fit its field leaves it empty.
                }
            }
        }
        const TModuleFieldClass *codeField =
            MP->PrimaryCodeField.isEmpty() ? nullptr : md.Fields.GetModuleField(MP->ModuleNo, 1, MP->PrimaryCodeField);
        // A new code is generated only when the module has a code field that is not read-only.
        if (codeField && !codeField->ReadOnlyFlag)
            if (TField *code = ds.FindField(MP->PrimaryCodeField))
                code->SetAsString(CreateNewCode());
        // The shared routine passes over a row not posted yet: the new row's boxes start
        // unticked here.
        for (TModuleFieldClass *field : md.Fields.TableFields(MP->ModuleNo, 1))
            if (field->FieldDataTypeCode == u"bit")
                if (TField *bit = ds.FindField(dataFieldName(*field)); bit && bit->IsNull())
                    bit->SetAsBoolean(false);
    }
    SetNullBitFieldsFalse(md, MP->ModuleNo, 1, ds);
    // Presets come after the defaults and the new code, so they override both.
    if (!FieldValueList.isEmpty())
        ApplyFieldValueList(FieldValueList);
    // For a new record, the computed values as defaulted and preset are the ones to store. For a
    // loaded record with presets, only the preset columns are kept again.
    if (!hasRow) {
        keepStoredComputedValues();
    } else if (!FieldValueList.isEmpty()) {
        // A preset value of such a column is the value to store.
        QStringList named;
        for (const QString &line : FieldValueList)
            named << TextAfterDot(line.section(u'=', 0, 0).trimmed());
        keepStoredComputedValues(named);
    }
    // Preset values carry keys (a restored record its own); the names and figures shown
    // beside them are filled from the caches once the values are in.
    if (!FieldValueList.isEmpty() && WriteForeignFieldAfterOpen && cache) {
        TReferenceFiller(*cache).FillRecordReferenceFields(*MP, 1, ds, nullptr);
        // The fill may leave the set browsing; it goes back into editing so the edits continue.
        if (ds.State() == TDataSetState::Browse)
            ds.Edit();
    }
    // A change of process number copies that process's times into the record.
    if (!MP->ManufactureProcessNoField.isEmpty())
        if (TField *process = ds.FindField(MP->ManufactureProcessNoField))
            process->OnChange = [this](TField &) { ManufactureProcessNoField_OnChange(); };
}

void TfrmBaseDataEdit::keepStoredComputedValues(const QStringList &only)
{
    for (const QString &name : DisplayColumns.StoredComputed()) {
        // An empty filter keeps every stored computed column; otherwise only the named ones are
        // kept, matched in any case.
        if (!only.isEmpty() && !only.contains(name, Qt::CaseInsensitive))
            continue;
        const TField *field = dtsDetail->FindField(name);
        if (!field)
            continue;
        // A null value is kept as an invalid QVariant.
        const QVariant value = field->IsNull() ? QVariant() : field->AsVariant();
        // An entry already kept under the same name (in any case) is replaced, so each column has
        // one entry.
        auto kept = std::find_if(StoredComputedValues.begin(), StoredComputedValues.end(),
                                 [&](const auto &v) { return v.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (kept != StoredComputedValues.end())
            kept->second = value;
        else
            StoredComputedValues.emplace_back(name, value);
    }
}

void TfrmBaseDataEdit::disableComputedControls()
{
    if (!MP)
        return;
    // The controls of computed columns are disabled, since their values are worked out rather than
    // typed in.
    for (TModuleFieldClass *field : Context().Metadata.Fields.TableFields(MP->ModuleNo, 1))
        if (DisplayColumns.IsComputed(dataFieldName(*field)))
            if (QWidget *control = FindModuleFieldControl(this, *field))
                control->setEnabled(false);
}

void TfrmBaseDataEdit::ManufactureProcessNoField_OnChange()
{
    if (!MP)
        return;
    const TField *process = dtsDetail->FindField(MP->ManufactureProcessNoField);
    if (!process)
        return;
    CopyManufactureProcessTime(Context(), *MP, 1, *dtsDetail, StrToIntZero(process->AsString()), 0);
}

QString TfrmBaseDataEdit::CreateNewCode()
{
    if (!MP)
        return QString();
    const TModuleMetadata &md = Context().Metadata;
    // Only a one-field key gives a number to start from; a key with several fields always starts
    // counting from the largest cached key.
    const bool singleKey = !MP->PrimaryKeyField.isEmpty() && !MP->PrimaryKeyField.contains(u',');
    int64_t number = 0;
    // When editing, the code starts from the row's own key. A row being inserted is not counted,
    // so a new record reads nothing here, and an empty key reads 0.
    if (singleKey && dtsDetail->Active())
        if (const TField *key = dtsDetail->FindField(MP->PrimaryKeyField); key && !dtsDetail->IsEmpty())
            number = key->AsString().toLongLong();
    TBaseDataRecordSet *cached = nullptr;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    // A module with no cached table counts from 0.
    if (cache && !cache->GetCachedBaseDataSet(MP->ModuleNo, cached))
        cached = nullptr;
    const bool cacheUsable = cached && cached->Active();
    if (number == 0) {
        // The cached table stands in its key's order: its largest key is read off its end
        // (a sheet import takes a new code per row, which a walk of the table would make
        // quadratic over the import). A table kept otherwise is walked.
        int64_t largest = 0;
        if (cacheUsable && singleKey && cached->FindField(MP->PrimaryKeyField)) {
            const std::optional<int64_t> kept = cache->LargestCachedWholeKey(MP->ModuleNo);
            largest = kept ? *kept : GetFieldMaxInteger(*cached, MP->PrimaryKeyField);
        }
        if (singleKey)
            if (const TModuleFieldClass *key = md.Fields.GetModuleField(MP->ModuleNo, 1, MP->PrimaryKeyField)) {
                // The key type's floor raises the start: with a floor of 1000 and a largest key of
                // 37, the new number is 1001.
                const int64_t floor = GetNewPrimaryKeyFloor(key->FieldDataTypeCode);
                if (floor >= largest)
                    largest = floor;
            }
        number = largest + 1;
    }
    const QString base = QString::number(number);
    QString candidate = base;
    // The codes are looked up in the cache's index of the code column, which takes the rows
    // each synchronisation brings instead of being built again.
    if (cacheUsable && !MP->PrimaryCodeField.isEmpty() && cached->FindField(MP->PrimaryCodeField))
        for (int counter = 1; cache->FindCachedRowByText(MP->ModuleNo, MP->PrimaryCodeField, candidate, false);
             ++counter)
            candidate = base + u'-' + QString::number(counter);
    return candidate;
}

namespace {
TModuleFieldClass *tableField(const TModuleFieldRegistry &fields, int moduleNo, const QString &name)
{
    // The name is tried as given, and then against the text after the dot of each field's name, in
    // any case.
    if (TModuleFieldClass *field = fields.GetModuleField(moduleNo, 1, name))
        return field;
    for (TModuleFieldClass *field : fields.TableFields(moduleNo, 1))
        if (TextAfterDot(field->FieldName).compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}
} // namespace

void TfrmBaseDataEdit::ApplyFieldValueList(const QStringList &lines)
{
    // Errors from an earlier call are cleared first, so the result describes only these lines.
    FieldValueList_Error.clear();
    if (!MP || !dtsDetail->Active())
        return;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    const TModuleFieldRegistry &fields = Context().Metadata.Fields;
    QStringList errors;
    for (const QString &line : lines) {
        const int equals = line.indexOf(u'=');
        // Lines without "=" are skipped. The value is everything after the first "=", so
        // "Note=a=b" gives "a=b".
        if (equals < 0)
            continue;
        const QString name = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1);
        // An empty code is skipped, so a generated code is kept.
        if (value.isEmpty() && name.compare(MP->PrimaryCodeField, Qt::CaseInsensitive) == 0)
            continue;
        TModuleFieldClass *field = tableField(fields, MP->ModuleNo, name);
        QString error;
        // Reference fields are given by name and go through ValidateReferenceName, which reports
        // its own error text.
        if (field && field->RefModuleNo > 0 && cache) {
            TReferenceEditing(*cache, Context().BaseDataScreens.get()).ValidateReferenceName(*dtsDetail, *field, value,
                                                                                            error);
        } else {
            // Other fields are set from text. A missing column, a refused value or an exception
            // each give the invalid-data message, headed by the field's caption (empty when the
            // field has no module field).
            TField *target = dtsDetail->FindField(name);
            bool set = false;
            try {
                set = target && SetFieldFromText(target, value, false);
            } catch (...) {
                set = false;
            }
            if (!set)
                error = (field ? TranslateText(field->FieldCaption) : QString()) + QStringLiteral("【") + value +
                        QStringLiteral("】：") + Tx(u"该数据是无效的。");
        }
        if (!error.isEmpty())
            errors << error;
    }
    // The errors are joined into one text, which is empty when every line was applied.
    FieldValueList_Error = errors.join(LineSeparator);
}

void TfrmBaseDataEdit::dtsDetailBeforePost()
{
    NullEmptyDateFields(*dtsDetail);
}

// ---- copying from another record -----------------------------------------------------------

void TfrmBaseDataEdit::PasteFromRecord()
{
    // Works only while the paste button is visible and enabled, which excludes viewing and preset
    // forms.
    if (!MP || !IsControlVisibleEnabled(btnPaste))
        return;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    QString keyText;
    // Nothing happens if the user cancels the pick or picks an empty key.
    if (!cache || !SelectBaseDataKeyOnly(Context(), MP->ModuleNo, keyText) || keyText.isEmpty())
        return;
    TBaseDataRecordSet *cached = nullptr;
    if (!cache->LocateCachedRecord(MP->ModuleNo, cached, keyText) || !cached)
        return;
    const QStringList keyFields = MP->PrimaryKeyField.split(u',', Qt::SkipEmptyParts);
    const auto isKeyField = [&](const QString &name) {
        for (const QString &key : keyFields)
            if (key.trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const QStringList masked = Context().State.CanViewFinanceFields
                                   ? QStringList()
                                   : MP->MasterFinanceFieldList.split(u',', Qt::SkipEmptyParts);
    QStringList lines;
    for (TModuleFieldClass *field : Context().Metadata.Fields.TableFields(MP->ModuleNo, 1)) {
        const QString name = dataFieldName(*field);
        // Only fields with a visible, enabled control are copied, so disabled computed or governed
        // fields keep their values.
        if (!IsControlVisibleEnabled(FindModuleFieldControl(this, *field)))
            continue;
        // The code, the key fields and any field whose key field is a key field are never copied.
        if (name.compare(MP->PrimaryCodeField, Qt::CaseInsensitive) == 0 || isKeyField(name) ||
            (!field->KeyFieldName.isEmpty() && isKeyField(field->KeyFieldName)))
            continue;
        // A password is never copied, nor a finance value the employee may not see.
        if (cache->SecretColumns().IsSecret(MP->ModuleNo, name) || masked.contains(name, Qt::CaseInsensitive))
            continue;
        QString value;
        // A reference field copies the referenced record's name column (the field's original name,
        // else its own), looked up by the cached key; a null key copies an empty value.
        if (field->RefModuleNo > 0) {
            const TField *key = cached->FindField(field->KeyFieldName);
            QString referenced = GetModuleFieldOriName(*field);
            if (referenced.isEmpty())
                referenced = name;
            if (key && !key->IsNull())
                cache->GetCachedFieldValue(field->RefModuleNo, key->AsString(), referenced, value);
        } else if (const TField *own = cached->FindField(name)) {
            value = own->AsString();
        }
        // Every remaining field gives a line, even an empty one, so the pasted record's blanks
        // overwrite the form's values.
        lines << name + u'=' + value;
    }
    ApplyFieldValueList(lines);
    AfterPasteRecord(keyText);
}

// Does nothing here; it is called with the pasted record's key after each paste.
void TfrmBaseDataEdit::AfterPasteRecord(const QString &) {}

// ---- closing ---------------------------------------------------------------------------------

bool TfrmBaseDataEdit::FormClose()
{
    if (MP && ckbContinueEdit)
        // Kept at every closing, so that the next new record of this run starts with it too.
        WriteModuleRecentValue(MP->ModuleNo, ContinueEditKey, ckbContinueEdit->isChecked() ? QStringLiteral("1")
                                                                                              : QStringLiteral("0"));
    // Nothing needs asking without a module or open data, or when saving is not offered, as when
    // viewing.
    if (!MP || !dtsDetail->Active() || !IsControlVisibleEnabled(btnSave))
        return true;
    // A row being inserted is a row, though not counted until it is posted.
    const TDataSetState state = dtsDetail->State();
    // Only an edited or inserted row can hold unsaved changes, and an edited empty set has nothing
    // to save.
    if ((state != TDataSetState::Edit && state != TDataSetState::Insert) ||
        (state != TDataSetState::Insert && dtsDetail->IsEmpty()))
        return true;
    bool same = false;
    try {
        // Compared as posted: a new row counts once it is one.
        dtsDetail->CheckBrowseMode();
        same = SameDataSets(*dtsDetail, *DataSetBeforeEdit);
    } catch (...) {
        same = false;
    }
    if (same)
        return true;
    const QString question = QStringLiteral("【") + TranslateText(MP->ModuleName) + QStringLiteral("】：") +
                             Tx(u"数据未保存。") + LineSeparator + Tx(u"是否要保存？");
    // As the order screens ask: save, leave the edits, or (Esc) go back to the screen.
    const int answer = AskYesNoCancel(question, Tx(u"保存"), btnSave->imageIndex());
    // A negative answer is Esc, 0 leaves without saving, and any other answer saves.
    if (answer < 0) {
        // Back to the edits, which the comparison posted: in editing again, so that the next
        // close asks again rather than taking the posted row for saved.
        dtsDetail->Edit();
        return false;
    }
    if (answer == 0)
        return true;
    // Saving on the way out: the screen closes only when the save went through.
    btnSaveClick();
    return m_isOk;
}

void TfrmBaseDataEdit::closeEvent(QCloseEvent *event)
{
    // A close that starts while FormClose is running goes straight to the base handler without
    // asking again.
    if (m_closing) {
        TfrmBase::closeEvent(event);
        return;
    }
    m_closing = true;
    const bool mayClose = FormClose();
    m_closing = false;
    // A refused close keeps the form and its dialog open.
    if (!mayClose) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
    // The dialog is rejected so that exec in ShowModalEdit returns.
    if (auto *dialog = qobject_cast<QDialog *>(parentWidget()); dialog && dialog->isVisible())
        dialog->reject();
}

void TfrmBaseDataEdit::keyPressEvent(QKeyEvent *event)
{
    // In the modal dialog the form is no window of its own: the keys its controls leave
    // reach the shared handler here.
    if (HandleFormHotKey(this, event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    TfrmBase::keyPressEvent(event);
}

void TfrmBaseDataEdit::FormDestroy()
{
    // Runs once, whether reached from the destructor or otherwise.
    if (m_formDestroyed)
        return;
    m_formDestroyed = true;
    RelatedFieldList.clear();
    // The continue-adding state is saved again, in case the form is destroyed without a close.
    if (MP && ckbContinueEdit)
        WriteModuleRecentValue(MP->ModuleNo, ContinueEditKey, ckbContinueEdit->isChecked() ? QStringLiteral("1")
                                                                                              : QStringLiteral("0"));
}

// ---- the employee's buttons -------------------------------------------------------------------

void TfrmBaseDataEdit::btnGotoRightsClick()
{
    if (!IsControlVisibleEnabled(btnGoto_frmEmployeeModuleOperationRight))
        return;
    // The key is read before closing.
    const QString key = strBasePrivateKeyFieldValue;
    close();
    TModuleClass *rights = Context().State.EmployeeModuleOperationRightModule;
    if (!rights)
        rights = Context().Metadata.Modules.GetModuleByCode(RightsModuleCode);
    // The rights screen opens only for a positive numeric key, and only when the forms service
    // exists.
    if (rights && StrToIntZero(key) > 0 && Context().Forms)
        Context().Forms->OpenFormInMainTab(rights->ModuleCode, key);
}

void TfrmBaseDataEdit::btnIssuePartnerKeyClick()
{
    if (!IsControlVisibleEnabled(btnIssuePartnerKey) || !MP)
        return;
    // Only a stored record has a key to issue for.
    const qint64 recordNo = strBasePrivateKeyFieldValue.toLongLong();
    if (recordNo <= 0) {
        ShowHintMessage(Tx(u"请先保存记录。"));
        return;
    }
    // The user confirms first, because issuing a new key stops the old one from working.
    if (!AskYesNo(Tx(u"发放新的密钥后，对方原来的密钥将不能再使用。") + QStringLiteral("\r\n") + Tx(u"是否继续？")))
        return;
    // An empty key means the call failed.
    const QString key = CallInterfaceIssuePartnerKey(Context().Call, MP->ModuleNo, recordNo);
    if (key.isEmpty())
        return; // the call showed why
    const TModuleFieldClass *keyField = nullptr;
    {
        TModuleFieldClass *found = nullptr;
        const TModuleMetadata &md = Context().Metadata;
        // The caption of the module's partner-key field names where the partner must enter the
        // key; a default text is used when the module has no such field.
        if (md.Fields.FindModuleFieldByUseTypeNo(MP->ModuleNo, 1, md.CodeLists.GetFieldUseTypeNo(QStringLiteral("PartnerKey")),
                                                 found))
            keyField = found;
    }
    const QString caption = keyField ? TranslateText(keyField->FieldCaption) : Tx(u"对方发放的密钥");
    ShowHintMessage(Tx(u"请将以下密钥交给对方，由对方填入其系统中本公司记录的字段：") + QStringLiteral("【") + caption +
                    QStringLiteral("】。") + QStringLiteral("\r\n") + Tx(u"此密钥只显示这一次。") +
                    QStringLiteral("\r\n\r\n") + key);
}

void TfrmBaseDataEdit::btnFinanceFieldListClick()
{
    if (!IsControlVisibleEnabled(btnFinanceFieldList))
        return;
    const TModuleMetadata &md = Context().Metadata;
    TModuleClass *userFields = md.Modules.GetModuleByCode(UserModuleFieldCode);
    TModuleFieldClass *moduleName =
        userFields ? md.Fields.GetModuleField(userFields->ModuleNo, 1, QStringLiteral("ModuleName")) : nullptr;
    TModuleFieldClass *caption =
        userFields ? md.Fields.GetModuleField(userFields->ModuleNo, 1, QStringLiteral("UserFieldCaption")) : nullptr;
    // The caption column is a copy of the user caption field under the name "FieldName".
    TModuleFieldClass fieldName;
    if (caption)
        fieldName = *caption;
    fieldName.FieldName = QStringLiteral("FieldName");
    fieldName.FieldCaption = QStringLiteral("字段名称");
    TModuleFieldClass nameColumn;
    if (moduleName)
        nameColumn = *moduleName;
    else
        nameColumn.FieldName = QStringLiteral("ModuleName");

    // The rows take the structure of the cached user-field table's two columns.
    TBaseDataRecordSet *cached = nullptr;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    // Without the cached user-field table, the columns fall back to wide text of 200 characters.
    if (!cache || !userFields || !cache->GetCachedBaseDataSet(userFields->ModuleNo, cached))
        cached = nullptr;
    std::vector<TFieldDef> defs;
    // Two columns take the cached definitions of ModuleName and UserFieldCaption, renamed
    // ModuleName and FieldName, and are made optional and writable.
    for (const auto &[source, name] : {std::pair{QStringLiteral("ModuleName"), QStringLiteral("ModuleName")},
                                       std::pair{QStringLiteral("UserFieldCaption"), QStringLiteral("FieldName")}}) {
        const TFieldDef *found = cached ? cached->FieldDefs().Find(source) : nullptr;
        TFieldDef def = found ? *found : TFieldDef{};
        if (!found) {
            def.DataType = TFieldType::WideString;
            def.Size = 200;
        }
        def.Name = name;
        def.Required = false;
        def.ReadOnly = false;
        defs.push_back(def);
    }
    TClientDataSet rows;
    CreateDataSetFromDefs(rows, defs);
    // Every non-system module adds one row per finance field: table 1, and table 2 as well when
    // the module has a detail table.
    for (const auto &module : md.Modules.Items()) {
        if (IsSystemModuleNo(module->ModuleNo))
            continue;
        for (int table = 1; table <= (module->DetailTableName.isEmpty() ? 1 : 2); ++table)
            for (TModuleFieldClass *field : md.Fields.TableFields(module->ModuleNo, table)) {
                if (!field->FinanceFieldFlag)
                    continue;
                rows.Append();
                rows.Fields(0).SetAsString(TranslateText(module->ModuleName));
                rows.Fields(1).SetAsString(TranslateText(field->FieldCaption));
                rows.Post();
            }
    }
    rows.First();
    // Shown modally with the two columns, titled with the button's text.
    ShowDataGridModal({&nameColumn, &fieldName}, rows, btnFinanceFieldList->text());
}

// ---- registration ------------------------------------------------------------------------------

void RegisterBaseDataEditScreens(TModuleFormFactory &factory)
{
    // Each screen is registered under its class name with the classes it derives from; the
    // promotion screen lists both TfrmBase and TfrmBaseDataEdit.
    factory.RegisterClass(
        QStringLiteral("TfrmBaseDataEdit"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmBaseDataEdit(context, className);
        },
        {QStringLiteral("TfrmBase")});
    factory.RegisterClass(
        QStringLiteral("TfrmGoodsPromotionSettingEdit"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmGoodsPromotionSettingEdit(context, className);
        },
        {QStringLiteral("TfrmBase"), QStringLiteral("TfrmBaseDataEdit")});
}
