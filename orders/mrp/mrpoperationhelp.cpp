/*
 * Builds the worked MRP example text and shows it in a memo. BuildMrpHelpText runs eight
 * manufacture orders over three fixed materials. For each order it runs five steps through
 * BuildMrpExampleStep, which stores each row's value and adds it to that row's running total.
 * Later steps read the values and totals of earlier ones, so the steps must run in TStep order.
 * Draws come from MrpHelpRandomSource or, when that is empty, from a clock-seeded generator. The
 * screen builds its memo once in AfterFormShow and refills it from showEvent on every later show
 * started by the program.
 */
#include "orders/mrp/mrpoperationhelp.h"

#include "foundation/widgets/controlfactory.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulemetadata.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/shelltext.h"

#include <QDate>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStringList>
#include <array>
#include <random>

namespace {

const QString SixSpaces = QStringLiteral("      ");
const QString TwelveSpaces = SixSpaces + SixSpaces;
// Each order moves the dates on by six days, so order i is dated 2000-01-01 plus 6·i − 3 days: the
// first falls on 2000-01-04 and the eighth on 2000-02-15.
constexpr int OrderCount = 8;

// The five quantities the example follows per material, in the order the steps fill them.
enum TStep { Demand, Plan, Purchase, Take, OverTake, StepCount };

// One material of the bill. name, pieces, wasteRate and minLimit come from the initializer.
// goodsQuantity is overwritten for each order. value holds the current order's step results, while
// total carries on across all eight orders.
struct TExampleRow {
    QString name;
    qint64 pieces = 0;    // per garment
    qint64 wasteRate = 0; // percent
    qint64 minLimit = 0;
    qint64 goodsQuantity = 0;
    std::array<qint64, StepCount> value{};
    // The running totals ("Sum" + field), from 0 at every generation.
    std::array<qint64, StepCount> total{};
};

// a / b rounded up, for b > 0 (C++ division already rounds a negative quotient up).
qint64 CeilDiv(qint64 a, qint64 b)
{
    // Division truncates toward zero, so only a positive remainder needs the step up. 15000 / 90
    // gives 166 and becomes 167, while −7 / 2 gives −3, which is already the ceiling.
    qint64 q = a / b;
    if (a % b != 0 && a > 0)
        ++q;
    return q;
}

QString ModuleName(const TModuleMetadata &metadata, const QString &code)
{
    const TModuleClass *module = metadata.Modules.GetModuleByCode(code);
    // An unknown module code is shown as the code itself.
    return module ? TranslateText(module->ModuleName) : code;
}

QString MaterialFieldCaption(const TModuleMetadata &metadata, const QString &fieldName)
{
    const TModuleClass *material = metadata.Modules.GetModuleByCode(QStringLiteral("frmMaterial"));
    TModuleFieldClass *field = nullptr;
    // Without the material module or the field, the raw field name stands in as the caption.
    if (!material || !metadata.Fields.FindModuleField(material->ModuleNo, 1, fieldName, field) || !field)
        return fieldName;
    return TranslateText(field->FieldCaption);
}

// What one step writes for one row: the value and, when the rule shows how it came about,
// the expression.
struct TStepValue {
    qint64 value = 0;
    QString expression;
};

// Walks the rows in order: each row's field takes the rule's value and its total grows by
// it. The text lists the values (with their expressions) on one line and the new totals on
// the next.
QString BuildMrpExampleStep(std::vector<TExampleRow> &rows, TStep step, const QString &label,
                            const std::function<TStepValue(TExampleRow &)> &rule)
{
    QStringList values;
    QStringList totals;
    for (TExampleRow &row : rows) {
        // The rule runs before the row's value is stored, so it sees this order's earlier steps.
        // Its own step's total still covers earlier orders only.
        const TStepValue v = rule(row);
        row.value[step] = v.value;
        row.total[step] += v.value;
        QString part = row.name + QStringLiteral(": ") + QString::number(v.value);
        if (!v.expression.isEmpty())
            part += QStringLiteral("(=") + v.expression + u')';
        values << part;
        totals << row.name + QStringLiteral(": ") + QString::number(row.total[step]);
    }
    // Gives a line like "<label> : A: 150(=150 * 1), B: 900(=150 * 6)". The next line, twelve
    // spaces in, has the label with the bracketed total marker and the new totals.
    return SixSpaces + label + QStringLiteral(" : ") + values.join(QStringLiteral(", ")) + LineSeparator +
           TwelveSpaces + label + QStringLiteral("【") + Tx(u"总数量") + QStringLiteral("】") + QStringLiteral(" : ") +
           totals.join(QStringLiteral(", "));
}

TMrpHelpRandom ClockSeededRandom()
{
    // The engine sits behind a shared_ptr so every copy of the returned function object advances
    // one shared sequence. It is seeded from the millisecond clock cut to 32 bits.
    auto engine = std::make_shared<std::mt19937>(quint32(QDateTime::currentMSecsSinceEpoch()));
    // A count of 0 or less is treated as 1, so the draw is then 0.
    return [engine](int count) { return std::uniform_int_distribution<int>(0, std::max(count, 1) - 1)(*engine); };
}

} // namespace

