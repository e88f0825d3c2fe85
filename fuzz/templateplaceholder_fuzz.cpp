// Template cells are typed by users in their own spreadsheet program: any cell text must
// parse without fault, and what it yields must hold together: a placeholder's kind is 0..4,
// its field name is non-empty and free of "}", and "{" + kind + ":" + name + "}" + suffix
// gives the text back exactly. Texts that are no placeholder yield no field name.
//
// Input: the cell text as UTF-8. The parser is compiled in directly (it needs Qt Core only).
#include "shell/excel/excelplaceholder.cpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "placeholder invariant broken: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    int kind = -1;
    QString suffix, field;
    ParseExcelCellTemplate(text, kind, suffix, field);
    if (field.isEmpty())
        return 0;
    check(kind >= 0 && kind <= 4, "kind out of range");
    check(!field.contains(u'}'), "field name holds a closing brace");
    check(ExcelPlaceholder(TExcelTemplateType(kind), field) + suffix == text, "text not rebuilt");
    return 0;
}
