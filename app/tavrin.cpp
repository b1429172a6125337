#include "app/tavrin.h"

#include "content/contentpath.h"
#include "controls/hostedcontrols.h"
#include "platform/application.h"
#include "platform/platform.h"
#include "screens/untPtdh.h"
#include "screens/untShowFlash.h"
#include "screens/untZym.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <malloc.h>

static void initResources()
{
    Q_INIT_RESOURCE(forms);
    Q_INIT_RESOURCE(app);
}

namespace tavrin {

namespace {
// After a screen change, once nothing has changed for this long.
constexpr int kGiveMemoryBackMs = 1500;
}  // namespace

void registerComponentClasses(tv::Platform& platform)
{
    initResources();
    tv::registerPlatformClasses(platform.components);
    registerControlClasses(platform);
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

int runPlayer(tv::Platform& platform, tv::media::System* media)
{
    tv::installSignalHandling();
    // Qt would abort, leaving a core file, with advice that doesn't help.
    const std::string noDisplay = tv::displayProblem(content::executableName());
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
    registerComponentClasses(platform);
    tv::TApplication application("tavrin", platform, media);
    // Each screen change allocates and frees large buffers (pictures of the
    // screen, the views' textures): they come from the heap, which is given
    // back once the change has settled, or the process would grow lesson by
    // lesson. (Allocating each with mmap instead costs its page faults on
    // the user-interface thread at every change.)
    QTimer giveBack;
    giveBack.setSingleShot(true);
    giveBack.setInterval(kGiveMemoryBackMs);
    QObject::connect(&giveBack, &QTimer::timeout, [] { malloc_trim(0); });
    QObject::connect(&application, &tv::TApplication::displaySettled, &giveBack, qOverload<>(&QTimer::start));
    try {
        Tavrin();
    } catch (const std::exception& e) {
        application.HandleFatal(e);
        return 1;
    }
    return application.ExitCode();
}

}  // namespace tavrin
