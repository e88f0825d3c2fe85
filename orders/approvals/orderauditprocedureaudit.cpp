/*
 * Shows an order's approval steps and lets the logged-in employee decide the one that waits for
 * them. RefreshView copies the order screen's steps into the view's own dataset, lays out one
 * rounded card per step on a scrolling page, puts a pill marker on the first unapproved step and
 * shows the bottom panel's type, notes, opinion and buttons only when that step's auditor is the
 * current employee. Approve, reject and cancel go to server calls; after a success the order
 * screen is reloaded and the pending list and map badges are told. A single view lives behind a
 * QPointer and is remade when another context asks for it. The entry routines retarget the view or
 * the step editor at an order screen and keep them above that screen's window.
 */
#include "orders/approvals/orderauditprocedureaudit.h"

#include "foundation/datefunctions.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/cache/referenceediting.h"
#include "metadata/core/approvalfieldlists.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/recordview.h"
#include "orders/screen/baseorderform.h"
#include "orders/approvals/mypendingauditprocedureorder.h"
#include "orders/approvals/orderauditprocedureedit.h"
#include "orders/screen/orderworkflowhooks.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "server/approvalcalls.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/map/mapbadges.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/showdatagridform.h"
#include "shell/startup/cachedataservices.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr int FormClientWidth = 1120;
constexpr int OperatingPanelHeight = 160;
constexpr int LabelWidth = 144;
constexpr int LineGap = 8;
constexpr int FirstLineTop = 4;
constexpr int FirstLineHeight = 24;
constexpr int TypeEditWidth = 160;
constexpr int MemoHeight = 80;
constexpr int ButtonWidth = 112;
constexpr int ButtonHeight = 34;
constexpr int LinkWidth = 88;
constexpr int MarkerWidth = 64;
constexpr int MarkerHeight = 32;
constexpr int CardRadius = 32;
constexpr int IconSize = 32;
constexpr int EditImage = 56;
constexpr int ApproveImage = 16;
constexpr int RejectImage = 52;
constexpr int CancelImage = 4;
constexpr int ApprovedMarkImage = 16;
constexpr int ArrowImage = 92;
constexpr int AuditorImage = 268;

// Colour each new card starts with; RefreshView repaints every shown card with the approved or the
// waiting colour.
constexpr TColor CardColor = 0x808080;
constexpr TColor ApprovedCardColor = 0xC0FFC0;
constexpr TColor WaitingCardColor = 0xC8C8C8;

// A panel whose shape is a rounded rectangle: it paints only inside the shape, so the
// corners show what lies behind. A radius as large as the panel's height gives a pill.
class TRoundedPanel final : public TPanel {
public:
    TRoundedPanel(QWidget *parent, int radius) : TPanel(parent), m_radius(radius) { setBevel(false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        // The radius is capped at half the smaller side: the 64×32 marker asks for 32 and gets 16,
        // a full pill.
        const qreal radius = std::min<qreal>(m_radius, std::min(r.width(), r.height()) / 2);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        // A panel with no valid colour set falls back to the palette's button colour.
        p.fillPath(path, color().isValid() ? color() : palette().color(QPalette::Button));
        if (!caption().isEmpty()) {
            p.setPen(fontColor().isValid() ? fontColor() : palette().color(QPalette::WindowText));
            p.setFont(font());
            // Horizontal placement comes from the caption alignment, but the text is always
            // vertically centred on one line.
            p.drawText(rect(), int(captionAlignment() | Qt::AlignVCenter) | Qt::TextSingleLine, caption());
        }
    }

private:
    int m_radius;
};

// The card's edits and memo show the card through them, so its rounded shape stays whole.
void SeeThrough(QWidget *control)
{
    QPalette pal = control->palette();
    // A transparent base lets the card's fill show through; the text is forced black so it stays
    // readable on any card colour.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::black);
    control->setPalette(pal);
    control->setAutoFillBackground(false);
    // A memo paints through its viewport, which has its own palette and fill, so the viewport
    // needs the same treatment.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control)) {
        area->viewport()->setPalette(pal);
        area->viewport()->setAutoFillBackground(false);
    }
}

// Background and text colour of an edit or memo.
void SetColours(QWidget *control, const QColor &background, const QColor &text)
{
    QPalette pal = control->palette();
    pal.setColor(QPalette::Base, background);
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::Text, text);
    control->setPalette(pal);
    // Unlike SeeThrough, the background is painted here, so the given colour actually appears.
    control->setAutoFillBackground(true);
}

bool FlagOf(const TField *field)
{
    // A missing field counts as false; otherwise the value is read according to the field's data
    // type.
    return field && RecordValue::toBool(field->DataType(), field->AsVariant());
}

