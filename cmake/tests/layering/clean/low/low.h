/*
 * Declares lowName, the one function the low layer's header offers.
 */
#pragma once

#include <QString>

QString lowName();
