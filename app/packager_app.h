// The application object: owns the QApplication, runs the one dialog modally and ends the process
// when it closes.
#pragma once

#include <QApplication>

namespace vk {

class CPackagerApp
{
public:
    // Qt's own options (-platform, -style, ...) are taken from argv; the program reads none of its
    // own.
    CPackagerApp(int &argc, char **argv);

    // Shows the dialog until Exit, Escape or the close box ends it; returns the process exit code.
    int Run();

private:
    QApplication m_Application;
};

} // namespace vk