QString TextOf(const TClientDataSet &ds, const char16_t *name)
{
    const TField *f = ds.FindField(QString::fromUtf16(name));
    // A missing field and a null value both give an empty string.
    return f && !f->IsNull() ? f->AsString() : QString();
}

// The rows with a display column per reference field of the list; without a base-data
// cache (a program on other data services) the rows as they are.
void CopyWithDisplayColumns(TAppContext &context, TClientDataSet &target, TClientDataSet &source,
                            const TOwnedModuleFieldArray &list)
{
    // Display columns need the base-data cache, which only the caching data services carry.
    if (auto *services = dynamic_cast<TCacheDataServices *>(context.DataServices.get())) {
        TModuleFieldClassArray fields;
        for (const auto &f : list)
            fields.push_back(f.get());
        // The target receives the source rows plus a display column for each reference field in
        // the list.
        TReferenceEditing(services->Cache(), nullptr).BuildDataSetWithDisplayColumns(target, source, fields);
    } else {
        // The target is closed first so the plain copy replaces whatever it held before.
        target.Close();
        CopyRowsInto(source, target);
    }
}

qint64 OrderNoOf(const TfrmBaseOrder &screen)
{
    const TClientDataSet *master = screen.dtsMain;
    // No master dataset, a closed one or one without rows gives 0, which every opening routine
    // refuses as no order.
    if (!master || !master->Active() || master->IsEmpty())
        return 0;
    const TField *no = master->FindField(QStringLiteral("OrderNo"));
    return no && !no->IsNull() ? no->AsLargeInt() : 0;
}

bool MasterAudited(const TfrmBaseOrder &screen, const TModuleClass &module)
{
    const TClientDataSet *master = screen.dtsMain;
    // A module with no audit-flag field configured is never treated as audited.
    if (module.AuditFlagField.isEmpty() || !master || !master->Active() || master->IsEmpty())
        return false;
    return FlagOf(master->FindField(module.AuditFlagField));
}

QPointer<TfrmOrderAuditProcedureAudit> &view()
{
    // The QPointer turns null when the view is deleted anywhere, so a later call makes a new one
    // instead of using a dangling pointer.
    static QPointer<TfrmOrderAuditProcedureAudit> form;
    return form;
}

} // namespace

TfrmOrderAuditProcedureAudit::TfrmOrderAuditProcedureAudit(TAppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("frmOrderAuditProcedureAudit"));
    FormCreate();
}

TfrmOrderAuditProcedureAudit::~TfrmOrderAuditProcedureAudit()
{
    // The steps dataset is created without a Qt parent in FormCreate, so it has to be freed here.
    delete DatasetAuditProcedure;
}

