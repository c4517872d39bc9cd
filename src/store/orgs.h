#pragma once
// The home folder's system database and the organisations registered in it.
#include <QString>
#include <QVector>

namespace sds {

struct OrgInfo {
    int id = 0;
    QString code;
    QString name;
    QString taxNo;
    QString isDSH;    // "1": the ledger state is checked when a return is opened
    QString cityCode; // region code
};

// Creates what is missing of the home folder: the folder, the settings files
// (with their defaults), the data folder and the system database (on a
// server home, the register's schema on the server). Never overwrites or
// deletes anything.
void InitHome();

// Makes the home use the PostgreSQL server named by the libpq service
// `service` (pg_service.conf): the register and every organisation live
// there, so that every workstation whose home names the same service sees
// the same organisations. Connects first and creates the register's schema
// when it is missing; only then writes ConnPool.ini. Safe to repeat. Refuses
// a home whose own SQLite register already holds organisations (they would
// no longer be seen: back them up and restore them into the server home).
// Throws DbError with a message for the user.
void InitServerHome(const QString& service);

// The SQLite file of an organisation's database.
QString OrgDatabaseFile(int orgId);

// Registers an organisation in the system database and creates its database
// with the schema and the templates of `templatesDir` (empty: the shipped
// ones). Both land or neither does. On a server home the register row, the
// organisation's schema and its tables are one transaction on the server: a
// failure or a killed process leaves nothing behind. Throws DbError.
int AddOrganisation(const OrgInfo& org, const QString& templatesDir = QString());

// All registered organisations, by OrgID.
QVector<OrgInfo> ListOrganisations();
// One organisation; throws DbError when it is not registered.
OrgInfo GetOrganisation(int orgId);

// Puts the organisation into the session (id, code, name, taxpayer number,
// "OrgType" and "CityCode").
void SetSessionOrganisation(const OrgInfo& org);

} // namespace sds
