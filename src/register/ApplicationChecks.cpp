// The twenty checks of an application in their order, the reasons file and the contract search.
#include "ApplicationChecks.h"

#include "Cp1250.h"
#include "Database.h"
#include "Entitlement.h"
#include "Members.h"
#include "TextRoutines.h"
#include "Validators.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// The error title and text stay empty, which tells the form to show the balloon alone, without an
// error box first.
CheckFailure balloon(ApplicationField field, const QString& text) {
    return CheckFailure{field, text, {}, {}};
}

// The first row of a query with bound values, or nothing; a failed search sets error, so it is
// never taken for "no such row".
template <typename Fn>
bool firstRow(sql::Database& db, const QString& text, const QVariantList& params, QString& error, Fn&& read) {
    // False has two meanings, no row or a failed search, and only the error string tells them
    // apart. Callers must look at it after each call, before they use the result.
    sql::Query q(db, text);
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    if (!q.exec(&error)) return false;
    if (!q.next()) {
        error = q.lastError();
        return false;
    }
    read(q);
    return true;
}

// The empty first value is ApplicationField::None, so no control gets a balloon and the operator
// sees only the error box.
CheckFailure searchFailed(const QString& error) {
    return CheckFailure{{},
                        {},
                        QStringLiteral("Memorare Cerere"),
                        QStringLiteral("\rVerificarea cererii in luna de lucru nu s-a putut face.\r") +
                            error};
}

} // namespace

