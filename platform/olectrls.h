#pragma once
// Hosting of outside controls (our stand-in for ActiveX): a control object is
// created from its class identifier through a registry, gets the stored
// state, takes property puts and method calls by dispatch identifier and
// raises events that the host delivers to the form's handlers.
#include "platform/classes.h"
#include "platform/sysutils.h"

#include <QMap>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

namespace tv {

// The control object behind a TOleControl.
class OleObject {
public:
    using EventSink = std::function<void(int dispid, const EventArgs& args)>;
    virtual ~OleObject() = default;
    // The widget that shows the control; the host makes it fill its area.
    virtual QWidget* widget() = 0;
    // The state stored in the form (key=value pairs of the control's own).
    virtual void loadState(const QMap<QString, QString>& state) { (void)state; }
    // Property put / method call; throws EOleException with the control's text on failure.
    virtual void putProperty(int dispid, const QVariant& value) = 0;
    virtual QVariant invoke(int dispid, const QVariantList& args) = 0;
    // Events go here, on the user-interface thread.
    void setEventSink(EventSink sink) { sink_ = std::move(sink); }

    // Whether the display shows the control's current content: false from a
    // new movie or page, or a new show of its screen, until that is drawn.
    // A shown screen keeps its old picture until each of its controls does.
    virtual bool contentShown() const { return true; }
    // Told each time contentShown() may have changed.
    void setContentSink(std::function<void()> sink) { contentSink_ = std::move(sink); }

protected:
    void fireEvent(int dispid, const EventArgs& args)
    {
        if (sink_)
            sink_(dispid, args);
    }
    void contentChanged()
    {
        if (contentSink_)
            contentSink_();
    }

private:
    EventSink sink_;
    std::function<void()> contentSink_;
};

// Creates control objects from their class identifiers; the player's holds
// the real ones, a test's its doubles.
class ControlRegistry {
public:
    using Factory = std::function<std::unique_ptr<OleObject>(QWidget* parent)>;
    void registerClass(const QString& clsid, Factory factory);
    void unregisterClass(const QString& clsid);
    // Throws EOleSysError "Class not registered" when no factory is known
    // or the factory gives nothing.
    std::unique_ptr<OleObject> create(const QString& clsid, QWidget* parent) const;

private:
    QMap<QString, Factory> factories_;
};

class TOleControl : public QWidget, public StoredComponent {
    Q_OBJECT
public:
    // Creates the control object from `registry` at once: a control that
    // can't be created makes the construction of its form fail.
    TOleControl(const ControlRegistry& registry, const QString& clsid, QWidget* parent);
    ~TOleControl() override;

    QString classId() const { return clsid_; }
    OleObject* oleObject() const { return object_.get(); }

    int Height() const { return height(); }
    int Width() const { return width(); }
    void setHeight(int value);
    void setWidth(int value);

    bool readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx) override;

    // Makes the control object's widget fill the control.
    void syncObjectGeometry();

    bool contentShown() const { return object_->contentShown(); }

signals:
    void contentChanged();

protected:
    // Event name ("OnFSCommand") to dispatch identifier, for binding by name.
    virtual int eventDispId(const QString& eventName) const = 0;
    void putProperty(int dispid, const QVariant& value);
    QVariant invoke(int dispid, const QVariantList& args);
    void resizeEvent(QResizeEvent* e) override;

private:
    void deliver(int dispid, const EventArgs& args);
    QString clsid_;
    std::unique_ptr<OleObject> object_;
    QMap<int, EventHandler> handlers_;
};

// Parses a stored control state "Key=Value;Key=Value".
QMap<QString, QString> parseControlData(const QString& text);

}  // namespace tv
