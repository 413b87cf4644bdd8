# A log that velmora-can dump --log wrote on this CANlib, played back by can-utils' canplayer onto
# vcan0: candump there sees every frame of the log and nothing else. (velmora_can: 40_peers.sh.)
canplayer_plays_a_dump_log() {
  rm -f "$work/dump.log"
  velmora_can dump --channel 0 --count 6 --time 180 --log "$work/dump.log" >/dev/null 2>&1 &
  local dump=$!
  while kill -0 "$dump" 2>/dev/null; do
    cansend can1 123#0102
    cansend can1 18FF50E5#11223344
    cansend can1 7FF#
    sleep 0.3
  done
  wait "$dump" || { echo "velmora-can dump --log failed"; return 1; }
  echo "dump.log:" && cat "$work/dump.log"

  # canplayer loops over the log (back to back) until candump has seen it twice over, so the
  # frames candump gets hold every frame of the log whenever it started listening.
  local lines
  lines=$(wc -l <"$work/dump.log")
  timeout 60 candump -L -n $((2 * lines)) vcan0 >"$work/canplayer-candump.txt" &
  local candump=$!
  canplayer -I "$work/dump.log" -l i -t -g 10 vcan0=can0 &
  local player=$!
  wait "$candump"
  local received=$?
  kill "$player" 2>/dev/null
  wait "$player" 2>/dev/null
  echo "candump on vcan0:" && cat "$work/canplayer-candump.txt"
  local logged played
  logged=$(awk '{print $3}' "$work/dump.log" | sort -u)
  played=$(awk '{print $3}' "$work/canplayer-candump.txt" | sort -u)
  [ "$received" = 0 ] && [ -n "$logged" ] && [ "$logged" = "$played" ]
}
run_step canplayer_plays_a_dump_log canplayer_plays_a_dump_log
