// The running program's own path: the page is the program, and the module's file system
// holds nothing beside it, so a file looked up there is simply not found.
#include <string>

#include "platform/runtime.h"

std::string ParamStr0() { return "/kalvern"; }
