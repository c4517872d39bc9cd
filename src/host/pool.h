#pragma once
// The data-module pool of the host ("ConnPool"). All database work borrows a
// data module from the pool named "DM" (the system database) or by the
// organisation id in decimal (the organisation's own database), and gives it
// back when done. Modules are per thread: a module lent on one thread is used
// and returned on that thread. Modules of one pool and one thread share that
// thread's connection, so a transaction begun on one covers the others.
#include "core/export.h"
#include "core/memtable.h"

#include <QString>
#include <stdexcept>

namespace sds {

class Connection;
class Query;

class TIEqDm {
public:
    // The slots of the host's module, in order. The system calls
    // ADOConnectionEq (transactions), PubQry (SELECT), dspPubQry (copy of the
    // rows PubQry read) and ExecPub (statements without rows).
    virtual Connection& ADOConnectionEq() = 0;
    virtual void SetConnectionEq(Connection* c) = 0;
    virtual void* GetQryDM() = 0;
    virtual void PutQryDm(void* qry) = 0;
    virtual Query& PubQry() = 0;
    virtual MemTable dspPubQry() = 0;
    virtual Query& PubProc() = 0;
    virtual MemTable dspPubProc() = 0;
    virtual MemTable cdsPubProc() = 0;
    virtual Query& ExecPub() = 0;
    virtual void SetLastUseTime() = 0;
    virtual void IncFailedTimes() = 0;
    virtual void ClearFailedTimes() = 0;
    virtual QString GUID() = 0;
    virtual void RollbackTransaction() = 0;

protected:
    ~TIEqDm() = default;
};

class IDataModulePool {
public:
    virtual TIEqDm* GetEqDm() = 0;
    virtual void PutEqDm(TIEqDm* dm) = 0;

protected:
    ~IDataModulePool() = default;
};

// The export of the pooling library.
using GetPoolerByNameFn = IDataModulePool* (*)(const QString& name);

class SDS_SHARED_TYPE PoolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pool of that name (throws PoolError when the pooling library is missing).
IDataModulePool& GetPoolerByName(const QString& name);

// A borrowed module, given back on every path out of the scope.
class DmLease {
public:
    explicit DmLease(const QString& poolName);
    // The current organisation's pool (session organisation id).
    static DmLease org();
    ~DmLease();
    DmLease(DmLease&& o) noexcept : pool_(o.pool_), dm_(o.dm_) { o.dm_ = nullptr; }
    DmLease(const DmLease&) = delete;
    DmLease& operator=(const DmLease&) = delete;
    DmLease& operator=(DmLease&&) = delete;

    TIEqDm* get() const { return dm_; }
    TIEqDm* operator->() const { return dm_; }
    TIEqDm& operator*() const { return *dm_; }

private:
    IDataModulePool* pool_;
    TIEqDm* dm_;
};

} // namespace sds
