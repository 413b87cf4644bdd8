# step WHAT ADVICE COMMAND...: runs one step of a script; on failure says which step failed and
# what to do, then exits. Sourced by demo.sh and release.sh.
step() {
  local what=$1 advice=$2
  shift 2
  if ! "$@"; then
    echo "$(basename "$0"): $what failed; $advice" >&2
    exit 1
  fi
}
