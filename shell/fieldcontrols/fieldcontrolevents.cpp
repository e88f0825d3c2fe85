/*
 * Gives module-field controls the event handlers Qt widgets lack: one filter object per control,
 * found among its children, holds the double-click, enter, leave and right-click handlers and a
 * pop-up menu. Field handlers get their field from the sender's help-context object and their data
 * through its data link, edit the record, and post it only when it was being edited.
 * AttachSearchOperatorMenu tags each menu with its control; SetOperatorType reads that tag back,
 * and ChosenSearchOperator reads the checked item's data. Without an attached menu,
 * ChosenSearchOperator returns empty. The report group-by row wraps its check boxes across the
 * panel width.
 */
#include "shell/fieldcontrols/fieldcontrolevents.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/filedialogs.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbimage.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "shell/appcontext.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/shelltext.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

namespace {

// The handlers Qt widgets lack as properties: double click, pointer enter and leave, and
// the right click, held by one filter per control.
class TControlEventFilter final : public QObject {
public:
    // The filter is a child of the control, so it is deleted with it, and it installs itself at
    // once.
    explicit TControlEventFilter(QWidget *control) : QObject(control) { control->installEventFilter(this); }

    // Reuses an existing filter, so repeated setters share one filter and each setter replaces
    // only its own handler.
    static TControlEventFilter *of(QWidget *control)
    {
        for (QObject *child : control->children())
            if (auto *f = dynamic_cast<TControlEventFilter *>(child))
                return f;
        return new TControlEventFilter(control);
    }

