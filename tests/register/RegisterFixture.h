// The register's test folder for one test, with members known by name only.
#pragma once

#include "RegisterTestFixture.h"

class RegisterFixture : public RegisterTestFixture {
protected:
    void addMember(qint64 nrcrt, const QString& name) {
        insertMember(nrcrt, {{QStringLiteral("TITULAR"), name}});
    }
};
