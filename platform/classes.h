#pragma once
// What components share: the sender type of events, type-erased event
// handlers, stored property values and the hooks the form loader calls.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace tv {

using TObject = QObject;

// Every event reaches its handler as (sender, arguments); the publisher's
// adapters turn that into the handler's own signature.
using EventArgs = QVariantList;
using EventHandler = std::function<void(TObject* sender, const EventArgs& args)>;

// One value of a stored form description.
struct StoredValue {
    enum class Kind { Integer, String, Ident, Set, Binary };
    Kind kind = Kind::Integer;
    qint64 integer = 0;
    QString text;       // String, Ident
    QStringList items;  // Set
    QByteArray binary;  // Binary

    int toInt() const;         // throws EReadError unless Integer
    QString toString() const;  // throws EReadError unless String
    QString toIdent() const;   // throws EReadError unless Ident
    bool toBool() const;       // Ident True / False
    QString describe() const;
};

class LoadContext;

// Implemented by every class the form loader can create and by the form.
class StoredComponent {
public:
    virtual ~StoredComponent() = default;
    // Applies one stored property; returns false when the class has no such
    // property, which the loader turns into an error of the construction.
    virtual bool readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx) = 0;
    // Called once every component of the form has its properties.
    virtual void loaded() {}
};

// What the loader offers while properties are applied.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // The form's published handler of that name; throws when there is none.
    virtual EventHandler method(const QString& handlerName) = 0;
    // A component of the form by name; throws when there is none.
    virtual QObject* component(const QString& name) = 0;
};

}  // namespace tv
