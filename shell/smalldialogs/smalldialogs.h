#pragma once
// The shared small dialogs are made by their accessors (EditTextForm, InputNumberForm,
// ShowDataGridForm at start-up; SelectItemForm and QrCodeForm on first use). One call
// frees every one that exists, at the end of the program.
void FreeSmallDialogs();
