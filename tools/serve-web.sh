#!/usr/bin/env bash
# Serves the web build on http://127.0.0.1:PORT/ (PORT defaults to 8080), building it first
# when it is missing. Open the address it prints in a browser to play; Ctrl+C stops it.
# A port that is taken is said in one line, and the script ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "serve-web.sh: '$port' is not a port number (1 to 65535)" >&2
  exit 2
fi
site=build-web/site
[ -f "$site/kalvern.wasm" ] || ./tools/build-web.sh
# The address is printed only once the port is bound, so it is the one really served.
exec python3 - "$port" "$site" <<'PY'
import functools, http.server, sys
port, site = int(sys.argv[1]), sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
handler.func.extensions_map.update({'.wasm': 'application/wasm', '.js': 'text/javascript',
                                    '.json': 'application/json'})
try:
    httpd = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
except OSError as e:
    print(f'serve-web.sh: port {port} cannot be used ({e.strerror}); '
          f'name another: tools/serve-web.sh {port + 1 if port < 65535 else 8080}', file=sys.stderr)
    sys.exit(1)
print(f'KALVERN is served at http://127.0.0.1:{port}/ (Ctrl+C stops the server)', flush=True)
try:
    httpd.serve_forever()
except KeyboardInterrupt:
    pass
PY
