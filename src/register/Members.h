// Household members: the member table operations, the duplicate search and the recount of a household.
#pragma once

#include "ApplicationStore.h"
#include "Settings.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace sql {
class Database;
}

// The roles of a member, in the order the member dialog offers them; "beneficiar" marks the applicant.
const QStringList& MemberRoles();

// What the members say about the household on a given application date.
struct HouseholdCount {
    int members = 0;
    Money income;
    int upTo14 = 0; // born later than the date minus 168 months
    int over14 = 0; // born from the date minus 216 months to the date minus 168 months
};
// Every member counts, whatever the role; a CNP without a birth date counts as an adult.
HouseholdCount CountHousehold(const QList<Member>& members, const QDate& applicationDate);

// The applicant's family name and one blank ("POP ION" -> "POP "), empty when the name has none.
QString FamilyNamePrefix(const QString& name);

// The rows of a member table (logical name) that belong to nrcrt, ordered by NROM.
QList<Member> MemberRows(sql::Database& db, const QString& table, qint64 nrcrt, QString* error = nullptr);
// Inserts member (its NROM and NRCRT already set); the name passes through CleanText.
[[nodiscard]] bool InsertMemberRow(sql::Database& db, const QString& table, const Member& member,
                                   QString* error = nullptr);
// Rewrites TITULAR (CleanText), CNP, VENIT and CALITATE of the row member.nrom.
[[nodiscard]] bool UpdateMemberRow(sql::Database& db, const QString& table, const Member& member,
                                   QString* error = nullptr);
[[nodiscard]] bool DeleteMemberRow(sql::Database& db, const QString& table, qint64 nrom,
                                   QString* error = nullptr);

// Empties the work member table and fills it with the members of application sourceNrcrt of
// Oameni, each under a new NROM and NRCRT = workNrcrt, as one transaction.
// The new NROMs come from the counter of the shared settings file of files.
[[nodiscard]] bool RefillMembersFrom(sql::Database& db, const settings::Files& files,
                                     const QString& workTable, qint64 sourceNrcrt, qint64 workNrcrt,
                                     QString* error = nullptr);

// A member of an application of the month with this CNP (excludeNrom left out when not 0).
struct MemberDuplicate {
    qint64 nrCere = 0;
    QDate dataCere;
};
[[nodiscard]] std::optional<MemberDuplicate> FindMemberDuplicate(sql::Database& db, int monthCode,
                                                                 const QString& cnp, qint64 excludeNrom,
                                                                 QString* error = nullptr);
// The balloon for a duplicate: "CNP existent la Membru, cererea nr." + number + "/" + date.
QString MemberDuplicateText(const MemberDuplicate& duplicate);

// A date as the program writes it, dd.MM.yyyy (empty for none).
QString DateText(const QDate& date);
// An amount as the editor's fields show it: "3000", "1500.5", "12.25".
QString MoneyText(Money amount);
