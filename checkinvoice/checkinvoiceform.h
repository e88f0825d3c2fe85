#pragma once
// The invoice verification screen: the invoice's data at the top, the tax bureau's query
// page below in an embedded browser. It finds the bureau's page from the invoice code,
// opens it, and two seconds after every finished load fills the page's inputs with the
// invoice's values (each value once per screen unless the bureau row says to fill every
// input every time), so the user only answers the page's own challenge and records the
// outcome.
//
// The embedded engine gets no security updates from the distribution, so the browser is
// kept on a short leash: only http and https addresses of the bureau table are opened,
// links that leave the bureau's site and pop-ups go to the desktop browser, the profile
// keeps nothing on disk, and the page's script dialogs and messages are swallowed.
#include "checkinvoice/invoicepagefill.h"
#include "orders/screen/ordercommands.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;
class TAppContext;
class TBaseDataRecordSet;
class TButton;
class TComboBoxEh;
class TPanel;

class TfrmCheckInvoice final : public QDialog, public TCheckInvoiceForm {
    Q_OBJECT
public:
    explicit TfrmCheckInvoice(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmCheckInvoice() override;

    // Shows the screen modally; IsOK tells whether the user saved.
    void ShowModal() override;

    QWidget *pnlTop = nullptr;
    QWidget *pnlURL = nullptr;
    QLineEdit *edtInvoiceCode = nullptr;
    QLineEdit *edtInvoiceNo = nullptr;
    QLineEdit *edtInvoiceAmount = nullptr;
    QLineEdit *edtInvoiceYear = nullptr;
    QLineEdit *edtInvoiceDate = nullptr;
    TComboBoxEh *cbbTaxBureauType = nullptr;
    TComboBoxEh *cbbTaxRegion = nullptr;
    TComboBoxEh *cbbTaxIndustry = nullptr;
    QLineEdit *edtTaxpayerID = nullptr;
    TComboBoxEh *cbbInvoiceCheckResultType = nullptr;
    QLineEdit *edtInvoiceCheckResult = nullptr;
    TButton *btnSave = nullptr;
    TButton *btnCancel = nullptr;
    QLineEdit *edtURL = nullptr;
    TButton *btnRefresh = nullptr;
    QWebEngineView *WebBrowser1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QTimer *tmr3s = nullptr;

    // Which values the page has had; lives as long as the screen.
    InvoiceTagSettingRecordType InvoiceTagSetting;
    // The cached table of "frmTaxRegionBureau" and the row of the invoice's bureau located
    // when the screen was shown (empty when there is none).
    TBaseDataRecordSet *DatasetTaxRegionBureau = nullptr;
    TTaxBureauPage TaxBureauPage;
    // Fill passes finished since the screen was made (a pass that found nothing counts).
    int FillPassCount = 0;

    void FormCreate();
    void FormShow();
    void btnRefreshClick();
    void WebBrowser1DownloadComplete();
    void tmr3sTimer();
    void btnSaveClick();
    void btnCancelClick();
    void Memo1MouseEnter();
    // The fill rules over a page read from the browser: the writes to make, the flags set.
    QList<TPageInputWrite> FillPage(const QList<TPageDocument> &documents);

signals:
    // A fill pass is over: the page was read and the chosen values were written back.
    void fillPassDone();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void fillPickLists();
    void locateBureauPage();
    void applyPageReading(const QVariant &reading);
    void requestClose();

    TAppContext &m_context;
    QWebEngineProfile *m_profile = nullptr;
};

// Makes the order screen's invoice check open this screen, and the module of the menu map
// open the screen that says where invoices are checked.
void InstallCheckInvoiceScreen(TAppContext &context);