// The draft is changed in place while the checks run, so after a failure the fields handled so far
// are already cleaned and the later ones are still as typed. An empty result means that all the
// checks passed.
std::optional<CheckFailure> CheckApplication(sql::Database& db, ApplicationDraft& d, const AskContinue& ask) {
    // 1. The account, when given, must be a Romanian IBAN; it is kept in its clean form.
    if (d.cont.trimmed().isEmpty()) {
        // An account of spaces only counts as not given, and the bank goes with it so that no bank
        // is kept without an account.
        d.cont.clear();
        d.banca.clear();
    } else {
        // The check works on a copy, so an incorrect account stays in the draft exactly as the
        // operator typed it.
        QString account = d.cont, bank;
        if (!CheckIban(account, &bank))
            return balloon(ApplicationField::Cont, QStringLiteral("Cont incorect!"));
        d.cont = account;
        d.banca = bank;
    }
    // 2.
    if (d.statut != QLatin1String("APROBAT")) d.cuModif = false;
    // 3 ... 6.
    if (!CnpCorrect(d.cnpSol, false))
        return balloon(ApplicationField::CNPSol, QStringLiteral("CNP incorect!"));
    // DraftOf turns text that is not a number into 0, so a blank or mistyped number is stopped
    // here as well.
    if (d.nrCere == 0) return balloon(ApplicationField::NrCere, QStringLiteral("Numar de cerere incorect!"));
    if (d.anulDec < 2021 || d.anulDec > 2300)
        return balloon(ApplicationField::AnulDec, QStringLiteral("Anul este incorect!"));
    // The number of months matters only when the heating aid is asked for; then 1 to 5 are
    // accepted, both ends included.
    if (d.cuAjut && (d.nrLuni < 1 || d.nrLuni > 5))
        return balloon(ApplicationField::NrLuni, QStringLiteral("Perioada incorecta pentru Ajutor!"));
    // 7, 8. The gas contract is needed for the gas supplement and for the heating aid.
    d.furnizor = CleanText(d.furnizor);
    // The length is measured after cleaning: three characters are refused and four are accepted.
    // The consumption place code is cleaned below too, but may stay empty.
    if ((d.supG || d.cuAjut) && d.furnizor.size() < 4)
        return balloon(ApplicationField::Furnizor, QStringLiteral("Lipseste Furnziorul!"));
    d.pod = CleanText(d.pod);
    d.codClient = CleanText(d.codClient);
    if ((d.supG || d.cuAjut) && d.codClient.size() < 3)
        return balloon(ApplicationField::CodClient, QStringLiteral("Lipseste Cod Client!"));
    // 9 ... 13.
    d.subSemn = CleanText(d.subSemn);
    if (d.subSemn.isEmpty())
        return balloon(ApplicationField::SubSemn,
                       QStringLiteral("Lipseste numele si prenumele Subsemnatului!"));
    d.titG = CleanText(d.titG);
    if (d.titG.isEmpty())
        return balloon(ApplicationField::TitG, QStringLiteral("Lipseste numele si prenumele Titularului!"));
    if (!CnpCorrect(d.cnpG, false))
        return balloon(ApplicationField::CNPG, QStringLiteral("CNP Titular incorect!"));
    if (d.localit.isEmpty())
        return balloon(ApplicationField::Localit, QStringLiteral("Lipseste Localitatea titularului!"));
    if (d.nrMembri < 1)
        return balloon(ApplicationField::NrMembri, QStringLiteral("Numar de membri incorect!"));
    // 14.
    if (d.motivShown) {
        // The trimmed reason is kept in the draft, so one made only of spaces counts as missing.
        d.motiv = d.motiv.trimmed();
        if (d.motiv.isEmpty())
            return balloon(ApplicationField::MotivC, QStringLiteral("Nu ati scris motivul!"));
    }
    // 15. The children are fewer than the members.
    if (d.copii14 + d.copii18 > d.nrMembri - 1)
        return balloon(ApplicationField::Copii14, QStringLiteral("Mai multi copii decat membri!"));
    // 16.
    if (d.monthCode == 0)
        return balloon(ApplicationField::NrMembri, QStringLiteral("Luna in lucru incorecta!"));
    // The searches for the same applicant and the same number leave out this row, so an
    // application being modified is not reported as a duplicate of itself.
    const qint64 self = d.modifying ? d.nrcrt : -2;
    QString searchError;
    // 17. The same applicant in the month is a warning.
    const bool sameApplicant =
        firstRow(db,
                 QStringLiteral("SELECT NRCRT FROM Cereri WHERE CNP=?1 AND LUNACRT=?2 AND NRCRT<>?3 "
                                "LIMIT 1"),
                 {d.cnpSol, d.monthCode, self}, searchError, [](const sql::Query&) {});
    // The error is tested before the result, because a failed search also returns false and would
    // otherwise pass as "no duplicate".
    if (!searchError.isEmpty()) return searchFailed(searchError);
    // The operator is asked only when a duplicate was found. A refusal returns an empty failure:
    // the save stops, with no balloon and no box, since the operator already knows why.
    if (sameApplicant && !ask(QStringLiteral("CNP existent"),
                              QStringLiteral("Exista deja acest titular in luna aceasta!\rIntroducem totusi "
                                             "cererea asa?")))
        return CheckFailure{};
    // 18.
    const bool sameNumber =
        d.nrCere != 0 && firstRow(db,
                                  QStringLiteral("SELECT NRCRT FROM Cereri WHERE NR_CERE=?1 AND LUNACRT=?2 "
                                                 "AND NRCRT<>?3 LIMIT 1"),
                                  {d.nrCere, d.monthCode, self}, searchError, [](const sql::Query&) {});
    if (!searchError.isEmpty()) return searchFailed(searchError);
    // Unlike the repeated applicant, a repeated number cannot be accepted by the operator.
    if (sameNumber)
        return balloon(ApplicationField::NrCere,
                       QStringLiteral("Mai exista acest numar de cerere in luna aceasta!"));
    // 19. The applicant listed in a household (this one included) other than as its applicant.
    qint64 memberOf = 0;
    QString memberName;
    // The ordering makes the answer repeatable: of several matches, the one with the lowest
    // application key, then the lowest member number, is named in the question.
    const bool listedAsMember = firstRow(db,
                                         QStringLiteral("SELECT A.NR_CERE, B.TITULAR FROM Oameni B\n"
                                                        "INNER JOIN Cereri A ON A.NRCRT=B.NRCRT\n"
                                                        "WHERE A.LUNACRT=?1 AND B.CNP=?2 AND B.CALITATE<>?3\n"
                                                        "ORDER BY A.NRCRT, B.NROM LIMIT 1"),
                                         {d.monthCode, d.cnpSol, QStringLiteral("beneficiar")}, searchError,
                                         [&](const sql::Query& q) {
                                             memberOf = q.integer(QStringLiteral("NR_CERE"));
                                             memberName = q.text(QStringLiteral("TITULAR"));
                                         });
    if (!searchError.isEmpty()) return searchFailed(searchError);
    if (listedAsMember &&
        !ask(QStringLiteral("Validare Cerere"),
             QStringLiteral("Acest CNP exista la Cererea \r") + QString::number(memberOf) +
                 QStringLiteral(" la Membrul: ") + memberName + QStringLiteral("!\rContinuam asa?")))
        return CheckFailure{};
    // 20. An approved application must qualify for aid.
    if (IsEligibleStatus(d.statut) && ComputeCuantum(d.nrMembri, true, d.venitTotal.toDouble()) == 0)
        return CheckFailure{
            // This failure fills both the balloon and the error box, so the operator reads the
            // explanation first and is then led to the status field.
            ApplicationField::StatutD, QStringLiteral("Cererea NU poate fi ") + d.statut + u'!',
            QStringLiteral("Memorare Cerere"), QStringLiteral("\rCererea NU se incadreaza pentru ajutor!")};
    return std::nullopt;
}

