import com.tessivar.bms.can.kvaser.VelmoraNatives;

/** Loads on the virtual CANlib, failing after the provider is in; then retries on the system's. */
public class RetryWithOtherCanlib {
  public static void main(String[] args) {
    try {
      VelmoraNatives.load(VelmoraNatives.Canlib.VIRTUAL);
    } catch (UnsatisfiedLinkError e) {
      System.out.println("first load failed: " + e.getMessage());
    }
    System.clearProperty(VelmoraNatives.LIBRARY_PROPERTY);
    VelmoraNatives.load(VelmoraNatives.Canlib.SYSTEM);
    System.out.println("second load succeeded");
  }
}
