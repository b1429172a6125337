#include "platform/controls.h"

#include "platform/olectrls.h"

namespace tv {

namespace {

void resizeControl(QWidget* control, const QSize& size)
{
    control->resize(size);
    // A hidden widget gets its resize event only when shown; a hosted
    // control's view must have its size at once (it may load while hidden).
    if (auto* ole = qobject_cast<TOleControl*>(control))
        ole->syncObjectGeometry();
}

}  // namespace

void setControlHeight(QWidget* control, int value)
{
    resizeControl(control, QSize(control->width(), value));
}

void setControlWidth(QWidget* control, int value)
{
    resizeControl(control, QSize(value, control->height()));
}

bool readControlProperty(QWidget* control, const QString& name, const StoredValue& value)
{
    if (name == QLatin1String("Left"))
        control->move(value.toInt(), control->y());
    else if (name == QLatin1String("Top"))
        control->move(control->x(), value.toInt());
    else if (name == QLatin1String("Width"))
        setControlWidth(control, value.toInt());
    else if (name == QLatin1String("Height"))
        setControlHeight(control, value.toInt());
    else if (name == QLatin1String("TabOrder"))
        control->setProperty("tabOrder", value.toInt());
    else if (name == QLatin1String("TabStop"))
        control->setFocusPolicy(value.toBool() ? Qt::StrongFocus : Qt::NoFocus);
    else if (name == QLatin1String("Visible"))
        control->setVisible(value.toBool());
    else
        return false;
    return true;
}

}  // namespace tv
