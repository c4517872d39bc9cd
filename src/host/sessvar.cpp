#include "host/sessvar.h"

#include "host/hostlib.h"

namespace sds {

ISessVar& getSessVar()
{
    static GetSessVarFn fn = reinterpret_cast<GetSessVarFn>(ResolveResidentFunction(QStringLiteral("SessVarDll"), "getSessVar"));
    ISessVar* s = fn ? fn() : nullptr;
    if (!s)
        throw SessionError("the session library SessVarDll cannot be loaded from " + HostLibraryPath(QStringLiteral("SessVarDll")).toStdString());
    return *s;
}

QString SessText(const QString& name)
{
    QString v;
    getSessVar().GetVar(name, v);
    return v;
}

void SetSessText(const QString& name, const QString& value)
{
    getSessVar().SetVar(name, value);
}

int SessInt(const QString& name)
{
    const QString v = SessText(name).trimmed();
    if (v.isEmpty())
        return 0;
    bool ok = false;
    int n = v.toInt(&ok);
    if (!ok)
        throw SessionError(("'" + v + "' is not a valid integer value (session variable " + name + ")").toStdString());
    return n;
}

void SetSessInt(const QString& name, int value)
{
    SetSessText(name, QString::number(value));
}

int GetOrgID() { return getSessVar().GetOrgID(); }

QString GetOrgCode()
{
    QString v;
    getSessVar().GetOrgCode(v);
    return v;
}

QString GetOrgName()
{
    QString v;
    getSessVar().GetOrgName(v);
    return v;
}

QString GetTaxNo()
{
    QString v;
    getSessVar().GetTaxNo(v);
    return v;
}

QString OrgPoolName()
{
    return QString::number(GetOrgID());
}

} // namespace sds
