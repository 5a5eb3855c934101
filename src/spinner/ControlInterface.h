#pragma once

// The binary interface between the program and an outside control library. Both sides include this
// one header (it needs Qt only and has no code that must be linked), so the layout of the descriptor
// and of the interface cannot drift apart between them; the interface version below is still checked
// when a library is loaded, so that a library built against an older copy of this header is refused
// before any of its objects is touched.
//
// A control library exports one C function, named by kControlLibraryEntry, that returns its
// descriptor. The program finds the library through its own small control registry, checks the
// descriptor and creates the control with the host window as its parent. From then on it reaches
// the control only through ControlInterface: properties by dispatch identifier, events by dispatch
// identifier, and the persisted properties through a PropertyBag that the host window keeps.

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

class QWidget;

namespace tervo {

// Raised whenever the layout of ControlLibraryInfo or ControlInterface changes.
inline constexpr int kControlInterfaceVersion = 1;

// Name of the exported entry point: extern "C" const ControlLibraryInfo* control_library_info().
inline constexpr char kControlLibraryEntry[] = "control_library_info";

// How a property is reached.
enum class DispKind { Get, Put, PutRef };

// Outcome of a property call.
enum class DispStatus {
    Ok,
    UnknownMember, // no property with that dispatch identifier
    NotAllowed,    // the property does not take this kind of call (for example a write of a read-only one)
    TypeMismatch,  // the value cannot be converted to the property's type
    Overflow,      // the value is a number outside the range of the property's type
    InvalidValue,  // the value has the right type but the control refuses it
};

// Declared type of a property (values travel as QVariant: whole numbers as int, single reals as
// float, colours as uint in the 0x00BBGGRR form or 0x800000nn for a system colour, fonts as QFont).
enum class DispType { Int16, Int32, Single, Flag, Text, Color, Font, Enum16 };

// Access flags of a property.
enum DispAccess : unsigned { AccessRead = 1, AccessWrite = 2, AccessWriteRef = 4 };

// One property of a control's interface.
struct DispatchMember {
    int id = 0;
    QString name;
    DispType type = DispType::Int16;
    unsigned access = 0;
};

// One event of a control's interface with the names of its arguments.
struct DispatchEvent {
    int id = 0;
    QString name;
    QStringList arguments;
};

// An event handler gets the event's arguments by reference: what it changes in the list goes back
// to the control (for example a key code set to 0 to swallow the key).
using ControlEventHandler = std::function<void(QVariantList& arguments)>;

// The stored properties of one control instance, in the order they were written. Writing a value
// equal to its default stores nothing (and removes an earlier value of that key), so a bag holds
// only what differs from the defaults. The host window keeps the bag as the control's stored data.
class PropertyBag {
public:
    using Entry = std::pair<QString, QVariant>;

    QVariant read(const QString& key, const QVariant& defaultValue) const {
        for (const Entry& e : entries_) {
            if (e.first == key) {
                return e.second;
            }
        }
        return defaultValue;
    }

    void write(const QString& key, const QVariant& value, const QVariant& defaultValue) {
        remove(key);
        if (!sameValue(value, defaultValue)) {
            entries_.append({key, value});
        }
    }

    bool contains(const QString& key) const {
        for (const Entry& e : entries_) {
            if (e.first == key) {
                return true;
            }
        }
        return false;
    }

    QStringList keys() const {
        QStringList out;
        for (const Entry& e : entries_) {
            out << e.first;
        }
        return out;
    }

    const QList<Entry>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }
    void clear() { entries_.clear(); }

    // Numbers compare by value whatever their type, fonts by their name, everything else exactly.
    static bool sameValue(const QVariant& a, const QVariant& b) {
        if (a.typeId() == QMetaType::QFont && b.typeId() == QMetaType::QFont) {
            return a.value<QFont>().family() == b.value<QFont>().family();
        }
        const bool aNumber = isNumberType(a);
        const bool bNumber = isNumberType(b);
        if (aNumber && bNumber) {
            return a.toDouble() == b.toDouble();
        }
        if (aNumber != bNumber) {
            return false;
        }
        return a == b;
    }

private:
    static bool isNumberType(const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double:
            return true;
        default:
            return false;
        }
    }

    void remove(const QString& key) {
        entries_.removeIf([&](const Entry& e) { return e.first == key; });
    }

    QList<Entry> entries_;
};

// What the program sees of a control instance. The instance is a widget owned by its host window
// (its parent): it ends with the window and holds no reference back to it.
class ControlInterface {
public:
    virtual ~ControlInterface() = default;

    virtual QWidget* widget() = 0;

    // The properties and events of the interface, in their order.
    virtual QList<DispatchMember> members() const = 0;
    virtual QList<DispatchEvent> events() const = 0;

    // Gets (value receives the property) or puts (value is the new value) a property.
    virtual DispStatus invoke(int dispId, DispKind kind, QVariant& value) = 0;

    // Adds a handler to an event; false for an unknown event identifier.
    virtual bool advise(int eventId, ControlEventHandler handler) = 0;

    // A control newly placed on a window: takes the container's font.
    virtual void initProperties(const QFont& ambientFont) = 0;
    // A control loaded from its window's stored data, and the saving of that data.
    virtual void readProperties(const PropertyBag& bag) = 0;
    virtual void writeProperties(PropertyBag& bag) const = 0;

    // Shorthands for the host.
    QVariant get(int dispId) {
        QVariant v;
        return invoke(dispId, DispKind::Get, v) == DispStatus::Ok ? v : QVariant();
    }
    DispStatus put(int dispId, const QVariant& value) {
        QVariant v = value;
        return invoke(dispId, DispKind::Put, v);
    }
    DispStatus putRef(int dispId, const QVariant& value) {
        QVariant v = value;
        return invoke(dispId, DispKind::PutRef, v);
    }
};

// The descriptor a control library returns from its entry point. interfaceVersion comes first and
// stays first in every version, so that a loader can read it before it trusts the rest.
struct ControlLibraryInfo {
    int interfaceVersion;
    const char* progId;
    const char* classId;
    const char* typeLibId;
    // Creates one instance with the host window as parent; the parent owns it.
    ControlInterface* (*create)(QWidget* parent);
};

using ControlLibraryEntryFunction = const ControlLibraryInfo* (*)();

} // namespace tervo
