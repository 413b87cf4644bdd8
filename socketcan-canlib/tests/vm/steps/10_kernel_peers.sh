# can-utils alone on the emulated cards: the bus works before our library is involved.
cards_carry_a_frame() {
  timeout 10 candump -n 1 -T 5000 can1 >"$work/candump.txt" &
  local dump=$!
  sleep 0.5
  cansend can0 123#0102
  wait $dump && grep -q ' 123   \[2\]  01 02' "$work/candump.txt"
}
run_step cards_carry_a_frame cards_carry_a_frame
