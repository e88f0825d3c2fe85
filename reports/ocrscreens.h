#pragma once
// The three OCR screens (invoices, business cards, text pictures) and their registration
// with the module-form registry.
class TModuleFormFactory;

void RegisterOcrScreens(TModuleFormFactory &factory);
