#pragma once
// The order guide: walks the user through entering an order on the order screen, through
// the screen's own buttons and input controls, so that rights, checks and defaults apply as
// if the user had clicked them.
#include <QList>
#include <QString>

class QAbstractButton;
class TfrmBaseOrder;

// One choice offered: its text and the button whose image it shows.
struct TGuideChoice {
    QString Text;
    QAbstractButton *Button = nullptr;
};

// True when the guide ran to its end.
bool RunOrderGuide(TfrmBaseOrder &screen);
// True when the user chose to save (the save button was pressed).
bool OfferSaveGuide(TfrmBaseOrder &screen);
// True when the screen is (now) editing an order.
bool StartEditingGuide(TfrmBaseOrder &screen);
// Always true.
bool ParentOrderGuide(TfrmBaseOrder &screen, int tableNo);
// Table 1 the master, 2 the current detail row; always true.
bool FillRequiredFieldsGuide(TfrmBaseOrder &screen, int tableNo);
bool AddDetailGuide(TfrmBaseOrder &screen);
// True when a choice was made; its index in the list.
bool SelectGuideChoice(const QList<TGuideChoice> &choices, int &selectedIndex);