void TfrmOrderAuditProcedureAudit::FormCreate()
{
    DatasetAuditProcedure = new TClientDataSet();
    // Height is the bottom panel plus room for two rows of cards and the three margins around
    // them.
    resize(FormClientWidth, OperatingPanelHeight + 2 * PanelHeight + 3 * PanelMargin);
    const int w = FormClientWidth;

    // The bottom-aligned panel holds the decision controls; the scroll box fills whatever space
    // remains above it.
    OperatingPanel =
        CreatePanel(this, this, 0, height() - OperatingPanelHeight, w, OperatingPanelHeight, TAlign::Bottom);
    OperatingPanel->setObjectName(QStringLiteral("OperatingPanel"));
    ScrollContainer =
        CreateScrollBox(this, this, 0, 0, w, height() - OperatingPanelHeight, QString(), TAlign::Client);
    ScrollContainer->setObjectName(QStringLiteral("ScrollContainer"));
    ScrollContainer->setFrameShape(QFrame::NoFrame);
    // Horizontal scrolling is off; RefreshView widens the page to at least the viewport's width
    // instead.
    ScrollContainer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page = new QWidget();
    m_page->setObjectName(QStringLiteral("ScrollPage"));
    // The page starts only one margin tall; RefreshView sets its real height from the number of
    // card rows.
    m_page->resize(w, PanelMargin);
    ScrollContainer->setWidget(m_page);

    const TModuleMetadata &md = m_context.Metadata;
    // Captions come from the approval-step field metadata, and a field that is not found gives an
    // empty caption.
    const auto captionOf = [&md](const QString &name) {
        const TModuleFieldClass *f = FindAuditProcedureField(md, name);
        return f ? TranslateText(f->FieldCaption) : QString();
    };

    // First line: the pending step's type and notes.
    AuditProcedureTypeControlLabel = CreateLabel(
        this, OperatingPanel, 0, FirstLineTop, LabelWidth, FirstLineHeight,
        captionOf(QStringLiteral("AuditProcedureTypeName")), QString(), Qt::AlignRight, {}, false);
    // With these widths the line runs: type edit at 152, notes label at 320, notes edit at 468,
    // 636 wide up to 16 px short of the edge.
    const int typeLeft = LabelWidth + LineGap;
    AuditProcedureTypeControl =
        CreateEdit(this, OperatingPanel, typeLeft, FirstLineTop, TypeEditWidth, FirstLineHeight, 0,
                   QStringLiteral("AuditProcedureTypeControl"), QString(), QString(), QString(), false, true,
                   false, {}, QString());
    const int notesLabelLeft = typeLeft + TypeEditWidth + LineGap;
    NotesControlLabel =
        CreateLabel(this, OperatingPanel, notesLabelLeft, FirstLineTop, LabelWidth, FirstLineHeight,
                    captionOf(QStringLiteral("Remark")), QString(), Qt::AlignRight, {}, false);
    const int notesLeft = notesLabelLeft + LabelWidth + 4;
    NotesControl = CreateEdit(this, OperatingPanel, notesLeft, FirstLineTop, w - 16 - notesLeft,
                              FirstLineHeight, 0, QStringLiteral("NotesControl"), QString(), QString(),
                              QString(), false, true, false, {}, QString());
    SetColours(NotesControl, ToQColor(TColors::BtnFace), ToQColor(TColors::WindowText));

    // Second line: the approver's opinion.
    const int memoTop = FirstLineTop + FirstLineHeight + 4; // the first line's label height + 8
    MemoRemarkLabel = CreateLabel(this, OperatingPanel, 0, memoTop, LabelWidth, FirstLineHeight,
                                  Tx(u"审批意见"), QString(), Qt::AlignRight, {}, false);
    // The memo starts at 152 and is 952 wide, ending 16 px before the right edge.
    MemoRemark = CreateMemo(this, OperatingPanel, LabelWidth + LineGap, memoTop, w - LabelWidth - 24,
                            MemoHeight, 0, false);
    MemoRemark->setObjectName(QStringLiteral("MemoRemark"));
    MemoRemark->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The button line, centred in the space below the memo.
    const int memoBottom = memoTop + MemoHeight;
    // The memo ends at 32 + 80 = 112, so the buttons sit at 112 + (160 − 112 − 34) / 2 = 119.
    const int buttonTop = memoBottom + (OperatingPanelHeight - memoBottom - ButtonHeight) / 2;
    // Approve is centred at 504; reject is 128 to its left at 376, cancel-approve just to its
    // right at 624, the edit button at the far left and the record link at 1024.
    const int approveLeft = (w - ButtonWidth) / 2;
    btnEditOrderAuditProcedure = CreateButton(
        this, OperatingPanel, 8, buttonTop, ButtonWidth, ButtonHeight,
        Tx(u"修改") + QStringLiteral("【") + Tx(u"审核流程") + QStringLiteral("】"), QString(),
        [this](QObject *) { btnEditOrderAuditProcedureOnClick(); }, EditImage, false);
    btnEditOrderAuditProcedure->setObjectName(QStringLiteral("btnEditOrderAuditProcedure"));
    btnApprove = CreateButton(
        this, OperatingPanel, approveLeft, buttonTop, ButtonWidth, ButtonHeight, Tx(u"批准"), QString(),
        [this](QObject *) { btnApproveOnClick(); }, ApproveImage, true);
    btnApprove->setObjectName(QStringLiteral("btnApprove"));
    btnReject = CreateButton(
        this, OperatingPanel, approveLeft - 128, buttonTop, ButtonWidth, ButtonHeight, Tx(u"驳回"), QString(),
        [this](QObject *) { btnRejectOnClick(); }, RejectImage, false);
    btnReject->setObjectName(QStringLiteral("btnReject"));
    btnCancelApprove = CreateButton(
        this, OperatingPanel, approveLeft + ButtonWidth + 8, buttonTop, ButtonWidth, ButtonHeight,
        Tx(u"取消") + QStringLiteral("【") + Tx(u"批准") + QStringLiteral("】"), QString(),
        [this](QObject *) { btnCancelApproveOnClick(); }, CancelImage, true);
    btnCancelApprove->setObjectName(QStringLiteral("btnCancelApprove"));
    // The label works as a link: it has a click handler, and an underline, blue text and a hand
    // cursor added below.
    lblAuditRecord = CreateLabel(
        this, OperatingPanel, w - LinkWidth - 8, buttonTop, LinkWidth, ButtonHeight,
        QStringLiteral("【") + Tx(u"审核") + QStringLiteral("】") + Tx(u"记录"), QString(), Qt::AlignCenter,
        [this](QObject *) { btnOpenDetailOnClick(); }, false);
    lblAuditRecord->setObjectName(QStringLiteral("lblAuditRecord"));
    QFont linkFont = lblAuditRecord->font();
    linkFont.setUnderline(true);
    lblAuditRecord->setFont(linkFont);
    lblAuditRecord->setFontColor(ToQColor(TColors::Blue));
    lblAuditRecord->setCursor(Qt::PointingHandCursor);

    // The marker of the pending step: red with white text until a step type colours it.
    auto *marker = new TRoundedPanel(m_page, MarkerHeight);
    marker->setObjectName(QStringLiteral("ApprovalPendingControl"));
    marker->setGeometry(0, 0, MarkerWidth, MarkerHeight);
    marker->setCaption(Tx(u"待审批"));
    marker->setColor(ToQColor(TColors::Red));
    marker->setFontColor(ToQColor(TColors::White));
    marker->hide();
    ApprovalPendingControl = marker;

    InitGeneralForm(this);
}

