#pragma once
// The run-time control factory: every control a screen or dialog makes in code comes from
// here, so all get the same defaults (8-point font, the shared icons, the hint shown) and
// the same placement rules.
//
// Conventions of every creator:
//  - owner: the form that owns the control (registered in its owner list in creation
//    order, freed with it); parent: set only when given, else the control stays
//    invisible until the caller parents it (SetControlParent);
//  - geometry in pixels of the parent's client area;
//  - help keyword: free text (the data-bound creators also take it as the field name);
//  - help context: a number or an object reference (HelpObject(p)); field controls carry
//    their field descriptor there;
//  - handlers may be empty.
// Only PlaceControl reports errors (a duplicate name shows the error box and leaves the
// control unnamed); the other creators raise what the controls raise.
#include "foundation/widgets/controlhelpers.h"
#include "platform/stringlist.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/color.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/shape.h"

#include <QVariant>

class QCheckBox;
class QChartView;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QTimer;
class QTreeWidget;
class TButton;
class TButtonEdit;
class TClientDataSet;
class TComboBoxEh;
class TDataSource;
class TDateTimeEditEh;
class TDBButtonEdit;
class TDBCheckBox;
class TDBComboBoxEh;
class TDBDateTimeEditEh;
class TDBEdit;
class TDBGridEh;
class TDBImage;
class TDBRadioGroup;
class TImage;
class TLabel;
class TPanel;
class TRadioGroup;
class TRecordSet;
class TShape;

// An object reference for a help context.
template <class T> QVariant HelpObject(T *object)
{
    return QVariant::fromValue(TObjectRef::of(object));
}
void SetHelpContextValue(QObject *control, const QVariant &helpContext);

// ---- placing -----------------------------------------------------------------------
bool PlaceControl(QWidget *parent, QWidget *control, int left, int top, int width, int height,
                  const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                  const QString &hint, bool enabled);
// Parents a control made without one and shows it.
void SetControlParent(QWidget *control, QWidget *parent);
void SetupEdit(QLineEdit *edit, QWidget *parent, int left, int top, int width, int height,
               const QVariant &helpContext, const QString &name, const QString &helpKeyword,
               const QString &hint, const QString &textHint, bool readOnly, QChar passwordChar);

// ---- small routines ----------------------------------------------------------------
// Image n, hot image n + 1, disabled image n + 2; all -1 for n < 0.
void SetButtonImages(TButton *button, int n);
QChar GetPasswordChar(bool masked); // '*' or no character
// "YYYY-MM-DD HH:NN:SS" with time, else "YYYY-MM-DD".
QString GetDateEditFormat(bool withTime);
QString MakeLabelName(const QString &name); // "Label_" + name
void SetFontSize(QWidget *control, int points);
void SetFontBold(QWidget *control, bool bold);

// ---- seams to later layers -----------------------------------------------------------
// Fills a pick list for the field named by the combo box's help keyword; tells whether
// the list is fixed (a refresh button is offered only for lists that are not). Without a
// loader nothing is filled and the list counts as fixed.
using TPickListLoader = std::function<bool(TComboBoxEh *combo, const QString &fieldName, bool clearFirst,
                                           bool &fixedList, bool booleanTexts)>;
void SetPickListLoader(TPickListLoader loader);
bool GetSearchValueList(TComboBoxEh *combo, const QString &fieldName, bool clearFirst, bool &fixedList,
                        bool booleanTexts);
// What the calendar button of a date edit does; by default a calendar drops down under the
// edit and the chosen day is written into it.
void SetDateCalendarHandler(TNotifyEvent handler);
// Chart set-up after creation (axes, legend); by default nothing.
void SetChartInitializer(std::function<void(QChartView *chart, const QString &hint)> init);

