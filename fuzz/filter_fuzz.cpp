// Filter texts are typed by users and built from search panels: any text must compile to a
// filter or fail with a clean error, and a compiled filter must give the same rows through
// matches() and select(). The LIKE matcher also gets raw bytes, so invalid UTF-8 reaches it.
//
// Input: one flag byte (bit 0: ignore case), then the filter text as UTF-8.
#include "platform/dataset/filter.h"
#include "platform/dataset/likematch.h"
#include "platform/errors.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

struct TFuzzCell {
    bool null = true;
    int64_t i = 0;
    double d = 0;
    TDecimal dec;
    std::string text;
};

struct TFuzzColumn {
    const char *name;
    TFieldType type;
    std::vector<TFuzzCell> cells;
};

// A few rows per storage kind, with nulls, extremes and values that are awkward to print.
class TFuzzTable final : public TFilterRowSource {
public:
    TFuzzTable()
    {
        constexpr int64_t Min = std::numeric_limits<int64_t>::min();
        constexpr int64_t Max = std::numeric_limits<int64_t>::max();
        const double inf = std::numeric_limits<double>::infinity();
        const __int128 big = (__int128(1) << 126);
        m_columns = {
            {"Id", TFieldType::Integer, {i(1), i(2), i(-3), {}, i(0)}},
            {"Big", TFieldType::Largeint, {i(Max), i(Min), {}, i(0), i(-1)}},
            {"Flag", TFieldType::Boolean, {i(1), i(0), {}, i(1), i(0)}},
            {"Price", TFieldType::Currency, {i(15000), i(Min), i(Max), {}, i(-1)}},
            {"Rate", TFieldType::Float, {d(0.1), d(std::nan("")), d(inf), d(-inf), {}}},
            {"Weight", TFieldType::Single, {d(double(0.1f)), d(-1e30), {}, d(0), d(3)}},
            {"Amount", TFieldType::FMTBcd, {dec(big, 38), dec(-big, 0), dec(1, 200), {}, dec(-5, 1)}},
            {"Day", TFieldType::Date, {d(45322), d(-700000), d(1e300), {}, d(-1.25)}},
            {"Stamp", TFieldType::DateTime, {d(45322.5), d(std::nan("")), {}, d(-inf), d(0)}},
            {"AtTime", TFieldType::Time, {d(0.5), d(0.999999999), {}, d(-0.25), d(2)}},
            {"Name", TFieldType::WideString, {t("Apple"), t("苹果"), t(""), {}, t("\xff\xfe%_")}},
            {"Code", TFieldType::String, {t("01A"), t("ÄÖÜ"), t("K\xe2\x84\xaa"), t("_%"), {}}},
            {"Pic", TFieldType::Blob, {{}, {}, {}, {}, {}}},
        };
    }

    int filterFieldIndex(QStringView name) const override
    {
        for (size_t k = 0; k < m_columns.size(); ++k)
            if (name.compare(QLatin1StringView(m_columns[k].name), Qt::CaseInsensitive) == 0)
                return int(k);
        return -1;
    }
    TFieldType filterFieldType(int field) const override { return m_columns.at(size_t(field)).type; }
    bool filterIsNull(uint32_t row, int field) const override { return cell(row, field).null; }
    int64_t filterInt(uint32_t row, int field) const override { return cell(row, field).i; }
    double filterDouble(uint32_t row, int field) const override { return cell(row, field).d; }
    TDecimal filterDecimal(uint32_t row, int field) const override { return cell(row, field).dec; }
    std::string_view filterText(uint32_t row, int field) const override { return cell(row, field).text; }

private:
    static TFuzzCell i(int64_t v)
    {
        TFuzzCell c;
        c.null = false;
        c.i = v;
        return c;
    }
    static TFuzzCell d(double v)
    {
        TFuzzCell c;
        c.null = false;
        c.d = v;
        return c;
    }
    static TFuzzCell dec(__int128 v, int scale)
    {
        TFuzzCell c;
        c.null = false;
        c.dec = TDecimal{v, uint8_t(scale)};
        return c;
    }
    static TFuzzCell t(const char *v)
    {
        TFuzzCell c;
        c.null = false;
        c.text = v;
        return c;
    }
    const TFuzzCell &cell(uint32_t row, int field) const { return m_columns.at(size_t(field)).cells.at(row); }

    std::vector<TFuzzColumn> m_columns;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const TFuzzTable table;
    const bool caseInsensitive = (data[0] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    // Raw bytes into the matcher: the first half as pattern, the rest as text.
    const size_t half = bytes.size() / 2;
    (void)TLikeMatch::match(bytes.substr(half), bytes.substr(0, half), caseInsensitive);

    try {
        const TFilter filter = TFilter::compile(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())),
                                                table, caseInsensitive);
        std::vector<uint32_t> selected{4, 3, 2, 1, 0, 2};
        filter.select(table, selected);
        std::vector<uint32_t> wanted;
        for (uint32_t row : {4u, 3u, 2u, 1u, 0u, 2u})
            if (filter.matches(table, row))
                wanted.push_back(row);
        if (selected != wanted)
            __builtin_trap(); // select() and matches() disagree
    } catch (const EAppError &) {
    }
    return 0;
}
