#include "app/tavrin.h"

#include "controls/hostedcontrols.h"
#include "platform/application.h"
#include "platform/formloader.h"
#include "screens/untPtdh.h"
#include "screens/untShowFlash.h"
#include "screens/untZym.h"

#include <QApplication>
#include <QIcon>

static void initResources()
{
    Q_INIT_RESOURCE(forms);
    Q_INIT_RESOURCE(app);
}

namespace tavrin {

void registerComponentClasses()
{
    initResources();
    tv::registerPlatformClasses();
    registerControlClasses();
}

void Tavrin()
{
    tv::Application->Initialize();
    tv::Application->setTitle(QStringLiteral("Quenmor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.png")));
    tv::Application->CreateForm(ptdh);
    tv::Application->CreateForm(zym);
    tv::Application->CreateForm(showFlash);
    tv::Application->Run();
}

int runPlayer()
{
    registerComponentClasses();
    tv::TApplication application("tavrin");
    try {
        Tavrin();
    } catch (const std::exception& e) {
        application.HandleFatal(e);
        return 1;
    }
    return 0;
}

}  // namespace tavrin
