#include "controls/hostedcontrols.h"

#include "platform/formloader.h"
#include "platform/forms.h"

namespace tavrin {

TShockwaveFlash::TShockwaveFlash(QWidget* parent) : TOleControl(clsid::ShockwaveFlash, parent) {}

void TShockwaveFlash::setMovie(const QString& path)
{
    putProperty(dispid::Movie, path);
}

int TShockwaveFlash::eventDispId(const QString& eventName) const
{
    return eventName == QLatin1String("OnFSCommand") ? dispid::FSCommand : -1;
}

TWebBrowser::TWebBrowser(QWidget* parent) : TOleControl(clsid::WebBrowser, parent) {}

void TWebBrowser::Navigate(const QString& url)
{
    invoke(dispid::Navigate, {url});
}

int TWebBrowser::eventDispId(const QString&) const
{
    return -1;
}

void registerControlClasses()
{
    auto& classes = tv::ComponentClasses::instance();
    classes.registerClass(QStringLiteral("TShockwaveFlash"),
                          [](tv::TForm*, QWidget* parent) -> QObject* { return new TShockwaveFlash(parent); });
    classes.registerClass(QStringLiteral("TWebBrowser"),
                          [](tv::TForm*, QWidget* parent) -> QObject* { return new TWebBrowser(parent); });
}

}  // namespace tavrin
