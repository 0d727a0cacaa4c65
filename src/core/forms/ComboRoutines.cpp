// FillComboDistinct and SelectComboText: combo boxes filled from the register and selected by text.
#include "ComboRoutines.h"

#include "AppContext.h"
#include "Database.h"

#include <QComboBox>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool isColumnName(const QString& column) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(column).hasMatch();
}

}  // namespace

bool FillComboDistinct(QComboBox* combo, const QString& table, const QString& filter,
                       const QString& column, const QVariantList& params, sql::Database* db,
                       QString* error) {
    if (!db && AppContext::instance())
        db = &AppContext::instance()->db();
    if (!combo || !db || !isColumnName(column)) {
        if (error)
            *error = QStringLiteral("Coloana sau tabela necunoscuta: ") + column;
        return false;
    }
    // A table file given by its path is attached for this query only.
    QString name = table;
    bool attached = false;
    if (!db->hasTable(table) && QFileInfo(table).isFile()) {
        for (int n = 0; db->hasTable(name = QStringLiteral("ComboDistinct%1").arg(n)); ++n) {
        }
        if (!db->attach(name, table, error))
            return false;
        attached = true;
    }
    QString text = QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral("\nFROM \"") +
                   name + QStringLiteral("\"\n");
    if (!filter.trimmed().isEmpty())
        text += QStringLiteral("WHERE ") + filter + QStringLiteral("\n");
    text += QStringLiteral("ORDER BY ") + column;

    bool ok = true;
    {
        sql::Query q(*db, text);
        for (int i = 0; i < params.size(); ++i)
            q.bind(i + 1, params.at(i));
        ok = q.exec(error);
        if (ok) {
            while (q.next()) {
                const QString value = q.value(0).toString();
                if (!value.trimmed().isEmpty())
                    combo->addItem(value);
            }
            if (!q.lastError().isEmpty()) {
                ok = false;
                if (error)
                    *error = q.lastError();
            }
        }
    }
    if (attached)
        db->detach(name);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
    return ok;
}

void SelectComboText(QComboBox* combo, const QString& text) {
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(-1);
}
