// Insert and update of an application from the editor, with its documents question and log line.
#include "CereriSave.h"

#include "AddCerereU.h"
#include "ApplicationStore.h"
#include "RegisterUi.h"

#include "ActionLog.h"
#include "AppContext.h"
#include "Counters.h"
#include "Database.h"
#include "ErrorUnit.h"
#include "Months.h"

#include <QFile>

namespace {

// The log line of a save, with the values read back from the stored row.
void logSaved(sql::Database& db, const QString& what, qint64 nrcrt) {
    if (const std::optional<Application> stored = LoadApplication(db, nrcrt))
        ui::Log(what + QString::number(stored->nrCere) + QStringLiteral(" - ") + stored->subsemn);
}

bool askConfirm(const QString& text) {
    return TErori::Mesaj(QStringLiteral("Modificare Cerere"), text, kMsgConfirm, kBtnDa | kBtnNu) == kResDa;
}

} // namespace

qint64 AddCerereSave(TAddCerereF& editor, const QString& monthLabel, const ReopenList& reopen) {
    AppContext* ctx = AppContext::instance();
    if (!ctx) return 0;
    editor.setWorkingMonthSource([monthLabel] { return monthLabel; });
    if (!editor.OpenForAdd()) return 0;
    const QString title = QStringLiteral("Adaugare Cerere");
    QString error;
    const qint64 nrcrt = NextCounter(ctx->settingsFiles(), settings::Nrcrt, &error);
    if (nrcrt == 0) {
        ui::ShowError(title, QStringLiteral("\rCererea nu s-a memorat.\r") + error);
        return 0;
    }
    sql::Database& db = ctx->db();
    const Application app = editor.record(nrcrt, MonthCode(monthLabel));
    if (!InsertApplication(db, app, editor.memberTable(), &error)) {
        // Nothing was written; the members stay in the work table until the next add.
        ui::ShowError(title, QStringLiteral("\rCererea nu s-a memorat.\r") + error);
        return 0;
    }
    editor.dropWorkTable();
    if (reopen) reopen(nrcrt);
    logSaved(db, QStringLiteral("Adaugare Cerere "), nrcrt);
    return nrcrt;
}

bool EditCerereSave(TAddCerereF& editor, qint64 nrcrt, const QString& monthLabel, const ReopenList& reopen) {
    AppContext* ctx = AppContext::instance();
    if (!ctx) return false;
    editor.setWorkingMonthSource([monthLabel] { return monthLabel; });
    if (!editor.OpenForEdit(nrcrt)) return false;

    const QString folder = ctx->dataFolder + u'/';
    const QString id = QString::number(nrcrt);
    const QStringList documents{folder + QStringLiteral("C") + id + QStringLiteral(".rtf"),
                                folder + QStringLiteral("CS") + id + QStringLiteral(".rtf"),
                                folder + QStringLiteral("A") + id + QStringLiteral(".rtf")};
    bool any = false;
    for (const QString& d : documents)
        any = any || QFile::exists(d);
    if (any && askConfirm(QStringLiteral("\rDoriti sa stergeti vechea Cerere si Ancheta?")))
        for (const QString& d : documents)
            QFile::remove(d);
    const QString byCnp = folder + QStringLiteral("C") + editor.CNPSolText() + QStringLiteral(".rtf");
    if (QFile::exists(byCnp) && askConfirm(QStringLiteral("\rStergem cererea anterioara?")))
        QFile::remove(byCnp);

    sql::Database& db = ctx->db();
    QString error;
    Application app = editor.record(nrcrt, MonthCode(monthLabel));
    if (!UpdateApplication(db, app, &error)) {
        ui::ShowError(QStringLiteral("Modificare Cerere"),
                      QStringLiteral("\rCererea nu s-a modificat.\r") + error);
        return false;
    }
    if (reopen) reopen(nrcrt);
    logSaved(db, QStringLiteral("Modificare Cerere "), nrcrt);
    return true;
}
