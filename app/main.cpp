#include "app/tavrin.h"
#include "controls/web/webcontrols.h"
#include "platform/application.h"

int main()
{
    // First: a signal in the start-up ends it in order, not half-way.
    tv::installSignalHandling();
    tavrin::web::installWebControls();
    return tavrin::runPlayer();
}
