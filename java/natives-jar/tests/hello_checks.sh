# Sourced by the loader tests: the README's Hello program and the checks of one run of it.
#   compile_hello README JAR FOLDER   writes Hello.java from the README into FOLDER and compiles it
#   check_run NAME ok|error PRINTED [TEXT...]
#                                     checks a run: success wanted or not, every TEXT (fixed
#                                     strings) in PRINTED, no -Xcheck:jni complaint; counts
#                                     failures in $failures
failures=0

compile_hello() {
  bash "$(dirname "${BASH_SOURCE[0]}")/extract_example.sh" "$1" hello "$3" &&
    javac -d "$3" -cp "$2" "$3/Hello.java"
}

check_failed() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

check_run() {
  local name=$1 want=$2 printed=$3
  shift 3
  echo "--- $name"
  echo "$printed" | sed 's/^/    /'
  local ran=no
  grep -q 'channel 1 received' <<<"$printed" && ran=yes
  if [ "$want" = ok ] && [ "$ran" = no ]; then check_failed "$name: did not run, wanted success"; fi
  if [ "$want" = error ] && [ "$ran" = yes ]; then check_failed "$name: ran, wanted an error"; fi
  for text in "$@"; do
    grep -qF -- "$text" <<<"$printed" || check_failed "$name: no '$text' in what it printed"
  done
  if grep -q -e 'WARNING in native method' -e 'FATAL ERROR' <<<"$printed"; then
    check_failed "$name: -Xcheck:jni complained"
  fi
}
