// Registers of a benchmark written straight through the file layer, as years of work leave them.
#pragma once

#include "DbfFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>

// A text cell.
inline void TextCell(dbf::Cell& c, const std::string& s) {
    c.kind = dbf::Cell::Text;
    c.text = s;
}

// The members of generated applications, two to each (record i belongs to application i / 2 + 1).
inline void MemberCell(qint64 i, const dbf::FieldDef& f, dbf::Cell& c) {
    const QByteArray& n = f.name;
    c.kind = dbf::Cell::Integer;
    if (n == "NROM")
        c.i = i + 1;
    else if (n == "NRCRT")
        c.i = i / 2 + 1;
    else if (n == "VENIT") {
        c.kind = dbf::Cell::Real;
        c.r = double(i % 300000) / 100.0;
    } else if (n == "CALITATE")
        TextCell(c, i % 2 ? "partener" : "beneficiar");
    else if (n == "CNP")
        TextCell(c, std::to_string(2800101000000LL + i));
    else
        TextCell(c, "Membru " + std::to_string(i));
}

// Creates the table at path with the given column list and writes rows records to it, value(i, field,
// cell) giving each cell; false with the reason when the table cannot be made or a value stored.
template <typename F>
bool WriteDbfRows(const QString& path, const char* columns, qint64 rows, F value, QString* error) {
    QList<dbf::FieldSpec> specs;
    if (!dbf::parseColumnSpecs(QString::fromLatin1(columns).replace(u'\n', u' '), &specs, error) ||
        !dbf::createTable(path, specs, error))
        return false;
    auto file = dbf::DbfFile::open(path, true, error);
    if (!file) return false;
    const auto& h = file->header();
    const QByteArray blank = dbf::blankRecord(h);
    QByteArray batch;
    dbf::Cell cell;
    for (qint64 i = 0; i < rows; ++i) {
        QByteArray rec = blank;
        for (const dbf::FieldDef& f : h.fields) {
            value(i, f, cell);
            if (!dbf::encodeCell(f, cell, file->codec(), rec.data(), error)) return false;
        }
        batch += rec;
        if (batch.size() > (8 << 20) || i + 1 == rows) {
            const qint64 first = i + 1 - batch.size() / h.recordLength;
            if (!file->writeAt(h.recordOffset(first), batch.constData(), batch.size(), error)) return false;
            batch.clear();
        }
    }
    return file->writeRecordCount(quint32(rows), error) && file->sync(error);
}
