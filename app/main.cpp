#include "app/tavrin.h"
#include "controls/web/webcontrols.h"

int main()
{
    tavrin::web::installWebControls();
    return tavrin::runPlayer();
}
