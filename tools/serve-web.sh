#!/usr/bin/env bash
# Serves the web build on http://127.0.0.1:PORT/ (PORT defaults to 8080; 0 takes any free
# port), building it first when it is missing; a second argument serves another copy of
# the site instead. Open the address it prints in a browser to play; Ctrl+C stops it.
# A port that is taken is said in one line, and the script ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -gt 65535 ]; then
  echo "serve-web.sh: '$port' is not a port number (1 to 65535, or 0 for any free one)" >&2
  exit 2
fi
site=${2:-build-web/site}
if [ $# -lt 2 ]; then
  [ -f "$site/kalvern.wasm" ] || ./tools/build-web.sh
elif ! [ -f "$site/index.html" ]; then
  echo "serve-web.sh: '$site' holds no site (no index.html)" >&2
  exit 2
fi
# Every file is checked with the server before a browser uses its copy (no-cache): the
# page, its script and its module must come from one build, and a site copied with its
# files' times kept would otherwise be taken as fresh for hours. The address is printed
# only once the port is bound, so it is the one really served.
exec python3 - "$port" "$site" <<'PY'
import functools, http.server, sys
port, site = int(sys.argv[1]), sys.argv[2]

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.json': 'application/json'}

    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

try:
    httpd = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(Handler, directory=site))
except OSError as e:
    print(f'serve-web.sh: port {port} cannot be used ({e.strerror}); '
          f'name another: tools/serve-web.sh {port + 1 if port < 65535 else 8080}', file=sys.stderr)
    sys.exit(1)
print(f'KALVERN is served at http://127.0.0.1:{httpd.server_address[1]}/ (Ctrl+C stops the server)', flush=True)
try:
    httpd.serve_forever()
except KeyboardInterrupt:
    pass
PY
