// sluicemon's figures for a whole fleet, as a monitoring mixin: recording rules, alerts and a
// Grafana dashboard over node_exporter's series, tuned through `_config`.
(import 'config.libsonnet') +
(import 'rules/rules.libsonnet') +
(import 'alerts/alerts.libsonnet') +
(import 'dashboards/sluicemon.libsonnet')
