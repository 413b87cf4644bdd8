package com.tessivar.bms.can.tool.plot;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.log.LogFile;
import com.tessivar.bms.can.tool.signals.SignalReference;
import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import javax.imageio.ImageIO;
import javax.xml.parsers.DocumentBuilderFactory;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.w3c.dom.Document;
import org.w3c.dom.NodeList;

/**
 * A plot from a log to a file: in SVG, one labelled range axis per unit and one legend entry per
 * signal (Batik writes text as text elements); in PNG, an image of the size asked for, each data
 * frame of the signal's message one sample, the log's remote, error and CAN FD frames none.
 */
class SignalPlotTest {
  private static final String DATABASE = """
      BO_ 800 State: 4 BMS
       SG_ StateOfCharge : 0|16@1+ (0.1,0) [0|100] "%" VCU
       SG_ ContactorState : 24|3@1+ (1,0) [0|4] "" VCU
      BO_ 769 Cells: 4 BMS
       SG_ Cell1Voltage : 0|16@1+ (0.001,0) [0|5] "V" VCU
       SG_ Cell2Voltage : 16|16@1+ (0.001,0) [0|5] "V" VCU
      BO_ 784 Other: 1 BMS
       SG_ Unused : 0|8@1+ (1,0) [0|0] "" VCU
      """;

  @TempDir Path folder;

  private Path log() throws Exception {
    StringBuilder log = new StringBuilder();
    for (int i = 0; i < 500; i++) {
      int soc = 800 - i / 10;
      int cell = 3300 + (i % 7);
      log.append(String.format(
          "(1700000000.%06d) can0 320#%02X%02X0002%n", i * 1000, soc & 0xFF, soc >> 8));
      log.append(String.format("(1700000000.%06d) can0 301#%02X%02X%02X%02X%n", i * 1000 + 500,
          cell & 0xFF, cell >> 8, (cell + 10) & 0xFF, (cell + 10) >> 8));
      if (i % 100 == 50) {
        // A real bus's log holds remote, error and CAN FD frames too: none is a sample.
        log.append(String.format("(1700000000.%06d) can0 320#R%n", i * 1000 + 600));
        log.append(String.format(
            "(1700000000.%06d) can0 20000080#0000000000000000%n", i * 1000 + 700));
        log.append(String.format("(1700000000.%06d) can0 320##10102%n", i * 1000 + 800));
      }
    }
    return Files.writeString(folder.resolve("bms.log"), log);
  }

  private List<SignalTraces.Trace> plot(Path output, int width, int height, String... names)
      throws Exception {
    CanDatabase database = CanDatabase.parse(DATABASE, "bms.dbc");
    List<SignalReference> signals = new ArrayList<>();
    for (String name : names) signals.add(SignalReference.resolve(database, "--signal", name));
    try (LogFile log = LogFile.open(log())) {
      return SignalPlot.write(database, Path.of("bms.dbc"), log, signals, output, width, height);
    }
  }

  /** How often each text element's text occurs in the SVG. */
  private static Map<String, Integer> texts(Path svg) throws Exception {
    DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
    // The DOCTYPE names Batik's DTD on the web; nothing is fetched.
    factory.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
    Document document = factory.newDocumentBuilder().parse(svg.toFile());
    NodeList elements = document.getElementsByTagName("text");
    Map<String, Integer> counts = new HashMap<>();
    for (int i = 0; i < elements.getLength(); i++) {
      counts.merge(elements.item(i).getTextContent().strip(), 1, Integer::sum);
    }
    return counts;
  }

  @Test
  void svgHasALabelledRangeAxisPerUnitAndALegendEntryPerSignal() throws Exception {
    Path svg = folder.resolve("chart.svg");
    plot(svg, 1000, 700, "State.StateOfCharge", "Cell1Voltage", "Cells.Cell2Voltage",
        "ContactorState", "Cell1Voltage");
    Map<String, Integer> texts = texts(svg);
    for (String label : List.of("%", "V", SignalChart.NO_UNIT, SignalChart.TIME_AXIS,
             "State.StateOfCharge", "Cells.Cell1Voltage", "Cells.Cell2Voltage",
             "State.ContactorState", "bms.log", "decoded with bms.dbc")) {
      assertEquals(1, texts.getOrDefault(label, 0), label + " in " + texts);
    }
  }

  @Test
  void pngIsAnImageOfTheSizeAskedFor() throws Exception {
    Path png = folder.resolve("chart.png");
    List<SignalTraces.Trace> traces = plot(png, 640, 480, "StateOfCharge");
    BufferedImage image = ImageIO.read(png.toFile());
    assertNotNull(image, "ImageIO cannot read " + png);
    assertEquals(640, image.getWidth());
    assertEquals(480, image.getHeight());
    assertEquals(500, traces.get(0).columns().samples());
  }

  @Test
  void aLogWithoutTheSignalsMessagesOrAnUnknownFormatLeavesNoFile() throws Exception {
    Path png = folder.resolve("none.png");
    UsageException nothing =
        assertThrows(UsageException.class, () -> plot(png, 640, 480, "Unused"));
    assertTrue(nothing.getMessage().endsWith("bms.log has no frame of Other, so there is nothing"
                   + " to plot"),
        nothing.getMessage());
    Path pdf = folder.resolve("chart.pdf");
    UsageException format =
        assertThrows(UsageException.class, () -> plot(pdf, 640, 480, "StateOfCharge"));
    assertEquals("--output " + pdf + ": name a .png or .svg file", format.getMessage());
    assertTrue(Files.notExists(png) && Files.notExists(pdf));
  }
}
