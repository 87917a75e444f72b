/*
 * Connects script values to Qt objects. The instance destructor frees an owned QObject. ObjectOf
 * turns a script instance or value back into its QObject and raises script errors for wrong or
 * freed objects. FromVariant and ToVariant convert between QVariant and script values by meta
 * type. SignallingObject is one program-wide slot that event dispatch sets while a handler runs,
 * and the destructor reads it to defer deletion.
 */
#include "script/host/ZelQtBridge.h"

#include "script/engine/KxsError.h"

#include <QDateTime>
#include <QStringList>

namespace ZelQtBridge {

TQObjectInstance::~TQObjectInstance()
{
    // A non-owning instance leaves the QObject alone. A QObject already deleted elsewhere has
    // nulled the QPointer, so it is never freed twice.
    if (!m_owns || !m_object)
        return;
    // An object freed from inside its own event handler is deleted once the handler
    // has returned; deleting it now would pull the signal's sender away under Qt.
    if (m_object == SignallingObject())
        m_object->deleteLater();
    else
        delete m_object.data();
}

// A function-local static, so every host shares one slot; event dispatch saves and restores it
// around each handler.
QObject *&SignallingObject()
{
    static QObject *current = nullptr;
    return current;
}

QObject *ObjectOf(kxs::Instance &self)
{
    // dynamic_cast rejects instances of other kinds, such as the plain Instance behind the
    // Scripter global.
    auto *instance = dynamic_cast<TQObjectInstance *>(&self);
    if (!instance)
        kxs::Raise("EInvalidCast", QStringLiteral("not a control or component"));
    if (!instance->alive())
        kxs::Raise("EAccessViolation", QStringLiteral("object has been freed"));
    return instance->object();
}

QObject *ObjectOf(const kxs::Value &value)
{
    // Nil, unassigned and null all give nullptr, so a script passing nil as an owner gets an
    // unparented object.
    if (value.isNil() || value.isUnassigned() || value.isNull())
        return nullptr;
    return ObjectOf(value.toObject());
}

kxs::Value FromVariant(const QVariant &value, const std::function<kxs::Value(QObject *)> &wrap)
{
    if (!value.isValid())
        return kxs::Value();
    const QMetaType type = value.metaType();
    // Object pointers are caught by flag before the id switch, because each QObject subclass
    // pointer has its own type id.
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return wrap(value.value<QObject *>());
    switch (type.id()) {
    case QMetaType::Bool: return kxs::Value(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return kxs::Value(std::int64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return kxs::Value(value.toDouble());
    case QMetaType::QString: return kxs::Value(value.toString());
    case QMetaType::QStringList: return kxs::Value::stringList(value.toStringList());
    default: break;
    }
    // Enumerations have no fixed id, so they are caught by flag after the switch and read as their
    // integer value.
    if (type.flags().testFlag(QMetaType::IsEnumeration))
        return kxs::Value(std::int64_t(value.toLongLong()));
    // Any other type with a text form, such as a date, reaches scripts as a string; only types
    // without one raise.
    if (value.canConvert<QString>())
        return kxs::Value(value.toString());
    kxs::Raise("EVariantError",
               QStringLiteral("a value of type %1 cannot be read by scripts").arg(QString::fromLatin1(type.name())));
}

QVariant ToVariant(const kxs::Value &value, QMetaType type)
{
    // Objects go through ObjectOf, so a freed one raises. The QObject* variant is then converted
    // to the declared subclass pointer type so that it matches the property or parameter.
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        QObject *object = ObjectOf(value);
        QVariant v = QVariant::fromValue(object);
        v.convert(type);
        return v;
    }
    switch (type.id()) {
    case QMetaType::Bool: return QVariant(value.toBool());
    case QMetaType::Double:
    case QMetaType::Float: {
        QVariant v(value.toDouble());
        v.convert(type);
        return v;
    }
    case QMetaType::QString: return QVariant(value.toString());
    // A QVariant parameter takes a double for numbers and a string for everything else.
    case QMetaType::QVariant:
        if (value.isNumber())
            return QVariant(value.toDouble());
        return QVariant(value.toString());
    default: break;
    }
    if (type.id() == QMetaType::QStringList) {
        QStringList items;
        // A script array gives one entry per item. Any other value is split at CRLF, so "a\r\nb"
        // becomes two entries.
        if (value.type() == kxs::VType::Array && value.arrayData())
            for (const kxs::Value &item : value.arrayData()->Items)
                items << item.toString();
        else
            items = value.toString().split(QStringLiteral("\r\n"));
        return QVariant(items);
    }
    // Integers and enumerations.
    QVariant v(qlonglong(value.toInt()));
    // When the integer cannot be converted to the target type, the call raises instead of handing
    // back an unconverted variant.
    if (!v.convert(type))
        kxs::Raise(
            "EVariantError",
            QStringLiteral("a value of type %1 cannot be written by scripts").arg(QString::fromLatin1(type.name())));
    return v;
}

} // namespace ZelQtBridge