TMrpHelpRandom &MrpHelpRandomSource()
{
    // Empty until a caller assigns a function; there is one instance for the whole program.
    static TMrpHelpRandom source;
    return source;
}

QString BuildMrpHelpText(const TModuleMetadata &metadata, const TMrpHelpRandom &random)
{
    // The damage rate's caption carries its unit in brackets ("(%)"); the example writes the
    // percent sign after the value instead.
    QString wasteLabel = MaterialFieldCaption(metadata, QStringLiteral("WasteRate"));
    // Only the text before the first '(' is kept; a caption without one is used whole.
    if (const int bracket = wasteLabel.indexOf(u'('); bracket >= 0)
        wasteLabel = wasteLabel.left(bracket);
    const QString minLabel = MaterialFieldCaption(metadata, QStringLiteral("MinQuantityLimit"));
    // Filled in TStep order, so labels[step] names the line of each step. The fifth entry is a
    // translated phrase, not a module name.
    const std::array<QString, StepCount> labels = {
        ModuleName(metadata, QStringLiteral("frmGoodsManufactureOrderMaterial")),
        ModuleName(metadata, QStringLiteral("frmPurchaseMaterialPlanOrder")),
        ModuleName(metadata, QStringLiteral("frmPurchaseMaterialOrder")),
        ModuleName(metadata, QStringLiteral("frmGoodsManufactureOrderTakeMaterial")),
        Tx(u"领取原材料单多领取的部分"),
    };
    const QString manufactureOrderName = ModuleName(metadata, QStringLiteral("frmGoodsManufactureOrder"));
    const QString mrpName = ModuleName(metadata, QStringLiteral("frmMrpOperation"));
    const QString garment = Tx(u"衣服");

    QString text = Tx(u"例子") + QStringLiteral(": ") + LineSeparator;
    // Name, pieces per garment, damage rate in percent and lower stock limit. goodsQuantity, value
    // and total start at zero.
    std::vector<TExampleRow> rows = {
        {Tx(u"布"), 1, 10, 9},
        {Tx(u"拉链"), 1, 0, 60},
        {Tx(u"纽扣"), 6, 1, 180},
    };
    QStringList bill;
    for (const TExampleRow &row : rows)
        bill << row.name + QStringLiteral(" * ") + QString::number(row.pieces) + u' ' + Tx(u"个") +
                    QStringLiteral(" (") + wasteLabel + QStringLiteral(": ") + QString::number(row.wasteRate) +
                    QStringLiteral("%, ") + u' ' + minLabel + QStringLiteral(": ") + QString::number(row.minLimit) +
                    u')';
    text += LineSeparator + garment + QStringLiteral(" = ") + bill.join(QStringLiteral(" + ")) + LineSeparator;

    // Held by value so the clock generator, when used, lives through the whole generation,
    // including the Take step's lambda that captures it.
    const TMrpHelpRandom draw = random ? random : ClockSeededRandom();
    QDate date(2000, 1, 1);
    const auto dateText = [&date] { return date.toString(QStringLiteral("yyyy-MM-dd")); };
    for (int i = 1; i <= OrderCount; ++i) {
        date = date.addDays(3);
        // Order i asks for 100·i + 50 garments plus 0 to 30 in tens. Order 1 gives 150, 160, 170
        // or 180, and order 8 gives 850 to 880.
        const qint64 q = 100 * i + 50 + 10 * draw(4);
        for (TExampleRow &row : rows)
            row.goodsQuantity = q;
        text += LineSeparator + LineSeparator + dateText() + QStringLiteral("【") + manufactureOrderName +
                QStringLiteral("】: ") + garment + QStringLiteral(": ") + QString::number(q);
        text += LineSeparator + SixSpaces +
                BuildMrpExampleStep(rows, Demand, labels[Demand], [](TExampleRow &row) {
                    // Demand is garments times pieces: 150 garments need 150 of a 1-piece material
                    // and 900 of the 6-piece one.
                    return TStepValue{row.goodsQuantity * row.pieces, QString::number(row.goodsQuantity) +
                                                                          QStringLiteral(" * ") +
                                                                          QString::number(row.pieces)};
                });

        date = date.addDays(1);
        text += LineSeparator + LineSeparator + dateText() + QStringLiteral("【") + mrpName + QStringLiteral("】") +
                QString::number(i) + QStringLiteral(" : ");
        // What is still missing (this order's demand included), grossed up for the damage
        // rate, plus the lower stock limit; worked in whole numbers, so that a quotient
        // that is whole is never pushed up by a rounding error.
        text += LineSeparator + SixSpaces + BuildMrpExampleStep(rows, Plan, labels[Plan], [](TExampleRow &row) {
                    // The Purchase and OverTake totals still hold earlier orders only, because
                    // those steps run later in this iteration; Demand already includes this order.
                    // For example, a second order of 250 cloth after 200 purchased and nothing
                    // over-taken leaves 400 − 200 + 0 = 200 missing.
                    const qint64 missing = row.total[Demand] - row.total[Purchase] + row.total[OverTake];
                    // First order of 150 at 10% damage and limit 9: CeilDiv(15000, 90) = 167, so
                    // the plan is 176. For 900 buttons at 1% and limit 180: CeilDiv(90000, 99) =
                    // 910, so the plan is 1090. wasteRate must stay below 100 so the divisor stays
                    // positive.
                    const qint64 value = CeilDiv(missing * 100, 100 - row.wasteRate) + row.minLimit;
                    return TStepValue{value, u'(' + QString::number(row.total[Demand]) + QStringLiteral(" - ") +
                                                 QString::number(row.total[Purchase]) + QStringLiteral(" + ") +
                                                 QString::number(row.total[OverTake]) + QStringLiteral(") /") +
                                                 QStringLiteral(" (1-") + QString::number(row.wasteRate) +
                                                 QStringLiteral("%)") + QStringLiteral(" + ") +
                                                 QString::number(row.minLimit)};
                });

        date = date.addDays(1);
        text += LineSeparator + dateText() + BuildMrpExampleStep(rows, Purchase, labels[Purchase], [](TExampleRow &row) {
                    // Rounds the plan up to whole hundreds: 176 becomes 200, 1090 becomes 1100,
                    // and a plan of exactly 200 stays 200.
                    return TStepValue{CeilDiv(row.value[Plan], 100) * 100, QString()};
                });

        date = date.addDays(1);
        text += LineSeparator + dateText() + BuildMrpExampleStep(rows, Take, labels[Take], [&draw](TExampleRow &row) {
                    // This order's demand plus 0 to 4 more, drawn separately for each material.
                    return TStepValue{row.value[Demand] + draw(5), QString()};
                });
        text += LineSeparator + SixSpaces + BuildMrpExampleStep(rows, OverTake, labels[OverTake], [](TExampleRow &row) {
                    // Always equals the extra drawn in the Take step, 0 to 4. Its total raises the
                    // next order's missing quantity.
                    return TStepValue{row.value[Take] - row.value[Demand], QString::number(row.value[Take]) +
                                                                              QStringLiteral(" - ") +
                                                                              QString::number(row.value[Demand])};
                });
    }
    return text;
}