void TfrmOrderAuditProcedureAudit::EnsureCards(int count)
{
    // Cards are only ever added, never removed; RefreshView hides the ones beyond the current
    // number of steps.
    while (int(RecordPanelList.size()) < count) {
        const int i = int(RecordPanelList.size());
        // Cards fill rows of PanelCountPerRow; each column step also leaves IconSize for the
        // arrow, so card PanelCountPerRow starts the second row at the first column.
        const int left = PanelMargin + (i % PanelCountPerRow) * (PanelWidth + PanelMargin + IconSize);
        const int top = PanelMargin + (i / PanelCountPerRow) * (PanelHeight + PanelMargin);
        auto *card = new TRoundedPanel(m_page, CardRadius);
        card->setObjectName(QStringLiteral("RecordPanel%1").arg(i + 1));
        card->setGeometry(left, top, PanelWidth, PanelHeight);
        card->setColor(ToQColor(CardColor));
        // The department and auditor edits share the card width minus 48, with the person icon
        // placed between them.
        const int editWidth = (PanelWidth - 48) / 2;
        const auto cardEdit = [&](int x) {
            QLineEdit *e = CreateEdit(this, card, x, 12, editWidth, 16, 0, QString(), QString(), QString(),
                                      QString(), false, true, false, {}, QString());
            e->setFrame(false);
            e->setAlignment(Qt::AlignCenter);
            SeeThrough(e);
            return e;
        };
        QLineEdit *department = cardEdit(4);
        TImage *person = CreateImage(this, card, 96, 4, IconSize, IconSize, QString(), QString());
        LoadIconToImage(person, AuditorImage);
        QLineEdit *auditor = cardEdit(128);
        QPlainTextEdit *history = CreateMemo(this, card, 4, 40, 216, 84, 0, true);
        history->setFrameShape(QFrame::NoFrame);
        SeeThrough(history);
        // The approved mark and the arrow sit on the page rather than the card, so the mark can
        // stick out over the card's corner and the arrow can sit in the gap between cards.
        TImage *mark = CreateImage(this, m_page, left + PanelWidth - 16, top - 16, IconSize, IconSize,
                                   QString(), QString());
        LoadIconToImage(mark, ApprovedMarkImage);
        // The arrow is centred vertically in the gap to the right of the card.
        TImage *arrow = CreateImage(this, m_page, left + PanelWidth + PanelMargin / 2,
                                    top + PanelHeight / 2 - 16, IconSize, IconSize, QString(), QString());
        LoadIconToImage(arrow, ArrowImage);
        mark->setObjectName(QStringLiteral("AuditFlagControl%1").arg(i + 1));
        arrow->setObjectName(QStringLiteral("ArrowControl%1").arg(i + 1));
        // All six lists grow together, so index i means the same step in each of them.
        RecordPanelList.push_back(card);
        AuditFlagControlList.push_back(mark);
        ArrowControlList.push_back(arrow);
        DepartmentControlList.push_back(department);
        AuditorControlList.push_back(auditor);
        RemarkControlList.push_back(history);
    }
}

int TfrmOrderAuditProcedureAudit::VerticalScrollRange() const
{
    // Before FormCreate has made the page the range is 0.
    return m_page ? m_page->height() : 0;
}

