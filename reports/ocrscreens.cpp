/*
 * Builds three OCR screens on one base class. On first show the base lays out a top panel of
 * buttons and a main panel. In grid mode it builds the result set's columns from the subclass's
 * FieldProperty mapping, using the source module's field descriptors. In text mode it places a
 * memo beside the picture. A run collects pictures from the path box and loads each into the image
 * control, then sends it through the test seam or BaiduOcrRecognize and puts the reply into rows
 * or the memo. DefineFieldProperty must run before PrepareResultColumns, which must run before the
 * grid takes its columns. The chosen folder is kept per module in the configuration file between
 * shows.
 */
#include "reports/ocrscreens.h"

#include "foundation/datasetfunctions.h"
#include "foundation/inifunctions.h"
#include "foundation/progresswindow.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/filedialogs.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/core/moduletypes.h"
#include "metadata/datafolders.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/button.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "reports/ocrrequest.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/excel/excelgridexport.h"
#include "shell/grids/generaldbgridobject.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/shelltext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <sys/stat.h>

namespace {

// Layout in pixels. Buttons of ControlHeight sit centred in a TopPanelHeight panel, ControlGap
// apart.
constexpr int ControlGap = 8;
constexpr int ControlHeight = 36;
constexpr int TopPanelHeight = 52;
// Width given to a column the source module does not define.
constexpr int TextColumnWidth = 120;

// Key under the module's section of Config.ini; read on each show and written on close.
const QString LastDirectoryKey = QStringLiteral("LastDirectory");

// The words of a caption in brackets: "【" + text + "】".
QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// Whole-string, case-insensitive match: "DateTime" is a date, "smalldatetime" is not. The flag
// tells OcrReplyIntoRows which columns to treat as dates.
bool IsDateType(const QString &dataTypeCode)
{
    return dataTypeCode.compare(QStringLiteral("date"), Qt::CaseInsensitive) == 0 ||
           dataTypeCode.compare(QStringLiteral("datetime"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Gives e.g. "<translated 图片> (*.jpg *.jpeg *.png *.bmp);;All Files (*)". The patterns come from
// ImageFilePatterns, so the dialog offers exactly what IsImageFileName accepts.
QString OcrPictureFileFilter()
{
    // Qt's own wording of the second entry, in the display language through its catalogue.
    return Tx(u"图片") + QStringLiteral(" (") + ImageFilePatterns() + QStringLiteral(");;") +
           QCoreApplication::translate("QFileDialog", "All Files (*)");
}

namespace {

// Default behind the SelectFolder seam; unlike the seam, it also opens at the remembered folder.
QString DefaultSelectFolder(QWidget *owner, const QString &title, const QString &remembered)
{
    return AskExistingFolder(owner, title, remembered);
}

// Default behind the SelectFile seam: the picture filter, opened at the remembered folder.
QString DefaultSelectFile(QWidget *owner, const QString &remembered)
{
    return AskOpenFileName(owner, QString(), remembered, OcrPictureFileFilter());
}

// A regular file (or a link to one): never a pipe, a device or a socket, which reading
// would block on or which hold no picture.
bool IsRegularFile(const QString &path)
{
    // stat follows links, so a link to a regular file passes; a path stat cannot read (missing, no
    // permission) gives false.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// One instance for the whole process, made on first use. Whatever a test puts here, every screen
// sees until it is cleared.
TOcrScreenSeams &OcrScreenSeams()
{
    static TOcrScreenSeams seams;
    return seams;
}

// ---- the base screen -----------------------------------------------------------------------

TfrmBaseOcr::TfrmBaseOcr(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
    // Grid mode by default; TfrmOcrImageText turns it off in its own constructor, before the first
    // show builds any control.
    UseDataSet = true;
    ControlIsCreated = false;
}

TfrmBaseOcr::~TfrmBaseOcr()
{
    // The grid's columns point at the descriptors, and the data source at the result set
    // this screen owns: both go before them.
    delete dbgResult;
    dbgResult = nullptr;
    if (dsResult)
        dsResult->setDataSet(nullptr);
    delete dsResult;
    dsResult = nullptr;
    // ModuleFieldList owns its clones: each object is deleted before the list is cleared, or they
    // would leak.
    for (int i = 0; i < ModuleFieldList.Count(); ++i)
        delete ModuleFieldList.ObjectAs<TModuleFieldClass>(i);
    ModuleFieldList.Clear();
}

// No mapping in the base, so a grid screen that does not override this gets no columns.
void TfrmBaseOcr::DefineFieldProperty()
{
}

// The module code when the screen has module properties, else one derived from the form name. The
// same section is read on show and written on close.
QString TfrmBaseOcr::ConfigSection() const
{
    return MP ? MP->ModuleCode : GetModuleCodeOfFormName(objectName());
}

// Once PrepareResultColumns has run with MP set, both branches give the same text, because it
// copies m_keyFields into MP->PrimaryKeyField.
QString TfrmBaseOcr::DuplicateKeyFields() const
{
    return MP ? MP->PrimaryKeyField : m_keyFields;
}

void TfrmBaseOcr::AfterFormShow(QObject *sender)
{
    TfrmBase::AfterFormShow(sender);
    // Read on every show, while the controls below are built only on the first.
    LastDirectory = ReadIniString(DataFolders().ConfigIniFileName, ConfigSection(), LastDirectoryKey);
    if (!ControlIsCreated) {
        ControlIsCreated = true;
        CreateOcrControls();
    }
}

void TfrmBaseOcr::closeEvent(QCloseEvent *event)
{
    try {
        WriteIniString(DataFolders().ConfigIniFileName, ConfigSection(), LastDirectoryKey, LastDirectory);
    } catch (const EAppError &) {
        // A folder that cannot be remembered is no reason to keep the screen open.
    }
    // The base close takes the screen off its tab, which may end it: last.
    TfrmBase::closeEvent(event);
}

void TfrmBaseOcr::CreateOcrControls()
{
    // The main panel starts below the top panel with the rest of the height, never negative, then
    // both are aligned.
    pnlTop = CreatePanel(this, this, 0, 0, width(), TopPanelHeight, TAlign::Top);
    pnlMain = CreatePanel(this, this, 0, TopPanelHeight, width(), std::max(0, height() - TopPanelHeight),
                          TAlign::Client);
    // Realigned now so that pnlMain has its final size before the image, grid and memo are sized
    // from it.
    RealignControls(this);

    int left = ControlGap;
    // (52 - 36) / 2 = 8, so every control is vertically centred in the top panel.
    const int top = (TopPanelHeight - ControlHeight) / 2;
    // Hands out the next x and moves past the control and a gap: the label at 8, the edit at 8 +
    // 144 + 8 = 160, the next control at 160 + 200 + 8 = 368.
    auto next = [&left](int w) {
        const int at = left;
        left += w + ControlGap;
        return at;
    };
    CreateLabel(this, pnlTop, next(144), top, 144, ControlHeight,
                Bracketed(Tx(u"图片")) + Tx(u"路径"), QString(), Qt::AlignRight | Qt::AlignVCenter, TNotifyEvent(),
                false);
    edtPath = CreateEdit(this, pnlTop, next(200), top, 200, ControlHeight, 0, QStringLiteral("edtPath"), QString(),
                         QString(), QStringLiteral("*.jpg, *.jpeg, *.png, *.bmp"), false, false, false, TKeyEvent(),
                         QString());
    // The folder and export buttons exist only in grid mode; a folder run fills rows, while the
    // memo holds one picture's lines.
    if (UseDataSet)
        btnSelectFolder = CreateButton(this, pnlTop, next(128), top, 128, ControlHeight,
                                       Tx(u"选择") + Bracketed(Tx(u"文件夹")) + QStringLiteral(" (F3)"), QString(),
                                       [this](QObject *) { SelectFolder(); }, -1, false);
    btnSelectFile = CreateButton(this, pnlTop, next(128), top, 128, ControlHeight,
                                 Tx(u"选择") + Bracketed(Tx(u"文件")) + QStringLiteral(" (F4)"), QString(),
                                 [this](QObject *) { SelectFile(); }, -1, false);
    // The run button is named after the module, or the window title without module properties.
    const QString runCaption = (MP ? TranslateText(MP->ModuleName) : windowTitle()) + QStringLiteral(" (F5)");
    btnOK = CreateButton(this, pnlTop, next(152), top, 152, ControlHeight, runCaption, QString(),
                         [this](QObject *) { btnOKClick(); }, -1, true);
    if (UseDataSet)
        btnExport = CreateButton(this, pnlTop, next(88), top, 88, ControlHeight, Tx(u"导出") + QStringLiteral(" (F8)"),
                                 QString(), [this](QObject *) { btnExportClick(); }, -1, false);
    // F8 is the export's: clearing takes the next key, so no key does two things.
    btnClearData = CreateButton(this, pnlTop, next(88), top, 88, ControlHeight,
                                Tx(u"清空数据") + QStringLiteral(" (F9)"), QString(),
                                [this](QObject *) { btnClearDataClick(); }, -1, false);

    // The image gets half the panel plus 32 pixels; in grid mode it is hidden but still holds the
    // picture that is sent.
    Image1 = CreateImage(this, pnlMain, 0, 0, pnlMain->width() / 2 + 32, pnlMain->height(), QString(), QString());
    if (UseDataSet) {
        // The screen owns the result set through m_resultSet; dtsResult is only a handle on it for
        // the rest of the code.
        m_resultSet = std::make_unique<TClientDataSet>();
        dtsResult = m_resultSet.get();
        dsResult = CreateClientDataSource(this);
        dsResult->setDataSet(dtsResult);
        dbgResult = CreateDBGridEh(this, pnlMain, 0, 0, pnlMain->width(), pnlMain->height(), dsResult);
        SetControlAlign(dbgResult, TAlign::Client);
        dbgResult->setReadOnly(true);
        dbgResult->setSortMarking(true, true);
        // Each sort-marker change is passed to the shared grid handler, which re-sorts this grid.
        connect(dbgResult, &TDBGridEh::sortMarkingChanged, dbgResult,
                [grid = dbgResult] { TGeneralDBGridObject::SortMarkingChanged(grid); });
        // The order matters: the mapping fills FieldProperty and names the source module,
        // PrepareResultColumns turns it into descriptors and the result set, and only then can the
        // grid build its columns from the list.
        DefineFieldProperty();
        PrepareResultColumns();
        AddGridColumnsFromList(dbgResult, &ModuleFieldList);
        // Rows appended by the recognition are not kept in a change log; the set is only shown and
        // exported, never saved.
        dtsResult->SetLogChanges(false);
        Image1->hide();
    } else {
        SetControlAlign(Image1, TAlign::Left);
        // Scaled to the room beside the text, the page keeps its shape: a squeezed picture
        // is hard to read against the lines.
        Image1->setStretched(true);
        Image1->setProportional(true);
        // The memo starts right of the image and then fills what is left of the panel.
        memoResult = CreateMemo(this, pnlMain, Image1->width(), 0, pnlMain->width() - Image1->width(),
                                pnlMain->height(), 0, false);
        SetControlAlign(memoResult, TAlign::Client);
    }
    RealignControls(pnlMain);
    // Translated last, when every caption exists.
    TranslateForm(this);
}

// Each FieldProperty row becomes one column. It is a clone of the source field's descriptor, or a
// text column when the source module lacks that field, renamed to the reply key and re-captioned.
// Known fields go into a select list. A query with "0=1" returns no rows, only the columns'
// shapes. Any column the answer lacks becomes text.
void TfrmBaseOcr::PrepareResultColumns()
{
    TAppContext &context = Context();
    const TModuleMetadata &md = context.Metadata;
    const TModuleClass *source = md.Modules.GetModuleByCode(CopyFieldFromModuleCode);
    // The screen's own module key becomes the duplicate key of the rows.
    m_keyFields.clear();
    QStringList selectItems;
    std::vector<TFieldDef> missingColumns;
    for (int row = 0; row < FieldProperty.RowCount; ++row) {
        const QString sourceField = FieldProperty.Value(row, 0);
        const QString replyKey = FieldProperty.Value(row, 1);
        const QString caption = FieldProperty.Value(row, 2);
        TModuleFieldClass *field = nullptr;
        std::unique_ptr<TModuleFieldClass> clone;
        // Known only when the source module exists and defines this field in the given table.
        const bool known = source && md.Fields.FindModuleField(source->ModuleNo, CopyFieldFromModuleTableNo,
                                                               sourceField, field) &&
                           field;
        if (known) {
            clone = CloneModuleField(md, *field);
        } else {
            // A field the source module does not define: a text column under the reply key,
            // fetched from nowhere (the server would refuse the whole list for it).
            clone = std::make_unique<TModuleFieldClass>();
            clone->ModuleNo = source ? source->ModuleNo : 0;
            clone->TableNo = CopyFieldFromModuleTableNo;
            clone->FieldName = sourceField;
            clone->FieldCaption = sourceField;
            clone->FieldDataTypeCode = QStringLiteral("nvarchar(3072)");
            clone->ColumnWidth = TextColumnWidth;
            clone->VisibleFlag = true;
        }
        // E.g. the card row (EmployeeName, COMPANY, 公司) becomes a copy of the EmployeeName
        // descriptor named COMPANY and captioned 公司.
        if (!replyKey.isEmpty())
            clone->FieldName = replyKey;
        if (!caption.isEmpty())
            clone->FieldCaption = caption;
        clone->ReadOnlyFlag = false;
        // Key columns join in mapping order; for the card screen this gives "NAME,MOBILE,TEL".
        if (FieldProperty.Value(row, 3) == QLatin1String("1"))
            m_keyFields += (m_keyFields.isEmpty() ? QString() : QStringLiteral(",")) + clone->FieldName;
        const QString name = clone->FieldName;
        if (known) {
            // The same source field may appear under several reply keys, e.g.
            // "EmployeeName,EmployeeName as COMPANY".
            selectItems << (replyKey.isEmpty() ? sourceField : sourceField + QStringLiteral(" as ") + replyKey);
        } else {
            TFieldDef def;
            def.Name = name;
            def.DataType = TFieldType::WideString;
            def.Size = 3072;
            missingColumns.push_back(def);
        }
        ModuleFieldList.AddObject(name, clone.release());
    }
    if (MP)
        MP->PrimaryKeyField = m_keyFields;
    m_selectList = selectItems.join(u',');

    // Stays inactive when there is no source module, no known field or no data cache. Then every
    // column is built as text.
    TClientDataSet fetched;
    if (source && !selectItems.isEmpty()) {
        if (TBaseDataCache *cache = BaseFormCacheOf(context))
            TModuleDataLoader(*cache).QueryModuleDataWithResult(fetched, source->ModuleNo, CopyFieldFromModuleTableNo,
                                                                QStringLiteral("0=1"), QString(), m_selectList,
                                                                QString());
    }
    // Columns the answer lacks (no answer at all, or fields left out of the list) are text.
    for (int i = 0; i < ModuleFieldList.Count(); ++i) {
        const QString name = ModuleFieldList[i];
        const bool listed =
            std::any_of(missingColumns.begin(), missingColumns.end(), [&](const TFieldDef &d) { return d.Name == name; });
        // Skips names already queued as text so that no column is defined twice.
        if (!listed && (!fetched.Active() || !fetched.FindField(name))) {
            TFieldDef def;
            def.Name = name;
            def.DataType = TFieldType::WideString;
            def.Size = 3072;
            missingColumns.push_back(def);
        }
    }
    // The result set takes its columns from the fetched set, or from an empty one, with the queued
    // text columns passed along.
    if (!fetched.Active()) {
        TClientDataSet empty;
        empty.CreateDataSet();
        CopyRowsInto(empty, *dtsResult, missingColumns);
    } else {
        CopyRowsInto(fetched, *dtsResult, missingColumns);
    }
    // Opened here if the copy did not, so that appending rows always finds an active set.
    if (!dtsResult->Active())
        dtsResult->CreateDataSet();
}

// ---- the run ---------------------------------------------------------------------------------

bool TfrmBaseOcr::CollectPictures(const QString &path, QStringList &pictures, bool &single) const
{
    // Outputs are reset first, so a false return never leaves stale pictures behind.
    pictures.clear();
    single = false;
    if (path.isEmpty()) {
        // An empty path would read the whole root folder and send it to an outside service.
        ShowHintMessage(Tx(u"请选择") + Bracketed(Tx(u"文件")));
        return false;
    }
    const QFileInfo file(path);
    // An existing non-folder is a single run. It still returns true when the file is no picture or
    // not regular: the run then only steps its progress and takes nothing.
    if (file.exists() && !file.isDir()) {
        single = true;
        // Only a regular file is sent (not a device, a pipe or a socket).
        if (IsRegularFile(path) && IsImageFileName(path))
            pictures << path;
        return true;
    }
    // Anything else, a missing path included, is read as a folder; a folder that does not exist
    // lists nothing, and the run then does nothing.
    QString folder = path;
    // Backslashes become "/" and a trailing "/" is ensured, so folder + name is always a full
    // path.
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        // The cheap name test comes first; stat runs only for names that look like pictures.
        if (IsImageFileName(entry.fileName()) && IsRegularFile(folder + entry.fileName()))
            pictures << folder + entry.fileName();
    }
    return true;
}

void TfrmBaseOcr::btnOKClick()
{
    // Before the first show there is no path box, so F5 or a selected file does nothing.
    if (!ControlIsCreated || !edtPath)
        return;
    const QString path = edtPath->text().trimmed();
    QStringList pictures;
    bool single = false;
    if (!CollectPictures(path, pictures, single))
        return;
    const QString progressTitle = windowTitle() + QStringLiteral("...");
    int count = 0;
    QString current;
    // One step for a single file. The handle is released before any message box so that no
    // progress window covers it.
    TPooled<TProgressWindow> outer = GetPooledProgressBarHandle(progressTitle, 1);
    try {
        if (single) {
            StepPooledProgressBar(outer.get(), QFileInfo(path).fileName());
            if (pictures.isEmpty())
                return;
            current = pictures.first();
            // A single picture counts 1 only when its reply was taken.
            count = LoadImageAndProc(current) ? 1 : 0;
        } else if (!pictures.isEmpty()) {
            // A folder run gets its own bar with one step per picture.
            TPooled<TProgressWindow> inner = GetPooledProgressBarHandle(progressTitle, int(pictures.size()));
            for (const QString &picture : std::as_const(pictures)) {
                current = picture;
                StepPooledProgressBar(inner.get(), QFileInfo(picture).fileName());
                if (LoadImageAndProc(picture))
                    ++count;
            }
        }
    } catch (const EAppError &error) {
        // The run ends at the picture that failed; the rows taken so far stay.
        outer.reset();
        // The message names the picture that failed, in the platform's separators.
        ShowErrorMessage(QDir::toNativeSeparators(current), error.message());
        return;
    }
    outer.reset();
    // E.g. three rows taken: "读取：", a line break, then "【3】个". Nothing is shown when no picture
    // was taken.
    if (count > 0)
        ShowAutoCloseMessage(Tx(u"读取") + QStringLiteral("：") + QStringLiteral("\r\n") + Bracketed(QString::number(count)) +
                             Tx(u"个"));
}

// Both failures throw EAppError; btnOKClick catches it and ends the whole run at this picture.
bool TfrmBaseOcr::LoadImageAndProc(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(Tx(u"无法读取文件") + QStringLiteral("：") + file.errorString());
    const QByteArray bytes = file.readAll();
    if (!Image1->setPictureData(bytes))
        throw EAppError(Tx(u"不是有效的图片文件"));
    // Repainted before the request, so the picture on screen is the one being sent while the call
    // blocks.
    Image1->update();
    const TOcrScreenSeams &seams = OcrScreenSeams();
    const QString reply =
        seams.Recognize ? seams.Recognize(Context(), OcrType, Image1) : BaiduOcrRecognize(Context(), OcrType, Image1);
    return ProcResult(reply);
}

bool TfrmBaseOcr::ProcResult(const QString &text)
{
    // An empty reply (no token or no words_result) only shows a hint and returns false; a folder
    // run goes on with the next picture.
    if (text.isEmpty()) {
        ShowHintMessage(Tx(u"错误"));
        return false;
    }
    if (UseDataSet) {
        // Columns go in ModuleFieldList order with their date flags; the list and the result set
        // were built together and hold the same names.
        QList<TOcrColumn> columns;
        for (int i = 0; i < ModuleFieldList.Count(); ++i) {
            const TModuleFieldClass *field = ModuleFieldList.ObjectAs<TModuleFieldClass>(i);
            columns.append({ModuleFieldList[i], field && IsDateType(field->FieldDataTypeCode)});
        }
        // The duplicate key is split into column names, e.g. "InvoiceCode,InvoiceNum". Unusable
        // falls through to the hint with the raw reply. Taken gives true, and any other result
        // gives false without a hint.
        const TOcrReplyTake take =
            dtsResult ? OcrReplyIntoRows(text, DuplicateKeyFields().split(u',', Qt::SkipEmptyParts), columns, *dtsResult)
                      : TOcrReplyTake::Unusable;
        if (take != TOcrReplyTake::Unusable)
            return take == TOcrReplyTake::Taken;
    } else {
        const TOcrReplyLines read = OcrReplyLines(text);
        // Each picture replaces the lines of the one before.
        if (read.parsed)
            memoResult->clear();
        for (const QString &line : read.lines)
            memoResult->appendPlainText(line);
        // When the reply cannot be used, whatever lines were read stay shown, followed by the hint
        // with the raw text.
        if (read.usable)
            return true;
    }
    ShowHintMessage(Tx(u"错误") + QStringLiteral("\r\n") + text);
    return false;
}

// ---- the other buttons -------------------------------------------------------------------------

void TfrmBaseOcr::SelectFolder()
{
    // The seam gets only the owner and the title; the remembered folder is for the desktop dialog.
    const TOcrScreenSeams &seams = OcrScreenSeams();
    const QString title = btnSelectFolder ? btnSelectFolder->text() : QString();
    const QString folder =
        seams.SelectFolder ? seams.SelectFolder(this, title) : DefaultSelectFolder(this, title, LastDirectory);
    // A cancelled dialog leaves the path and the remembered folder as they were.
    if (folder.isEmpty())
        return;
    // Kept in memory and written to Config.ini when the screen closes.
    LastDirectory = folder;
    edtPath->setText(QString(folder).replace(u'\\', u'/'));
}

void TfrmBaseOcr::SelectFile()
{
    const TOcrScreenSeams &seams = OcrScreenSeams();
    // Picking a file does not change the remembered folder.
    const QString file = seams.SelectFile ? seams.SelectFile(this) : DefaultSelectFile(this, LastDirectory);
    // A cancelled dialog starts nothing.
    if (file.isEmpty())
        return;
    edtPath->setText(QString(file).replace(u'\\', u'/'));
    // A chosen file is recognised at once, with no need to press F5.
    btnOKClick();
}

void TfrmBaseOcr::btnExportClick()
{
    if (dbgResult)
        ExportGridToExcel(*dbgResult, windowTitle());
}

void TfrmBaseOcr::btnClearDataClick()
{
    // Grid mode empties the result set's rows and keeps its columns; text mode empties the memo.
    if (UseDataSet) {
        if (dtsResult && dtsResult->Active())
            ClearDataSet(*dtsResult);
    } else if (memoResult) {
        memoResult->clear();
    }
}

// ---- the three kinds ---------------------------------------------------------------------------

TfrmOcrInvoice::TfrmOcrInvoice(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBaseOcr(context, className, parent)
{
    // Invoices are read from the purchase-order invoice module's table 2.
    OcrType = QStringLiteral("vat_invoice");
}

void TfrmOcrInvoice::DefineFieldProperty()
{
    CopyFieldFromModuleCode = QStringLiteral("frmPurchaseOrderInvoice");
    CopyFieldFromModuleTableNo = 2;
    const TModuleClass *source = Context().Metadata.Modules.GetModuleByCode(CopyFieldFromModuleCode);
    // Without the source module the remark field is empty, and so are the source names of the
    // buyer and seller columns. They then become text columns, named after their reply keys.
    const QString remark = source ? source->DetailRemarkField : QString();
    // The invoice rows keep their amount in the module's invoice-amount field.
    const QString amount = source && !source->InvoiceAmountField.isEmpty() ? source->InvoiceAmountField
                                                                            : QStringLiteral("InvoiceAmount");
    FieldProperty.Add(QStringLiteral("InvoiceTypeName"), QStringLiteral("InvoiceType"));
    // Code and number form the duplicate key, so the same invoice read twice is not added twice.
    // The three amount rows share one source descriptor and differ only by reply key and caption.
    FieldProperty.Add(QStringLiteral("InvoiceCode"), QStringLiteral("InvoiceCode"), QString(), QStringLiteral("1"));
    FieldProperty.Add(QStringLiteral("InvoiceNo"), QStringLiteral("InvoiceNum"), QString(), QStringLiteral("1"));
    FieldProperty.Add(amount, QStringLiteral("TotalAmount"), Tx(u"金额"));
    FieldProperty.Add(amount, QStringLiteral("TotalTax"), Tx(u"税额"));
    FieldProperty.Add(amount, QStringLiteral("AmountInFiguers"), Tx(u"价税合计"));
    FieldProperty.Add(QStringLiteral("InvoiceDate"), QStringLiteral("InvoiceDate"));
    FieldProperty.Add(QStringLiteral("TaxBureauTypeName"), QStringLiteral("Payee"), Tx(u"收款人"));
    FieldProperty.Add(QStringLiteral("TaxBureauTypeName"), QStringLiteral("NoteDrawer"), Tx(u"开票人"));
    FieldProperty.Add(remark, QStringLiteral("PurchaserName"), Tx(u"购买方"));
    FieldProperty.Add(remark, QStringLiteral("SellerName"), Tx(u"销售方"));
}

TfrmOcrBusinessCard::TfrmOcrBusinessCard(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBaseOcr(context, className, parent)
{
    OcrType = QStringLiteral("business_card");
}

void TfrmOcrBusinessCard::DefineFieldProperty()
{
    CopyFieldFromModuleCode = QStringLiteral("frmEmployee");
    CopyFieldFromModuleTableNo = 1;
    // Name, mobile and telephone form the duplicate key. Several reply keys borrow one employee
    // field's descriptor for its type and width.
    FieldProperty.Add(QStringLiteral("EmployeeName"), QStringLiteral("NAME"), Tx(u"姓名"), QStringLiteral("1"));
    FieldProperty.Add(QStringLiteral("EmployeeName"), QStringLiteral("COMPANY"), Tx(u"公司"));
    FieldProperty.Add(QStringLiteral("JobPositionName"), QStringLiteral("TITLE"));
    FieldProperty.Add(QStringLiteral("MobilePhoneNo"), QStringLiteral("MOBILE"), QString(), QStringLiteral("1"));
    FieldProperty.Add(QStringLiteral("TelephoneNo"), QStringLiteral("TEL"), QString(), QStringLiteral("1"));
    FieldProperty.Add(QStringLiteral("TelephoneNo"), QStringLiteral("FAX"), Tx(u"传真"));
    FieldProperty.Add(QStringLiteral("TelephoneNo"), QStringLiteral("URL"), Tx(u"网址"));
    FieldProperty.Add(QStringLiteral("Email"), QStringLiteral("EMAIL"));
    FieldProperty.Add(QStringLiteral("Address"), QStringLiteral("ADDR"));
    FieldProperty.Add(QStringLiteral("EmployeeCode"), QStringLiteral("PC"), Tx(u"邮编"));
}

TfrmOcrImageText::TfrmOcrImageText(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBaseOcr(context, className, parent)
{
    OcrType = QStringLiteral("general_basic");
    // Text mode with no field mapping of its own; the base's empty DefineFieldProperty leaves no
    // grid columns.
    UseDataSet = false;
}

// Each class is registered with the same ancestors, TfrmBase and TfrmBaseOcr, and a factory that
// builds the screen with no parent.
void RegisterOcrScreens(TModuleFormFactory &factory)
{
    const QStringList ancestors{QStringLiteral("TfrmBase"), QStringLiteral("TfrmBaseOcr")};
    factory.RegisterClass(
        QStringLiteral("TfrmOcrInvoice"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmOcrInvoice(context, className);
        },
        ancestors);
    factory.RegisterClass(
        QStringLiteral("TfrmOcrBusinessCard"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmOcrBusinessCard(context, className);
        },
        ancestors);
    factory.RegisterClass(
        QStringLiteral("TfrmOcrImageText"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmOcrImageText(context, className);
        },
        ancestors);
}
