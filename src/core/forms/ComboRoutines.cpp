// FillComboDistinct and SelectComboText: combo boxes filled from the register and selected by text.
#include "ComboRoutines.h"

#include "AppContext.h"
#include "Database.h"
#include "TextRoutines.h"

#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QIdentityProxyModel>
#include <QRegularExpression>

namespace {

bool isColumnName(const QString& column) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(column).hasMatch();
}

constexpr int kSearchKeyRole = Qt::UserRole + 77;

// The combo's items with their search keys under kSearchKeyRole.
class SearchKeyModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == kSearchKeyRole)
            return SearchKey(QIdentityProxyModel::data(index, Qt::DisplayRole).toString());
        return QIdentityProxyModel::data(index, role);
    }
};

// Matches the typed text's key against the items' keys and puts back the item's own text.
class FoldingCompleter final : public QCompleter {
public:
    using QCompleter::QCompleter;
    QStringList splitPath(const QString& path) const override { return {SearchKey(path)}; }
    QString pathFromIndex(const QModelIndex& index) const override {
        return index.data(Qt::DisplayRole).toString();
    }
};

} // namespace

void InstallFoldingCompleter(QComboBox* combo) {
    if (!combo || !combo->isEditable() || dynamic_cast<FoldingCompleter*>(combo->completer())) return;
    auto* keys = new SearchKeyModel(combo);
    keys->setSourceModel(combo->model());
    auto* completer = new FoldingCompleter(keys, combo);
    completer->setCompletionRole(kSearchKeyRole);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    combo->setCompleter(completer);
}

bool FillComboDistinct(QComboBox* combo, const QString& table, const QString& filter, const QString& column,
                       const QVariantList& params, sql::Database* db, QString* error) {
    if (!db && AppContext::instance()) db = &AppContext::instance()->db();
    if (!combo || !db || !isColumnName(column)) {
        if (error) *error = QStringLiteral("Coloana sau tabela necunoscuta: ") + column;
        return false;
    }
    // A table file given by its path is attached for this query only.
    QString name = table;
    bool attached = false;
    if (!db->hasTable(table) && QFileInfo(table).isFile()) {
        for (int n = 0; db->hasTable(name = QStringLiteral("ComboDistinct%1").arg(n)); ++n) {
        }
        if (!db->attach(name, table, error)) return false;
        attached = true;
    }
    QString text = QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral("\nFROM \"") + name +
                   QStringLiteral("\"\n");
    if (!filter.trimmed().isEmpty()) text += QStringLiteral("WHERE ") + filter + QStringLiteral("\n");
    text += QStringLiteral("ORDER BY ") + column + QStringLiteral(" COLLATE RO");

    bool ok = true;
    {
        sql::Query q(*db, text);
        for (int i = 0; i < params.size(); ++i)
            q.bind(i + 1, params.at(i));
        ok = q.exec(error);
        if (ok) {
            while (q.next()) {
                const QString value = q.value(0).toString();
                if (!value.trimmed().isEmpty()) combo->addItem(value);
            }
            if (!q.lastError().isEmpty()) {
                ok = false;
                if (error) *error = q.lastError();
            }
        }
    }
    if (attached) db->detach(name);
    InstallFoldingCompleter(combo);
    if (combo->count() > 0) combo->setCurrentIndex(0);
    return ok;
}

void SelectComboText(QComboBox* combo, const QString& text) {
    if (!combo) return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(-1);
}