QString TfrmOrderAuditProcedureAudit::StepHistoryText(const TClientDataSet &steps)
{
    const TField *auditDate = steps.FindField(QStringLiteral("AuditDate"));
    const TField *rejectDate = steps.FindField(QStringLiteral("RejectDate"));
    // A step counts as approved when its approval date is set.
    const bool approved = auditDate && !auditDate->IsNull();
    QString text;
    // Each entry starts with a line break, so a non-empty history begins with an empty line.
    if (approved)
        text = QStringLiteral("\r\n【") + Tx(u"批准") + QStringLiteral("】") +
               DateTimeToText(auditDate->AsDateTime()) + u' ' + TextOf(steps, u"AuditRemark");
    if (rejectDate && !rejectDate->IsNull()) {
        const QString rejection = QStringLiteral("\r\n【") + Tx(u"驳回") + QStringLiteral("】") +
                                  TextOf(steps, u"RejectEmployeeName") + u' ' +
                                  DateTimeToText(rejectDate->AsDateTime()) + u' ' +
                                  TextOf(steps, u"RejectRemark");
        // With both dates present the later event goes last: approved on day 2 and rejected on day
        // 3 gives the approval then the rejection. auditDate is read here only when approved is
        // true, so it is set.
        if (!approved || rejectDate->AsDateTime() > auditDate->AsDateTime())
            text += rejection;
        else
            text = rejection + text;
    }
    return text;
}

void TfrmOrderAuditProcedureAudit::RefreshView()
{
    TClientDataSet &steps = *DatasetAuditProcedure;
    // The steps are copied again on every refresh; with no order screen or a closed steps dataset
    // the copy is closed, rows is 0 and every card is hidden.
    if (OrderForm && OrderForm->DatasetProcedure && OrderForm->DatasetProcedure->Active())
        CopyWithDisplayColumns(m_context, steps, *OrderForm->DatasetProcedure,
                               m_context.Metadata.AuditProcedureFieldList);
    else
        steps.Close();
    const int rows = steps.Active() ? steps.RecordCount() : 0;

    EnsureCards(rows);
    for (int i = 0; i < int(RecordPanelList.size()); ++i) {
        const bool shown = i < rows;
        RecordPanelList[size_t(i)]->setVisible(shown);
        AuditFlagControlList[size_t(i)]->setVisible(shown);
        // Arrows join neighbouring shown cards, so the last shown card gets none.
        ArrowControlList[size_t(i)]->setVisible(shown && i < rows - 1);
    }
    // Rounded-up division: 5 steps at 4 per row give 2 card rows.
    const int rowCount = (rows + PanelCountPerRow - 1) / PanelCountPerRow;
    // The width never drops below the viewport's, so the page always covers the visible area.
    m_page->resize(std::max(m_page->width(), ScrollContainer->viewport()->width()),
                   rowCount * (PanelHeight + PanelMargin) + PanelMargin);

    // Marker, last approver and own-turn flag are reset before each pass, so values from a
    // previous order cannot survive.
    ApprovalPendingControl->hide();
    m_lastApprovedAuditorNo = 0;
    m_ownTurn = false;
    bool pendingFound = false;
    const int me = m_context.Call.CurrentEmployeeNo;
    int i = 0;
    if (rows > 0) {
        // Bound controls are frozen while the cursor walks the rows; the cursor goes back to the
        // first row before they are released.
        steps.DisableControls();
        for (steps.First(); !steps.Eof(); steps.Next(), ++i) {
            TPanel *card = RecordPanelList[size_t(i)];
            const bool approved = FlagOf(steps.FindField(QStringLiteral("AuditFlag")));
            const TField *auditorNo = steps.FindField(QStringLiteral("AuditorNo"));
            const int auditor = auditorNo && !auditorNo->IsNull() ? auditorNo->AsInteger() : 0;
            if (approved) {
                card->setColor(ToQColor(ApprovedCardColor));
                // Updated on every approved row, so after the loop it holds the auditor of the
                // last approved step in dataset order.
                m_lastApprovedAuditorNo = auditor;
            } else {
                card->setColor(ToQColor(WaitingCardColor));
                // Only the first waiting step gets the marker and fills the bottom panel; later
                // waiting steps are only coloured.
                if (!pendingFound) {
                    pendingFound = true;
                    const QRect r = card->geometry();
                    // The marker overlaps the card's top-right corner: 32 px in from the right
                    // edge and 16 px above the top.
                    ApprovalPendingControl->move(r.x() + r.width() - 32, r.y() - 16);
                    ApprovalPendingControl->show();
                    ApprovalPendingControl->raise();
                    // A step with no auditor (0) is never the current employee's turn.
                    m_ownTurn = auditor != 0 && auditor == me;
                    const QString typeName = TextOf(steps, u"AuditProcedureTypeName");
                    AuditProcedureTypeControl->setText(typeName);
                    const TField *colour = steps.FindField(QStringLiteral("BackgroundColor"));
                    const bool coloured = colour && !colour->IsNull();
                    // A stored colour is taken as a TColor value; without one the button face
                    // colour is used, with text in a colour that contrasts with it.
                    const TColor background =
                        coloured ? TColor(colour->AsVariant().toLongLong()) : TColors::BtnFace;
                    SetColours(AuditProcedureTypeControl, ToQColor(background),
                               ToQColor(GetContrastTextColor(ColorToRGB(background))));
                    // With no step colour the marker stays red, its text again picked to contrast.
                    const TColor markerColour = coloured ? background : TColors::Red;
                    ApprovalPendingControl->setColor(ToQColor(markerColour));
                    ApprovalPendingControl->setFontColor(ToQColor(GetContrastTextColor(markerColour)));
                    // The approve button takes the step type's name, or the plain approve caption
                    // when the type has no name.
                    btnApprove->setText(typeName.isEmpty() ? Tx(u"批准") : typeName);
                    NotesControl->setText(TextOf(steps, u"Remark"));
                }
            }
            AuditFlagControlList[size_t(i)]->setVisible(approved);
            AuditFlagControlList[size_t(i)]->raise();
            DepartmentControlList[size_t(i)]->setText(TextOf(steps, u"AuditorDepartmentName"));
            AuditorControlList[size_t(i)]->setText(TextOf(steps, u"AuditorName"));
            QPlainTextEdit *memo = RemarkControlList[size_t(i)];
            QString history = StepHistoryText(steps);
            history.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            memo->setPlainText(history);
            // A scroll bar only when the lines need more room than the memo has.
            const int lines = int(history.count(u'\n')) + 1;
            // The estimate allows pointSize × 2 pixels per line: at point size 9 and height 84,
            // five lines need 90, so the bar is always shown.
            memo->setVerticalScrollBarPolicy(memo->height() < lines * memo->font().pointSize() * 2
                                                 ? Qt::ScrollBarAlwaysOn
                                                 : Qt::ScrollBarAlwaysOff);
        }
        // The cursor is returned to the first row.
        steps.First();
        steps.EnableControls();
    }
    ApprovalPendingControl->raise();

    // The decision controls appear only on the employee's own turn; when there is no waiting step
    // they stay hidden with their last texts.
    for (QWidget *control : {static_cast<QWidget *>(AuditProcedureTypeControlLabel),
                             static_cast<QWidget *>(AuditProcedureTypeControl),
                             static_cast<QWidget *>(NotesControlLabel), static_cast<QWidget *>(NotesControl),
                             static_cast<QWidget *>(MemoRemarkLabel), static_cast<QWidget *>(MemoRemark),
                             static_cast<QWidget *>(btnApprove), static_cast<QWidget *>(btnReject)})
        control->setVisible(m_ownTurn);
    // Cancel is offered only to the auditor of the last approved step, and only while the order
    // itself is not audited.
    btnCancelApprove->setVisible(m_lastApprovedAuditorNo != 0 && m_lastApprovedAuditorNo == me &&
                                 !OrderAuditFlag);
}

