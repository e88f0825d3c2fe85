#include "platform/widgets/controlprops.h"
#include "platform/widgets/ownerlist.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

class OwnerListTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

// The key handler walks controls in creation order, which must hold across parents
// (Qt's child lists are per parent).
TEST_F(OwnerListTest, KeepsCreationOrderAcrossParents)
{
    QWidget form;
    auto *panelA = new QWidget(&form);
    auto *panelB = new QWidget(&form);
    auto *first = new QPushButton(panelB);
    auto *second = new QLabel(panelA);
    auto *third = new QPushButton(panelB);
    for (QObject *c : {static_cast<QObject *>(first), static_cast<QObject *>(second), static_cast<QObject *>(third)})
        RegisterOwnedComponent(&form, c);
    RegisterOwnedComponent(&form, first); // registering again keeps the first place
    const QList<QObject *> expected{first, second, third};
    EXPECT_EQ(OwnedComponents(&form), expected);
    EXPECT_EQ(ComponentOwner(second), &form);

    delete second;
    const QList<QObject *> afterDelete{first, third};
    EXPECT_EQ(OwnedComponents(&form), afterDelete);
}

TEST_F(OwnerListTest, NamesAreUniquePerOwnerIgnoringCase)
{
    QWidget form, otherForm;
    auto *a = new QPushButton(&form);
    auto *b = new QPushButton(&form);
    auto *c = new QPushButton(&otherForm);
    RegisterOwnedComponent(&form, a);
    RegisterOwnedComponent(&form, b);
    RegisterOwnedComponent(&otherForm, c);
    SetComponentName(a, QStringLiteral("btnOK"));
    SetComponentName(b, QStringLiteral("btnCancel"));
    EXPECT_THROW(SetComponentName(b, QStringLiteral("BTNok")), EAppError);
    EXPECT_EQ(b->objectName(), QStringLiteral("btnCancel")); // the old name stays
    SetComponentName(c, QStringLiteral("btnOK"));             // another owner is free to use it
    SetComponentName(a, QStringLiteral("btnOK"));             // renaming to its own name is fine
    SetComponentName(a, QString());
    SetComponentName(b, QString()); // empty names never clash
    EXPECT_EQ(FindOwnedComponent(&form, u"BTNCANCEL"), nullptr);
    SetComponentName(b, QStringLiteral("btnCancel"));
    EXPECT_EQ(FindOwnedComponent(&form, u"BTNCANCEL"), b);
    EXPECT_EQ(FindOwnedComponent(&otherForm, u"btnCancel"), nullptr);
}

// A control that never got a parent is the owner's to free; one with a parent goes with it.
TEST_F(OwnerListTest, OwnerFreesParentlessControls)
{
    QPointer<QPushButton> loose, parented;
    {
        QWidget form;
        loose = new QPushButton();
        parented = new QPushButton(&form);
        RegisterOwnedComponent(&form, loose);
        RegisterOwnedComponent(&form, parented);
    }
    EXPECT_TRUE(loose.isNull());
    EXPECT_TRUE(parented.isNull());
}

TEST_F(OwnerListTest, PropertiesRideOnTheControl)
{
    QPushButton button;
    struct TDescriptor {
        int no = 7;
    } descriptor;
    SetHelpContextObject(&button, &descriptor);
    EXPECT_EQ(HelpContextObject<TDescriptor>(&button), &descriptor);
    EXPECT_EQ(HelpContextObject<QWidget>(&button), nullptr); // another type reads nothing
    EXPECT_EQ(HelpContext(&button), 0);
    SetHelpContext(&button, 42);
    EXPECT_EQ(HelpContext(&button), 42);
    EXPECT_EQ(HelpContextObject<TDescriptor>(&button), nullptr);

    SetHelpKeyword(&button, QStringLiteral("frmSaleOrder"));
    EXPECT_EQ(HelpKeyword(&button), QStringLiteral("frmSaleOrder"));
    SetTag(&button, 5);
    EXPECT_EQ(Tag(&button), 5);
    QLabel label;
    SetTagObject<QWidget>(&button, &label);
    EXPECT_EQ(TagObject<QWidget>(&button), &label);
    EXPECT_EQ(Tag(&button), 0);

    SetHint(&button, QStringLiteral("Enter"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Enter"));
    SetShowHint(&button, false);
    EXPECT_TRUE(button.toolTip().isEmpty());
    EXPECT_EQ(Hint(&button), QStringLiteral("Enter")); // kept for the key handler
}
