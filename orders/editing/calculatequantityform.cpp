/*
 * A dialog that multiplies typed factors into a quantity. There are three options, with two, two
 * and three factors; each option is a radio button with one labelled edit box per factor. The
 * controls are built on the first show and are later found again by their object names. Each
 * factor label carries its option number as its help context, and ProcOptionChange uses that
 * number to enable only the chosen row. Every change to a box recomputes the product in
 * ResultLabel. OK reads that label back into ResultQuantity and sets IsOK.
 */
#include "orders/editing/calculatequantityform.h"

#include "foundation/currencyarithmetic.h"
#include "foundation/numberfunctions.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/formhotkeys.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>

namespace {

constexpr int FormWidth = 360;
constexpr int Margin = 16;
constexpr int RowHeight = 24;
// Gives 40 px per option row, so the three rows start at 16, 56 and 96, and the result row starts
// at 136.
constexpr int RowStep = Margin + RowHeight;
constexpr int RadioLeft = 16;
constexpr int RadioWidth = 120;
// 16 + 16 + 120 + 40 = 192, which is the same as ResultLeft, so the boxes line up with the result
// unless a radio is wider.
constexpr int BoxesLeft = Margin + Margin + RadioWidth + 40;
constexpr int BoxWidth = 64;
constexpr int LabelGap = 4;
constexpr int ResultLeft = 192;
constexpr int ResultHeight = 32;
constexpr int ResultFontPoints = 14;

// The options in their order: the factor names of each (translated when shown).
const QList<QList<const char16_t *>> &OptionFactors()
{
    static const QList<QList<const char16_t *>> factors{
        {u"箱子数量", u"箱子内装数"},
        {u"长度", u"宽度"},
        {u"长度", u"宽度", u"高度"},
    };
    return factors;
}

int OptionCount()
{
    return int(OptionFactors().size());
}

QString RadioName(int option)
{
    // OptionRadioButton finds the radio by this name, so the two must stay the same (for example
    // "RadioButton_2").
    return QStringLiteral("RadioButton_%1").arg(option);
}

QString EditName(int option, int position)
{
    // OptionEdits looks up positions 0, 1, 2 and so on until the first missing one, so positions
    // must have no gaps.
    return QStringLiteral("Edit_%1_%2").arg(option).arg(position);
}

// A box's value: its text as a decimal number, 0 when it is not one.
TCurrency BoxValue(const QLineEdit *edit)
{
    return TextToCurrency(edit->text().trimmed()).value_or(TCurrency{});
}

} // namespace

TfrmCalculateQuantityAssistant::TfrmCalculateQuantityAssistant(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCalculateQuantityAssistant"));
    FormCreate();
}

void TfrmCalculateQuantityAssistant::FormCreate()
{
    setWindowTitle(QStringLiteral("计算数量助手"));
    resize(FormWidth, 240);
    InitGeneralForm(this); // translates the caption
    // Option numbers start at 1, so this makes the first option the default.
    DefaultOptionIndex = 1;
}

void TfrmCalculateQuantityAssistant::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. They do
    // not reset IsOK or reselect the option.
    if (!event->spontaneous())
        FormShow();
}

void TfrmCalculateQuantityAssistant::FormShow()
{
    // Reset on every show, so that cancelling after an earlier OK does not report OK again.
    IsOK = false;
    // An option the calculator does not have (a stored 0, a damaged value) shows the first.
    if (DefaultOptionIndex <= 0 || DefaultOptionIndex > OptionCount())
        DefaultOptionIndex = 1;
    // The radios must exist before SelectDefaultOption can look them up.
    BuildCalculatorOptions();
    SelectDefaultOption();
}

