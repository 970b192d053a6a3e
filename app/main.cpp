/*
 * Builds the application object from argv and returns Run's exit code.
 */
#include "app/packager_app.h"

int main(int argc, char **argv)
{
    vk::CPackagerApp app(argc, argv);
    return app.Run();
}
