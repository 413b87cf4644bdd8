package com.tessivar.bms.can.tool.plot;

import com.tessivar.bms.can.tool.UsageException;
import java.awt.Dimension;
import java.awt.Rectangle;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Locale;
import org.apache.batik.dom.GenericDOMImplementation;
import org.apache.batik.svggen.SVGGraphics2D;
import org.jfree.chart.ChartUtilities;
import org.jfree.chart.JFreeChart;
import org.w3c.dom.Document;

/** Writes a chart as PNG or SVG, as the output file's name ends. */
public final class ChartFile {
  public enum Format { PNG, SVG }

  private static final String SVG_NAMESPACE = "http://www.w3.org/2000/svg";

  private ChartFile() {}

  /** The format {@code file}'s name asks for. */
  public static Format formatOf(Path file) throws UsageException {
    String name = String.valueOf(file.getFileName()).toLowerCase(Locale.ROOT);
    if (name.endsWith(".png")) return Format.PNG;
    if (name.endsWith(".svg")) return Format.SVG;
    throw new UsageException("--output " + file + ": name a .png or .svg file");
  }

  /**
   * Draws the chart, then writes the file: a chart that cannot be drawn leaves no half-written
   * file behind.
   */
  public static void write(JFreeChart chart, Path file, int width, int height) throws Exception {
    ByteArrayOutputStream drawn = new ByteArrayOutputStream();
    if (formatOf(file) == Format.PNG) {
      ChartUtilities.writeChartAsPNG(drawn, chart, width, height);
    } else {
      writeSvg(chart, drawn, width, height);
    }
    try {
      Files.write(file, drawn.toByteArray());
    } catch (IOException e) {
      throw new Exception("cannot write " + file + " (" + e + ")", e);
    }
  }

  /** Batik's SVGGraphics2D records what the chart draws; text stays text. */
  private static void writeSvg(JFreeChart chart, OutputStream out, int width, int height)
      throws IOException {
    Document document =
        GenericDOMImplementation.getDOMImplementation().createDocument(SVG_NAMESPACE, "svg", null);
    SVGGraphics2D svg = new SVGGraphics2D(document);
    svg.setSVGCanvasSize(new Dimension(width, height));
    chart.draw(svg, new Rectangle(0, 0, width, height));
    Writer writer = new OutputStreamWriter(out, StandardCharsets.UTF_8);
    svg.stream(writer, true);
    writer.flush();
  }
}