void TfrmCalculateQuantityAssistant::BuildCalculatorOptions()
{
    if (MainPanel)
        return; // built on the first show; a later show keeps the typed values
    resize(FormWidth, height());
    MainPanel = CreateGradientPanel(this, this, 0, 0, FormWidth, height(), TAlign::Client);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));

    int top = Margin;
    for (int option = 1; option <= OptionCount(); ++option) {
        QStringList factors;
        for (const char16_t *name : OptionFactors()[option - 1])
            factors << Tx(name);
        AddCalculatorOption(option, factors, top);
        top += RowStep;
    }

    // Created with width 0 and then sized to its text by adjustSize, keeping the fixed row height.
    TLabel *equals = CreateLabel(this, MainPanel, ResultLeft, top, 0, ResultHeight,
                                 Tx(u"结果") + QStringLiteral(" = "), QString(), Qt::AlignLeft | Qt::AlignVCenter,
                                 TNotifyEvent(), false);
    equals->setObjectName(QStringLiteral("lblResultCaption"));
    SetFontSize(equals, ResultFontPoints);
    equals->adjustSize();
    equals->resize(equals->width(), ResultHeight);
    // The result value starts where the caption ends.
    ResultLabel = CreateLabel(this, MainPanel, equals->x() + equals->width(), top, 0, ResultHeight,
                              QStringLiteral(" 0 "), QString(), Qt::AlignLeft | Qt::AlignVCenter, TNotifyEvent(),
                              true);
    ResultLabel->setObjectName(QStringLiteral("ResultLabel"));
    SetFontSize(ResultLabel, ResultFontPoints);
    ResultLabel->resize(std::max(120, ResultLabel->sizeHint().width()), ResultHeight);
    top += ResultHeight + Margin;

    TButton *cancel = nullptr;
    // OK runs btnOKClick, which accepts the dialog; Cancel only rejects it.
    btnOK = CreateOKCancelButtonsAt(this, MainPanel, ResultLeft, top, 16, [this](QObject *) { btnOKClick(); },
                                    [this](QObject *) { reject(); }, &cancel);
    btnCancel = cancel;
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // The form grows to hold the widest row and the buttons.
    int right = FormWidth - Margin;
    // For example, if no child reaches past 344, the width stays at 344 + 16 = 360.
    for (QWidget *child : MainPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        right = std::max(right, child->x() + child->width());
    setFixedSize(right + Margin, btnCancel->y() + btnCancel->height() + Margin);
    AssignBaseImages(this);
    CentreGeneralForm(this);
}

void TfrmCalculateQuantityAssistant::AddCalculatorOption(int option, const QStringList &factors, int top)
{
    int counter = option - 1;
    QRadioButton *radio =
        CreateRadioButton(this, MainPanel, RadioLeft, top, RadioWidth, RowHeight, RadioName(option),
                          factors.join(QStringLiteral(" * ")) + QLatin1Char(' ') + MakeCtrlKeyCaption(counter),
                          QString(), QString());
    // The option number stored in the tag is what ProcOptionChange and ProcEditChange read back.
    SetTag(radio, option);
    radio->resize(std::max(RadioWidth, radio->sizeHint().width()), RowHeight);
    // Unchecking the old radio also emits toggled with false; only the radio that becomes checked
    // does any work.
    connect(radio, &QRadioButton::toggled, this, [this, radio](bool checked) {
        if (checked)
            ProcOptionChange(radio);
    });

    // The boxes start at 192, or 40 px past a radio whose caption makes it wider than that.
    int left = std::max(BoxesLeft, radio->x() + radio->width() + 40);
    for (int position = 0; position < factors.size(); ++position) {
        TLabel *label = CreateLabel(this, MainPanel, left, top, 0, RowHeight, factors[position], QString(),
                                    Qt::AlignRight | Qt::AlignVCenter, TNotifyEvent(), false);
        label->setObjectName(QStringLiteral("Label_%1_%2").arg(option).arg(position));
        label->resize(QFontMetrics(label->font()).horizontalAdvance(factors[position]) + LabelGap, RowHeight);
        // The help context ties this label to its option row for enabling and disabling.
        SetHelpContext(label, option);
        left += label->width() + LabelGap;
        int keyCounter = 3 + position; // F4 for the first box of a row, then F5, F6
        QLineEdit *edit = CreateEdit(this, MainPanel, left, top, BoxWidth, RowHeight, option,
                                     EditName(option, position), QString(), factors[position],
                                     MakeFunctionKeyCaption(keyCounter), false, false, false, TKeyEvent(),
                                     QString());
        // Any edit, including an empty or invalid text, recomputes the result.
        connect(edit, &QLineEdit::textChanged, this, [this] { ProcEditChange(); });
        left += BoxWidth + Margin;
    }
}

