package com.tessivar.bms.can.tool.plot;

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import org.jfree.chart.JFreeChart;
import org.jfree.chart.axis.NumberAxis;
import org.jfree.chart.block.BlockBorder;
import org.jfree.chart.plot.CombinedDomainXYPlot;
import org.jfree.chart.plot.XYPlot;
import org.jfree.chart.renderer.xy.XYLineAndShapeRenderer;
import org.jfree.chart.title.LegendTitle;
import org.jfree.chart.title.TextTitle;
import org.jfree.data.xy.DefaultXYDataset;
import org.jfree.ui.RectangleEdge;
import org.jfree.ui.RectangleInsets;

/**
 * The chart of some signals over time: one panel per unit, stacked on one time axis, each panel's
 * axis labelled with its unit, a legend naming every signal as MESSAGE.SIGNAL in its own colour.
 */
public final class SignalChart {
  /** The range axis label of signals without a unit. */
  public static final String NO_UNIT = "(no unit)";
  public static final String TIME_AXIS = "time (s)";

  /** Colours told apart at a glance, also where panels sit next to each other. */
  private static final Color[] COLOURS = {new Color(0x1f77b4), new Color(0xd62728),
      new Color(0x2ca02c), new Color(0xff7f0e), new Color(0x9467bd), new Color(0x8c564b),
      new Color(0xe377c2), new Color(0x7f7f7f), new Color(0xbcbd22), new Color(0x17becf)};
  private static final Color GRID = new Color(0xd0d0d0);
  private static final Font AXIS_LABEL = new Font(Font.SANS_SERIF, Font.BOLD, 13);

  private SignalChart() {}

  /** The traces grouped by unit, in the order their units first come. */
  public static Map<String, List<SignalTraces.Trace>> panels(List<SignalTraces.Trace> traces) {
    Map<String, List<SignalTraces.Trace>> panels = new LinkedHashMap<>();
    for (SignalTraces.Trace trace : traces) {
      String unit = trace.signal().signal().unit();
      String label = unit == null || unit.isBlank() ? NO_UNIT : unit.strip();
      panels.computeIfAbsent(label, key -> new ArrayList<>()).add(trace);
    }
    return panels;
  }

  public static JFreeChart of(String title, String subtitle, List<SignalTraces.Trace> traces) {
    NumberAxis time = new NumberAxis(TIME_AXIS);
    time.setLabelFont(AXIS_LABEL);
    time.setAutoRangeIncludesZero(false);
    CombinedDomainXYPlot combined = new CombinedDomainXYPlot(time);
    combined.setGap(12);
    int colour = 0;
    for (Map.Entry<String, List<SignalTraces.Trace>> panel : panels(traces).entrySet()) {
      DefaultXYDataset dataset = new DefaultXYDataset();
      XYLineAndShapeRenderer renderer = new XYLineAndShapeRenderer(true, false);
      // One path per signal: fast to draw, and one element per signal in an SVG.
      renderer.setDrawSeriesLineAsPath(true);
      int series = 0;
      for (SignalTraces.Trace trace : panel.getValue()) {
        dataset.addSeries(trace.signal().qualifiedName(), trace.columns().points());
        renderer.setSeriesPaint(series, COLOURS[colour++ % COLOURS.length]);
        renderer.setSeriesStroke(series, new BasicStroke(1.5f));
        series++;
      }
      NumberAxis values = new NumberAxis(panel.getKey());
      values.setLabelFont(AXIS_LABEL);
      values.setAutoRangeIncludesZero(false);
      steadyRange(dataset, values);
      XYPlot plot = new XYPlot(dataset, null, values, renderer);
      plot.setBackgroundPaint(Color.WHITE);
      plot.setDomainGridlinePaint(GRID);
      plot.setRangeGridlinePaint(GRID);
      plot.setOutlinePaint(Color.GRAY);
      combined.add(plot, 1);
    }
    time.setLowerMargin(0);
    time.setUpperMargin(0);
    JFreeChart chart = new JFreeChart(title, JFreeChart.DEFAULT_TITLE_FONT, combined, true);
    chart.setBackgroundPaint(Color.WHITE);
    // Room on the right for the time axis's last tick label, which the plot ends under.
    chart.setPadding(new RectangleInsets(4, 4, 4, 24));
    chart.addSubtitle(new TextTitle(subtitle));
    LegendTitle legend = chart.getLegend();
    legend.setPosition(RectangleEdge.BOTTOM);
    legend.setFrame(BlockBorder.NONE);
    return chart;
  }

  /**
   * A panel whose signals hold one value all along gets a range around it: auto-ranging would
   * zoom into a sliver and label every tick with the same number.
   */
  private static void steadyRange(DefaultXYDataset dataset, NumberAxis axis) {
    double low = Double.POSITIVE_INFINITY;
    double high = Double.NEGATIVE_INFINITY;
    for (int series = 0; series < dataset.getSeriesCount(); series++) {
      for (int item = 0; item < dataset.getItemCount(series); item++) {
        low = Math.min(low, dataset.getYValue(series, item));
        high = Math.max(high, dataset.getYValue(series, item));
      }
    }
    if (low == high) {
      double margin = Math.max(1, Math.abs(low) * 0.1);
      axis.setRange(low - margin, high + margin);
    }
  }
}