    TNotifyEvent dblClick, enter, leave;
    std::function<void(QObject *, const QPoint &)> contextPopup;
    // QPointer goes null when the menu is destroyed, so a right click never pops up a deleted
    // menu.
    QPointer<QMenu> menu;

protected:
    // Returning true consumes the event. A double click or right click is consumed only when
    // something handles it; enter and leave always pass on to the widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            if (dblClick) {
                runGuarded([&] { dblClick(watched); });
                return true;
            }
            break;
        case QEvent::Enter:
            if (enter)
                runGuarded([&] { enter(watched); });
            break;
        case QEvent::Leave:
            if (leave)
                runGuarded([&] { leave(watched); });
            break;
        case QEvent::ContextMenu: {
            const QPoint global = static_cast<QContextMenuEvent *>(event)->globalPos();
            // A context-popup handler takes precedence over the attached menu.
            if (contextPopup) {
                runGuarded([&] { contextPopup(watched, global); });
                return true;
            }
            if (menu) {
                menu->popup(global);
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
};

TModuleFieldClass *fieldOf(const QObject *control)
{
    return HelpContextObject<TModuleFieldClass>(control);
}

// Only these two control types carry a data link; for any other sender the colour button only
// repaints.
TFieldDataLink *dataLinkOf(QObject *control)
{
    if (auto *e = qobject_cast<TDBButtonEdit *>(control))
        return e->dataLink();
    if (auto *i = qobject_cast<TDBImage *>(control))
        return i->dataLink();
    return nullptr;
}

// After a value went in: an edited record is posted at once, an inserted one stays open
// for the rest of its input.
void postWhenEditing(TFieldDataLink *link)
{
    // Posts only in Edit state; an inserted record, or a link without a data source or data set,
    // is left as it is.
    TClientDataSet *ds = link->dataSource() ? link->dataSource()->dataSet() : nullptr;
    if (ds && ds->State() == TDataSetState::Edit)
        ds->Post();
}

// "jpg, png" gives the filter "(*.jpg *.png)"; empty items are skipped and spaces trimmed.
QString defaultPictureFile(const QString &fileTypes)
{
    QStringList patterns;
    for (const QString &t : fileTypes.split(u',', Qt::SkipEmptyParts))
        patterns << QStringLiteral("*.") + t.trimmed();
    return AskOpenFileName(QApplication::activeWindow(), QString(), QString(),
                           QStringLiteral("(") + patterns.join(u' ') + QStringLiteral(")"));
}

} // namespace

void SetOnDblClick(QWidget *control, TNotifyEvent handler)
{
    if (control)
        TControlEventFilter::of(control)->dblClick = std::move(handler);
}

// Unlike the setters, this only looks up the filter and never creates one; no filter gives an
// empty handler.
TNotifyEvent OnDblClick(const QWidget *control)
{
    if (!control)
        return {};
    for (QObject *child : control->children())
        if (auto *f = dynamic_cast<TControlEventFilter *>(child))
            return f->dblClick;
    return {};
}

void SetOnMouseEnterLeave(QWidget *control, TNotifyEvent enter, TNotifyEvent leave)
{
    if (!control)
        return;
    TControlEventFilter *f = TControlEventFilter::of(control);
    f->enter = std::move(enter);
    f->leave = std::move(leave);
}

void SetOnContextPopup(QWidget *control, std::function<void(QObject *, const QPoint &)> handler)
{
    if (control)
        TControlEventFilter::of(control)->contextPopup = std::move(handler);
}

void SetControlPopupMenu(QWidget *control, QMenu *menu)
{
    if (control)
        TControlEventFilter::of(control)->menu = menu;
}

// Also lookup only: a control without a filter has no menu.
QMenu *ControlPopupMenu(const QWidget *control)
{
    if (!control)
        return nullptr;
    for (QObject *child : control->children())
        if (auto *f = dynamic_cast<TControlEventFilter *>(child))
            return f->menu;
    return nullptr;
}

void TModuleFormControlEvent::CaptionControlOnMouseEnter(QObject *sender)
{
    if (auto *label = qobject_cast<TLabel *>(sender))
        label->setOpaque(true);
}

void TModuleFormControlEvent::CaptionControlOnMouseLeave(QObject *sender)
{
    if (auto *label = qobject_cast<TLabel *>(sender))
        label->setOpaque(false);
}

void TModuleFormControlEvent::DBImageOnClick(QObject *sender)
{
    auto *image = qobject_cast<TDBImage *>(sender);
    const TModuleFieldClass *field = fieldOf(sender);
    if (!image || !field || field->FileType.isEmpty())
        return;
    // The seam, when set, replaces the file dialog.
    const auto &select = ModuleFieldControlSeams().SelectPictureFile;
    const QString file = select ? select(field->FileType) : defaultPictureFile(field->FileType);
    if (file.isEmpty())
        return;
    // The chosen file must have one of the field's types, compared case-insensitively: "a.PNG"
    // passes for "jpg,png", "a.gif" does not.
    const QString suffix = QFileInfo(file).suffix();
    bool accepted = false;
    for (const QString &t : field->FileType.split(u',', Qt::SkipEmptyParts))
        accepted = accepted || t.trimmed().compare(suffix, Qt::CaseInsensitive) == 0;
    if (!accepted)
        return;
    QPixmap picture;
    if (!picture.load(file))
        return;
    TFieldDataLink *link = image->dataLink();
    // Nothing is stored unless the record can be put into editing.
    if (!link->edit())
        return;
    if (image->storePicture(picture))
        postWhenEditing(link);
}

void TModuleFormSearchClass::SetOperatorType(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    auto *menu = item ? qobject_cast<QMenu *>(item->parent()) : nullptr;
    // The sender must be an action whose parent is a menu, as AttachSearchOperatorMenu makes them.
    if (!menu)
        return;
    // The menu knows the control it was attached to, prefix and all.
    auto *control = TagObject<QWidget>(menu);
    // AttachSearchOperatorMenu tagged the menu with the control it belongs to.
    if (!control)
        return;
    SetTextHint(control, Hint(item));
    // Unchecking every item before checking this one keeps a single checked item for
    // ChosenSearchOperator to read.
    for (QAction *a : menu->actions())
        a->setChecked(false);
    item->setChecked(true);
    auto *edit = qobject_cast<QLineEdit *>(control);
    // Only a line edit that already holds text reruns its change handler, so the search uses the
    // new operator. An empty edit only gets the new placeholder.
    if (edit && !edit->text().isEmpty())
        if (const TNotifyEvent change = OnChange(control))
            change(control);
}

bool SelectColor(QColor &colour)
{
    if (const auto &select = ModuleFieldControlSeams().SelectColor)
        return select(colour);
    const QColor chosen = QColorDialog::getColor(colour, QApplication::activeWindow());
    if (!chosen.isValid())
        return false;
    colour = chosen;
    return true;
}

void TColorControlClass::DBButtonEditSelectColor(QObject *sender)
{
    const TModuleFieldClass *field = fieldOf(sender);
    auto *control = qobject_cast<QWidget *>(sender);
    if (!field || field->ReadOnlyFlag || !control)
        return;
    // The dialog starts from the colour the control currently shows.
    QColor colour = control->palette().color(QPalette::Base);
    if (!SelectColor(colour))
        return;
    // Without a link only the control is repainted; a failed edit leaves the palette unchanged.
    if (TFieldDataLink *link = dataLinkOf(sender)) {
        if (!link->edit())
            return;
        if (TField *f = link->field())
            f->SetAsInteger(FromQColor(colour));
        postWhenEditing(link);
    }
    QPalette pal = control->palette();
    pal.setColor(QPalette::Base, colour);
    control->setPalette(pal);
}

bool TryGetColorFromField(const TField &field, TColor &colour)
{
    if (field.IsNull())
        return false;
    colour = TColor(field.AsInteger());
    return true;
}

QString GetOperatorTypeCaption(TAppContext &context, int operatorTypeNo)
{
    // The code is the fallback when there are no data services, no cached record, no such column,
    // or an empty name.
    const QString code = context.Metadata.CodeLists.GetOperatorTypeName(operatorTypeNo);
    const QString moduleCode = QStringLiteral("frmOperatorType");
    if (context.DataServices) {
        if (TClientDataSet *ds = context.DataServices->LocateCachedRecord(moduleCode, QString::number(operatorTypeNo))) {
            const TModuleClass *module = context.Metadata.Modules.GetModuleByCode(moduleCode);
            // The name column is the module's primary name field, or "OperatorTypeName" when there
            // is none.
            const QString column = module && !module->PrimaryNameField.isEmpty() ? module->PrimaryNameField
                                                                                 : QStringLiteral("OperatorTypeName");
            if (const TField *f = ds->FindField(column); f && !f->AsString().isEmpty())
                return f->AsString();
        }
    }
    return code;
}

QMenu *AttachSearchOperatorMenu(TAppContext &context, QWidget *form, TModuleFieldClass *field,
                                const QString &prefix)
{
    if (!form || !field)
        return nullptr;
    auto *control = qobject_cast<QWidget *>(FindOwnedComponent(form, GetModuleFieldControlName(*field, prefix)));
    if (!control)
        return nullptr;
    QMenu *menu = CreatePopupMenu(form);
    SetTagObject<QWidget>(menu, control);
    // If the field's own operator code is none of these four, no item starts checked and
    // ChosenSearchOperator returns empty.
    for (const char *op : {"=", "ABC****", "**ABC**", "<>"}) {
        const QString code = QString::fromLatin1(op);
        const int no = context.Metadata.CodeLists.GetOperatorTypeNo(code);
        const QString caption = GetOperatorTypeCaption(context, no);
        auto *item = new QAction(caption.isEmpty() ? code : caption, menu);
        item->setCheckable(true);
        item->setChecked(code == field->OperatorTypeCode);
        SetTag(item, no);
        item->setData(code); // what the search condition reads back
        SetHint(item, caption.isEmpty() ? code : caption);
        SetHelpContextObject(item, field);
        // With the item as the connection context, the connection ends when the item is deleted.
        QObject::connect(item, &QAction::triggered, item,
                         [item] { runGuarded([&] { TModuleFormSearchClass::SetOperatorType(item); }); });
        menu->addAction(item);
    }
    SetControlPopupMenu(control, menu);
    return menu;
}

QString ChosenSearchOperator(const QWidget *control)
{
    if (const QMenu *menu = ControlPopupMenu(control))
        for (const QAction *item : menu->actions())
            if (item->isChecked())
                return item->data().toString();
    return {};
}

TButton *CreateReportGroupByCheckBoxes(TAppContext &context, QWidget *reportForm, QWidget *panel, int moduleNo,
                                       const TNotifyEvent &onClick, int tableNo)
{
    if (!panel)
        return nullptr;
    TButton *button = CreateButton(reportForm, panel, 0, 0, 64, 36, Tx(u"汇总"), QString(), TNotifyEvent(), 620, false);
    SetControlAlign(button, TAlign::Left);
    // Boxes start 8 px right of the button.
    const int start = button->x() + button->width() + 8;
    int column = start, row = 0;
    bool any = false;
    for (TModuleFieldClass *field : context.Metadata.Fields.TableFields(moduleNo, tableNo)) {
        if (!field->GroupByFlag)
            continue;
        const QString caption = TranslateText(field->FieldCaption);
        // A box that would not fit beside the last one starts the next row.
        if (column > start && column + 128 > panel->width()) {
            column = start;
            row += 24;
        }
        CreateCheckBox(reportForm, panel, column, row + 4, 128, 24, HelpObject(field), caption, field->FieldName,
                       caption, false, true, onClick);
        column += 128;
        any = true;
    }
    // Each row is 24 px with boxes placed 4 px down, so one row gives a 28-px panel.
    panel->resize(panel->width(), row + 28);
    // Hidden when the table has no group-by field; the button is still returned.
    panel->setVisible(any);
    return button;
}