void TfrmOrderAuditProcedureAudit::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows started by the program run FormShow; a window the system restores, for example
    // after minimising, is not reloaded.
    if (!event->spontaneous())
        FormShow();
}

void TfrmOrderAuditProcedureAudit::FormShow()
{
    // The title joins the module name, the order number and the approval-process caption; with no
    // module the name part is empty.
    setWindowTitle(QStringLiteral("【") + (MP ? TranslateText(MP->ModuleName) : QString()) +
                   QStringLiteral("】 ") + QString::number(OrderNo) + QStringLiteral(" - ") +
                   Tx(u"审核流程"));
    RefreshView();
    // Once the order is audited its steps can no longer be edited from here.
    btnEditOrderAuditProcedure->setVisible(!OrderAuditFlag);
}

void TfrmOrderAuditProcedureAudit::btnEditOrderAuditProcedureOnClick()
{
    // The visibility check ignores clicks that reach a hidden or disabled button.
    if (!IsControlVisibleEnabled(btnEditOrderAuditProcedure) || !OrderForm || !MP ||
        !OrderForm->DatasetProcedure)
        return;
    OpenProcedureEditor(*OrderForm, *MP, *OrderForm->DatasetProcedure, OrderNo);
}

void TfrmOrderAuditProcedureAudit::Decide(TButton *button, bool approve)
{
    // The check ignores clicks on a hidden button, as happens whenever it is not the employee's
    // turn.
    if (!IsControlVisibleEnabled(button) || !MP)
        return;
    // The server receives the opinion trimmed of surrounding whitespace.
    const QString remark = MemoRemark->toPlainText().trimmed();
    const int employee = m_context.Call.CurrentEmployeeNo;
    const qint32 result = approve ? CallInterfaceOrderAuditProcedure_Approve(m_context.Call, MP->ModuleNo,
                                                                             OrderNo, employee, remark)
                                  : CallInterfaceOrderAuditProcedure_Reject(m_context.Call, MP->ModuleNo,
                                                                            OrderNo, employee, remark);
    // A non-zero result is an error code, shown as the server's hint text; the window stays open
    // and keeps the typed opinion.
    if (result != 0) {
        ShowErrorMessage(GetInterfaceHintText(m_context.Call, result));
        return;
    }
    ShowFloatMessage(button->text() + QStringLiteral("：") + Tx(u"成功。"));
    // The opinion is cleared before closing so the next decision starts empty; the order screen
    // and the pending lists are refreshed only after the window is closed.
    MemoRemark->clear();
    close();
    if (OrderForm)
        RefreshOrderForm(*OrderForm);
    ApprovalsChanged();
}

