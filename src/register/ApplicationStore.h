// One application row of Cereri.dbf with its members: reading it, inserting and updating it.
#pragma once

#include "Money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace sql {
class Database;
class Query;
} // namespace sql

// Every column of Cereri.dbf, typed.
struct Application {
    qint64 nrcrt = 0;
    qint64 lunadec = 0;
    qint64 lunacrt = 0;
    QString subsemn, cnp, localit, adresa;
    qint64 nrMembri = 0;
    Money tvenit, venitm;
    bool l416 = false, asf = false, cuajut = false;
    Money sumal, sumag, sumae, sumat;
    QString titg, cnpg, furng, codclg, podg;
    QString tite, cnpe, furne, codcle, pode;
    QString titt, cnpt, furnt, codclt;
    Money cuantum;
    qint64 nrLuni = 0;
    Money total;
    QString nrDisp;
    qint64 nrCere = 0;
    QDate datacere, datadisp;
    QString statut;
    bool cumodif = false;
    QString motivr;
    QString stciv, sitscol;
    qint64 nrcam = 0;
    bool asig = false;
    qint64 copii14 = 0, copii18 = 0;
    QString sitprof, cont, banca;

    bool operator==(const Application&) const = default;
};

// One row of Oameni.dbf (or of an editor's work table of the same layout).
struct Member {
    qint64 nrom = 0;
    qint64 nrcrt = 0;
    QString titular, cnp;
    Money venit;
    QString calitate;
};

// The application row of the current row of a SELECT * FROM Cereri.
Application ApplicationFromQuery(const sql::Query& q);
[[nodiscard]] std::optional<Application> LoadApplication(sql::Database& db, qint64 nrcrt,
                                                         QString* error = nullptr);

// Inserts the application (app.nrcrt already taken) and copies every row of the work member table
// into Oameni with NRCRT = app.nrcrt, as one transaction: on any error neither table changes.
// workMembers is the logical name of an attached table with the members' layout (empty: none).
[[nodiscard]] bool InsertApplication(sql::Database& db, const Application& app, const QString& workMembers,
                                     QString* error = nullptr);

// Writes every column of the row app.nrcrt except NRCRT, LUNACRT, NR_DISP and DATADISP.
// False when the row does not exist.
[[nodiscard]] bool UpdateApplication(sql::Database& db, const Application& app, QString* error = nullptr);
