#include "reports/ocrrequest.h"

// Placeholder until the request is built.
bool IsImageFileName(const QString &)
{
    return false;
}

QString BaiduOcrRecognize(TAppContext &, const QString &, const TImage *)
{
    return {};
}
