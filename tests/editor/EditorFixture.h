// A fresh data folder with the register's tables for one editor test, and valid personal codes.
#pragma once

#include "RegisterTestFixture.h"

#include "Counters.h"
#include "Entitlement.h"
#include "WorkingMonths.h"

#include <QDate>

// A valid CNP of someone born on `born` (first digit 1/2 for the 1900s, 5/6 for the 2000s).
inline QString MakeCnp(const QDate& born, int serial = 1, bool male = true) {
    const bool modern = born.year() >= 2000;
    const int first = modern ? (male ? 5 : 6) : (male ? 1 : 2);
    QString s = QString::number(first) + born.toString(QStringLiteral("yyMMdd")) + QStringLiteral("04") +
                QStringLiteral("%1").arg(serial % 1000, 3, 10, QChar(u'0'));
    static const int w[12] = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += s[i].digitValue() * w[i];
    const int c = sum % 11;
    return s + QString::number(c == 10 ? 1 : c);
}

class EditorFixture : public RegisterTestFixture {
public:
    void SetUp() override {
        RegisterTestFixture::SetUp();
        if (HasFatalFailure()) return;
        SetCurrentEntitlementTable(EntitlementTable::defaults());
    }

    // Inserts one application and re-reads the counters, as every start does. Returns its NRCRT.
    qint64 addApplication(int monthCode, const QVariantMap& columns) {
        const qint64 nrcrt = RegisterTestFixture::addApplication(monthCode, columns);
        EXPECT_TRUE(ResetCounters(ctx));
        return nrcrt;
    }

    qint64 addMember(qint64 nrcrt, const QString& name, const QString& cnp, double income,
                     const QString& role) {
        const qint64 nrom = insertMember(nrcrt, {{QStringLiteral("TITULAR"), name},
                                                 {QStringLiteral("CNP"), cnp},
                                                 {QStringLiteral("VENIT"), income},
                                                 {QStringLiteral("CALITATE"), role}});
        EXPECT_TRUE(ResetCounters(ctx));
        return nrom;
    }
};
