/*
 * Keeps the spreadsheet tools' shared state in one function-local record: three wrappers for the
 * running spreadsheet, its workbook and its sheet, the tool's column list and the sheet caption.
 * CreateExcelToolPanel builds a file picker, a sheet picker, one button per command and a
 * read-only grid. Choosing a file lists its sheets, and choosing a sheet reads that sheet from the
 * file into the grid's dataset. A command's button calls GetExcelToolInput for the file name and
 * the rows. It then fills sheets through TExcelToolOutput, which writes them in one call, using
 * the range and border routines at the end. CreateExcelObjects must run before the panel is used:
 * until it does, the handlers find null wrappers and return without doing anything.
 */
#include "reports/exceltoolhost.h"

#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxsheetreplace.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "reports/exceltoolwrapper.h"
#include "shell/appcontext.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/excelsheetimport.h"
#include "shell/mainwindow/mainwindow.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// One instance per process, reached only through ToolState. The wrappers are parented to the main
// window, so the QPointers turn null if it destroys them. The column list is owned here.
struct TExcelToolState {
    // The main window owns the wrappers; a pointer that notices when they go with it.
    QPointer<TExcelToolWrapper> Application;
    QPointer<TExcelToolWrapper> Workbook;
    QPointer<TExcelToolWrapper> Worksheet;
    // Created on demand by MakeExcelToolColumnList and destroyed by FreeExcelToolObjects.
    std::unique_ptr<TExcelToolColumnList> ColumnList;
    // Set by CreateExcelToolPanel and shown in the hint that asks the user to choose a sheet.
    QString SheetCaption;
};

// As a function-local static it is built on first use, so no other static's construction order can
// reach it half-made.
TExcelToolState &ToolState()
{
    static TExcelToolState state;
    return state;
}

// Runs the body and swallows any exception. Used only on teardown paths, where a throw would abort
// freeing what is left.
template <class Body> void Quietly(Body body)
{
    try {
        body();
    } catch (...) {
        // Tearing down: nobody is left to tell.
    }
}

// Takes the raw pointer and clears the QPointer before deleting, so the stored pointer is already
// null whatever the delete does.
void FreeWrapper(QPointer<TExcelToolWrapper> &wrapper)
{
    Quietly([&] {
        TExcelToolWrapper *w = wrapper.data();
        wrapper.clear();
        delete w;
    });
}

} // namespace

// Appends in call order. The returned reference stays valid after later Adds, because the field
// lives on the heap and only its unique_ptr moves when the vector grows.
TModuleFieldClass &TExcelToolColumnList::Add(std::unique_ptr<TModuleFieldClass> field)
{
    m_fields.push_back(std::move(field));
    return *m_fields.back();
}

// Linear search with QString equality, so case counts. With duplicate names the first one added
// wins; null when no field matches.
TModuleFieldClass *TExcelToolColumnList::Find(const QString &fieldName) const
{
    for (const auto &f : m_fields)
        if (f->FieldName == fieldName)
            return f.get();
    return nullptr;
}

// Each of these three accessors returns null before CreateExcelObjects, after
// FreeExcelToolObjects, or once the main window has destroyed the wrapper.
TExcelToolWrapper *ExcelToolApplication()
{
    return ToolState().Application.data();
}

TExcelToolWrapper *ExcelToolWorkbook()
{
    return ToolState().Workbook.data();
}

TExcelToolWrapper *ExcelToolWorksheet()
{
    return ToolState().Worksheet.data();
}

TExcelToolColumnList *ExcelToolColumnList()
{
    return ToolState().ColumnList.get();
}

// Returns the existing list when there is one, so later callers add to the same list rather than
// replacing it.
TExcelToolColumnList &MakeExcelToolColumnList()
{
    std::unique_ptr<TExcelToolColumnList> &list = ToolState().ColumnList;
    if (!list)
        list = std::make_unique<TExcelToolColumnList>();
    return *list;
}

QString &ExcelToolSheetCaption()
{
    return ToolState().SheetCaption;
}