void TfrmOrderAuditProcedureAudit::ApprovalsChanged()
{
    // What waits for approval, on the main window's badges and the maps', follows the decision.
    RefreshMyPendingAuditOrders();
    // Map badges are refreshed only for modules that require approval.
    if (MP && MP->RequireAudit)
        RefreshMapBadgesForModule(m_context, MP->ModuleNo);
}

void TfrmOrderAuditProcedureAudit::btnApproveOnClick()
{
    Decide(btnApprove, true);
}

void TfrmOrderAuditProcedureAudit::btnRejectOnClick()
{
    Decide(btnReject, false);
}

void TfrmOrderAuditProcedureAudit::btnCancelApproveOnClick()
{
    // The visibility check ignores a click on the hidden cancel button.
    if (!IsControlVisibleEnabled(btnCancelApprove) || !MP)
        return;
    const qint32 result = CallInterfaceOrderAuditProcedure_CancelApprove(
        m_context.Call, MP->ModuleNo, OrderNo, m_context.Call.CurrentEmployeeNo);
    if (result != 0) {
        ShowErrorMessage(GetInterfaceHintText(m_context.Call, result));
        return;
    }
    ShowFloatMessage(btnCancelApprove->text() + QStringLiteral("：") + Tx(u"成功。"));
    // The pending lists are told before the view decides whether to close or redraw.
    ApprovalsChanged();
    // Without an order screen there is nothing to reload the steps from, so the window just
    // closes.
    if (!OrderForm) {
        close();
        return;
    }
    // A screen being edited keeps its edits and the steps it loaded: the view would show
    // steps the server no longer holds, so it goes after the screen's hint.
    const bool editing = OrderForm->OrderIsInEditing();
    RefreshOrderForm(*OrderForm);
    if (editing) {
        close();
        return;
    }
    // The order screen is not being edited, so the view redraws from the steps the reload brought.
    RefreshView();
}

void TfrmOrderAuditProcedureAudit::btnOpenDetailOnClick()
{
    if (!IsControlVisibleEnabled(lblAuditRecord) || !MP)
        return;
    // The records dataset is local and freed when the click handler returns.
    TClientDataSet fetched;
    CallInterfaceGetOrderAuditProcedureRecordData(m_context.Call, fetched, MP->ModuleNo, OrderNo);
    // When the call leaves nothing open there is nothing to show, and no message appears.
    if (!fetched.Active())
        return;
    const TOwnedModuleFieldArray &list = m_context.Metadata.AuditRecordFieldList;
    TClientDataSet shown;
    // The grid gets the rows with display columns and the same field list, titled with the link's
    // caption.
    CopyWithDisplayColumns(m_context, shown, fetched, list);
    TModuleFieldClassArray fields;
    for (const auto &f : list)
        fields.push_back(f.get());
    ShowDataGrid(fields, shown, lblAuditRecord->text());
}

// ---- the one view and the entry routines ---------------------------------------------------

TfrmOrderAuditProcedureAudit &OrderAuditProcedureView(TAppContext &context)
{
    // A view made for another context is deleted and a new one made, so the one view always
    // belongs to the last context that asked.
    if (view() && &view()->Context() != &context)
        delete view().data();
    if (!view())
        view() = new TfrmOrderAuditProcedureAudit(context);
    return *view();
}

TfrmOrderAuditProcedureAudit *ExistingOrderAuditProcedureView()
{
    return view();
}

void FreeOrderAuditProcedureForms()
{
    // Deleting a null pointer does nothing, so this works whether or not the forms exist.
    delete view().data();
    delete ExistingOrderAuditProcedureEditor();
}

