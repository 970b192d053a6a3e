#include "app/packager_app.h"

#include "app/settings_store.h"
#include "ui/content_maker_builder.h"
#include "ui/dialog_prompts.h"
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
    CSettingsFileStore settings;
    {
        // The dialog saves the folders when it is destroyed, so it lives only in this scope.
        CPackagerDlg dialog(prompts, builder, settings);
        dialog.exec();
    }
    return 0;
}

} // namespace vk
