// Helpers shared by the table format tests: appending rows through the raw file calls.
#pragma once

#include "DbfFormat.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure output for values.
inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << (v.isValid()
                ? QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString()).toStdString()
                : std::string("NULL"));
}

namespace dbftest {

// Int and LongLong both become Integer, Double becomes Real, and any other type goes through
// toString: a bool true is stored as Text "true".
inline dbf::Cell cellOf(const QVariant& v) {
    dbf::Cell c;
    // A QVariant holding an empty QString is valid and not null in Qt 6, so it goes on to the last
    // branch as empty Text.
    if (!v.isValid() || v.isNull()) {
        c.kind = dbf::Cell::Null;
    } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        c.kind = dbf::Cell::Integer;
        c.i = v.toLongLong();
    } else if (v.typeId() == QMetaType::Double) {
        c.kind = dbf::Cell::Real;
        c.r = v.toDouble();
    } else {
        c.kind = dbf::Cell::Text;
        c.text = v.toString().toStdString();
    }
    return c;
}

// Reverse of cellOf, except that an int written as 5 comes back as qlonglong 5. Null and any kind
// not listed give an invalid QVariant.
inline QVariant variantOf(const dbf::Cell& c) {
    switch (c.kind) {
    case dbf::Cell::Integer:
        return QVariant(qlonglong(c.i));
    case dbf::Cell::Real:
        return QVariant(c.r);
    case dbf::Cell::Text:
        return QVariant(QString::fromStdString(c.text));
    default:
        return QVariant();
    }
}

// Appends rows the way the SQL writer does: blank record, encode cells, write, new count.
inline void appendRows(const QString& path, const QList<QVariantList>& rows) {
    QString error;
    auto f = dbf::DbfFile::open(path, true, &error);
    // The ASSERT macros only return from this function; the calling test runs on after a failure
    // unless it checks for one.
    ASSERT_TRUE(f) << error.toStdString();
    ASSERT_TRUE(f->lock(dbf::LockKind::Exclusive, 1000, &error)) << error.toStdString();
    // Records count from 0, so the old count is the index of the first new row: with 3 records it
    // goes to index 3.
    qint64 n = f->header().recordCount;
    for (const QVariantList& row : rows) {
        // A new blank record for each row keeps values from leaking between rows and leaves the
        // fields after a short row blank. A row must not have more values than the table has
        // fields.
        QByteArray rec = dbf::blankRecord(f->header());
        for (int i = 0; i < row.size(); ++i)
            ASSERT_TRUE(
                dbf::encodeCell(f->header().fields[i], cellOf(row[i]), f->codec(), rec.data(), &error))
                << error.toStdString();
        ASSERT_TRUE(f->writeAt(f->header().recordOffset(n), rec.constData(), rec.size(), &error));
        ++n;
    }
    // The count is written after all the records, so a failure in the loop leaves the header with
    // the old count.
    ASSERT_TRUE(f->writeRecordCount(quint32(n), &error)) << error.toStdString();
    ASSERT_TRUE(f->sync(&error));
}

// Every record as decoded values; the deletion flag is the first element ("*" or " ").
inline QList<QVariantList> readRows(const QString& path) {
    QString error;
    QList<QVariantList> out;
    auto f = dbf::DbfFile::open(path, false, &error);
    // ASSERT cannot be used in a function that returns a value, hence the separate return below.
    EXPECT_TRUE(f) << error.toStdString();
    if (!f) return out;
    const dbf::Header& h = f->header();
    QByteArray buf(int(h.recordCount * h.recordLength), '\0');
    EXPECT_TRUE(f->readRecords(0, h.recordCount, buf.data(), &error)) << error.toStdString();
    dbf::Cell cell;
    for (qint64 r = 0; r < h.recordCount; ++r) {
        const char* rec = buf.constData() + r * h.recordLength;
        QVariantList row{QString(QChar(rec[0]))};
        // The flag takes position 0, so field i of the table is at row[i + 1].
        for (const dbf::FieldDef& fd : h.fields) {
            dbf::decodeCell(fd, rec, f->codec(), cell);
            row.append(variantOf(cell));
        }
        out.append(row);
    }
    return out;
}

inline QList<dbf::FieldSpec> specs(const char* text) {
    QList<dbf::FieldSpec> s;
    QString error;
    EXPECT_TRUE(dbf::parseColumnSpecs(QString::fromUtf8(text), &s, &error)) << error.toStdString();
    return s;
}

} // namespace dbftest