namespace {

// The window stays above the order screen's window, as a dialog of it: a picker it opens
// and closes gives the focus back to the main window, which must not cover it then.
void KeepAboveOrderScreen(QWidget &window, TfrmBaseOrder &orderForm)
{
    QWidget *owner = orderForm.window();
    // An order screen with no window, or one inside this same window, leaves the window as it is.
    if (!owner || owner == &window)
        return;
    // Window managers keep only dialogs above the window they belong to.
    if (window.windowType() != Qt::Dialog)
        window.setWindowFlags((window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // Creating native handles for both windows makes windowHandle() return a handle, which the
    // transient parent needs.
    window.winId();
    owner->winId();
    if (QWindow *handle = window.windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

} // namespace

bool OpenProcedureEditor(TfrmBaseOrder &orderForm, TModuleClass &module, TClientDataSet &steps,
                         qint64 orderNo)
{
    // Order numbers of 0 and below are refused, including the 0 that OrderNoOf gives when there is
    // no order.
    if (orderNo <= 0)
        return false;
    TfrmOrderAuditProcedureEdit &editor = OrderAuditProcedureEditor(orderForm.Context());
    RefreshOrderForm(orderForm);
    // A visible editor is closed before it is pointed at another order.
    if (editor.isVisible())
        editor.close();
    editor.OrderForm = &orderForm;
    editor.MP = &module;
    editor.OrderNo = orderNo;
    // The editor keeps a pointer to the order screen's steps, not a copy of them.
    editor.DatasetProcedure = &steps;
    KeepAboveOrderScreen(editor, orderForm);
    editor.show();
    editor.raise();
    return true;
}

bool OpenApprovalView(TfrmBaseOrder &orderForm, TModuleClass &module, qint64 orderNo)
{
    // Same rule as the other routines: orders below 1 are refused.
    if (orderNo < 1)
        return false;
    TfrmOrderAuditProcedureAudit &form = OrderAuditProcedureView(orderForm.Context());
    // Closing first makes the following show() a program-started show, so FormShow runs and the
    // view reloads.
    if (form.isVisible())
        form.close();
    // The destroyed-handler is moved only when the screen changes, so the same screen never gets a
    // second connection.
    if (form.OrderForm != &orderForm) {
        if (form.OrderForm)
            QObject::disconnect(form.OrderForm, nullptr, &form, nullptr);
        // A screen that goes away takes the view's hold on it with it.
        QObject::connect(&orderForm, &QObject::destroyed, &form, [f = &form] {
            // The view drops the pointer to the vanished screen and closes.
            f->OrderForm = nullptr;
            f->close();
        });
    }
    // The opinion is cleared only when the screen or order changes; reopening the same order keeps
    // an opinion not yet sent.
    if (form.OrderForm != &orderForm || form.OrderNo != orderNo)
        form.MemoRemark->clear();
    form.OrderForm = &orderForm;
    form.MP = &module;
    form.OrderNo = orderNo;
    // The audited flag is read once per opening, from the screen's master row.
    form.OrderAuditFlag = MasterAudited(orderForm, module);
    KeepAboveOrderScreen(form, orderForm);
    form.show();
    form.raise();
    form.activateWindow();
    return true;
}

bool OpenOrderAuditProcedure(TfrmBaseOrder &orderForm, TModuleClass &module, qint64 orderNo)
{
    if (orderNo <= 0)
        return false;
    TClientDataSet *steps = orderForm.DatasetProcedure;
    if (!steps)
        return false;
    // The editor opens first; it is closed again once the approval view takes over an order that
    // already has steps, so an order without steps is left in the editor.
    OpenProcedureEditor(orderForm, module, *steps, orderNo);
    if (steps->Active() && steps->RecordCount() > 0) {
        OpenApprovalView(orderForm, module, orderNo);
        if (TfrmOrderAuditProcedureEdit *editor = ExistingOrderAuditProcedureEditor())
            editor->close();
    }
    return true;
}

void RefreshOrderForm(TfrmBaseOrder &orderForm)
{
    // The refresh button is hidden while the order is edited: the reload does not happen and
    // the screen says why.
    orderForm.ShowHint_IfInEditing();
    // The refresh button is passed as the click's sender.
    orderForm.btnRefreshClick(orderForm.btnRefresh);
}

void InstallOrderAuditProcedureHooks()
{
    // A screen without a module is ignored, and OrderNoOf's 0 makes the open routine refuse a
    // screen that has no order.
    OrderWorkflowHooks().OpenOrderAuditProcedure = [](TfrmBaseOrder &screen) {
        if (screen.MP)
            OpenOrderAuditProcedure(screen, *screen.MP, OrderNoOf(screen));
    };
}