QRadioButton *TfrmCalculateQuantityAssistant::OptionRadioButton(int option) const
{
    // Null before the first show, because the panel does not exist yet.
    return MainPanel ? MainPanel->findChild<QRadioButton *>(RadioName(option), Qt::FindDirectChildrenOnly) : nullptr;
}

QList<QLineEdit *> TfrmCalculateQuantityAssistant::OptionEdits(int option) const
{
    QList<QLineEdit *> edits;
    if (!MainPanel)
        return edits;
    for (int position = 0;; ++position) {
        auto *edit = MainPanel->findChild<QLineEdit *>(EditName(option, position), Qt::FindDirectChildrenOnly);
        if (!edit)
            break;
        edits << edit;
    }
    return edits;
}

void TfrmCalculateQuantityAssistant::SelectDefaultOption()
{
    QRadioButton *radio = OptionRadioButton(DefaultOptionIndex);
    if (!radio)
        return;
    // setChecked on a radio that is already checked emits no toggled signal, so the handler is
    // called directly instead.
    if (radio->isChecked())
        ProcOptionChange(radio); // shown again on the same option: the boxes follow it still
    else
        radio->setChecked(true);
}

void TfrmCalculateQuantityAssistant::ProcOptionChange(QObject *sender)
{
    auto *radio = qobject_cast<QRadioButton *>(sender);
    if (!radio || !MainPanel)
        return;
    OptionIndex = int(Tag(radio));
    // Radios are skipped so that every option can still be chosen. Children with help context 0
    // are not changed.
    for (QWidget *child : MainPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QRadioButton *>(child))
            continue;
        const int context = HelpContext(child);
        if (context != 0)
            child->setEnabled(radio->isChecked() && context == OptionIndex);
    }
    const QList<QLineEdit *> edits = OptionEdits(OptionIndex);
    if (!edits.isEmpty()) {
        // The first factor box of the chosen row gets focus, with its text selected, ready to be
        // typed over.
        edits.first()->setFocus();
        edits.first()->selectAll();
    }
    ProcEditChange();
}

void TfrmCalculateQuantityAssistant::ProcEditChange()
{
    if (!MainPanel || !ResultLabel)
        return;
    QRadioButton *checked = nullptr;
    // Stops at the first checked radio in option order.
    for (int option = 1; option <= OptionCount() && !checked; ++option)
        if (QRadioButton *radio = OptionRadioButton(option); radio && radio->isChecked())
            checked = radio;
    if (!checked)
        return;
    // Starts from 1. Any box that is empty or does not hold a number counts as 0, so the result
    // becomes 0; for example, 2 and 12.5 give 25.
    TCurrency product = TCurrency::fromInt(1);
    for (const QLineEdit *edit : OptionEdits(int(Tag(checked))))
        product = CurrencyMath::Mul(product, BoxValue(edit));
    ResultLabel->setText(product.toString());
    // The label only grows to fit, and never shrinks back.
    ResultLabel->resize(std::max(ResultLabel->width(), ResultLabel->sizeHint().width()), ResultLabel->height());
}

void TfrmCalculateQuantityAssistant::btnOKClick()
{
    // The displayed product is parsed back from the label text. If there is no result label, the
    // quantity is 0.
    ResultQuantity = ResultLabel ? TextToCurrency(ResultLabel->text().trimmed()).value_or(TCurrency{}) : TCurrency{};
    IsOK = true;
    accept();
}
