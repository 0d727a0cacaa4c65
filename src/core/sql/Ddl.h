// The table statements the engine runs itself (CREATE, ALTER, DROP TABLE): parsed here, run by Database.
#pragma once

#include "DbfFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace sql::ddl {

enum class Kind { None, Create, Alter, Drop };

// One rewrite of an ALTER TABLE: consecutive ADDs (or DROPs) make one step; the order is kept.
struct AlterStep {
    bool add = true;
    QList<dbf::FieldSpec> columns; // ADD
    QStringList drops;             // DROP, as written (unquoted)
};

struct Statement {
    Kind kind = Kind::None;
    QString name;                  // the table as written, quotes taken off: a logical name or a file path
    bool ifClause = false;         // CREATE ... IF NOT EXISTS, DROP ... IF EXISTS
    QList<dbf::FieldSpec> columns; // CREATE
    QList<AlterStep> steps;        // ALTER
};

// Which table statement the text is, from its first words; None for anything SQLite runs.
Kind kindOf(const QString& sql);

// Parses CREATE TABLE Name (COL CHAR(n), X DECIMAL(p,s), ...), ALTER TABLE Name ADD [COLUMN] specs,
// DROP [COLUMN] names (comma-separated, ADD and DROP in any order) and DROP TABLE [IF EXISTS] Name.
// Names may be "quoted", [bracketed], `quoted` or bare words. False with a Romanian message.
bool parse(const QString& sql, Statement* out, QString* error);

// True when a table name as written names a file (it has a folder part).
bool hasFolderPart(const QString& name);

} // namespace sql::ddl
