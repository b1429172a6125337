#include "app/tavrin.h"
#include "controls/web/webcontrols.h"
#include "platform/application.h"
#include "platform/platform.h"

int main()
{
    // First: a signal in the start-up ends it in order, not half-way.
    tv::installSignalHandling();
    tv::Platform platform;
    tavrin::web::installWebControls(platform);
    return tavrin::runPlayer(platform);
}