// ---- the screen ----------------------------------------------------------------------------

TfrmMrpOperationHelp::TfrmMrpOperationHelp(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBaseOther(context, className, parent)
{
    // Stays false until AfterFormShow has built the panel and memo.
    ControlIsCreated = false;
}

void TfrmMrpOperationHelp::InitForm()
{
    TfrmBaseOther::InitForm();
    setWindowTitle(ModuleName(Context().Metadata, QStringLiteral("frmMrpOperation")) + QStringLiteral(" - ") +
                   Tx(u"帮助"));
}

void TfrmMrpOperationHelp::showEvent(QShowEvent *event)
{
    TfrmBaseOther::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimized window.
    // Only shows started by the program regenerate the text.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMrpOperationHelp::FormShow()
{
    // On a show that comes before AfterFormShow has made the memo, nothing happens; AfterFormShow
    // fills the memo itself.
    if (memoMrpDescription)
        memoMrpDescription->setPlainText(GenerateText());
}

QString TfrmMrpOperationHelp::GenerateText() const
{
    // Every call draws anew, so two showings differ in the drawn quantities.
    return BuildMrpHelpText(Context().Metadata, MrpHelpRandomSource());
}

void TfrmMrpOperationHelp::AfterFormShow(QObject *sender)
{
    TfrmBaseOther::AfterFormShow(sender);
    // The memo is made only once; later shows rely on showEvent to refresh it.
    if (ControlIsCreated)
        return;
    ControlIsCreated = true;
    TPanel *panel = CreatePanel(this, this, 0, 0, width(), height(), TAlign::Client);
    // Realigning first lets the client-aligned panel take the screen's size, so the memo is sized
    // from the panel's final dimensions.
    RealignControls(this);
    // Placed 8 pixels in from the left and 16 narrower than the panel, before the client alignment
    // below is applied.
    memoMrpDescription = CreateMemo(this, panel, 8, 0, panel->width() - 16, panel->height(), QVariant(), true);
    memoMrpDescription->setPlainText(GenerateText());
    SetFontSize(memoMrpDescription, 11);
    SetControlAlign(memoMrpDescription, TAlign::Client);
    RealignControls(panel);
}

void RegisterMrpHelpScreen(TModuleFormFactory &factory)
{
    // Maps the class name to a constructor; the list names the two base form classes.
    factory.RegisterClass(
        QStringLiteral("TfrmMrpOperationHelp"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmMrpOperationHelp(context, className);
        },
        {QStringLiteral("TfrmBase"), QStringLiteral("TfrmBaseOther")});
}
