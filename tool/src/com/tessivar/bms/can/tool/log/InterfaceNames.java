package com.tessivar.bms.can.tool.log;

import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The interface name that stands for CANlib channel N in candump logs: {@code canN}, as a
 * SocketCAN machine names its first interfaces, so a log keeps its channels when replayed.
 */
public final class InterfaceNames {
  private static final Pattern NAME = Pattern.compile("can(0|[1-9][0-9]{0,8})");

  private InterfaceNames() {}

  static String of(int channel) { return "can" + channel; }

  /** The channel that {@code name} stands for, or -1 when it is no {@code canN} name. */
  public static int channelOf(String name) {
    Matcher matcher = NAME.matcher(name);
    if (!matcher.matches()) return -1;
    long channel = Long.parseLong(matcher.group(1));
    return channel <= Integer.MAX_VALUE ? (int) channel : -1;
  }
}
