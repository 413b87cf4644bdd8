# Sourced by the bench scripts: builds the targets a bench needs into its build folder.
# build_bench_tree SCRIPT BUILD_DIR LOG_NAME CONFIGURE_ARGS TARGET...
#   A tree configured before keeps its configuration; a new one gets CONFIGURE_ARGS (one string,
#   split on blanks: e.g. "-DCMAKE_BUILD_TYPE=Release -DVELMORA_CROSS_BUILDS=OFF"). On a failed
#   build it shows the log's end and exits 2.
build_bench_tree() {
  local script=$1 build_dir=$2 log_name=$3 configure_args=$4
  shift 4
  mkdir -p "$build_dir"
  local build_log="$build_dir/$log_name-build.log"
  echo "$script: building in $build_dir..."
  local configure=(cmake -S . -B "$build_dir")
  # shellcheck disable=SC2206  # the arguments are words
  [ -f "$build_dir/CMakeCache.txt" ] || configure+=($configure_args)
  if ! { "${configure[@]}" && cmake --build "$build_dir" -j 2 --target "$@"; } \
    >"$build_log" 2>&1; then
    tail -30 "$build_log" >&2
    echo "$script: the build failed (full log: $build_log); fix it and run again" >&2
    exit 2
  fi
}
