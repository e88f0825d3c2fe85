#pragma once
// The maker's on-line user guides: the general one (title-bar icon) and the start-up one
// (the "使用说明" or "帮助" links of the server, account-set and login dialogs).
#include <QString>

class TAppContext;

class TSystemOperatingInstruction {
public:
    static QString GuideAddress(const TAppContext &context);      // site + "/UserGuide.php"
    static QString LoginGuideAddress(const TAppContext &context); // site + "/UserGuide-Login.php"
    static void btnOperatingInstructionClick(const TAppContext &context);
    static void btnOperatingInstruction_LoginClick(const TAppContext &context);
};
