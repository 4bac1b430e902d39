#pragma once

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// Values as the table operations bind them and read them back, the same on
// both engines. A null is bound with its type, which PostgreSQL needs to
// prepare the statement.
namespace salon::data {

// A day is bound as ISO text ('2026-03-14'): SQLite keeps it so, PostgreSQL
// reads it into its DATE column.
inline QVariant dayValue(const QDate& day)
{
    return day.toString(Qt::ISODate);
}

// A day as either engine gives it back: SQLite's text, PostgreSQL's date.
// Null: an invalid QDate.
inline QDate dayOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// Empty text is stored as null.
inline QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

inline QVariant idOrNull(std::optional<qint64> id)
{
    return id ? QVariant(*id) : QVariant(QMetaType::fromType<qint64>());
}

inline QVariant intOrNull(std::optional<int> value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

inline std::optional<qint64> idOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

} // namespace salon::data
