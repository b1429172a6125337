/*
 * Hosts an outside control object inside a Qt widget. A registry of factories, keyed by class
 * identifier, makes the object, and the host owns it until its own destructor. Property puts and
 * method calls go straight down to the object. Its events come back through a sink, are looked up
 * by dispatch identifier and run the handler that was bound while the form was being read.
 */
#include "platform/olectrls.h"

#include "platform/application.h"
#include "platform/controls.h"

#include <QResizeEvent>

namespace tv {

void ControlRegistry::registerClass(const QString& clsid, Factory factory)
{
    // Keys are upper-cased here, on removal and on lookup, so identifiers match whatever their
    // case. Registering the same one again replaces its factory.
    factories_[clsid.toUpper()] = std::move(factory);
}

void ControlRegistry::unregisterClass(const QString& clsid)
{
    factories_.remove(clsid.toUpper());
}

std::unique_ptr<OleObject> ControlRegistry::create(const QString& clsid, QWidget* parent) const
{
    auto it = factories_.find(clsid.toUpper());
    std::unique_ptr<OleObject> object;
    if (it != factories_.end())
        object = (*it)(parent);
    // An unknown identifier and a factory that returned null both end here, so callers never get a
    // null object.
    if (!object)
        throw EOleSysError(QStringLiteral("Class not registered: %1").arg(clsid));
    return object;
}

TOleControl::TOleControl(const ControlRegistry& registry, const QString& clsid, QWidget* parent)
    : QWidget(parent), clsid_(clsid), object_(registry.create(clsid, this))
{
    if (QWidget* w = object_->widget()) {
        // setParent() hides a widget, so show() has to follow it.
        w->setParent(this);
        w->show();
        syncObjectGeometry();
    }
    // The sinks are set last; an event fired before this point finds none and is dropped.
    object_->setEventSink([this](int dispid, const EventArgs& args) { deliver(dispid, args); });
    object_->setContentSink([this] { emit contentChanged(); });
}

TOleControl::~TOleControl()
{
    // The object goes first, while its widget is still our child.
    object_->setEventSink({});
    // With both sinks empty, nothing the object raises while it is being destroyed can reach this
    // half-destroyed host.
    object_->setContentSink({});
    object_.reset();
}

void TOleControl::setHeight(int value)
{
    setControlHeight(this, value);
}

void TOleControl::setWidth(int value)
{
    setControlWidth(this, value);
}

void TOleControl::resizeEvent(QResizeEvent*)
{
    syncObjectGeometry();
}

void TOleControl::syncObjectGeometry()
{
    if (QWidget* w = object_ ? object_->widget() : nullptr)
        w->setGeometry(QRect(QPoint(0, 0), size()));
}

void TOleControl::putProperty(int dispid, const QVariant& value)
{
    object_->putProperty(dispid, value);
}

QVariant TOleControl::invoke(int dispid, const QVariantList& args)
{
    return object_->invoke(dispid, args);
}

void TOleControl::deliver(int dispid, const EventArgs& args)
{
    auto it = handlers_.find(dispid);
    // An event the form bound no handler to is dropped silently.
    if (it == handlers_.end() || !*it)
        return;
    // A handler's error is reported; the control's call returns normally.
    EventHandler handler = *it;
    dispatch(this, [&] { handler(this, args); });
}

bool TOleControl::readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx)
{
    if (readControlProperty(this, name, value))
        return true;
    // ControlData is the object's own state, so it is parsed and passed down instead of being
    // applied to the host.
    if (name == QLatin1String("ControlData")) {
        object_->loadState(parseControlData(value.toString()));
        return true;
    }
    if (name.startsWith(QLatin1String("On"))) {
        const int id = eventDispId(name);
        // A negative identifier means the control has no such event; the property is then reported
        // as not read.
        if (id < 0)
            return false;
        handlers_[id] = ctx.method(value.toIdent());
        return true;
    }
    return false;
}

// Splits at semicolons, then at the first equals sign of each piece. "A=x=y; B ;;" gives A the
// value "x=y" and B a null string. Keys are trimmed, values are not, and a repeated key keeps its
// last value.
QMap<QString, QString> parseControlData(const QString& text)
{
    QMap<QString, QString> state;
    for (const QString& pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            state.insert(pair.trimmed(), QString());
        else
            state.insert(pair.left(eq).trimmed(), pair.mid(eq + 1));
    }
    return state;
}

}  // namespace tv
