#include "host/pool.h"

#include "host/hostlib.h"
#include "host/sessvar.h"

namespace sds {

IDataModulePool& GetPoolerByName(const QString& name)
{
    static GetPoolerByNameFn fn = reinterpret_cast<GetPoolerByNameFn>(ResolveResidentFunction(QStringLiteral("ConnPool"), "GetPoolerByName"));
    if (!fn)
        throw PoolError("the pooling library ConnPool cannot be loaded from " + HostLibraryPath(QStringLiteral("ConnPool")).toStdString());
    IDataModulePool* p = fn(name);
    if (!p)
        throw PoolError("no pool named " + name.toStdString());
    return *p;
}

DmLease::DmLease(const QString& poolName)
    : pool_(&GetPoolerByName(poolName)), dm_(pool_->GetEqDm())
{
}

DmLease DmLease::org()
{
    return DmLease(OrgPoolName());
}

DmLease::~DmLease()
{
    if (dm_)
        pool_->PutEqDm(dm_);
}

} // namespace sds
