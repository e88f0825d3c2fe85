#include "ocrservice/tesseractreader.h"

#include "ocrservice/ocrfields.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

TTesseractReader::TTesseractReader() = default;

TTesseractReader::~TTesseractReader()
{
    if (m_api)
        m_api->End();
}

bool TTesseractReader::Open(const QString &tessdataFolder, const QString &languages, QString &error)
{
    m_api = std::make_unique<tesseract::TessBaseAPI>();
    if (m_api->Init(tessdataFolder.toLocal8Bit().constData(), languages.toLatin1().constData(),
                    tesseract::OEM_LSTM_ONLY) != 0) {
        error = QStringLiteral("cannot load the recognition data %1 from %2").arg(languages, tessdataFolder);
        m_api.reset();
        return false;
    }
    // Chinese text comes without spaces between words; keep the engine from inventing them.
    m_api->SetVariable("preserve_interword_spaces", "1");
    // A body that is no picture is answered as such; leptonica need not say so on stderr.
    setMsgSeverity(L_SEVERITY_NONE);
    // One block of lines, as documents and cards photographed on their own are; the
    // automatic layout analysis loses the first character of lines that start a column.
    m_api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    return true;
}

bool TTesseractReader::ReadLines(const QByteArray &picture, QStringList &lines)
{
    lines.clear();
    if (!m_api || picture.isEmpty())
        return false;
    Pix *pix = pixReadMem(reinterpret_cast<const l_uint8 *>(picture.constData()), size_t(picture.size()));
    if (!pix)
        return false;
    std::lock_guard lock(m_mutex);
    m_api->SetImage(pix);
    // Pictures without a resolution would make the engine warn and guess; 300 dpi suits
    // scans and photos of documents alike.
    if (pixGetXRes(pix) < 70)
        m_api->SetSourceResolution(300);
    const bool recognised = m_api->Recognize(nullptr) == 0;
    if (recognised) {
        std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
        if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (text) {
                    const QString line = NormaliseOcrLine(QString::fromUtf8(text.get()));
                    if (!line.isEmpty())
                        lines << line;
                }
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    m_api->Clear();
    pixDestroy(&pix);
    return recognised;
}
