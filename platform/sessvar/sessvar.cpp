// The session library: one shared session object per process.
#include "core/export.h"
#include "host/sessvar.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

class SessVar final : public sds::ISessVar {
public:
    int GetOrgID() override { QMutexLocker l(&m_); return orgId_; }
    void SetOrgID(int id) override { QMutexLocker l(&m_); orgId_ = id; }
    void GetOrgCode(QString& out) override { QMutexLocker l(&m_); out = orgCode_; }
    void SetOrgCode(const QString& v) override { QMutexLocker l(&m_); orgCode_ = v; }
    void GetOrgName(QString& out) override { QMutexLocker l(&m_); out = orgName_; }
    void SetOrgName(const QString& v) override { QMutexLocker l(&m_); orgName_ = v; }
    int GetCurYear() override { QMutexLocker l(&m_); return curYear_; }
    void SetCurYear(int y) override { QMutexLocker l(&m_); curYear_ = y; }
    int GetCurMonth() override { QMutexLocker l(&m_); return curMonth_; }
    void SetCurMonth(int m) override { QMutexLocker l(&m_); curMonth_ = m; }
    void GetTaxNo(QString& out) override { QMutexLocker l(&m_); out = taxNo_; }
    void SetTaxNo(const QString& v) override { QMutexLocker l(&m_); taxNo_ = v; }
    void GetVar(const QString& name, QString& out) override { QMutexLocker l(&m_); out = vars_.value(name); }
    void SetVar(const QString& name, const QString& value) override { QMutexLocker l(&m_); vars_.insert(name, value); }

private:
    QMutex m_;
    int orgId_ = 0;
    QString orgCode_, orgName_, taxNo_;
    int curYear_ = 0, curMonth_ = 0;
    QHash<QString, QString> vars_;
};

} // namespace

SDS_EXPORT sds::ISessVar* getSessVar()
{
    static SessVar session;
    return &session;
}
