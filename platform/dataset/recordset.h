#pragma once
// The local record set: a client dataset that keeps no change log, sorted by a
// record-set style sort text ("Amount DESC,Name ASC") and saved to and loaded
// from files in our packet format. The base-data cache, the column-width store
// and the recent-selection files use it.
#include "platform/dataset/clientdataset.h"

class TRecordSet : public TClientDataSet {
public:
    TRecordSet();
    // The sort as set; empty when unsorted. Setting a text sorts at once (an
    // unknown field raises EDatabaseError); the empty text restores natural order.
    const QString &Sort() const { return m_sort; }
    void SetSort(const QString &sortText);

private:
    QString m_sort;
};
