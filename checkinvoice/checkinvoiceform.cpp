#include "checkinvoice/checkinvoiceform.h"

#include "checkinvoice/checkinvoicemodule.h"

#include "foundation/datefunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/captionfit.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/webtools.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/basedatarecordset.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/invoicecode.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/layout/valuelists.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/shelltext.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

constexpr int ClientWidth = 1184;
constexpr int ClientHeight = 682;
constexpr int TopPanelHeight = 120;
constexpr int URLPanelHeight = 32;
constexpr int RowHeight = 24;
constexpr int LabelGap = 4;
constexpr int BoxGap = 14;
constexpr int FillDelayMs = 2000;
constexpr int ImageSave = 16;
constexpr int ImageCancel = 48;
constexpr int ImageRefresh = 28;

// Reads the page: the root element's HTML and, for the top-level document and then each
// frame in order, every input element (tag, type, identifier, name). A frame of another
// origin cannot be read; it is listed as unreadable and its error swallowed. Runs in a
// world of its own, so the page's scripts cannot change what it sees of the DOM helpers.
const char *const ReadPageScript = R"JS(
(function () {
    function read(doc) {
        try {
            var all = doc.getElementsByTagName('input'), inputs = [];
            for (var i = 0; i < all.length; i++) {
                var e = all[i];
                inputs.push({tag: String(e.tagName || ''), type: String(e.getAttribute('type') || e.type || ''),
                             id: String(e.id || ''), name: String(e.getAttribute('name') || '')});
            }
            return {readable: true, inputs: inputs};
        } catch (error) {
            return {readable: false, inputs: []};
        }
    }
    var html = '';
    try { html = document.documentElement.innerHTML; } catch (error) {}
    var documents = [read(document)];
    for (var f = 0; f < window.frames.length; f++) {
        var doc = null;
        try { doc = window.frames[f].document; } catch (error) { doc = null; }
        documents.push(doc ? read(doc) : {readable: false, inputs: []});
    }
    return JSON.stringify({html: html, documents: documents});
})()
)JS";

// Writes values by position; an input whose identifier or name no longer matches what was
// read (the page changed meanwhile) is left alone. The page hears input and change events
// as if the user had typed.
const char *const WritePageScript = R"JS(
(function (writes) {
    var done = 0;
    for (var k = 0; k < writes.length; k++) {
        var w = writes[k], doc = null;
        try { doc = w.document === 0 ? document : window.frames[w.document - 1].document; } catch (error) { doc = null; }
        if (!doc) continue;
        try {
            var e = doc.getElementsByTagName('input')[w.input];
            if (!e || String(e.id || '') !== w.id || String(e.getAttribute('name') || '') !== w.name) continue;
            e.value = w.value;
            e.dispatchEvent(new Event('input', {bubbles: true}));
            e.dispatchEvent(new Event('change', {bubbles: true}));
            done++;
        } catch (error) {}
    }
    return done;
})(%1)
)JS";

// A window the page asked for: its first real address goes to the desktop browser and the
// window itself is never shown.
class TPopupCatcherPage final : public QWebEnginePage {
public:
    explicit TPopupCatcherPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
    {
        QTimer::singleShot(10'000, this, [this] { deleteLater(); });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (IsWebAddress(url)) {
            OpenURL(url.toString());
            deleteLater();
        }
        return false;
    }
};

// The bureau's page: stays on the bureau's site, silent.
class TInvoiceWebPage final : public QWebEnginePage {
public:
    TInvoiceWebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}
    // The address from the bureau table; the site the view keeps to.
    QUrl Home;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return IsWebAddress(url) || url.scheme() == QLatin1String("about");
        if (!IsWebAddress(url))
            return false;
        if (IsSameSite(url, Home))
            return true;
        // What the page does by itself (a redirect, a posted form) and what the screen asked
        // for stays in the view; a link or script that leaves the site goes to the browser.
        switch (type) {
        case NavigationTypeRedirect:
        case NavigationTypeFormSubmitted:
        case NavigationTypeTyped:
        case NavigationTypeReload:
        case NavigationTypeBackForward:
            return true;
        default:
            OpenURL(url.toString());
            return false;
        }
    }
    QWebEnginePage *createWindow(WebWindowType) override { return new TPopupCatcherPage(profile(), this); }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

