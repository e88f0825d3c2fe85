/*
 * Ties field handlers to the detail record each time the program shows the screen, then runs three
 * of them at once so that the screen matches the loaded record. The handlers share the base
 * screen's detail record set and its MP. The two rate handlers write the other field silently, so
 * neither one starts the other and they never loop.
 */
#include "basedata/promotionsettingedit.h"

#include "foundation/datefunctions.h"
#include "foundation/fieldfunctions.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "shell/appcontext.h"
#include "shell/search/fieldcontrolroutines.h"

#include <QDate>
#include <QShowEvent>

namespace {
const QString FlagField = QStringLiteral("PromotionFlag");
const QString BeginDateField = QStringLiteral("PromotionBeginDate");
const QString EndDateField = QStringLiteral("PromotionEndDate");
const QString TypeNoField = QStringLiteral("PromotionTypeNo");
const QString DiscountRateField = QStringLiteral("PromotionDiscountRate");
const QString PricePercentageField = QStringLiteral("PricePercentage");
const QString PriceField = QStringLiteral("PromotionPrice");
// Days from a promotion's first day to its default last day.
constexpr int DefaultPromotionDays = 30;
// The type whose promotion is given as rates; type 0 is no promotion.
constexpr int RateTypeNo = 10;
} // namespace

TfrmGoodsPromotionSettingEdit::TfrmGoodsPromotionSettingEdit(TAppContext &context, const QString &className,
                                                             QWidget *parent)
    : TfrmBaseDataEdit(context, className, parent)
{
    setWindowTitle(QStringLiteral("frmGoodsPromotionSettingEdit"));
}

void TfrmGoodsPromotionSettingEdit::showEvent(QShowEvent *event)
{
    TfrmBaseDataEdit::showEvent(event);
    // A spontaneous show comes from the window system, not from the program, and does not reopen
    // the record. An inactive record set has no fields to attach to.
    if (event->spontaneous() || !dtsDetail->Active())
        return;
    // The record was opened anew by the showing: its fields are new as well.
    const auto attach = [this](const QString &name, void (TfrmGoodsPromotionSettingEdit::*handler)()) {
        // A field missing from the record set gets no handler. Assigning OnChange replaces any
        // earlier handler, so repeated shows do not stack calls.
        if (TField *field = dtsDetail->FindField(name))
            field->OnChange = [this, handler](TField &) { (this->*handler)(); };
    };
    attach(FlagField, &TfrmGoodsPromotionSettingEdit::PromotionFlagChanged);
    attach(TypeNoField, &TfrmGoodsPromotionSettingEdit::PromotionTypeNoChanged);
    attach(DiscountRateField, &TfrmGoodsPromotionSettingEdit::PromotionDiscountRateChanged);
    attach(PricePercentageField, &TfrmGoodsPromotionSettingEdit::PricePercentageChanged);
    // PricePercentageChanged is not run here, so on a loaded record the discount rate wins: the
    // price percentage is rewritten as 100 minus the discount rate.
    PromotionFlagChanged();
    PromotionTypeNoChanged();
    PromotionDiscountRateChanged();
}

void TfrmGoodsPromotionSettingEdit::PromotionFlagChanged()
{
    const TField *flag = dtsDetail->FindField(FlagField);
    // A null or false flag leaves the dates alone, and unticking never clears them.
    if (!flag || flag->IsNull() || !flag->AsBoolean())
        return;
    const QDate today = QDate::currentDate();
    // Only empty, writable fields are filled, so dates the user already typed survive a re-tick. A
    // browsing record is put into edit first so that the field can take a value. Ticked on day D,
    // an empty record gets begin D and end D + 30.
    const auto fill = [this](const QString &name, const QDate &date) {
        TField *field = dtsDetail->FindField(name);
        if (!field || !field->IsNull() || field->ReadOnly())
            return;
        if (dtsDetail->State() == TDataSetState::Browse)
            dtsDetail->Edit();
        field->SetAsDateTime(DateTimeFromQDate(date));
    };
    fill(BeginDateField, today);
    fill(EndDateField, today.addDays(DefaultPromotionDays));
}

void TfrmGoodsPromotionSettingEdit::PromotionTypeNoChanged()
{
    // Without MP there is no module number to find the field controls by, so nothing is enabled or
    // disabled.
    if (!MP)
        return;
    const TField *type = dtsDetail->FindField(TypeNoField);
    // A missing or null type counts as 0.
    const int typeNo = type && !type->IsNull() ? type->AsInteger() : 0;
    const bool rates = typeNo == RateTypeNo;
    const bool price = typeNo != 0 && typeNo != RateTypeNo;
    const TModuleFieldRegistry &fields = Context().Metadata.Fields;
    // Type 10 enables both rate fields and disables the price; type 3 enables only the price; type
    // 0 or null disables all three.
    for (const auto &[name, enabled] : {std::pair{DiscountRateField, rates}, std::pair{PricePercentageField, rates},
                                        std::pair{PriceField, price}})
        if (TModuleFieldClass *field = fields.GetModuleField(MP->ModuleNo, 1, name))
            SetModuleFieldControlEnabled(this, *field, enabled);
}

namespace {
// target := 100 - source, without running the target's own change handler.
void SetComplement(TClientDataSet &ds, const QString &sourceName, const QString &targetName)
{
    const TField *source = ds.FindField(sourceName);
    TField *target = ds.FindField(targetName);
    // Both fields must exist and the target must be writable; a null source counts as the default
    // currency value.
    if (!source || !target || target->ReadOnly())
        return;
    const TCurrency value = source->IsNull() ? TCurrency() : source->AsCurrency();
    if (ds.State() == TDataSetState::Browse)
        ds.Edit();
    // Computed on the raw fixed-point values. For example, a discount rate of 15 gives a price
    // percentage of 85. The silent set keeps the target's own handler from writing the source
    // back.
    SetFieldCurrencySilently(*target, TCurrency::fromRaw(TCurrency::fromInt(100).raw - value.raw));
}
} // namespace

void TfrmGoodsPromotionSettingEdit::PromotionDiscountRateChanged()
{
    SetComplement(*dtsDetail, DiscountRateField, PricePercentageField);
}

void TfrmGoodsPromotionSettingEdit::PricePercentageChanged()
{
    SetComplement(*dtsDetail, PricePercentageField, DiscountRateField);
}
