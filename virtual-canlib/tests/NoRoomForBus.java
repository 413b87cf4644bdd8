// Opens channel 0 through Velmora, as an application would, for no_room_jvm_test.sh: prints
// "refused: " and the exception's message when the open fails, "opened" when it succeeds.
// Run from source (java NoRoomForBus.java), with velmora.jar on the class path.
import com.tessivar.bms.can.kvaser.Velmora;
import com.tessivar.bms.can.kvaser.VelmoraNatives;

public final class NoRoomForBus {
  public static void main(String[] args) {
    VelmoraNatives.load();
    Velmora channel = new Velmora();
    try {
      channel._init(0, 500000);
      System.out.println("opened");
      channel._close(channel._handle);
    } catch (Exception e) {
      System.out.println("refused: " + e.getMessage());
    }
  }
}