// A file that cannot be opened gives an empty list, the same as an empty file, so callers cannot
// tell the two apart.
QStringList ReadReasons(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = cp1250::decode(f.readAll());
    // CR LF stands first in the pattern so that it counts as one break; otherwise each line end
    // would add an empty line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // The break after the last reason leaves an empty piece: "A\r\nB\r\n" splits into "A", "B" and
    // "", and the last is dropped here. Empty lines between reasons are kept.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool WriteReasons(const QString& path, const QStringList& reasons, QString* error) {
    QString text;
    for (const QString& r : reasons)
        text += r + QStringLiteral("\r\n");
    const QByteArray bytes = cp1250::encode(text);
    // QSaveFile writes to a temporary file and replaces the real one only in commit. If opening,
    // writing or committing fails, the earlier list stays on the disk.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Nu pot scrie fisierul ") + path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

// An empty result means either no duplicate or a failed search. Only the error text separates
// them, so a caller that passes no error string cannot tell which it was.
std::optional<ContractDuplicate> FindContractDuplicate(sql::Database& db, QChar kind, int monthCode,
                                                       qint64 excludeNrcrt, const QString& supplier,
                                                       const QString& clientCode, const QString& pod,
                                                       QString* error) {
    const bool electric = kind == u'E';
    // An empty code never matches another empty code.
    const bool byPod = electric && !pod.isEmpty();
    // Both queries give their columns the same names, so one piece of code below reads either
    // result. For example, with client code "123" and an empty pod, ?6 is 0 and only CODCLE='123'
    // can match; with both empty, nothing matches.
    const QString text =
        electric
            ? QStringLiteral("SELECT NR_CERE, DATACERE, SUBSEMN, CODCLE AS CODCL, PODE AS POD FROM Cereri\n"
                             "WHERE LUNACRT=?1 AND NRCRT<>?2 AND FURNE=?3\n"
                             "AND ((CODCLE=?4 AND ?4<>'') OR (?6=1 AND PODE=?5))\nORDER BY NRCRT LIMIT 1")
            : QStringLiteral("SELECT NR_CERE, DATACERE, SUBSEMN, CODCLT AS CODCL, '' AS POD FROM Cereri\n"
                             "WHERE LUNACRT=?1 AND NRCRT<>?2 AND FURNT=?3 AND CODCLT=?4 AND ?4<>''\n"
                             "ORDER BY NRCRT LIMIT 1");
    sql::Query q(db, text);
    q.bind(1, monthCode);
    q.bind(2, excludeNrcrt);
    q.bind(3, supplier);
    q.bind(4, clientCode);
    // The thermal query has no fifth or sixth parameter, so these are bound for electricity only.
    if (electric) {
        q.bind(5, pod);
        q.bind(6, byPod ? 1 : 0);
    }
    if (!q.exec(error)) return std::nullopt;
    if (!q.next()) {
        // Running out of rows and failing while reading both end here, and only a real error is
        // copied to the caller.
        if (error && !q.lastError().isEmpty()) *error = q.lastError();
        return std::nullopt;
    }
    ContractDuplicate d;
    d.nrCere = q.integer(QStringLiteral("NR_CERE"));
    d.dataCere = q.date(QStringLiteral("DATACERE"));
    d.subsemn = q.text(QStringLiteral("SUBSEMN"));
    // An electricity row may have matched by either code, so each is compared again to learn
    // which. A row with the same pod but another client code gives sameClient false and samePod
    // true.
    d.sameClient = !clientCode.isEmpty() && q.text(QStringLiteral("CODCL")) == clientCode;
    d.samePod = byPod && q.text(QStringLiteral("POD")) == pod;
    return d;
}

QString ContractDuplicateText(const ContractDuplicate& d) {
    QStringList what;
    if (d.sameClient) what << QStringLiteral("acelasi Cod de client");
    if (d.samePod) what << QStringLiteral("acelasi CLC (POD)");
    // The joining word appears only when both codes match; a single match stands alone.
    return QStringLiteral("Mai exista ") + what.join(QStringLiteral(" si ")) +
           QStringLiteral("\rla Cererea ") + QString::number(d.nrCere) + u'/' + DateText(d.dataCere) +
           QStringLiteral(" - ") + d.subsemn + QStringLiteral("!\rContinuam asa?");
}
