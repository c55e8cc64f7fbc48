// The running executable's own path, from the loader.
#include "platform/runtime.h"
#include "platform/win32/win_api.h"

std::string ParamStr0() { return w32::ModulePath(); }
