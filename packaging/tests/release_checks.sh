# Checks shared by the release tests (sourced). Each prints what it found wrong and sets failed=1.
# The caller sets: build_dir, source_dir, readme, system_canlib_double_dir, jdk_bin, and for a
# cross tree's packages sysroot (the folder of the architecture's sysroot).
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# check_tree_is_clean ROOT: no installed binary carries a RUNPATH/RPATH, and no file carries the
# build, source or sysroot folder's path (a tree that points back at them is not relocatable).
check_tree_is_clean() {
  local root=$1 file
  while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]; then
      if readelf -d "$file" | grep -E '\((RUNPATH|RPATH)\)' >/dev/null; then
        fail "${file#"$root"/} has a search path: $(readelf -d "$file" | grep -E 'RUNPATH|RPATH')"
      fi
    fi
    if grep -F -q -e "$build_dir" -e "$source_dir" -e "${sysroot:-$source_dir}" "$file"; then
      fail "${file#"$root"/} names the build, source or sysroot folder"
    fi
  done < <(find "$root" -type f -print0)
}

# check_tool ROOT: the installed launcher runs the demo on the virtual CANlib it was given: every
# frame crossed and was decoded through the installed CAN database library (status 0 says so; the
# demo prints its last line either way).
check_tool() {
  local root=$1 output status
  output=$("$root/bin/velmora-can" --virtual demo 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [ "$(tail -n 1 <<<"$output")" != "Everything is closed." ] ||
    ! grep -qF "BMS_State:  StateOfCharge=78.5 %" <<<"$output"; then
    fail "$root/bin/velmora-can --virtual demo (status $status): $output"
  fi
}

# readme_block MARKER: the fenced block that follows the README line starting with MARKER.
readme_block() {
  awk -v marker="$1" '
    index($0, marker) == 1 { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }' "$readme"
}

# check_user_program PREFIX: the README's Hello.java and commands, run as written from a folder
# outside the tree with PREFIX pointing at the installed files, and with the system-CANlib double
# on LD_LIBRARY_PATH, where the loader finds it as it would find Kvaser's in the system's folders.
check_user_program() {
  local prefix=$1 work program commands stdout stderr
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-user.XXXXXX")
  program=$(readme_block "<!-- user-program: Hello.java")
  commands=$(readme_block "<!-- user-program: commands")
  if [ -z "$program" ] || ! grep -q '^PREFIX=/usr ' <<<"$commands"; then
    fail "README.md has no user program or no 'PREFIX=/usr' line in its commands"
    return
  fi
  printf '%s\n' "$program" >"$work/Hello.java"
  commands=$(sed "s|^PREFIX=/usr .*|PREFIX='$prefix'|" <<<"$commands")
  (cd "$work" && PATH="$jdk_bin:$PATH" LD_LIBRARY_PATH="$system_canlib_double_dir" \
    bash -c "$commands") >"$work/stdout" 2>"$work/stderr"
  stdout=$(cat "$work/stdout")
  stderr=$(cat "$work/stderr")
  # The virtual CANlib, chosen explicitly: the frame crosses.
  if [ "$stdout" != "channel 1 received 123: 01 02" ]; then
    fail "the README program on the virtual CANlib printed '$stdout' (stderr: $stderr)"
  fi
  # The system's CANlib, as the loader finds it: the system-CANlib double answered, not ours.
  if ! grep -F -q \
    "Cannot open CAN channel 0: the system-CANlib double (libcanlib.so.1) answered" <<<"$stderr"
  then
    fail "the README program on the system's CANlib did not reach the system-CANlib double:" \
      "$stderr"
  fi
  rm -rf "$work"
}
