#pragma once

#include <QString>

// Stored parameters (xxPARAM) and code descriptions (xxCODE) on gCnn.

bool getParamValue(const QString& name, QString& value);
QString ParamValue(const QString& name);
bool SetParamValue(const QString& name, const QString& value);
bool getCodeDscp(const QString& codeType, const QString& code, QString& dscp);
