#pragma once
// The settings files beside the host program (in the home folder).
#include "host/inifile.h"

#include <QString>

namespace sds::settings {

// <home>/sds-host.ini, the host program's own settings file.
IniFile HostIni();
// <home>/TAVO.ini and <home>/tavofun.ini.
IniFile TavoIni();
IniFile TavoFunIni();

// [TEST] debug = "1".
bool DebugFlag();
// [User] OrgCode: the organisation chosen last (empty when none).
QString LastOrgCode();
bool SetLastOrgCode(const QString& code);
// TAVO.ini [system] Orgtype: -1 when the file or the key is missing or not a number.
int OrgTypeSetting();
// TAVO.ini [system] NeedTip = "1" (a missing file or key counts as "1").
bool NeedTip();
// tavofun.ini [cannocw] <cityCode> = "1": the region allows organisations without
// accounting software (a missing file counts as not).
bool CityAllowsNoSoftware(const QString& cityCode);

} // namespace sds::settings
