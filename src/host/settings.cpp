#include "host/settings.h"

#include "host/home.h"

namespace sds::settings {

IniFile HostIni() { return IniFile(HomePath(QStringLiteral("sds-host.ini"))); }
IniFile TavoIni() { return IniFile(HomePath(QStringLiteral("TAVO.ini"))); }
IniFile TavoFunIni() { return IniFile(HomePath(QStringLiteral("tavofun.ini"))); }

bool DebugFlag()
{
    return HostIni().read(QStringLiteral("TEST"), QStringLiteral("debug"), QStringLiteral("0")) == QLatin1String("1");
}

QString LastOrgCode()
{
    return HostIni().read(QStringLiteral("User"), QStringLiteral("OrgCode"));
}

bool SetLastOrgCode(const QString& code)
{
    return HostIni().write(QStringLiteral("User"), QStringLiteral("OrgCode"), code);
}

int OrgTypeSetting()
{
    bool ok = false;
    int v = TavoIni().read(QStringLiteral("system"), QStringLiteral("Orgtype")).toInt(&ok);
    return ok ? v : -1;
}

bool NeedTip()
{
    return TavoIni().read(QStringLiteral("system"), QStringLiteral("NeedTip"), QStringLiteral("1")) == QLatin1String("1");
}

bool CityAllowsNoSoftware(const QString& cityCode)
{
    if (cityCode.isEmpty())
        return false;
    return TavoFunIni().read(QStringLiteral("cannocw"), cityCode, QStringLiteral("0")) == QLatin1String("1");
}

} // namespace sds::settings
