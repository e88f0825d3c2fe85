#pragma once
// The QR-code viewer: the picture of a text's QR code beside the text itself, with copy
// and save. Made on first use and kept.
#include <QDialog>
#include <QImage>

class QPlainTextEdit;
class TButton;
class TImage;
class TLabel;
class TPanel;

class TfrmQrCode final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmQrCode(QWidget *parent = nullptr);

    TPanel *pnlRight = nullptr;
    TLabel *lblContent = nullptr;
    TButton *btnCopy = nullptr;
    QPlainTextEdit *MemoQrCode = nullptr;
    TButton *btnSave = nullptr;
    TButton *btnClose = nullptr;
    TImage *ImageQrCode = nullptr;
    QString QrCodeContent;

    void FormShow();
    // Selects the whole text and copies it to the clipboard.
    void btnCopyClick();
    // Asks for a picture file (".jpg") and saves the picture there.
    void btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// The QR code of the text (UTF-8, quiet zone of four modules) drawn for a picture of the
// given height: each module s × s pixels, s = height div the rows (quiet zone included),
// at least 1. A null image when the text cannot be encoded.
QImage QrCodeBitmap(const QString &text, int height);
// Draws the text's QR code into the picture at the picture's height.
void PaintQrCodeToImage(TImage *image, const QString &text);

// The shared viewer, made on first use.
TfrmQrCode *QrCodeForm();
void FreeQrCodeForm();
// Shows the QR code of the text modally under the caption; true.
bool ShowQrCode(const QString &caption, const QString &text);
