// The running program's own path. In a page the page is the program, and the module's
// file system holds nothing beside it, so a file looked up there is simply not found.
// Under node (the tests) it is the script node runs, so files beside it are the build's,
// as beside a desktop executable.
#include <emscripten.h>

#include <string>

#include "platform/runtime.h"

namespace {
// Writes the script's full path (empty in a page) to buf; returns its length in bytes.
EM_JS(int, kw_program_path, (char* buf, int size), {
  let p = "";
  if (typeof process !== 'undefined' && process.argv && process.argv[1] && typeof require === 'function')
    p = require('path').resolve(process.argv[1]);
  stringToUTF8(p, buf, size);
  return lengthBytesUTF8(p);
});
}  // namespace

std::string ParamStr0() {
  char buf[4096];
  const int n = kw_program_path(buf, sizeof buf);
  if (n <= 0 || n >= static_cast<int>(sizeof buf)) return "/kalvern";
  return std::string(buf, static_cast<std::size_t>(n));
}
