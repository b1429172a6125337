/*
 * Reads the text of a form description into a tree of objects and builds the live components of a
 * form from that tree. Parsing comes first and touches no component; its errors carry the line
 * number. loadForm then works in passes over the whole form: create the components, apply
 * properties, set the tab order, bind the publisher's fields, call loaded(). The passes share a
 * FormContext, which finds components by name and keeps their creation order. Whatever doesn't
 * fit, such as an unknown class, property, handler or field, throws and ends the load.
 */
#include "platform/formloader.h"

#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/mplayer.h"

#include <QHash>
#include <algorithm>
#include <cctype>

namespace tv {

// ---- values ---------------------------------------------------------------

int StoredValue::toInt() const
{
    if (kind != Kind::Integer)
        throw EReadError(QStringLiteral("Integer expected, found %1").arg(describe()));
    return static_cast<int>(integer);
}

QString StoredValue::toString() const
{
    if (kind != Kind::String)
        throw EReadError(QStringLiteral("String expected, found %1").arg(describe()));
    return text;
}

QString StoredValue::toIdent() const
{
    if (kind != Kind::Ident)
        throw EReadError(QStringLiteral("Identifier expected, found %1").arg(describe()));
    return text;
}

// True and False are stored as identifiers and match in any letter case. A quoted 'True' or the
// number 1 already fails in toIdent().
bool StoredValue::toBool() const
{
    const QString s = toIdent();
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw EReadError(QStringLiteral("Invalid property value %1").arg(s));
}

QString StoredValue::describe() const
{
    switch (kind) {
    case Kind::Integer: return QString::number(integer);
    case Kind::String: return QLatin1Char('\'') + text + QLatin1Char('\'');
    case Kind::Ident: return text;
    case Kind::Set: return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    case Kind::Binary: return QStringLiteral("{%1 bytes}").arg(binary.size());
    }
    return {};
}

// ---- parser ---------------------------------------------------------------

namespace {

// A recursive descent parser that goes through the text once. pos_ and line_ belong together: code
// that steps over a newline must also count it, or later errors name the wrong line.
class Parser {
public:
    explicit Parser(const QByteArray& text) : s_(text) {}

    ObjectDescription parse()
    {
        skipSpace();
        ObjectDescription root = parseObject();
        skipSpace();
        if (pos_ < s_.size())
            fail(QStringLiteral("Text after the last end"));
        return root;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw EReadError(QStringLiteral("Form description, line %1: %2").arg(line_).arg(what));
    }

    bool atEnd() const { return pos_ >= s_.size(); }
    // The '\0' at the end of the text matches no token, so callers can compare the result without
    // a bounds test.
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
                // Stops in front of the newline, so that the next turn of the outer loop counts
                // the line.
                while (!atEnd() && s_[pos_] != '\n')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    // The dot makes a dotted name one word. The cast is needed because isalnum is undefined for
    // negative values, which bytes above 127 can be where char is signed.
    static bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

    QString ident()
    {
        skipSpace();
        const qsizetype start = pos_;
        while (!atEnd() && isIdentChar(s_[pos_]))
            ++pos_;
        if (start == pos_)
            fail(QStringLiteral("Identifier expected"));
        return QString::fromLatin1(s_.mid(start, pos_ - start));
    }

