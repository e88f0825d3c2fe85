#pragma once
// The laboratory: two ways of offering a screen's command buttons as a menu.
class TAppContext;

// Frees the laboratory shown before, when there is one, and shows a new one.
void ShowLaboratory(TAppContext &context);