QLabel *addLabelled(QWidget *panel, int &left, int top, const QString &caption, int labelWidth, QWidget *box,
                    int boxWidth)
{
    auto *label = new QLabel(caption, panel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(left, top, labelWidth, RowHeight);
    // A caption longer than the Chinese one (the English display) takes the room it needs:
    // what follows on the row moves right.
    labelWidth = std::max(labelWidth, CaptionWidthNeeded(label));
    label->setGeometry(left, top, labelWidth, RowHeight);
    left += labelWidth + LabelGap;
    box->setParent(panel);
    box->setGeometry(left, top, boxWidth, RowHeight);
    left += boxWidth + BoxGap;
    return label;
}

QLineEdit *readOnlyEdit(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

TComboBoxEh *combo(const QString &name)
{
    auto *box = new TComboBoxEh;
    box->setObjectName(name);
    return box;
}

QString fieldText(const TClientDataSet &ds, const QString &name)
{
    const TField *f = ds.FindField(name);
    return f ? f->AsString() : QString();
}

} // namespace

TfrmCheckInvoice::TfrmCheckInvoice(TAppContext &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmCheckInvoice"));
    FormCreate();
}

TfrmCheckInvoice::~TfrmCheckInvoice()
{
    // The engine wants every page gone before its profile.
    delete WebBrowser1;
    WebBrowser1 = nullptr;
}

void TfrmCheckInvoice::FormCreate()
{
    setWindowTitle(QStringLiteral("查验发票"));
    resize(ClientWidth, ClientHeight);
    buildControls();
    InitGeneralForm(this); // translates the caption and centres the form on the desktop
    if (TBaseDataCache *cache = BaseFormCacheOf(m_context))
        cache->GetCachedBaseDataSetByCode(QStringLiteral("frmTaxRegionBureau"), DatasetTaxRegionBureau);
}

void TfrmCheckInvoice::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(TopPanelHeight);
    layout->addWidget(pnlTop);
    QList<QLabel *> greyed;
    int left = 8;
    int top = 10;
    edtInvoiceCode = readOnlyEdit(QStringLiteral("edtInvoiceCode"));
    greyed << addLabelled(pnlTop, left, top, Tx(u"发票代码"), 64, edtInvoiceCode, 130);
    edtInvoiceNo = readOnlyEdit(QStringLiteral("edtInvoiceNo"));
    greyed << addLabelled(pnlTop, left, top, Tx(u"发票号码"), 64, edtInvoiceNo, 110);
    edtInvoiceAmount = readOnlyEdit(QStringLiteral("edtInvoiceAmount"));
    greyed << addLabelled(pnlTop, left, top, Tx(u"发票金额"), 64, edtInvoiceAmount, 110);
    edtInvoiceYear = readOnlyEdit(QStringLiteral("edtInvoiceYear"));
    greyed << addLabelled(pnlTop, left, top, Tx(u"发票年份"), 64, edtInvoiceYear, 60);
    edtInvoiceDate = readOnlyEdit(QStringLiteral("edtInvoiceDate"));
    greyed << addLabelled(pnlTop, left, top, Tx(u"发票日期"), 64, edtInvoiceDate, 100);

    left = 8;
    top += RowHeight + 12;
    cbbTaxBureauType = combo(QStringLiteral("cbbTaxBureauType"));
    greyed << addLabelled(pnlTop, left, top, Tx(u"税种"), 64, cbbTaxBureauType, 130);
    cbbTaxRegion = combo(QStringLiteral("cbbTaxRegion"));
    greyed << addLabelled(pnlTop, left, top, Tx(u"所属地区"), 64, cbbTaxRegion, 110);
    cbbTaxIndustry = combo(QStringLiteral("cbbTaxIndustry"));
    greyed << addLabelled(pnlTop, left, top, Tx(u"行业"), 64, cbbTaxIndustry, 110);
    edtTaxpayerID = readOnlyEdit(QStringLiteral("edtTaxpayerID"));
    greyed << addLabelled(pnlTop, left, top, Tx(u"纳税人识别号"), 90, edtTaxpayerID, 208);
    for (TComboBoxEh *box : {cbbTaxBureauType, cbbTaxRegion, cbbTaxIndustry})
        box->setEnabled(false); // shown, never chosen here
    for (QLabel *label : greyed)
        label->setEnabled(false);

    left = 8;
    top += RowHeight + 12;
    cbbInvoiceCheckResultType = combo(QStringLiteral("cbbInvoiceCheckResultType"));
    addLabelled(pnlTop, left, top, Tx(u"发票验证结果类型"), 112, cbbInvoiceCheckResultType, 130);
    edtInvoiceCheckResult = new QLineEdit;
    edtInvoiceCheckResult->setObjectName(QStringLiteral("edtInvoiceCheckResult"));
    addLabelled(pnlTop, left, top, Tx(u"发票验证结果内容"), 112, edtInvoiceCheckResult, 300);
    btnSave = CreateButton(this, pnlTop, left, top - 4, 96, RowHeight + 8, Tx(u"保存"), QString(),
                           [this](QObject *) { btnSaveClick(); }, ImageSave, true);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setToolTip(QStringLiteral("Ctrl + S"));
    btnCancel = CreateButton(this, pnlTop, left + 96 + 8, top - 4, 96, RowHeight + 8, Tx(u"取消"), QString(),
                             [this](QObject *) { btnCancelClick(); }, ImageCancel, false);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    Memo1 = new QPlainTextEdit(pnlTop);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setGeometry(ClientWidth - 8 - 200, 8, 200, TopPanelHeight - 16);
    Memo1->hide();
    Memo1->installEventFilter(this);

    pnlURL = new QWidget(this);
    pnlURL->setObjectName(QStringLiteral("pnlURL"));
    pnlURL->setFixedHeight(URLPanelHeight);
    layout->addWidget(pnlURL);
    auto *row = new QHBoxLayout(pnlURL);
    row->setContentsMargins(8, 2, 8, 2);
    auto *urlLabel = new QLabel(QStringLiteral("URL"), pnlURL);
    row->addWidget(urlLabel);
    edtURL = readOnlyEdit(QStringLiteral("edtURL"));
    QFont bold = edtURL->font();
    bold.setBold(true);
    edtURL->setFont(bold);
    row->addWidget(edtURL, 1);
    btnRefresh = CreateButton(this, pnlURL, 0, 0, 96, URLPanelHeight - 4, Tx(u"刷新"), QString(),
                              [this](QObject *) { btnRefreshClick(); }, ImageRefresh, false);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    row->addWidget(btnRefresh);

    // No storage name: an off-the-record profile, nothing of the bureau's pages kept on disk.
    m_profile = new QWebEngineProfile(this);
    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto *page = new TInvoiceWebPage(m_profile, WebBrowser1);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    WebBrowser1->setPage(page);
    layout->addWidget(WebBrowser1, 1);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { WebBrowser1DownloadComplete(); });
    // The address box follows the page as it moves on (a form sent, a link followed), so that
    // "刷新" reloads the page the user sees and not the bureau's first one. Only web
    // addresses are shown: an empty page's about:blank leaves the box as it was.
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (IsWebAddress(url))
            edtURL->setText(url.toString());
    });

    // Ctrl+S also while the page has the focus.
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, [this] { btnSaveClick(); });

    tmr3s = new QTimer(this);
    tmr3s->setObjectName(QStringLiteral("tmr3s"));
    tmr3s->setSingleShot(true);
    tmr3s->setInterval(FillDelayMs);
    connect(tmr3s, &QTimer::timeout, this, [this] { tmr3sTimer(); });
}

