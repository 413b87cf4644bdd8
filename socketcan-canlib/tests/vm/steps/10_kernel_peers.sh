# can-utils alone on the emulated cards: the bus works before our library is involved.
cards_carry_a_frame() {
  timeout 60 candump -n 1 can1 >"$work/candump.txt" &
  local dump=$!
  # candump may take a while to start under emulation: send until it has the frame.
  while kill -0 "$dump" 2>/dev/null; do
    cansend can0 123#0102
    sleep 0.3
  done
  wait $dump && grep -q ' 123   \[2\]  01 02' "$work/candump.txt"
}
run_step cards_carry_a_frame cards_carry_a_frame
