// The register's test folder for the applications list, with members that carry a code and an income.
#pragma once

#include "RegisterTestFixture.h"

class ListFixture : public RegisterTestFixture {
protected:
    void addMember(qint64 nrcrt, const QString& name, const QString& cnp = {}) {
        insertMember(nrcrt, {{QStringLiteral("TITULAR"), name},
                             {QStringLiteral("CNP"), cnp},
                             {QStringLiteral("VENIT"), 100},
                             {QStringLiteral("CALITATE"), QStringLiteral("adult")}});
    }
};
