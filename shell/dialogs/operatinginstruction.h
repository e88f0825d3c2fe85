#pragma once
// The on-line user guides of the help site: the general one (title-bar icon) and the
// start-up one (the "使用说明" or "帮助" links of the server, account-set and login
// dialogs). The site is a setting (Config.ini [Help] "WebSite"); without one there is no
// guide and no help control is shown.
#include <QString>

class QObject;
class QWidget;
class TAppContext;
class TLabel;

class TSystemOperatingInstruction {
public:
    // Whether a help site is set.
    static bool HasGuide(const TAppContext &context);
    static QString GuideAddress(const TAppContext &context);      // site + "/UserGuide.php"
    static QString LoginGuideAddress(const TAppContext &context); // site + "/UserGuide-Login.php"
    static void btnOperatingInstructionClick(const TAppContext &context);
    static void btnOperatingInstruction_LoginClick(const TAppContext &context);

    // The start-up guide's link (icon and caption, see CreateImageWithLabel) when a help
    // site is set; nothing (null) otherwise.
    static TLabel *CreateLoginGuideLink(const TAppContext &context, QObject *owner, QWidget *parent, int left, int top,
                                        int labelWidth, const QString &caption);
};
