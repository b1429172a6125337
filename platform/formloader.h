#pragma once
// Stored form descriptions: a text of nested "object Name: TClass ... end"
// blocks with "Property = value" lines, read into a tree and then into a
// form. Values: integers, 'strings' (with #nnn character codes), identifiers,
// [sets] and {hex} binary data.
#include "platform/classes.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace tv {

class TForm;
class Publisher;

struct ObjectDescription {
    QString name;
    QString className;
    int line = 0;
    std::vector<std::pair<QString, StoredValue>> properties;
    std::vector<ObjectDescription> children;
};

// Throws EReadError with the line number on malformed text.
ObjectDescription parseFormDescription(const QByteArray& text);

// The component classes the loader can create, by class name.
class ComponentClasses {
public:
    // Creates a component with the form as owner and parent as its parent widget.
    using Factory = std::function<QObject*(TForm* owner, QWidget* parent)>;
    void registerClass(const QString& className, Factory factory);
    // Throws EClassNotFound "Class TFoo not found".
    QObject* create(const QString& className, TForm* owner, QWidget* parent) const;

private:
    std::map<QString, Factory> factories_;
};

// Registers the platform's own classes (TPanel, TTimer, TMediaPlayer).
void registerPlatformClasses(ComponentClasses& classes);

// Loads a description into an allocated form, its components made from
// `classes`: the form's properties, its components in stored order (a later
// sibling over an earlier one), then the published fields, then loaded() of
// each. OnCreate is the form's business.
void loadForm(TForm* form, const ObjectDescription& description, Publisher& publisher, const ComponentClasses& classes);

}  // namespace tv
