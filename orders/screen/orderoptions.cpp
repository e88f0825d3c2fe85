/*
 * Builds the order screen's bar of option check boxes and keeps each box's state in the module's
 * section of UserParameters.ini, under the option's key. CreateOrderOptionPanel picks the boxes
 * from the module code and MP's CanAdd, AddOrderOption reads the stored state into each box, and
 * the shared click handler writes it back, so a choice holds from one session to the next. Other
 * commands ask GetOrderOptionChecked, which finds a box by its help keyword and answers false
 * until the bar exists. SetRetailOrderFlags sets fixed screen flags for the two retail module
 * codes.
 */
#include "orders/screen/orderoptions.h"

#include "foundation/inifunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "metadata/datafolders.h"
#include "orders/screen/baseorderform.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "shell/shelltext.h"

#include <QCheckBox>
#include <QFontMetrics>

namespace {

// Boxes are made 4 taller and placed at y -2, so they overhang this height by 2 above and below.
constexpr int OptionBarHeight = 16;
constexpr int OptionBarIcon = 56;
constexpr int OptionBarIconSize = 16;
constexpr int OptionLabelWidth = 64;
// The room a check box takes beside its caption's text (the box and its gap).
constexpr int OptionBoxExtra = 21;
constexpr int OptionBoxGap = 8;

const QString RetailOrder = QStringLiteral("frmRetailOrder");
const QString RetailOrderPayment = QStringLiteral("frmRetailOrderPayment");
const QString PaymentOptionKey = QStringLiteral("AutoGotoPaymentOrderAfterAudited");

// The order screen a box belongs to: its parents first, then its owner.
TfrmBaseOrder *ScreenOfBox(const QObject *box)
{
    if (TfrmBaseOrder *screen = OrderFormOf(box))
        return screen;
    return qobject_cast<TfrmBaseOrder *>(ComponentOwner(box));
}

// The ini section; empty without MP, which then matches neither retail code, so no box is added.
QString ModuleSection(const TfrmBaseOrder &screen)
{
    return screen.MP ? screen.MP->ModuleCode : QString();
}

} // namespace

QString UserParametersIniFileName()
{
    return DataFolders().SoftwareDataFolder + QStringLiteral("UserParameters.ini");
}

bool CreateOrderOptionPanel(TfrmBaseOrder &screen, QWidget *container)
{
    screen.pnlOptions = CreatePanel(&screen, container, 0, 0, container ? container->width() : 0, OptionBarHeight,
                                    TAlign::Top);
    screen.pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    QWidget *bar = screen.pnlOptions;
    int left = 0;
    CreateImageButton(&screen, bar, left, 0, OptionBarIconSize, OptionBarIconSize, QString(), QString(), true, {},
                      OptionBarIcon);
    // x moves 20 past the icon and then 72 past the label, so the first box starts at 92.
    left += OptionBarIconSize + 4;
    CreateLabel(&screen, bar, left, 0, OptionLabelWidth, OptionBarHeight, Tx(u"选项"), QString(),
                Qt::AlignLeft | Qt::AlignVCenter, {}, false);
    left += OptionLabelWidth + 8;

    const QString code = ModuleSection(screen);
    // Without add rights the two boxes about new orders are left out.
    const bool canAdd = screen.MP && screen.MP->CanAdd;
    int boxes = 0;
    const auto add = [&](const char16_t *caption, const QString &key, const QString &defaultText) {
        ++boxes;
        return AddOrderOption(screen, bar, left, QString::fromUtf16(caption), key, defaultText);
    };
    // Default for boxes with no stored value: they start checked.
    const QString on = QStringLiteral("1");
    if (code == RetailOrder || code == RetailOrderPayment)
        add(u"保存后自动审核", QStringLiteral("AutoAuditAfterSaved"), on);
    if (code == RetailOrder) {
        if (canAdd) {
            add(u"审核后自动新增", QStringLiteral("AutoCreateNewAfterAudited"), on);
            add(u"新增后自动选择上次的数据", QStringLiteral("AutoSelectLastDataAfterCreatedNew"), on);
        }
        add(u"审核后自动打印", QStringLiteral("AutoPrintAfterAudited"), on);
        // Always on in the retail order: forcing it stores "1" when the stored state was off.
        QCheckBox *payment = add(u"审核后自动弹出支付单据", PaymentOptionKey, QString());
        payment->setChecked(true);
        payment->setEnabled(false);
    }
    // Any other module code adds no box, and the bar is hidden.
    bar->setVisible(boxes > 0);
    return boxes > 0;
}

QCheckBox *AddOrderOption(TfrmBaseOrder &screen, QWidget *bar, int &left, const QString &caption,
                          const QString &key, const QString &defaultText)
{
    // An empty read takes the default; any stored text is kept as it is, and only exactly "1"
    // checks the box, so "0" or "true" leave it unchecked.
    QString text = ReadIniString(UserParametersIniFileName(), ModuleSection(screen), key);
    if (text.isEmpty() && !defaultText.isEmpty())
        text = defaultText;
    const QString shown = TranslateText(caption);
    // The handler is bound after the initial state is set, so setting it writes nothing.
    QCheckBox *box = CreateCheckBox(&screen, bar, left, -2, 0, OptionBarHeight + 4, QVariant(), shown, key, shown,
                                    text == QLatin1String("1"), true, TOrderOptionObject::OrderOptionChange);
    SetComponentName(box, QStringLiteral("ckbOrderOption") + key);
    // Next x: the caption's width plus 21 for the box and 8 of gap; a 100-pixel caption moves left
    // by 129.
    left += QFontMetrics(box->font()).horizontalAdvance(shown) + OptionBoxExtra + OptionBoxGap;
    return box;
}

bool GetOrderOptionChecked(const TfrmBaseOrder &screen, const QString &key)
{
    if (!screen.pnlOptions)
        return false;
    // Only direct children of the bar are searched; a matching keyword on something that is not a
    // check box is skipped and the search goes on.
    for (QObject *child : screen.pnlOptions->children()) {
        if (HelpKeyword(child) != key)
            continue;
        if (auto *box = qobject_cast<QCheckBox *>(child))
            return box->isChecked();
    }
    return false;
}

// Only sets flags to true; other module codes leave the screen untouched.
void SetRetailOrderFlags(TfrmBaseOrder &screen)
{
    const QString code = ModuleSection(screen);
    if (code == RetailOrder) {
        screen.IsPrintSmallPaper = true;
    } else if (code == RetailOrderPayment) {
        screen.MustPayFull = true;
        screen.AutoEditAfterShow = true;
        screen.AutoCloseAfterAudited = true;
        screen.IsPrintSmallPaper = true;
    }
}

void TOrderOptionObject::OrderOptionChange(QObject *sender)
{
    auto *box = qobject_cast<QCheckBox *>(sender);
    if (!box)
        return;
    // Bold marks a checked box, and it is applied even when no screen is found.
    SetFontBold(box, box->isChecked());
    TfrmBaseOrder *screen = ScreenOfBox(box);
    if (!screen || !screen->MP)
        return;
    // Stored under the box's keyword, where AddOrderOption reads it when the bar is next built.
    WriteIniString(UserParametersIniFileName(), ModuleSection(*screen), HelpKeyword(box),
                   BoolTo10(box->isChecked()));
}
