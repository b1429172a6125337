#include "platform/controls.h"

namespace tv {

void setControlHeight(QWidget* control, int value)
{
    control->resize(control->width(), value);
}

void setControlWidth(QWidget* control, int value)
{
    control->resize(value, control->height());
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
