/*
 * QrCodeBitmap turns a text into a QR picture, and the shared viewer shows it beside the text in a
 * memo. ShowQrCode sets the title and QrCodeContent, then runs exec. FormShow redraws the picture
 * and memo on each show, so a reused instance shows the latest text. Copy takes the whole memo
 * text, and Save writes the shown picture as JPG to a chosen file.
 */
#include "shell/smalldialogs/qrcodeform.h"

#include "foundation/widgets/controlfactory.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/sharedform.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/qrcodeimage.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace {
constexpr int PictureSize = 512;
constexpr int PanelWidth = 240;
constexpr int QuietZone = 4;
} // namespace

QImage QrCodeBitmap(const QString &text, int height)
{
    std::vector<std::vector<bool>> modules;
    if (!EncodeQrCode(text, modules))
        return {};
    // The rows include the quiet zone on both sides. For example, 25 modules give 33 rows; at
    // height 512, s = 15 and the image is 495×495.
    const int rows = int(modules.size()) + 2 * QuietZone;
    const int columns = rows; // a QR symbol is square
    // When height is below the row count, each module still takes 1 px, so the image can be taller
    // than asked.
    const int s = std::max(1, height / rows);
    QImage bitmap(columns * s, rows * s, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    // Only dark modules are painted onto the white fill, each offset by the 4-module quiet zone.
    for (int r = 0; r < int(modules.size()); ++r)
        for (int c = 0; c < int(modules.size()); ++c)
            if (modules[size_t(r)][size_t(c)])
                for (int dy = 0; dy < s; ++dy)
                    for (int dx = 0; dx < s; ++dx)
                        bitmap.setPixel((c + QuietZone) * s + dx, (r + QuietZone) * s + dy, qRgb(0, 0, 0));
    return bitmap;
}

void PaintQrCodeToImage(TImage *image, const QString &text)
{
    if (!image)
        return;
    const QImage bitmap = QrCodeBitmap(text, image->height());
    // A failed encoding clears the picture instead of leaving an earlier code in place.
    image->setPicture(bitmap.isNull() ? QPixmap() : QPixmap::fromImage(bitmap));
}

TfrmQrCode::TfrmQrCode(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQrCode"));
    resize(PictureSize + PanelWidth, PictureSize);

    pnlRight = CreatePanel(this, this, PictureSize, 0, PanelWidth, PictureSize, TAlign::Right);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    lblContent = CreateLabel(this, pnlRight, 8, 8, 144, 36, QString(), QString(), Qt::AlignHCenter, TNotifyEvent(),
                             true);
    lblContent->setObjectName(QStringLiteral("lblContent"));
    btnCopy = CreateButton(this, pnlRight, 8 + 144, 8, 80, 36, QStringLiteral("复制到剪贴板"), QString(),
                           [this](QObject *) { btnCopyClick(); }, -1, false);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    MemoQrCode = CreateMemo(this, pnlRight, 0, 8 + 36 + 8, PanelWidth, 96, 0, false);
    MemoQrCode->setObjectName(QStringLiteral("MemoQrCode"));
    const int memoBottom = MemoQrCode->y() + MemoQrCode->height();
    btnSave = CreateButton(this, pnlRight, (PanelWidth - 104) / 2, memoBottom + 16, 104, 36, QString(), QString(),
                           [this](QObject *) { btnSaveClick(); }, 12, true);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = CreateButton(this, pnlRight, (PanelWidth - 104) / 2, btnSave->y() + 60, 104, 36, QString(), QString(),
                            [this](QObject *) { reject(); }, 48, false);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    ImageQrCode = CreateImage(this, this, 0, 0, PictureSize, PictureSize, QString(), QString());
    ImageQrCode->setObjectName(QStringLiteral("ImageQrCode"));
    SetControlAlign(ImageQrCode, TAlign::Client);
    ImageQrCode->setCentered(true);

    InitGeneralForm(this);
    // Texts built of several translated words are set after the form's translation pass.
    lblContent->setText(QStringLiteral("【") + Tx(u"二维码") + QStringLiteral("】") + Tx(u"内容"));
    btnSave->setText(Tx(u"保存") + QStringLiteral(" (F5)"));
    btnClose->setText(Tx(u"关闭") + QStringLiteral(" (Esc)"));
}

void TfrmQrCode::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmQrCode::FormShow()
{
    PaintQrCodeToImage(ImageQrCode, QrCodeContent);
    MemoQrCode->setPlainText(QrCodeContent);
}

void TfrmQrCode::btnCopyClick()
{
    MemoQrCode->selectAll();
    MemoQrCode->copy();
}

void TfrmQrCode::btnSaveClick()
{
    const QString fileName = SelectFileToSave(windowTitle(), QStringLiteral("jpg"));
    if (fileName.isEmpty())
        return;
    // A failed save shows only the file name as its message.
    if (!ImageQrCode->picture().save(fileName, "JPG"))
        ShowPlainMessage(fileName);
}

static TSharedForm<TfrmQrCode> qrCodeForm;

TfrmQrCode *QrCodeForm()
{
    return qrCodeForm.Get();
}

void FreeQrCodeForm()
{
    qrCodeForm.Free();
}

bool ShowQrCode(const QString &caption, const QString &text)
{
    TfrmQrCode *form = QrCodeForm();
    form->setWindowTitle(caption);
    form->QrCodeContent = text;
    form->exec();
    // The result is true whether the viewer is closed by Close, Esc or the window frame.
    return true;
}
