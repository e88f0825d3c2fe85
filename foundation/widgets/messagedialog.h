#pragma once
// The one modal window every message is shown in: hints, questions, three-way questions,
// warnings, errors, text input and self-confirming countdown hints. ShowMessageDialog
// (messageroutines.h) writes a request into the public fields and runs the dialog; the
// dialog lays itself out for the request when it is shown, runs the countdown and leaves
// the answer in ReturnResult.
//
// Layout figures are those of the window's outer frame as designed (512 wide, title rows
// 24 px, detail rows 14 px...); the client area is the frame less FrameWidth and
// FrameHeight, which is what Qt sizes.
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QPlainTextEdit;
class QTimer;
class TImage;
class TLabel;
class TPanel;
class TStringList;

class TfrmMessageDialog : public QDialog {
    Q_OBJECT
public:
    // Outer frame less client area of the designed window.
    static constexpr int FrameWidth = 6;
    static constexpr int FrameHeight = 23;
    static constexpr int DesignWidth = 512;
    static constexpr int WideWidth = 600;

    explicit TfrmMessageDialog(QWidget *parent = nullptr);
    ~TfrmMessageDialog() override;

    // Fields in the order the form declares them.
    TPanel *pnlTop;
    TPanel *pnlBottom;
    TPanel *pnlSetting;
    TButton *btnOK;
    TButton *btnCancel;
    QTimer *Timer1;
    QPlainTextEdit *txtTitle;
    int intTitleDetailRecordCount = 0;
    QCheckBox *suiCheckBoxNoNote = nullptr;
    TImage *imgEdit = nullptr;
    QPlainTextEdit *txtDetail = nullptr;
    TImage *imgHint = nullptr;
    TImage *imgAsk = nullptr;
    TImage *imgWarn = nullptr;
    TImage *imgError = nullptr;
    int DialogType = 0;
    QString ReturnResult;
    int SecondsCountdown = 0;
    const TStringList *TitleDetailList = nullptr;

    void setTitle(const QString &text, TColor color);
    // The frame size the last showing laid out (outer figures).
    QSize frameSize() const { return size() + QSize(FrameWidth, FrameHeight); }
    // Rows created so far: icon and label of row i ("dynamic_TitleDetailIcon_i", ...).
    TImage *titleDetailIcon(int i) const;
    TLabel *titleDetailLabel(int i) const;

    // Handlers (public so that the countdown and the buttons can be driven directly).
    void FormShow();
    void AfterFormShow();
    void Timer1Timer();
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void layoutTitleDetails();
    QList<TImage *> kindIcons() const;
    bool m_detailEditable = false;
};
