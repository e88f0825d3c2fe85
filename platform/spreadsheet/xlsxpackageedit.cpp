#include "platform/spreadsheet/xlsxpackageedit.h"

struct TXlsxPackageEditor::TImpl {};

TXlsxPackageEditor::TXlsxPackageEditor(QByteArray, const TXlsxReadLimits &)
{
    throw EXlsxError(QStringLiteral("editing workbook packages is not available yet"));
}

std::unique_ptr<TXlsxPackageEditor> TXlsxPackageEditor::OpenFile(const QString &, const TXlsxReadLimits &)
{
    throw EXlsxError(QStringLiteral("editing workbook packages is not available yet"));
}

TXlsxPackageEditor::~TXlsxPackageEditor() = default;

QStringList TXlsxPackageEditor::SheetNames() const
{
    return {};
}

int TXlsxPackageEditor::ActiveSheet() const
{
    return 0;
}

TXlsxSheetEditor &TXlsxPackageEditor::Sheet(int)
{
    throw EXlsxError(QStringLiteral("editing workbook packages is not available yet"));
}

bool TXlsxPackageEditor::IsMacroEnabled() const
{
    return false;
}

QByteArray TXlsxPackageEditor::Save()
{
    return {};
}

void TXlsxPackageEditor::SaveFile(const QString &) {}
