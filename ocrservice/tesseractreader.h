#pragma once
// The recogniser behind the OCR service: libtesseract with the Simplified Chinese data
// (which reads the Latin letters and digits of addresses and numbers as well). One engine, used by one request at a time (the engine is not shared
// between threads; recognising is the slow part either way).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace tesseract {
class TessBaseAPI;
}

class TTesseractReader {
public:
    TTesseractReader();
    ~TTesseractReader();
    // Loads the languages ("chi_sim", "chi_sim+eng", ...) from the folder; false with the
    // reason when it cannot.
    bool Open(const QString &tessdataFolder, const QString &languages, QString &error);
    // The text lines of the picture (PNG, JPEG, BMP, ... as leptonica reads them), each
    // made readable (NormaliseOcrLine); false when the bytes are no picture.
    bool ReadLines(const QByteArray &picture, QStringList &lines);

private:
    std::mutex m_mutex;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};
