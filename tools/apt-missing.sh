# Sourced by the installers: apt_install_missing PKG... installs those of the named Debian
# packages that are not installed yet, and does nothing (and asks apt nothing) when all are.
apt_install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  # One update is enough for a whole run of tools/test.sh, which names a stamp file.
  if [ -z "${KALVERN_APT_UPDATED:-}" ] || [ ! -e "$KALVERN_APT_UPDATED" ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
    [ -z "${KALVERN_APT_UPDATED:-}" ] || touch "$KALVERN_APT_UPDATED"
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