// May be called again: any earlier wrappers are freed first, sheet before workbook before
// application, and three new ones are made with the main window as parent.
void CreateExcelObjects(QWidget *mainWindow)
{
    TExcelToolState &s = ToolState();
    FreeWrapper(s.Worksheet);
    FreeWrapper(s.Workbook);
    FreeWrapper(s.Application);
    using TKind = TExcelToolWrapper::TKind;
    s.Application = new TExcelToolWrapper(TKind::Application, mainWindow);
    s.Workbook = new TExcelToolWrapper(TKind::Workbook, mainWindow);
    s.Worksheet = new TExcelToolWrapper(TKind::Worksheet, mainWindow);
}

// Null wrappers are skipped, so this is harmless before creation or after teardown.
void DisconnectExcelTool()
{
    for (TExcelToolWrapper *w : {ExcelToolApplication(), ExcelToolWorkbook(), ExcelToolWorksheet()})
        if (w)
            w->Disconnect();
}

// The column list goes first, then the wrappers from sheet to application. Each step's error is
// swallowed so the later steps still run.
void FreeExcelToolObjects()
{
    TExcelToolState &s = ToolState();
    Quietly([&] { s.ColumnList.reset(); });
    FreeWrapper(s.Worksheet);
    FreeWrapper(s.Workbook);
    FreeWrapper(s.Application);
}

// ---------------------------------------------------------------- the running spreadsheet

