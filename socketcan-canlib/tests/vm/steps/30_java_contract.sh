# VelmoraJava's Java-visible contract over this CANlib on the cards, under -Xcheck:jni.
java_contract() {
  [ -n "${VM_CONTRACT_CLASS_PATH:-}" ] || { echo "the Java parts were not built"; return 1; }
  VELMORA_SOCKETCAN_INTERFACES=can0,can1,vcan0 LD_LIBRARY_PATH="$VM_CANLIB_DIR" \
    sh "$VM_JUNIT_RUNNER" "$VM_JAVA" "$VM_JUNIT_CONSOLE_JAR" "$VM_VELMORA_LIBRARY_DIR" \
    "$VM_CONTRACT_CLASS_PATH" -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -Xshare:auto
}
run_step java_contract java_contract