    void expect(char c)
    {
        skipSpace();
        if (peek() != c)
            fail(QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
        ++pos_;
    }

    ObjectDescription parseObject()
    {
        ObjectDescription obj;
        obj.line = line_;
        if (ident() != QLatin1String("object"))
            fail(QStringLiteral("'object' expected"));
        obj.name = ident();
        expect(':');
        obj.className = ident();
        for (;;) {
            skipSpace();
            if (atEnd())
                fail(QStringLiteral("'end' expected"));
            // An object's body mixes properties and nested objects, and only the first word tells
            // them apart. For a nested object the position and line go back to here, as
            // parseObject reads the word "object" itself. So "end" and "object", in lower case,
            // can't be property names.
            const qsizetype save = pos_;
            const int saveLine = line_;
            const QString word = ident();
            if (word == QLatin1String("end"))
                return obj;
            if (word == QLatin1String("object")) {
                pos_ = save;
                line_ = saveLine;
                obj.children.push_back(parseObject());
                continue;
            }
            expect('=');
            obj.properties.emplace_back(word, value());
        }
    }

    StoredValue value()
    {
        skipSpace();
        StoredValue v;
        const char c = peek();
        if (c == '\'' || c == '#') {
            v.kind = StoredValue::Kind::String;
            v.text = stringValue();
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            // Takes the minus sign or the first digit, then digits only. A lone minus or a number
            // beyond 64 bits fails the conversion below. 12.5 gives 12, and the leftover .5 is
            // then read as a property name and fails at the missing '='.
            const qsizetype start = pos_++;
            while (!atEnd() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                ++pos_;
            bool ok = false;
            v.integer = s_.mid(start, pos_ - start).toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("Invalid integer"));
        } else if (c == '[') {
            v.kind = StoredValue::Kind::Set;
            ++pos_;
            skipSpace();
            // The empty set needs its own test, as ident() would fail on the bracket. For the same
            // reason [a, b,] is an error: an item must follow each comma.
            if (peek() == ']') {
                ++pos_;
                return v;
            }
            for (;;) {
                v.items << ident();
                skipSpace();
                if (peek() == ']') {
                    ++pos_;
                    break;
                }
                expect(',');
            }
        } else if (c == '{') {
            v.kind = StoredValue::Kind::Binary;
            ++pos_;
            QByteArray hex;
            // skipSpace() isn't used inside the braces, so newlines are counted here. Blanks may
            // fall anywhere, even within a byte: {0A 1 F} collects 0A1F and gives two bytes, while
            // an odd number of digits fails.
            while (!atEnd() && s_[pos_] != '}') {
                const char h = s_[pos_++];
                if (h == '\n')
                    ++line_;
                else if (std::isxdigit(static_cast<unsigned char>(h)))
                    hex += h;
                else if (h != ' ' && h != '\r' && h != '\t')
                    fail(QStringLiteral("Invalid binary data"));
            }
            if (atEnd() || hex.size() % 2)
                fail(QStringLiteral("Invalid binary data"));
            ++pos_;
            v.binary = QByteArray::fromHex(hex);
        } else if (c == '$' || isIdentChar(c)) {
            v.kind = StoredValue::Kind::Ident;
            // A hex number stays text and keeps its dollar sign, so $00FF is an identifier here
            // and toInt() refuses it.
            if (c == '$') {
                const qsizetype start = pos_++;
                while (!atEnd() && std::isxdigit(static_cast<unsigned char>(s_[pos_])))
                    ++pos_;
                v.text = QString::fromLatin1(s_.mid(start, pos_ - start));
            } else {
                v.text = ident();
            }
        } else {
            fail(QStringLiteral("Value expected"));
        }
        return v;
    }

    // 'text' pieces and #nnn character codes, joined: 'Qu'#233'bec'
    QString stringValue()
    {
        QString out;
        for (;;) {
            const char c = peek();
            if (c == '\'') {
                ++pos_;
                QByteArray piece;
                for (;;) {
                    if (atEnd() || s_[pos_] == '\n')
                        fail(QStringLiteral("Unterminated string"));
                    if (s_[pos_] == '\'') {
                        // A doubled quote stands for one quote and doesn't end the piece: 'it''s'
                        // gives it's.
                        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                            piece += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    piece += s_[pos_++];
                }
                // Quoted pieces are decoded as UTF-8 one at a time, so a character's bytes can't
                // be split between two pieces. Identifiers are taken as Latin-1 instead.
                out += QString::fromUtf8(piece);
            } else if (c == '#') {
                ++pos_;
                const qsizetype start = pos_;
                while (!atEnd() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                    ++pos_;
                bool ok = false;
                // Each code is one UTF-16 unit: #8364 gives the euro sign, and a character above
                // 0xFFFF takes two codes, as in #55357#56832. A # with no digits fails the
                // conversion.
                const uint code = s_.mid(start, pos_ - start).toUInt(&ok);
                if (!ok || code > 0xFFFF)
                    fail(QStringLiteral("Invalid character code"));
                out += QChar(static_cast<char16_t>(code));
            } else {
                // Blanks aren't skipped between pieces, so a space or newline after a piece ends
                // the string.
                return out;
            }
        }
    }

    // Refers to the caller's bytes without copying them; they must outlive the parser.
    const QByteArray& s_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

}  // namespace

ObjectDescription parseFormDescription(const QByteArray& text)
{
    return Parser(text).parse();
}

// ---- component classes ------------------------------------------------------

void ComponentClasses::registerClass(const QString& className, Factory factory)
{
    factories_[className] = std::move(factory);
}

QObject* ComponentClasses::create(const QString& className, TForm* owner, QWidget* parent) const
{
    auto it = factories_.find(className);
    if (it == factories_.end())
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(className));
    return it->second(owner, parent);
}

void registerPlatformClasses(ComponentClasses& c)
{
    c.registerClass(QStringLiteral("TPanel"), [](TForm*, QWidget* parent) -> QObject* { return new TPanel(parent); });
    // A timer is no widget, so it hangs on the form itself and not on the control it is described
    // under. Either way a Qt parent owns the new object, which is why no one here deletes it, even
    // when the load fails.
    c.registerClass(QStringLiteral("TTimer"), [](TForm* owner, QWidget*) -> QObject* { return new TTimer(owner); });
    c.registerClass(QStringLiteral("TMediaPlayer"),
                    [](TForm*, QWidget* parent) -> QObject* { return new TMediaPlayer(parent); });
}

// ---- loading ----------------------------------------------------------------

namespace {

class FormContext : public LoadContext {
public:
    FormContext(TForm* form, Publisher& publisher, const ComponentClasses& classes)
        : form_(form), publisher_(publisher), classes_(classes)
    {
    }

    EventHandler method(const QString& handlerName) override
    {
        auto it = publisher_.methods_.find(handlerName);
        if (it == publisher_.methods_.end())
            throw EReadError(
                QStringLiteral("Invalid property value: no method %1 in %2").arg(handlerName, form_->formClassName()));
        return it->second;
    }

    QObject* component(const QString& name) override
    {
        auto it = components_.find(name);
        if (it == components_.end())
            throw EReadError(QStringLiteral("Invalid property value: no component %1").arg(name));
        return *it;
    }

    TForm* form_;
    Publisher& publisher_;
    const ComponentClasses& classes_;
    QHash<QString, QObject*> components_;
    // Parents before their children, in the order of the description, which the hash above doesn't
    // keep. The pointers lead into the caller's description, so that must stay unchanged during
    // the load.
    std::vector<std::pair<QObject*, const ObjectDescription*>> order_;
};

void createComponents(FormContext& ctx, const ObjectDescription& parentDesc, QWidget* parent)
{
    for (const ObjectDescription& child : parentDesc.children) {
        // Names must be unique in the whole form, not just among siblings, because handlers of
        // properties and the field binding look components up by name alone.
        if (ctx.components_.contains(child.name))
            throw EReadError(QStringLiteral("A component named %1 already exists").arg(child.name));
        QObject* obj = ctx.classes_.create(child.className, ctx.form_, parent);
        obj->setObjectName(child.name);
        // This test lets loadForm use the results of its later casts without checking them for
        // null.
        if (!dynamic_cast<StoredComponent*>(obj))
            throw EReadError(QStringLiteral("Class %1 can't be stored").arg(child.className));
        ctx.components_.insert(child.name, obj);
        ctx.order_.emplace_back(obj, &child);
        if (auto* w = qobject_cast<QWidget*>(obj)) {
            // Stored order is stacking order: a later sibling lies over an earlier one.
            w->raise();
            // Properties are applied only after all components exist, so a stored Visible of False
            // still wins over this show().
            w->show();
            createComponents(ctx, child, w);
        }
    }
}

void applyTabOrder(QWidget* parent)
{
    QList<QWidget*> controls;
    for (QObject* o : parent->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->property("tabOrder").isValid())
            controls << w;
    // Controls with equal numbers keep their order among the parent's children. Stored numbers 2,
    // 0, 1 are sorted to 0, 1, 2 and then linked in pairs, 0 to 1 and 1 to 2.
    std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
        return a->property("tabOrder").toInt() < b->property("tabOrder").toInt();
    });
    for (int i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
    // TabOrder counts anew inside each container, so the same numbers may appear in several
    // panels.
    for (QWidget* w : controls)
        applyTabOrder(w);
}

void applyProperties(StoredComponent* target, const ObjectDescription& desc, LoadContext& ctx)
{
    for (const auto& [name, value] : desc.properties) {
        // Properties go in as stored, one after the other, so a setter may run before later values
        // of the same object have arrived; work that needs them all belongs in loaded().
        if (!target->readStoredProperty(name, value, ctx))
            throw EReadError(QStringLiteral("Error reading %1.%2: Property %2 does not exist").arg(desc.name, name));
    }
}

}  // namespace

// The order of the passes matters. Creating everything first lets a property refer to a component
// described further down. The tab order needs the TabOrder values that the property pass leaves on
// the controls. An exception in any pass leaves the form half built, and the caller has to discard
// it.
void loadForm(TForm* form, const ObjectDescription& description, Publisher& publisher, const ComponentClasses& classes)
{
    FormContext ctx(form, publisher, classes);
    form->setObjectName(description.name);
    createComponents(ctx, description, form);
    applyProperties(form, description, ctx);
    for (auto& [obj, desc] : ctx.order_)
        applyProperties(dynamic_cast<StoredComponent*>(obj), *desc, ctx);
    applyTabOrder(form);
    // Each published field must find its component, while a component without a field is fine.
    for (auto& [name, bind] : publisher.fields_) {
        auto it = ctx.components_.find(name);
        if (it == ctx.components_.end())
            throw EReadError(QStringLiteral("Field %1 has no component in the stored description").arg(name));
        bind(*it);
    }
    // Comes last, so that whatever a component starts here, such as a timer, finds the properties
    // applied and the form's fields bound.
    for (auto& [obj, desc] : ctx.order_)
        dynamic_cast<StoredComponent*>(obj)->loaded();
}

}  // namespace tv
