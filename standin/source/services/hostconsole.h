// The host's console: lines the plug-ins send once the host has bound the system interface.
#pragma once

#include "ostrid/hosttypes.h"

#include <string>
#include <vector>

namespace standin::console
{

// Lines received so far; the host console keeps them for tests to read.
std::vector<std::string> Lines();
void Clear();
// Also echo each line on standard error (hldhost does).
void EchoToStandardError(bool on);
// The mask answered to GetConsoleOutputType; by default every kind, without asking again.
void SetOutputMask(unsigned mask);

// Lines written to the host's default logger, each as "audience meta: text".
std::vector<std::string> LoggerLines();

} // namespace standin::console

namespace standin
{
// The host's default logger for its declaration id, or null for another id.
const ostrid::ObjectInstance* LoggerOfDeclaration(const std::string& declarationId);

} // namespace standin::console
