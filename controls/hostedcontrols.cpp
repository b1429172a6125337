/*
 * Turns calls on the two wrappers into puts and invokes by dispatch number, and event names into
 * such numbers, and supplies the factories that build the wrappers by class name.
 */
#include "controls/hostedcontrols.h"

#include "platform/forms.h"
#include "platform/platform.h"

namespace tavrin {

TShockwaveFlash::TShockwaveFlash(const tv::ControlRegistry& registry, QWidget* parent)
    : TOleControl(registry, clsid::ShockwaveFlash, parent)
{
}

void TShockwaveFlash::setMovie(const QString& path)
{
    putProperty(dispid::Movie, path);
}

int TShockwaveFlash::eventDispId(const QString& eventName) const
{
    // The match is case-sensitive: "onfscommand" gives -1, like any name not mapped here.
    return eventName == QLatin1String("OnFSCommand") ? dispid::FSCommand : -1;
}

TWebBrowser::TWebBrowser(const tv::ControlRegistry& registry, QWidget* parent)
    : TOleControl(registry, clsid::WebBrowser, parent)
{
}

void TWebBrowser::Navigate(const QString& url)
{
    invoke(dispid::Navigate, {url});
}

int TWebBrowser::eventDispId(const QString&) const
{
    return -1;
}

void registerControlClasses(tv::Platform& platform)
{
    tv::ComponentClasses& classes = platform.components;
    // The factories capture this reference, which names the platform's own registry rather than a
    // copy, so platform.controls must outlive every later creation through them.
    const tv::ControlRegistry& registry = platform.controls;
    classes.registerClass(QStringLiteral("TShockwaveFlash"), [&registry](tv::TForm*, QWidget* parent) -> QObject* {
        return new TShockwaveFlash(registry, parent);
    });
    classes.registerClass(QStringLiteral("TWebBrowser"), [&registry](tv::TForm*, QWidget* parent) -> QObject* {
        return new TWebBrowser(registry, parent);
    });
}

}  // namespace tavrin
