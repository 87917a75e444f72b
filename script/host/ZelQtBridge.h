#pragma once
// The bridge between script values and Qt objects: the instance that holds a QObject
// weakly, and the conversions between QVariant and script values.
#include "script/engine/KxsTypes.h"

#include <QMetaType>
#include <QPointer>
#include <QVariant>

namespace ZelQtBridge {

// A script object over a QObject. The pointer is weak: once the QObject is deleted
// the script gets "object has been freed". An owning instance (made by a script
// without an owner) deletes its QObject with it.
class TQObjectInstance : public kxs::Instance
{
public:
    TQObjectInstance(QObject *object, bool owns) : m_object(object), m_owns(owns) {}
    ~TQObjectInstance() override;
    bool alive() const override { return !m_object.isNull(); }
    const void *identity() const override { return m_object.data(); }
    QObject *object() const { return m_object.data(); }

private:
    QPointer<QObject> m_object;
    bool m_owns;
};

// The QObject of a script value; nullptr for nil. Raises a script error when the
// object is freed or is no Qt object.
QObject *ObjectOf(const kxs::Value &value);
// The QObject behind an instance (raises "object has been freed" when gone).
QObject *ObjectOf(kxs::Instance &self);

// The object whose signal is being handled right now (deleting it then must wait).
QObject *&SignallingObject();

// Converts a property or return value; `wrap` makes script objects of QObjects.
kxs::Value FromVariant(const QVariant &value, const std::function<kxs::Value(QObject *)> &wrap);
// Converts a script value to a value of the meta type (for properties and arguments).
QVariant ToVariant(const kxs::Value &value, QMetaType type);

} // namespace ZelQtBridge
