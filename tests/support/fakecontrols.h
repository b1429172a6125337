#pragma once
// Doubles for the hosted controls: registered in a test's registry for both
// class identifiers, they record every put and call in one log shared by all
// instances, can be told to fail, and raise FSCommand on demand.
#include "controls/hostedcontrols.h"
#include "platform/olectrls.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace testing_support {

class FakeControl : public tv::OleObject {
public:
    explicit FakeControl(QString clsid) : clsid_(std::move(clsid)) { all().append(this); }
    ~FakeControl() override { all().removeAll(this); }

    QWidget* widget() override { return &view_; }
    void loadState(const QMap<QString, QString>& state) override { state_ = state; }

    void putProperty(int dispid, const QVariant& value) override
    {
        record(QStringLiteral("put %1 %2").arg(dispid).arg(value.toString()));
        if (failNext_) {
            failNext_ = false;
            throw tv::EOleException(QStringLiteral("The control refused the call"));
        }
        if (dispid == tavrin::dispid::Movie)
            movie_ = value.toString();
    }

    QVariant invoke(int dispid, const QVariantList& args) override
    {
        record(QStringLiteral("call %1 %2").arg(dispid).arg(args.value(0).toString()));
        if (failNext_) {
            failNext_ = false;
            throw tv::EOleException(QStringLiteral("The navigation failed"));
        }
        if (dispid == tavrin::dispid::Navigate) {
            page_ = args.value(0).toString();
            ++navigations_;
        }
        return {};
    }

    // As the movie would: FSCommand(command, args) on the UI thread.
    void raise(const QString& command, const QString& args = QString())
    {
        fireEvent(tavrin::dispid::FSCommand, {command, args});
    }

    QString clsid_;
    QString movie_;
    QString page_;
    int navigations_ = 0;
    bool failNext_ = false;
    QMap<QString, QString> state_;
    QWidget view_;

    // Every call of every double, in order; tests clear it.
    static QStringList& log()
    {
        static QStringList l;
        return l;
    }
    static QList<FakeControl*>& all()
    {
        static QList<FakeControl*> l;
        return l;
    }
    // Runs just before each recorded call, so a test can look at the
    // screens at that moment.
    static std::function<void(const QString&)>& observer()
    {
        static std::function<void(const QString&)> f;
        return f;
    }

private:
    void record(const QString& what)
    {
        if (observer())
            observer()(what);
        log().append(what);
    }
};

// The double behind a wrapper.
inline FakeControl* fake(tv::TOleControl* control)
{
    return control ? dynamic_cast<FakeControl*>(control->oleObject()) : nullptr;
}

inline void registerFakeControls(tv::ControlRegistry& registry)
{
    for (const QString& id : {tavrin::clsid::ShockwaveFlash, tavrin::clsid::WebBrowser})
        registry.registerClass(id, [id](QWidget*) { return std::make_unique<FakeControl>(id); });
}

}  // namespace testing_support
