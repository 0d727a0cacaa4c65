// Adapter that lets FillRows read an executed sql::Query (header only; needs the SQL engine).
#pragma once

#if __has_include("Database.h")

#include "Database.h"
#include "ExpXLSOLEU.h"

#include <QStringList>

#include <vector>

// The query's rows are read once, on the first rewind; dateColumns names the columns whose
// declared type is a date (their values arrive as 'YYYY-MM-DD' texts). A query that stops with an
// error makes every rewind fail (readError says why), so a document is never filled with part
// of its rows.
class TSqlRowSource final : public TRowSource {
public:
    TSqlRowSource(sql::Query& query, QStringList dateColumns = {})
        : query_(query), dates_(std::move(dateColumns)) {}
    [[nodiscard]] int columnCount() const override { return query_.columnCount(); }
    [[nodiscard]] QString columnName(int i) const override { return query_.columnName(i); }
    [[nodiscard]] Kind columnKind(int i) const override {
        for (const auto& d : dates_)
            if (d.compare(columnName(i), Qt::CaseInsensitive) == 0) return Kind::Date;
        for (const auto& row : rows_) {
            const QVariant& v = row[i];
            if (v.isNull()) continue;
            const int t = v.typeId();
            return t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Int ? Kind::Number
                                                                                             : Kind::Text;
        }
        return Kind::Text; // no value at all: written blank either way
    }
    [[nodiscard]] bool rewind() override {
        if (!loaded_) {
            loaded_ = true;
            while (query_.next()) {
                QVariantList row;
                for (int i = 0; i < query_.columnCount(); ++i)
                    row.append(query_.value(i));
                rows_.push_back(std::move(row));
            }
            error_ = query_.lastError();
            if (!error_.isEmpty()) rows_.clear();
        }
        pos_ = -1;
        return error_.isEmpty();
    }
    [[nodiscard]] bool next() override {
        if (!loaded_ && !rewind()) return false;
        return ++pos_ < int(rows_.size());
    }
    [[nodiscard]] QString readError() const override { return error_; }
    [[nodiscard]] int rowCount() const override { return loaded_ ? int(rows_.size()) : -1; }
    [[nodiscard]] QVariant value(int i) const override {
        return pos_ >= 0 && pos_ < int(rows_.size()) ? rows_[size_t(pos_)].value(i) : QVariant();
    }
    [[nodiscard]] const QVariant* currentRow() const override {
        return pos_ >= 0 && pos_ < int(rows_.size()) ? rows_[size_t(pos_)].constData() : nullptr;
    }

private:
    sql::Query& query_;
    QStringList dates_;
    std::vector<QVariantList> rows_;
    QString error_;
    bool loaded_ = false;
    int pos_ = -1;
};

#endif