void TfrmCheckInvoice::ShowModal()
{
    exec();
}

void TfrmCheckInvoice::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmCheckInvoice::requestClose()
{
    QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
}

void TfrmCheckInvoice::FormShow()
{
    IsOK = false;
    AssignBaseImages(this);
    const QString code = InvoiceProperty.InvoiceCode;
    const QString codeError = CheckInvoiceCode(code, [](const QString &t) { return TranslateText(t); });
    if (!codeError.isEmpty()) {
        ShowHintMessage(codeError);
        requestClose();
    }
    fillPickLists();
    edtInvoiceCode->setText(code);
    edtInvoiceNo->setText(InvoiceProperty.InvoiceNo);
    edtTaxpayerID->setText(InvoiceProperty.TaxpayerID);
    edtInvoiceCheckResult->setText(InvoiceProperty.InvoiceCheckResult);
    edtInvoiceAmount->setText(InvoiceProperty.InvoiceAmount.toString());
    edtInvoiceYear->setText(GetInvoiceYear(code));
    edtInvoiceDate->setText(DateToYMDText(InvoiceProperty.InvoiceDate));

    locateBureauPage();
    if (TaxBureauPage.URL.isEmpty()) {
        ShowHintMessage(Tx(u"系统中未能找到该税局的查询网址。") + LineSeparator +
                        Tx(u"如果您知道该税局的查询网址，请与我们联系。"));
        requestClose();
    }
    edtURL->setText(TaxBureauPage.URL);
    btnRefreshClick();
    // The page's HTML is kept in the memo for the program's own use, never shown: a clerk
    // reads the page itself, not its markup.
    Memo1->hide();
}

