// Small helpers the rules, alerts and dashboard share.
{
  // The recorded series' suffix: `rate5m` for a 5m window.
  suffix(c):: 'rate' + c.window,
  rate(c, metric):: 'rate(%s{%s}[%s])' % [metric, c.nodeExporterSelector, c.window],
  held(c, metric):: 'last_over_time(%s{%s}[%s])' % [metric, c.nodeExporterSelector, c.holdWindow],
  // The sum of two series of the same labels, or the one that exists.
  both(a, b):: '(\n  %s\n  + %s\n)\nor %s\nor %s' % [a, b, a, b],
  hostLabels(c):: std.join(', ', c.hostLabels),
  runbook(c, alert):: '%s#%s' % [c.runbookBase, std.asciiLower(alert)],
}
