#include "app/packager_app.h"

#include "ui/content_maker_builder.h"
#include "ui/dialog_prompts.h"
#include "ui/dialog_strings.h"
#include "ui/packager_dlg.h"
#include "ui/packager_look.h"

namespace vk {

CPackagerApp::CPackagerApp(int &argc, char **argv) : m_Application(argc, argv)
{
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("vkpackager"));
}

int CPackagerApp::Run()
{
    CMessageBoxPrompts prompts;
    CContentMakerBuilder builder;
    {
        // The dialog saves the folders when it is destroyed, so it lives only in this scope.
        CPackagerDlg dialog(prompts, builder);
        dialog.exec();
    }
    return 0;
}

} // namespace vk
