#pragma once
// The warehouse-picking tool: a picking route by storage location and a location list
// ranked by outgoing quantity, written into the workbook the user picked.
class QWidget;

// Builds the picking column table, the tool panel and its two buttons; called at start-up
// in the picking tool's application type.
void InitWarehousePickingTool(QWidget *mainWindow, QWidget *panel);