// ---- creators ------------------------------------------------------------------------
TPanel *CreatePanel(QObject *owner, QWidget *parent, int left, int top, int width, int height, TAlign align);
TPanel *CreateRzPanel(QObject *owner, QWidget *parent, int left, int top, int width, int height, TAlign align);
TPanel *CreateGradientPanel(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                            TAlign align);
TPanel *CreateColouredGradientPanel(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                    TAlign align, TColor start, TColor stop);
TPanel *CreateSizePanel(QObject *owner, QWidget *parent, int left, int top, int width, int height, TAlign align);
QScrollArea *CreateScrollBox(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                             const QString &hint, TAlign align);
TLabel *CreateLabel(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                    const QString &caption, const QString &helpKeyword, Qt::Alignment alignment,
                    const TNotifyEvent &onClick, bool bold);
TLabel *CreateURLLabel(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                       const QString &caption, const QString &url, bool bold);
TButton *CreateButton(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                      const QString &caption, const QString &helpKeyword, const TNotifyEvent &onClick,
                      int imageIndex, bool bold);
QLineEdit *CreateEditFull(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                          const QString &hint, const QString &textHint, QChar passwordChar, bool numbersOnly,
                          bool readOnly, bool bold, const TKeyEvent &onKeyDown, const QString &text);
QLineEdit *CreateEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                      const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                      const QString &hint, const QString &textHint, bool numbersOnly, bool readOnly, bool bold,
                      const TKeyEvent &onKeyDown, const QString &text);
QPlainTextEdit *CreateMemo(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                           const QVariant &helpContext, bool readOnly);
TDBEdit *CreateDBEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                      const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                      const QString &hint, const QString &textHint, QChar passwordChar,
                      const TKeyEvent &onKeyDown, TDataSource *source, bool readOnly, bool bold);
TDateTimeEditEh *CreateDBDateEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                  const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                  const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                                  bool withTime);
TDBDateTimeEditEh *CreateDBDateTimeEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                        const QVariant &helpContext, const QString &name,
                                        const QString &helpKeyword, const QString &hint, const QString &textHint,
                                        const TKeyEvent &onKeyDown, TDataSource *source, bool readOnly,
                                        bool withTime);
// Items: name-value entries, the name being the key and the value the shown text.
TComboBoxEh *CreateDBComboBoxEhWithItems(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                         const QVariant &helpContext, const QString &name,
                                         const QString &helpKeyword, const QString &hint, const QString &textHint,
                                         const TKeyEvent &onKeyDown, const QString &selectedKey,
                                         const TNotifyEvent &onChange, const TNotifyEvent &onRefresh,
                                         const TStringList *items);
TComboBoxEh *CreateDBComboBoxEh(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                                const QString &selectedKey, const TNotifyEvent &onChange,
                                const TNotifyEvent &onRefresh);
TDBComboBoxEh *CreateDBComboBoxEhBound(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                       const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                       const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                                       TDataSource *source, const QString &dataField, bool readOnly);
TButtonEdit *CreateButtonEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                              const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                              const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                              const TNotifyEvent &onButtonClick);
TDBButtonEdit *CreateDBButtonEdit(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                  const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                  const QString &hint, const QString &textHint, const TKeyEvent &onKeyDown,
                                  TDataSource *source, const TNotifyEvent &onButtonClick, bool readOnly);
QCheckBox *CreateCheckBox(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          const QVariant &helpContext, const QString &caption, const QString &helpKeyword,
                          const QString &hint, bool checked, bool autoSize, const TNotifyEvent &onClick);
TDBCheckBox *CreateDBCheckBox(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                              const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                              const QString &hint, TDataSource *source, bool readOnly);
QRadioButton *CreateRadioButton(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                const QString &name, const QString &caption, const QString &helpKeyword,
                                const QString &hint);
TRadioGroup *CreateRadioGroup(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                              const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                              const QString &hint);
TDBRadioGroup *CreateDBRadioGroup(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                                  const QVariant &helpContext, const QString &name, const QString &helpKeyword,
                                  const QString &hint, TDataSource *source, const QString &dataField);
TImage *CreateImage(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                    const QString &helpKeyword, const QString &hint);
TImage *CreateImageButton(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          const QString &helpKeyword, const QString &hint, bool enabled, const TNotifyEvent &onClick,
                          int iconIndex);