namespace {

QString OpenExcelFileText()
{
    return TranslateText(QStringLiteral("请打开")) + QStringLiteral(" Excel ") + TranslateText(QStringLiteral("文件"));
}

QString CannotOpenText(const QString &fileName, const QString &reason)
{
    return fileName + QStringLiteral("\r\n") + TranslateText(QStringLiteral("无法打开Excel文件！")) +
           QStringLiteral("\r\n\r\n") + reason;
}

QString MissingFileText(const QString &fileName)
{
    return fileName + QStringLiteral("\r\n") + TranslateText(QStringLiteral("该文件不存在！"));
}

// Exact, case-sensitive match on the absolute path. An empty pointer means the file is not open.
TExcelDocumentPtr FindOpenFile(const TExcelInstance &excel, const QString &absolutePath)
{
    for (int i = 0; i < excel.WorkbookCount(); ++i)
        if (excel.Workbook(i)->FullName == absolutePath)
            return excel.Workbook(i);
    return {};
}

// The workbook as its file holds it now: the user may have saved it since it was opened or
// last read. False, with a plain message naming the file, when it is gone or unreadable;
// the workbook keeps what it held then.
bool ReadWorkbookFromFile(TExcelDocument &document)
{
    // isFile is false for a directory as well as for a missing path.
    if (!QFileInfo(document.FullName).isFile()) {
        ShowPlainMessage(MissingFileText(document.FullName));
        return false;
    }
    try {
        TWorkbook book = ReadXlsxFile(document.FullName);
        // The read goes into a local first, so document.Book is replaced only after the whole file
        // parsed.
        document.Book = std::move(book);
    } catch (const EAppError &e) {
        ShowPlainMessage(CannotOpenText(document.FullName, e.message()));
        return false;
    }
    return true;
}

// The suffix is the text after the last dot, compared ignoring case: "BOOK.XLSM" passes,
// "book.xlsx.bak" does not.
bool IsToolWorkbookFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("xlsm"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Counts the files that are open once the call ends, including those that were already open. Each
// failing file shows its own message and the loop goes on, so 0 means none is usable. Checks run
// in this order: missing, already open by path (counted), same file name at another path
// (refused), wrong suffix (refused), then the open itself.
int OpenExcelToolWorkbooks(const QStringList &fileNames)
{
    TExcelInstancePtr &running = RunningExcelInstance();
    // The shared instance is made here on first use.
    if (!running)
        running = std::make_shared<TExcelInstance>();
    int open = 0;
    for (const QString &name : fileNames) {
        const QFileInfo info(name);
        const QString path = info.absoluteFilePath();
        if (!info.isFile()) {
            ShowPlainMessage(MissingFileText(name));
            continue;
        }
        if (FindOpenFile(*running, path)) {
            ++open;
            continue;
        }
        // The workbook picker names workbooks by file name, as a spreadsheet program does:
        // a second file of the same name could never be told apart there.
        if (running->FindWorkbook(info.fileName())) {
            ShowPlainMessage(CannotOpenText(name, TranslateText(QStringLiteral("已打开同名的Excel文件。"))));
            continue;
        }
        if (!IsToolWorkbookFile(name)) {
            // The old binary format (.xls) and anything else: the tools read and write only
            // the Open XML workbooks.
            ShowPlainMessage(CannotOpenText(name, TranslateText(QStringLiteral("只能打开 .xlsx 或 .xlsm 文件。"))));
            continue;
        }
        try {
            running->OpenWorkbook(path, false);
            ++open;
        } catch (const EAppError &e) {
            ShowPlainMessage(CannotOpenText(name, e.message()));
        }
    }
    return open;
}

// A process-wide list that stays empty until a caller fills it.
QStringList &ExcelToolStartFiles()
{
    static QStringList files;
    return files;
}

// ---------------------------------------------------------------- the tool panel

const char *const ExcelToolFileControlName = "ExcelTool_FileControlName__";
// Object names by which FindPicker and the grid setup find these controls again with findChild.
const char *const ExcelToolWorksheetControlName = "ExcelTool_WorksheetControlName__";
const char *const ExcelToolGridName = "ExcelTool_DBGrid__";

namespace {

// Layout in pixels, except the two font sizes, which are point sizes.
constexpr int PanelFontSize = 16;
constexpr int MinButtonFontSize = 9;
constexpr int Gap = 8;
constexpr int RowHeight = 32;
constexpr int LabelWidth = 200;
constexpr int PickerWidth = 512;
constexpr int ButtonsFromPicker = 64;
constexpr int ButtonWidth = 320;
constexpr int ButtonHeight = 40;
constexpr int GridTitleHeight = 32;
constexpr int GridColumnWidth = 72;

// The panel's handlers and the grid's dataset; a child of the host panel, so it goes with
// the main window.
class TExcelToolObject final : public QObject {
public:
    // Parented to the panel. The event filter lets the grid follow the panel's size.
    TExcelToolObject(QWidget *mainWindow, QWidget *panel) : QObject(panel), MainWindow(mainWindow), Panel(panel)
    {
        setObjectName(QStringLiteral("ExcelToolObject"));
        panel->installEventFilter(this);
    }

    QPointer<QWidget> MainWindow;
    QPointer<QWidget> Panel;
    // Both set by CreateClientDataSetWithSource in CreateExcelToolPanel. They stay null until
    // then.
    TDataSource *Source = nullptr;
    TClientDataSet *DataSet = nullptr;
    QPointer<TDBGridEh> Grid;
    int GridTop = 0;
    // Set while the sheet list was just read from the file, so the change handler that
    // follows does not read the file a second time.
    bool WorkbookJustRead = false;
    // Set while the event that read the chosen sheet is being handled: picking a sheet
    // that was already chosen reads it again, picking another one reads it only once.
    bool SheetJustRead = false;

    // A zero-delay timer clears the flag once control returns to the event loop. A change handler
    // that read the sheet therefore makes the activated signal of the same pick skip its read.
    // Re-picking the current sheet raises no change, so activated finds the flag clear and reads.
    void MarkSheetRead()
    {
        SheetJustRead = true;
        QTimer::singleShot(0, this, [this] { SheetJustRead = false; });
    }

    // Fills the panel below GridTop. With a panel 100 high and GridTop 136, the height clamps to 0
    // instead of going negative.
    void PlaceGrid()
    {
        if (Grid && Panel)
            Grid->setGeometry(0, GridTop, Panel->width(), std::max(Panel->height() - GridTop, 0));
    }

    void DataSetAfterOpen()
    {
        if (!Grid)
            return;
        // One column per field of the sheet, each as wide as the others: the grid keeps
        // these widths whenever it lays the rows out again.
        QList<TColumnEh> columns;
        // With no active dataset the column list stays empty, so the grid is cleared.
        if (DataSet && DataSet->Active())
            for (int i = 0; i < DataSet->FieldCount(); ++i)
                columns << MakeGridColumn(DataSet->Fields(i).FieldName(), QString(), GridColumnWidth);
        Grid->setColumns(columns);
    }

protected:
    // Only watches for resizes and always passes the event on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == Panel && event->type() == QEvent::Resize)
            PlaceGrid();
        return QObject::eventFilter(watched, event);
    }
};

// Null when mainWindow is null or no object of that name exists. The static_cast relies on
// TExcelToolObject being the only object given that name.
TExcelToolObject *ToolObject(QWidget *mainWindow)
{
    // The panel's one object of that name (the class carries no meta-object of its own).
    QObject *found = mainWindow ? mainWindow->findChild<QObject *>(QStringLiteral("ExcelToolObject")) : nullptr;
    return static_cast<TExcelToolObject *>(found);
}

TComboBoxEh *FindPicker(QWidget *mainWindow, const char *name)
{
    return mainWindow ? mainWindow->findChild<TComboBoxEh *>(QLatin1String(name)) : nullptr;
}

// A copy of the control's own font with only the size changed.
QFont PanelFont(const QWidget *control)
{
    QFont f = control->font();
    f.setPointSize(PanelFontSize);
    return f;
}

// The translation of the "找不到" list follows the program's metadata when the window is
// the program's main window.
const TModuleMetadata &MetadataOf(QWidget *mainWindow)
{
    if (auto *main = qobject_cast<TfrmMain *>(mainWindow))
        return main->Context().Metadata;
    // Built once; its Translate is set on the first call that reaches it and reused afterwards.
    static TModuleMetadata plain;
    if (!plain.Translate)
        plain.Translate = [](const QString &text) { return TranslateText(text); };
    return plain;
}

// The main window of the panel built last. GetExcelToolInput prefers it over the button's window.
QPointer<QWidget> &ToolMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

// Null when the window has no tool panel.
TClientDataSet *ExcelToolDataSet(QWidget *mainWindow)
{
    TExcelToolObject *tool = ToolObject(mainWindow);
    return tool ? tool->DataSet : nullptr;
}

// Rows, worked through: the file row sits at top 8, the sheet row at 8+32+8=48, the buttons at 88
// and the grid at 88+40+8=136. The pickers start at left 8+200+8=216, the first button at
// 216+64=280, and each further button 320+8=328 to the right.
void CreateExcelToolPanel(QWidget *mainWindow, QWidget *panel, const QString &sheetCaption,
                          const TRCaptionOnClickList &buttons)
{
    auto *tool = new TExcelToolObject(mainWindow, panel);
    ToolMainWindow() = mainWindow;
    // The default caption mixes both languages in Chinese; other languages take its entry.
    ExcelToolSheetCaption() =
        sheetCaption.isEmpty() ? TranslateText(QStringLiteral("Excel Sheet 表格")) : sheetCaption;

    int top = Gap;
    TLabel *fileLabel = CreateLabel(tool, panel, Gap, top, LabelWidth, RowHeight,
                                    TranslateText(QStringLiteral("Excel文件")), QString(), Qt::AlignRight, {}, false);
    fileLabel->setFont(PanelFont(fileLabel));
    const int pickerLeft = Gap + LabelWidth + Gap;
    auto *filePicker = new TComboBoxEh();
    PlaceControl(panel, filePicker, pickerLeft, top, PickerWidth, RowHeight, 0,
                 QLatin1String(ExcelToolFileControlName), QString(), QString(), true);
    filePicker->setFont(PanelFont(filePicker));
    filePicker->addEditButton(GetBaseImage(28), TranslateText(QStringLiteral("打开")));
    // The button lets the user open a file and re-lists the workbooks. A change of workbook
    // re-lists its sheets.
    SetOnButtonClick(filePicker, [mainWindow](QObject *) { ClickToRefreshWorkbook(mainWindow); });
    SetOnChange(filePicker, [mainWindow](QObject *) { RefreshWorksheetList(mainWindow); });

    top += RowHeight + Gap;
    TLabel *sheetLabel = CreateLabel(tool, panel, Gap, top, LabelWidth, RowHeight,
                                     ExcelToolSheetCaption(), QString(), Qt::AlignRight, {}, false);
    sheetLabel->setFont(PanelFont(sheetLabel));
    auto *sheetPicker = new TComboBoxEh();
    PlaceControl(panel, sheetPicker, pickerLeft, top, PickerWidth, RowHeight, 0,
                 QLatin1String(ExcelToolWorksheetControlName), QString(), QString(), true);
    sheetPicker->setFont(PanelFont(sheetPicker));
    sheetPicker->addEditButton(GetBaseImage(28), TranslateText(QStringLiteral("刷新")));
    // The sheet picker's button re-reads the chosen workbook and its sheet list.
    SetOnButtonClick(sheetPicker, [mainWindow](QObject *) { RefreshWorksheetList(mainWindow); });
    SetOnChange(sheetPicker, [mainWindow](QObject *) { ExcelToolWorksheetChanged(mainWindow); });
    // The user picks the sheet that is already chosen: no change, but the user means to
    // see the sheet as it is now.
    QObject::connect(sheetPicker, &QComboBox::activated, tool, [tool, mainWindow](int) {
        if (!tool->SheetJustRead)
            ExcelToolWorksheetChanged(mainWindow);
    });

    top += RowHeight + Gap;
    int left = pickerLeft + ButtonsFromPicker;
    for (const TRCaptionOnClick &entry : buttons) {
        // A copy, so the click handler keeps the command even after the caller's button list is
        // gone.
        const auto onClick = entry.OnClick;
        TButton *button = CreateButton(
            tool, panel, left, top, ButtonWidth, ButtonHeight, entry.Caption, QString(),
            [onClick](QObject *sender) {
                // A command ends here whatever happened: its error (a write the file refused)
                // in an error box, the spreadsheet let go of.
                try {
                    if (onClick)
                        onClick(qobject_cast<QWidget *>(sender));
                } catch (const EAppError &e) {
                    DisconnectExcelTool();
                    ShowErrorMessage(e.message(), e.detail());
                    return;
                } catch (...) {
                    DisconnectExcelTool();
                    throw;
                }
                DisconnectExcelTool();
            },
            -1, false);
        // A caption too long for one line at the panel's size gets a smaller font rather
        // than a second line the button's height would cut.
        QFont font = PanelFont(button);
        // Shrinks one point at a time until the caption plus 16 pixels of margin fits 320 pixels,
        // stopping at 9 points. A caption 330 pixels wide at 16 points keeps shrinking until it is
        // at most 304.
        while (font.pointSize() > MinButtonFontSize &&
               QFontMetrics(font).horizontalAdvance(entry.Caption) + 2 * Gap > ButtonWidth)
            font.setPointSize(font.pointSize() - 1);
        button->setFont(font);
        button->setWordWrap(false);
        left += ButtonWidth + Gap;
    }

    top += ButtonHeight + Gap;
    // Made before the grid so the grid can be bound to Source as it is created.
    CreateClientDataSetWithSource(tool, tool->Source, tool->DataSet);
    tool->DataSet->AfterOpen = [tool](TClientDataSet &) { tool->DataSetAfterOpen(); };
    TDBGridEh *grid = CreateDBGridEh(tool, panel, 0, top, panel->width(), std::max(panel->height() - top, 0),
                                     tool->Source);
    grid->setObjectName(QLatin1String(ExcelToolGridName));
    grid->setFooterRowCount(0);
    grid->setTitleHeight(GridTitleHeight);
    // The rows are the sheet's as read; an edit here would never reach the file.
    grid->setReadOnly(true);
    tool->Grid = grid;
    tool->GridTop = top;
    // Sizes the grid to the panel as it is now. Later resizes go through the event filter.
    tool->PlaceGrid();
}

// The workbooks are keyed 1..n in the instance's order, and the first is selected. No workbooks
// shows a prompt and disconnects.
bool RefreshWorkbookList(QWidget *mainWindow)
{
    TExcelToolWrapper *application = ExcelToolApplication();
    TComboBoxEh *picker = FindPicker(mainWindow, ExcelToolFileControlName);
    if (!application || !picker)
        return false;
    if (!AttachRunningExcel(application->Application(), true))
        return false;
    TExcelInstance &excel = *application->Application().Instance();
    if (excel.WorkbookCount() == 0) {
        DisconnectExcelTool();
        ShowPlainMessage(OpenExcelFileText());
        return false;
    }
    {
        // The change handler is held while the list is rebuilt and is called once below.
        THeldEvent held(picker, THeldEvent::Change);
        picker->clearItems();
        for (int i = 0; i < excel.WorkbookCount(); ++i)
            picker->addKeyedItem(excel.Workbook(i)->Name, QString::number(i + 1));
        picker->setCurrentIndex(0);
    }
    // Disconnects before the change handler runs, because that handler attaches again on its own.
    DisconnectExcelTool();
    if (const TNotifyEvent change = OnChange(picker))
        change(picker);
    return true;
}

// An empty name means the chooser was cancelled. Nothing opened means the list is not refreshed.
bool ClickToRefreshWorkbook(QWidget *mainWindow)
{
    const QString fileName = SelectFileToOpenFiltered(QStringLiteral("Excel (*.xlsx *.xlsm)"));
    if (fileName.isEmpty())
        return false;
    if (OpenExcelToolWorkbooks({fileName}) == 0)
        return false;
    return RefreshWorkbookList(mainWindow);
}

// Reads the chosen workbook from its file, lists its sheets keyed 1..n with none selected, lets
// the refresh hook pick one, then runs the sheet picker's change handler once. WorkbookJustRead
// tells that handler the file was just read.
bool RefreshWorksheetList(QWidget *mainWindow)
{
    TExcelToolWrapper *application = ExcelToolApplication();
    TExcelToolWrapper *workbook = ExcelToolWorkbook();
    TComboBoxEh *filePicker = FindPicker(mainWindow, ExcelToolFileControlName);
    TComboBoxEh *sheetPicker = FindPicker(mainWindow, ExcelToolWorksheetControlName);
    TExcelToolObject *tool = ToolObject(mainWindow);
    if (!application || !workbook || !filePicker || !sheetPicker || !tool)
        return false;
    if (!AttachRunningExcel(application->Application(), false) ||
        !ConnectExcelWorkbook(application->Application(), filePicker->currentText(), workbook->Workbook())) {
        DisconnectExcelTool();
        return false;
    }
    TExcelDocument &document = *workbook->Workbook().Document();
    workbook->ConnectTo(document.Name);
    if (!ReadWorkbookFromFile(document)) {
        DisconnectExcelTool();
        return false;
    }
    {
        THeldEvent held(sheetPicker, THeldEvent::Change);
        sheetPicker->clearItems();
        for (int i = 0; i < document.Book.SheetCount(); ++i)
            sheetPicker->addKeyedItem(document.Book.Sheet(i).Name, QString::number(i + 1));
        // No selection unless the hook chooses one. The change handler then sees an empty name and
        // returns.
        sheetPicker->setCurrentIndex(-1);
        if (const auto &refreshed = OnExcelToolSheetListRefreshed())
            refreshed(sheetPicker);
    }
    DisconnectExcelTool();
    if (const TNotifyEvent change = OnChange(sheetPicker)) {
        tool->WorkbookJustRead = true;
        struct TReset {
            TExcelToolObject *Tool;
            // The destructor clears the flag even if the change handler throws.
            ~TReset() { Tool->WorkbookJustRead = false; }
        } reset{tool};
        change(sheetPicker);
    }
    return true;
}

void ExcelToolWorksheetChanged(QWidget *mainWindow)
{
    TExcelToolWrapper *application = ExcelToolApplication();
    TExcelToolWrapper *workbook = ExcelToolWorkbook();
    TExcelToolWrapper *worksheet = ExcelToolWorksheet();
    TComboBoxEh *filePicker = FindPicker(mainWindow, ExcelToolFileControlName);
    TComboBoxEh *sheetPicker = FindPicker(mainWindow, ExcelToolWorksheetControlName);
    TExcelToolObject *tool = ToolObject(mainWindow);
    if (!application || !workbook || !worksheet || !filePicker || !sheetPicker || !tool)
        return;
    // Its destructor disconnects on every return below, and on an exception too.
    struct TDisconnect {
        ~TDisconnect() { DisconnectExcelTool(); }
    } disconnect;
    const QString sheetName = sheetPicker->currentText();
    if (sheetName.isEmpty() || !AttachRunningExcel(application->Application(), false) ||
        !ConnectExcelWorkbook(application->Application(), filePicker->currentText(), workbook->Workbook()))
        return;
    TExcelDocument &document = *workbook->Workbook().Document();
    // The rows as the file holds them when the sheet is chosen: edits the user saved since
    // are seen now, and only now.
    if (!tool->WorkbookJustRead && !ReadWorkbookFromFile(document))
        return;
    // Fails, leaving the grid as it was, when the sheet name is not in the workbook.
    if (!ConnectExcelWorksheet(workbook->Workbook(), sheetName, worksheet->Worksheet()))
        return;
    workbook->ConnectTo(document.Name);
    worksheet->ConnectTo(sheetName);
    // Marked before reading so the activated signal raised by this same pick does not read the
    // sheet a second time.
    tool->MarkSheetRead();
    ReadExcelSheetToDataSet(worksheet->Worksheet(), *tool->DataSet);
    // The grid makes its columns from the new fields after the dataset has opened.
    tool->DataSetAfterOpen();
}

std::function<void(QWidget *)> &OnExcelToolSheetListRefreshed()
{
    static std::function<void(QWidget *)> handler;
    return handler;
}

// ---------------------------------------------------------------- a command's input

bool GetExcelToolInput(QWidget *button, bool checkRequiredColumns, QString &workbookFileName,
                       TClientDataSet *&dataSet)
{
    // Cleared first, so a false return always leaves an empty name and a null dataset.
    workbookFileName.clear();
    dataSet = nullptr;
    QWidget *mainWindow = ToolMainWindow();
    if (!mainWindow && button)
        mainWindow = button->window();
    TExcelToolWrapper *application = ExcelToolApplication();
    TExcelToolWrapper *workbook = ExcelToolWorkbook();
    TExcelToolWrapper *worksheet = ExcelToolWorksheet();
    TComboBoxEh *filePicker = FindPicker(mainWindow, ExcelToolFileControlName);
    TComboBoxEh *sheetPicker = FindPicker(mainWindow, ExcelToolWorksheetControlName);
    TExcelToolObject *tool = ToolObject(mainWindow);

    QString detail;
    // Short-circuits at the first missing piece. Only a file missing on disk adds a detail to the
    // hint.
    bool connected = application && workbook && worksheet && filePicker && sheetPicker && tool &&
                     AttachRunningExcel(application->Application(), false) &&
                     ConnectExcelWorkbook(application->Application(), filePicker->currentText(), workbook->Workbook());
    if (connected && !QFileInfo(workbook->Workbook().Document()->FullName).isFile()) {
        detail = MissingFileText(workbook->Workbook().Document()->FullName);
        connected = false;
    }
    connected = connected && ConnectExcelWorksheet(workbook->Workbook(), sheetPicker->currentText(),
                                                   worksheet->Worksheet()) &&
                tool->DataSet->Active();
    if (!connected) {
        DisconnectExcelTool();
        ShowHintMessage(TranslateText(QStringLiteral("请选择")) + QStringLiteral("【") + ExcelToolSheetCaption() +
                            QStringLiteral("】"),
                        detail);
        return false;
    }
    workbook->ConnectTo(filePicker->currentText());
    worksheet->ConnectTo(sheetPicker->currentText());

    // Compares the tool's columns with the sheet's titles, as read into the dataset's field names.
    // A non-empty answer is the message listing what was not found.
    if (checkRequiredColumns) {
        TModuleFieldClassArray fields;
        if (const TExcelToolColumnList *columns = ExcelToolColumnList())
            for (const auto &f : columns->Items())
                fields.push_back(f.get());
        QStringList titles;
        for (int i = 0; i < tool->DataSet->FieldCount(); ++i)
            titles << tool->DataSet->Fields(i).FieldName();
        const QString missing = ListMissingFields(MetadataOf(mainWindow), fields, titles);
        if (!missing.isEmpty()) {
            DisconnectExcelTool();
            ShowErrorMessage(missing);
            return false;
        }
    }
    workbookFileName = workbook->Workbook().Document()->FullName;
    dataSet = tool->DataSet;
    return true;
}

// ---------------------------------------------------------------- result sheets

TExcelToolOutput::TExcelToolOutput(QString workbookFileName) : m_fileName(std::move(workbookFileName)) {}

TExcelToolOutput::~TExcelToolOutput() = default;

// A name already prepared gets a fresh empty sheet in the same place, and a new name is appended.
// Sheets are written in the order their names were first prepared.
TWorksheet &TExcelToolOutput::PrepareOutputSheet(const QString &name)
{
    for (auto &sheet : m_sheets)
        if (sheet->Name == name) {
            sheet = std::make_unique<TWorksheet>(name);
            return *sheet;
        }
    m_sheets.push_back(std::make_unique<TWorksheet>(name));
    return *m_sheets.back();
}

// Writes every prepared sheet in one call. If the write throws, the exception leaves here and no
// message is shown.
void TExcelToolOutput::Commit()
{
    std::vector<const TWorksheet *> sheets;
    for (const auto &sheet : m_sheets)
        sheets.push_back(sheet.get());
    WriteSheetsIntoWorkbookFile(m_fileName, sheets);
    // The result sheets go into the workbook file, which no program shows by itself here:
    // the user is told where they are.
    QStringList names;
    for (const TWorksheet *sheet : sheets)
        names << QStringLiteral("【") + sheet->Name + QStringLiteral("】");
    ShowFloatMessage(names.join(QString()) + QStringLiteral("\r\n") + WrittenFileText(m_fileName));
}

// ---------------------------------------------------------------- sheet-writing routines

TCellRange GetExcelRange(TWorksheet &, int row1, int column1, int row2, int column2)
{
    return MakeCellRange(row1, column1, row2, column2);
}

// A single cell comes back untouched. Rows 2..4 by columns 1..3 become three one-row merged cells,
// each centred vertically. A one-column range is not merged but is still centred.
TCellRange GetMergedExcelRange(TWorksheet &sheet, int row1, int column1, int row2, int column2)
{
    const TCellRange range = GetExcelRange(sheet, row1, column1, row2, column2);
    if (range.IsSingleCell())
        return range;
    // Merged across: each row of the range becomes one merged cell of its own.
    for (int row = range.Row1; row <= range.Row2; ++row)
        if (range.Column1 < range.Column2)
            sheet.MergeCells(TCellRange{row, range.Column1, row, range.Column2});
    sheet.UpdateStyle(range, [](TCellStyle &s) { s.Vertical = TVerticalAlignment::Center; });
    return range;
}

// Thin borders on the four outer edges only; inner cell borders stay as they were. A single cell
// gets all four.
void SetRangeOuterBorders(TWorksheet &sheet, const TCellRange &range)
{
    // The pointer to member picks which border field of each cell's style is set.
    const auto edge = [&](const TCellRange &cells, TBorderWeight TCellStyle::*side) {
        sheet.UpdateStyle(cells, [side](TCellStyle &s) { s.*side = TBorderWeight::Thin; });
    };
    edge(TCellRange{range.Row1, range.Column1, range.Row2, range.Column1}, &TCellStyle::BorderLeft);
    edge(TCellRange{range.Row1, range.Column1, range.Row1, range.Column2}, &TCellStyle::BorderTop);
    edge(TCellRange{range.Row1, range.Column2, range.Row2, range.Column2}, &TCellStyle::BorderRight);
    edge(TCellRange{range.Row2, range.Column1, range.Row2, range.Column2}, &TCellStyle::BorderBottom);
}