void TfrmCheckInvoice::fillPickLists()
{
    TBaseDataCache *cache = BaseFormCacheOf(m_context);
    const QString code = InvoiceProperty.InvoiceCode;
    const auto fill = [&](TComboBoxEh *box, const char *moduleCode, const QString &keyToSelect, bool byCode) {
        if (!cache)
            return;
        const TModuleClass *module = m_context.Metadata.Modules.GetModuleByCode(QLatin1String(moduleCode));
        TBaseDataRecordSet *rows = nullptr;
        if (!module || !cache->GetCachedBaseDataSet(module->ModuleNo, rows) || !rows)
            return;
        // Each record by its name in the display language where it has one (the demo's
        // English names), by its stored name otherwise.
        const QString name = module->PrimaryNameField;
        const QString shownName = GetLanguageFieldName(m_context.Metadata, *module, name);
        box->clearItems();
        int selected = -1;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            // A table keyed by two codes (the tax industries: bureau type and industry) has no
            // code field of its own: its key is the two codes written one after the other.
            QString key;
            if (!byCode)
                key = fieldText(*rows, module->PrimaryKeyField);
            else if (!module->PrimaryCodeField.isEmpty())
                key = fieldText(*rows, module->PrimaryCodeField);
            else
                key = fieldText(*rows, module->FirstPrimaryKeyField) + fieldText(*rows, module->SecondPrimaryKeyField);
            if (key == keyToSelect && selected < 0)
                selected = box->count();
            QString caption = fieldText(*rows, shownName);
            if (caption.trimmed().isEmpty())
                caption = fieldText(*rows, name);
            box->addKeyedItem(caption, key);
        }
        box->setCurrentIndex(selected);
    };
    fill(cbbTaxBureauType, "frmTaxBureauType", GetInvoiceCodePart1(code), false);
    fill(cbbTaxRegion, "frmTaxRegion", GetInvoiceRegionCode(code), false);
    fill(cbbInvoiceCheckResultType, "frmInvoiceCheckResultType",
         QString::number(InvoiceProperty.InvoiceCheckResultTypeNo), false);
    fill(cbbTaxIndustry, "frmTaxIndustry", GetInvoiceCodePart1(code) + GetInvoiceTypeCode(code), true);
}

void TfrmCheckInvoice::locateBureauPage()
{
    TaxBureauPage = TTaxBureauPage();
    const QString code = InvoiceProperty.InvoiceCode;
    const QString bureau = GetInvoiceCodePart1(code);
    const QString region = GetInvoiceRegionCode(code);
    if (!DatasetTaxRegionBureau || !DatasetTaxRegionBureau->Active() || bureau.isEmpty() || region.isEmpty())
        return;
    QString url;
    if (!LocateByKeys(*DatasetTaxRegionBureau, QStringLiteral("TaxBureauTypeNo,TaxRegionNo"),
                      bureau + u',' + region, QStringLiteral("URL"), url))
        return;
    const TClientDataSet &row = *DatasetTaxRegionBureau;
    TaxBureauPage.URL = url.trimmed();
    TaxBureauPage.InvoiceCodeHtmlID = fieldText(row, QStringLiteral("InvoiceCodeHtmlID"));
    TaxBureauPage.InvoiceNoHtmlID = fieldText(row, QStringLiteral("InvoiceNoHtmlID"));
    TaxBureauPage.TaxpayerIDHtmlID = fieldText(row, QStringLiteral("TaxpayerIDHtmlID"));
    TaxBureauPage.PayerHtmlID = fieldText(row, QStringLiteral("PayerHtmlID"));
    TaxBureauPage.InvoiceDateHtmlID = fieldText(row, QStringLiteral("InvoiceDateHtmlID"));
    TaxBureauPage.InvoiceAmountHtmlID = fieldText(row, QStringLiteral("InvoiceAmountHtmlID"));
    const TField *setAll = row.FindField(QStringLiteral("SetAllHtmlID"));
    TaxBureauPage.SetAllHtmlID = setAll && !setAll->IsNull() && setAll->AsBoolean();
    // Only web addresses are opened; anything else in the table counts as no address.
    if (!IsWebAddress(QUrl(TaxBureauPage.URL)))
        TaxBureauPage.URL.clear();
    if (auto *page = dynamic_cast<TInvoiceWebPage *>(WebBrowser1->page()))
        page->Home = QUrl(TaxBureauPage.URL);
}

