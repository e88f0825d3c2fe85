#pragma once
// The one shared recycle-bin window, made once at the start of the start-up and reused for
// every module: a window of the application (no parent, freed when the application quits),
// sized like a module screen over the main window's work area, with a 40-px top panel
// holding "还原" and "彻底删除", the master grid filling the client area and the detail grid
// 360 px high at the bottom. Its tag holds the number of the module shown. It is not shown
// until TDataRecycleBinClass::Show.
#include <QString>

class QWidget;
class TAppContext;
class TButton;
class TClientDataSet;
class TDBGridEh;

namespace DataRecycleBinLayout {
inline constexpr int PanelHeight = 40;
inline constexpr int ButtonTop = 4;
inline constexpr int ButtonWidth = 88;
inline constexpr int ButtonHeight = 34;
inline constexpr int RestoreLeft = 128;
inline constexpr int RestoreImage = 52;
inline constexpr int DeleteLeft = 224;
inline constexpr int DeleteImage = 8;
inline constexpr int GridTitleHeight = 24;
inline constexpr int DetailGridHeight = 360;
} // namespace DataRecycleBinLayout

inline const QString DataRecycleBinFormName = QStringLiteral("DataRecycleBinForm");
inline const QString DataRecycleBinMasterGridName = QStringLiteral("DataRecycleBin_MasterGrid");
inline const QString DataRecycleBinDetailGridName = QStringLiteral("DataRecycleBin_DetailGrid");
inline const QString DataRecycleBinRestoreButtonName = QStringLiteral("btnRestore");
inline const QString DataRecycleBinDeleteButtonName = QStringLiteral("btnDelete");

// Makes the shared window for this context (a window made before is freed first, so the
// buttons always act on the context that made it). Not shown.
void CreateDataRecycleBinForm(TAppContext &context);
// The shared window; null before CreateDataRecycleBinForm and after the application quit.
QWidget *DataRecycleBinForm();
void FreeDataRecycleBinForm();

// Parts of the window found by name; null for another widget.
TDBGridEh *DataRecycleBinMasterGrid(const QWidget *form);
TDBGridEh *DataRecycleBinDetailGrid(const QWidget *form);
TButton *DataRecycleBinButton(const QWidget *form, const QString &name);
// The data set behind a grid; null without one.
TClientDataSet *GridDataSet(const TDBGridEh *grid);