TDBImage *CreateDBImage(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                        const QVariant &helpContext, const QString &helpKeyword, const QString &hint,
                        TDataSource *source, const TNotifyEvent &onClick);
TShape *CreateShape(QObject *owner, QWidget *parent, int left, int top, int width, int height, const QString &name,
                    const QString &helpKeyword, TColor penColor, TShapeKind kind);
TDBGridEh *CreateDBGridEh(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          TDataSource *source);
QChartView *CreateChart(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                        const QString &hint);
QTreeWidget *CreateTreeView(QObject *owner, QWidget *parent, TAlign align);
QListWidget *CreateListBox(QObject *owner, QWidget *parent, TAlign align);
QMenu *CreatePopupMenu(QObject *owner);
QTimer *CreateTimer(QObject *owner, int interval, const TNotifyEvent &onTimer);
// A local record set (or a client dataset) and a data source over it, both freed with the
// owner.
bool CreateADODataSetWithSource(QObject *owner, TDataSource *&source, TRecordSet *&dataSet);
bool CreateClientDataSetWithSource(QObject *owner, TDataSource *&source, TClientDataSet *&dataSet);
TDataSource *CreateClientDataSource(QObject *owner);

// ---- composites ----------------------------------------------------------------------
// OK (128 x 40, "确定 (Enter)", image 16, bold, 9 pt) and Cancel (85 wide, "取消 (Esc)", image
// 48) 32 px apart; a narrow form grows in 8-px steps while the gap shrinks to 16.
TButton *CreateOKCancelButtons(QObject *owner, QWidget *parent, int left, int top, const TNotifyEvent &onOK,
                               const TNotifyEvent &onCancel);
TButton *CreateOKCancelButtonsAt(QObject *owner, QWidget *parent, int left, int top, int okImage,
                                 const TNotifyEvent &onOK, const TNotifyEvent &onCancel, TButton **cancel);
TLabel *CreateEditCaptionLabel(QObject *owner, QWidget *parent, int left, int top, int labelWidth, int height,
                               int gap, const QVariant &helpContext, const QString &labelName,
                               const QString &caption, const QString &labelHelpKeyword, TColor fontColor, bool bold,
                               QWidget *input);
QLineEdit *CreateLabeledEdit(QObject *owner, QWidget *parent, int left, int top, int labelWidth, int editWidth,
                             int height, int gap, const QVariant &helpContext, const QString &labelName,
                             const QString &editName, const QString &caption, const QString &helpKeyword,
                             const QString &textHint, QChar passwordChar, TColor labelColor, bool numbersOnly,
                             bool readOnly, bool bold, const TKeyEvent &onKeyDown, const QString &text);
TComboBoxEh *CreateLabeledDBComboBoxEh(QObject *owner, QWidget *parent, int left, int top, int labelWidth,
                                       int width, int height, int gap, const QVariant &helpContext,
                                       const QString &caption, const QString &helpKeyword, const QString &textHint,
                                       TColor labelColor, bool bold, const TKeyEvent &onKeyDown);
TDBEdit *CreateLabeledDBEdit(QObject *owner, QWidget *parent, int left, int top, int labelWidth, int editWidth,
                             int height, int gap, const QVariant &helpContext, const QString &caption,
                             const QString &fieldName, const QString &helpKeyword, const QString &textHint,
                             QChar passwordChar, TColor labelColor, const TKeyEvent &onKeyDown, TDataSource *source,
                             bool readOnly, bool bold);
TLabel *CreateImageWithLabel(QObject *owner, QWidget *parent, int left, int top, int labelWidth, int size,
                             int iconIndex, const QString &caption, const QString &helpKeyword,
                             const QString &imageHint, TColor labelColor, bool bold, const TNotifyEvent &onClick);
TLabel *CreateMarkedLabel(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          const QString &shapeName, const QString &labelName, const QString &helpKeyword,
                          Qt::Alignment alignment, TColor color, const TNotifyEvent &onClick, bool bold, bool visible,
                          TShape **shape);
