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
// (with their defaults), the data folder and the system database. Never
// overwrites or deletes anything.
void InitHome();

// The SQLite file of an organisation's database.
QString OrgDatabaseFile(int orgId);

// Registers an organisation in the system database and creates its database
// with the schema and the templates of `templatesDir` (empty: the shipped
// ones). Both land or neither does. Throws DbError.
int AddOrganisation(const OrgInfo& org, const QString& templatesDir = QString());

// All registered organisations, by OrgID.
QVector<OrgInfo> ListOrganisations();
// One organisation; throws DbError when it is not registered.
OrgInfo GetOrganisation(int orgId);

// Puts the organisation into the session (id, code, name, taxpayer number,
// "OrgType" and "CityCode").
void SetSessionOrganisation(const OrgInfo& org);

} // namespace sds
