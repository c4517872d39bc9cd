#pragma once
// The home folder of a benchmark that compares the engines: made current in
// `dir`, on SQLite or on a new database of the test support's throwaway
// PostgreSQL server, with one organisation of the shipped templates, made
// the session's. Errors throw; a missing server gives false and `why`.
#include "host/home.h"
#include "store/orgs.h"
#include "store/templates.h"
#include "storehome.h"

namespace sds::bench {

inline bool MakeEngineHome(Engine engine, const QString& dir, OrgInfo& org, QString& why)
{
    SetHomeDir(dir);
    if (engine == Engine::PostgreSQL) {
        const QString service = test::PgOffice::get().newService();
        if (service.isEmpty()) {
            why = test::PgOffice::get().reason();
            return false;
        }
        InitServerHome(service);
    }
    InitHome();
    org.id = AddOrganisation(org, ShippedTemplatesDir());
    SetSessionOrganisation(org);
    return true;
}

} // namespace sds::bench
