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

#include <cstdio>
#include <malloc.h>

static void initResources()
{
    Q_INIT_RESOURCE(forms);
    Q_INIT_RESOURCE(app);
}

namespace tavrin {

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
    // Each movie and screen switch frees large buffers; with glibc's sliding
    // threshold they stay in the heap and the process grows lesson by lesson.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    tv::installSignalHandling();
    // Qt would abort, leaving a core file, with advice that doesn't help.
    const std::string noDisplay = tv::displayProblem(content::executableName());
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
    registerComponentClasses(platform);
    tv::TApplication application("tavrin", platform, media);
    try {
        Tavrin();
    } catch (const std::exception& e) {
        application.HandleFatal(e);
        return 1;
    }
    return application.ExitCode();
}

}  // namespace tavrin
