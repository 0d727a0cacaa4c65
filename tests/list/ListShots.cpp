// Writes pictures of the applications list and its dialogs, over a month of a few hundred rows, for review.
#include "AddLunaU.h"
#include "CereriU.h"
#include "GridExportDialog.h"
#include "NrCereriU.h"
#include "NrDispozU.h"
#include "ScreenFit.h"
#include "Seams.h"
#include "WorkingMonths.h"

#include "Database.h"
#include "ShotSupport.h"
#include "Tables.h"

#include <QApplication>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableView>

namespace {

// Builds a register with 340 made-up applications and saves pictures of the list and four dialogs
// over it. main prepares in a fixed order: database, tables, working month and month list, then
// the rows, because the inserts need the tables and the windows need the data. The rows come from
// a generator with a fixed seed, so pictures from different runs can be compared.
void Shot(QWidget* w, const QString& folder, const QString& name) {
    ShowSettled(w);
    SaveShot(w, folder, name);
}

void Fill(sql::Database& db, int month) {
    const char* first[] = {"ION", "MARIA",      "GHEORGHE", "ELENA",   "VASILE",
                           "ANA", "CONSTANTIN", "IOANA",    "DUMITRU", "MIHAELA"};
    const char* last[] = {"POPESCU",  "IONESCU", "POPA",     "DUMITRESCU", "STAN",       "STOICA",
                          "GHEORGHE", "RUSU",    "MUNTEANU", "MATEI",      "CONSTANTIN", "SERBAN"};
    const char* streets[] = {"Str. Mihai Viteazu", "Str. Unirii", "Str. Florilor", "Bd. Independentei",
                             "Str. Garii"};
    // APROBAT fills three of the six places, so about half the rows get it.
    const char* statut[] = {"APROBAT", "APROBAT", "APROBAT", "MODIFICAT", "RESPINS", "INCETAT"};
    QRandomGenerator rnd(7);
    Require(db.begin());
    for (int i = 1; i <= 340; ++i) {
        // The bounds have to match the array lengths: bounded(12) gives 0 to 11. Each call
        // advances the generator, so adding or removing one changes the values after it.
        const QString name = QString("%1 %2").arg(last[rnd.bounded(12)], first[rnd.bounded(10)]);
        const int members = 1 + rnd.bounded(5);
        const double income = 300 + rnd.bounded(2500);
        const QString st = statut[rnd.bounded(6)];
        // Only approved and modified rows carry aid, from 50 to 240 in tens. For the others the
        // amount, months, total and decision stay zero or empty, so no row contradicts its status.
        const bool aid = st == "APROBAT" || st == "MODIFICAT";
        const int cuantum = aid ? 50 + 10 * rnd.bounded(20) : 0;
        // Values are bound by position and must follow the 27 columns in order. i is both
        // identifier and request number, and decisions are 200 + i, so row 1 can have decision
        // 201. VENITM is rounded to cents: 1000 over 3 members gives 333.33. Requests end on
        // 22.01.2022, before the decisions' date of 24.01.2022.
        Require(db.exec(
            "INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, "
            "TVENIT, VENITM, CUAJUT, CUANTUM, NR_LUNI, TOTAL, NR_CERE, DATACERE, STATUT, TITG, FURNG, "
            "CODCLG, PODG, SUMAE, NR_DISP, DATADISP, STCIV, NRCAM, SITPROF) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
            "?7, ?8, ?9, ?10, "
            "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27)",
            {i,
             month,
             month - rnd.bounded(2),
             name,
             QString("%1%2")
                 .arg(1 + rnd.bounded(2))
                 .arg(qint64(500000000000LL + rnd.bounded(99999999)), 12, 10, QChar('0')),
             "Comuna Noua",
             QString("%1 nr. %2").arg(streets[rnd.bounded(5)]).arg(1 + rnd.bounded(120)),
             members,
             income,
             double(qRound(income / members * 100)) / 100,
             aid ? "X" : "",
             cuantum,
             aid ? 5 : 0,
             aid ? 5 * cuantum : 0,
             i,
             QDate(2022, 1, 3).addDays(rnd.bounded(20)),
             st,
             name,
             "Gaz Furnizare SA",
             QString("CL%1").arg(100000 + i),
             QString("DEG%1").arg(7000000 + i),
             rnd.bounded(3) == 0 ? 30 : 0,
             aid ? QString::number(200 + i) : QString(),
             aid ? QVariant(QDate(2022, 1, 24)) : QVariant(),
             "C",
             1 + rnd.bounded(4),
             "pensionar"}));
    }
    Require(db.commit());
}

} // namespace

int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    const QString& folder = run.folder;
    AppContext& ctx = run.ctx;
    Require(ctx.openDatabase());
    Require(EnsureTables(ctx));
    Seams::setScripted(true);
    Require(StoreWorkingMonth(ctx.settingsFiles(), "01.2022"));
    Require(WriteMonthList(ctx.dataFolder, {"01.2022", "12.2021", "11.2021"}));
    // 24264 is 2022 * 12 + 0, the code of the 01.2022 stored above; both must name the same month.
    Fill(ctx.db(), 24264);

    TCereriF list;
    list.resize(1366, 740);
    list.openList();
    list.SMDBGrid1->selectRow(6);
    Shot(&list, folder, "list_cereri.png");
    // On a 1366 x 768 screen (less a task bar): the designed 1280 x 760 does not fit, so the list
    // takes the free area.
    TCereriF small;
    small.resize(FittedSize(small.size(), small.minimumSizeHint(), QRect(0, 0, 1366, 728)));
    small.openList();
    small.SMDBGrid1->selectRow(3);
    Shot(&small, folder, "list_cereri_1366x768.png");
    // The names POPESCU and POPA in Fill give this search text something to match.
    list.Edit1->setText("POP");
    Shot(&list, folder, "list_cereri_search.png");

    TAddLuna addLuna;
    addLuna.prepare("Adaugare cereri din luna", "01.2022");
    Shot(&addLuna, folder, "list_addluna.png");

    TNrDispozF numbering;
    numbering.prepareNumbering(24264);
    Shot(&numbering, folder, "list_nrdispoz.png");

    TNrCereriF dates;
    dates.prepare(24264);
    Shot(&dates, folder, "list_nrcereri.png");

    TExportTabelF exporting;
    exporting.prepare();
    Shot(&exporting, folder, "list_export.png");
    return 0;
}