void TfrmCheckInvoice::btnRefreshClick()
{
    const QUrl url(edtURL->text().trimmed());
    if (IsWebAddress(url))
        WebBrowser1->setUrl(url);
}

void TfrmCheckInvoice::WebBrowser1DownloadComplete()
{
    tmr3s->start(); // every finished load waits its own two seconds before the fill
}

void TfrmCheckInvoice::tmr3sTimer()
{
    tmr3s->stop();
    Memo1->clear();
    QPointer<TfrmCheckInvoice> self(this);
    WebBrowser1->page()->runJavaScript(QString::fromUtf8(ReadPageScript), QWebEngineScript::ApplicationWorld,
                                       [self](const QVariant &reading) {
                                           if (self)
                                               self->applyPageReading(reading);
                                       });
}

void TfrmCheckInvoice::applyPageReading(const QVariant &reading)
{
    // Whatever the page holds (no document yet, nothing readable, no inputs), a failure
    // only means the user fills the page by hand.
    QList<TPageInputWrite> writes;
    QList<TPageDocument> documents;
    try {
        QString html;
        documents = ReadPageDocuments(reading.toString(), &html);
        Memo1->setPlainText(html);
        writes = FillPage(documents);
    } catch (...) {
        writes.clear();
    }
    if (writes.isEmpty()) {
        ++FillPassCount;
        emit fillPassDone();
        return;
    }
    QJsonArray list;
    for (const TPageInputWrite &w : writes) {
        const TPageInput &input = documents[w.document].inputs[w.input];
        list.append(QJsonObject{{QStringLiteral("document"), w.document},
                                {QStringLiteral("input"), w.input},
                                {QStringLiteral("id"), input.id},
                                {QStringLiteral("name"), input.name},
                                {QStringLiteral("value"), w.value}});
    }
    const QString script =
        QString::fromUtf8(WritePageScript).arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    QPointer<TfrmCheckInvoice> self(this);
    WebBrowser1->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self](const QVariant &) {
        if (!self)
            return;
        ++self->FillPassCount;
        emit self->fillPassDone();
    });
}

QList<TPageInputWrite> TfrmCheckInvoice::FillPage(const QList<TPageDocument> &documents)
{
    return FillInvoicePage(documents, TaxBureauPage, InvoiceProperty, InvoiceTagSetting);
}

void TfrmCheckInvoice::btnSaveClick()
{
    IsOK = true;
    bool isNumber = false;
    const int key = GetComboKeyItem(cbbInvoiceCheckResultType).toInt(&isNumber);
    InvoiceProperty.InvoiceCheckResultTypeNo = isNumber ? key : 0;
    InvoiceProperty.InvoiceCheckResultTypeName = cbbInvoiceCheckResultType->currentText();
    InvoiceProperty.InvoiceCheckResult = edtInvoiceCheckResult->text();
    accept();
}

void TfrmCheckInvoice::btnCancelClick()
{
    reject();
}

void TfrmCheckInvoice::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        btnSaveClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmCheckInvoice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1 && event->type() == QEvent::Enter)
        Memo1MouseEnter();
    return QDialog::eventFilter(watched, event);
}

void TfrmCheckInvoice::Memo1MouseEnter()
{
    Memo1->setFocus();
    Memo1->selectAll();
}

void InstallCheckInvoiceScreen(TAppContext &context)
{
    if (context.FormFactory)
        context.FormFactory->RegisterClass(
            QStringLiteral("TfrmCheckInvoice"), [](TAppContext &ctx, const QString &className) -> TModuleForm * {
                return new TfrmCheckInvoiceModule(ctx, className);
            });
    CheckInvoiceFormFactory() = [](TAppContext &ctx, QWidget *owner) -> std::unique_ptr<TCheckInvoiceForm> {
        return std::make_unique<TfrmCheckInvoice>(ctx, owner);
    };
}
