#pragma once
// The three OCR screens (invoices, business cards, text pictures) and their registration
// with the module-form registry.
//
// Each screen sends pictures to the OCR web service (reports/ocrrequest.h) and shows what
// came back: the invoice and business-card screens collect one grid row per recognised
// document, without duplicates, and export the grid; the text screen shows the lines of one
// picture beside the picture. The controls are built on the first show.
#include "foundation/simplememtable.h"
#include "platform/stringlist.h"
#include "reports/ocrreply.h"
#include "shell/baseform/baseform.h"

#include <QJsonValue>
#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class TButton;
class TModuleFormFactory;
class TDataSource;
class TDBGridEh;
class TImage;
class TPanel;

// What the screens ask of the world outside the program: the two file dialogs and the
// recognition request. Empty entries use the program's own (the desktop's dialogs,
// BaiduOcrRecognize); tests set the ones they replace.
struct TOcrScreenSeams {
    // The folder dialog, titled with the button's caption; empty when cancelled.
    std::function<QString(QWidget *owner, const QString &title)> SelectFolder;
    // The open-file dialog without a filter; empty when cancelled.
    std::function<QString(QWidget *owner)> SelectFile;
    // One picture recognised: the reply's "words_result" text, empty without one.
    std::function<QString(TAppContext &context, const QString &ocrType, const TImage *image)> Recognize;
};
TOcrScreenSeams &OcrScreenSeams();

class TfrmBaseOcr : public TfrmBase {
    Q_OBJECT
public:
    TfrmBaseOcr(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmBaseOcr() override;

    // The last folder chosen with the folder button, kept in Config.ini under the module.
    QString LastDirectory;
    bool ControlIsCreated = false;
    // The recognition kind sent to the service.
    QString OcrType;
    // The module table whose field descriptors give the grid columns their types, widths
    // and captions.
    QString CopyFieldFromModuleCode;
    int CopyFieldFromModuleTableNo = 0;
    // One row per grid column: source field, reply key (the column's name; empty keeps the
    // source name), caption (empty keeps the source caption), "1" when part of the
    // duplicate key.
    TSimpleMemTableClass FieldProperty;
    // The grid columns: one cloned field descriptor each (owned), keyed by column name.
    TStringList ModuleFieldList;
    // Grid mode (rows) or text-line mode (the memo).
    bool UseDataSet = true;

    TPanel *pnlMain = nullptr;
    TPanel *pnlTop = nullptr;
    QLineEdit *edtPath = nullptr;
    TImage *Image1 = nullptr;
    TClientDataSet *dtsResult = nullptr;
    TDataSource *dsResult = nullptr;
    TDBGridEh *dbgResult = nullptr;
    QPlainTextEdit *memoResult = nullptr;
    TButton *btnSelectFolder = nullptr;
    TButton *btnSelectFile = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnExport = nullptr;
    TButton *btnClearData = nullptr;

    // The column mapping and its source module; nothing in the base.
    virtual void DefineFieldProperty();
    // One picture: loaded, sent, its reply processed; true when a result was taken. A
    // picture that cannot be read or a failed request raises EAppError.
    virtual bool LoadImageAndProc(const QString &fileName);
    // One reply into the grid or the memo; true when a result was taken.
    virtual bool ProcResult(const QString &text);
    void AfterFormShow(QObject *sender) override;

    void SelectFolder();
    void SelectFile();
    void btnOKClick();
    void btnExportClick();
    void btnClearDataClick();

    // The duplicate key: the column names of the key, in order, joined with ",".
    QString DuplicateKeyFields() const;
    // The select list the columns were fetched with (source fields under their reply keys).
    QString SelectFieldList() const { return m_selectList; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateOcrControls();
    void PrepareResultColumns();
    // The pictures a run reads from the path: the file itself, or the folder's pictures;
    // false (with the hint shown) for an empty path.
    bool CollectPictures(const QString &path, QStringList &pictures, bool &single) const;
    QString ConfigSection() const;

    std::unique_ptr<TClientDataSet> m_resultSet;
    QString m_selectList;
    QString m_keyFields;
};

class TfrmOcrInvoice : public TfrmBaseOcr {
    Q_OBJECT
public:
    TfrmOcrInvoice(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    void DefineFieldProperty() override;
};

class TfrmOcrBusinessCard : public TfrmBaseOcr {
    Q_OBJECT
public:
    TfrmOcrBusinessCard(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    void DefineFieldProperty() override;
};

class TfrmOcrImageText : public TfrmBaseOcr {
    Q_OBJECT
public:
    TfrmOcrImageText(TAppContext &context, const QString &className, QWidget *parent = nullptr);
};

// Registers "TfrmOcrInvoice", "TfrmOcrBusinessCard" and "TfrmOcrImageText".
void RegisterOcrScreens(TModuleFormFactory &factory);

// The filter of the file dialog that picks a picture: the pictures the service reads first,
// then all files.
QString OcrPictureFileFilter();
