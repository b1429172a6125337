#pragma once
// Child controls: bounds setters that keep the position, and the stored
// properties every visual control shares (Left, Top, Width, Height, TabOrder).
#include "platform/classes.h"

#include <QWidget>

namespace tv {

// Height and width setters of a child control; each keeps its position.
void setControlHeight(QWidget* control, int value);
void setControlWidth(QWidget* control, int value);

// Applies the shared stored properties of a child control; returns false for
// any other name. TabOrder is kept as a dynamic property and applied by the
// loader once all siblings exist.
bool readControlProperty(QWidget* control, const QString& name, const StoredValue& value);

}  // namespace tv
