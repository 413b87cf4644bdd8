# Peers nobody here wrote, with a Java program (velmora-can) on this CANlib on can0: can-utils
# and python3-can on can1, across the emulated bus, both ways. Everything starts slowly under
# emulation, so the senders repeat their frames until every receiver has what it waits for.
velmora_can() {
  VELMORA_SOCKETCAN_INTERFACES=can0,can1 \
    VELMORA_JAVA_OPTS="-Xcheck:jni -XX:TieredStopAtLevel=1 -XX:+UseSerialGC" "$VM_TOOL" --socketcan "$@"
}

# Waits (at most $2 seconds) for the processes in $1 to end; false when one failed or hung.
wait_all() {
  local pids=$1 deadline=$((SECONDS + $2)) pid status=0
  for pid in $pids; do
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    kill "$pid" 2>/dev/null && { echo "process $pid did not finish in time"; status=1; }
    wait "$pid" || status=1
  done
  return $status
}

java_to_peers() {
  rm -f "$work/python.ready"
  candump -L -n 2 can1 >"$work/candump.txt" &
  local candump=$!
  python3 "$vm/python_peer.py" receive can1 2 "$work/python.ready" >"$work/python-received.txt" &
  local python=$!
  local waited=0
  while [ ! -f "$work/python.ready" ] && [ $waited -lt 120 ]; do sleep 1; waited=$((waited + 1)); done
  velmora_can send --channel 0 --count 0 --interval 300 7FF#0102030405060708 1ABCDEF0#00112233 &
  local java=$!
  wait_all "$candump $python" 120
  local received=$?
  # TERM, not INT: a background job of a script starts with SIGINT ignored, and so does its JVM.
  kill -TERM "$java"
  wait "$java"
  echo "candump:" && cat "$work/candump.txt"
  echo "python-can:" && cat "$work/python-received.txt"
  [ $received = 0 ] &&
    grep -q ' can1 7FF#0102030405060708$' "$work/candump.txt" &&
    grep -q ' can1 1ABCDEF0#00112233$' "$work/candump.txt" &&
    grep -qx '7FF std 0102030405060708' "$work/python-received.txt" &&
    grep -qx '1ABCDEF0 ext 00112233' "$work/python-received.txt"
}

peers_to_java() {
  rm -f "$work/peers.stop" "$work/python.ready"
  # python-can first: it starts slowly, and both peers should be sending when the dump starts.
  python3 "$vm/python_peer.py" send can1 "$work/peers.stop" "$work/python.ready" &
  local python=$!
  local waited=0
  while [ ! -f "$work/python.ready" ] && [ $waited -lt 120 ]; do sleep 1; waited=$((waited + 1)); done
  velmora_can dump --channel 0 --count 16 --time 180 >"$work/java-dump.txt" 2>&1 &
  local dump=$!
  while kill -0 "$dump" 2>/dev/null; do
    cansend can1 123#0102
    cansend can1 18FF50E5#11223344
    sleep 0.3
  done
  touch "$work/peers.stop"
  wait "$python"
  wait "$dump" || { cat "$work/java-dump.txt"; return 1; }
  echo "velmora-can dump:" && cat "$work/java-dump.txt"
  grep -qx '  ch0  123   \[2\]  01 02' "$work/java-dump.txt" &&
    grep -qx '  ch0  18FF50E5   \[4\]  11 22 33 44' "$work/java-dump.txt" &&
    grep -qx '  ch0  0AB   \[3\]  01 02 03' "$work/java-dump.txt" &&
    grep -qx '  ch0  1FFFFFFF   \[1\]  42' "$work/java-dump.txt"
}

run_step java_to_peers java_to_peers
run_step peers_to_java peers_to_java
