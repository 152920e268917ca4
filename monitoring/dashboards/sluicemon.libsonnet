// The fleet's view of the window: which interfaces lose most now, each host's drops by
// stage, the qdisc backlog and softnet per CPU. Plain Grafana JSON (schema of Grafana 9),
// over the recorded series, with the host and the interface as template variables.
local util = import '../lib/util.libsonnet';

{
  grafanaDashboards+:: {
    local c = $._config,
    local w = util.suffix(c),
    local ds = { type: 'prometheus', uid: '${datasource}' },
    local host = 'instance=~"$instance"',
    local hostDevice = 'instance=~"$instance", device=~"$device"',

    local target(expr, legend, ref, instant=false) = {
      datasource: ds,
      expr: expr,
      legendFormat: legend,
      refId: ref,
      instant: instant,
      range: !instant,
    },
    local panel(id, title, type, unit, targets, x, y, width=12, height=8, description='') = {
      id: id,
      title: title,
      description: description,
      type: type,
      datasource: ds,
      gridPos: { h: height, w: width, x: x, y: y },
      fieldConfig: { defaults: { unit: unit }, overrides: [] },
      options: {},
      targets: targets,
    },
    local refs = ['A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'],
    local stages = [
      ['device', 'sum by (instance) (instance_device:sluicemon_device_drops:%s{%s})' % [w, hostDevice]],
      ['qdisc', 'sum by (instance) (instance_device:sluicemon_qdisc_drops:%s{%s})' % [w, hostDevice]],
      ['softnet', 'instance:sluicemon_softnet_dropped:%s{%s}' % [w, host]],
      ['udp receive buffer', 'instance:sluicemon_udp_rcvbuf_errors:%s{%s}' % [w, host]],
      ['udp send buffer', 'instance:sluicemon_udp_sndbuf_errors:%s{%s}' % [w, host]],
      ['tcp listen', 'instance:sluicemon_tcp_listen_drops:%s{%s}' % [w, host]],
      ['tcp backlog', 'instance:sluicemon_tcp_backlog_drops:%s{%s}' % [w, host]],
      ['conntrack', 'instance:sluicemon_conntrack_drops:%s{%s}' % [w, host]],
    ],

    'sluicemon.json': {
      uid: c.dashboardUid,
      title: 'sluicemon / fleet drops',
      description: 'Where the fleet loses packets: device, qdisc, softnet, sockets, conntrack (recorded by the sluicemon rules).',
      tags: ['sluicemon', 'network'],
      editable: true,
      schemaVersion: 37,
      version: 1,
      time: { from: 'now-6h', to: 'now' },
      refresh: '1m',
      timezone: 'utc',
      templating: {
        list: [
          {
            name: 'datasource',
            label: 'Data source',
            type: 'datasource',
            query: 'prometheus',
            current: {},
            hide: 0,
          },
          {
            name: 'instance',
            label: 'Host',
            type: 'query',
            datasource: ds,
            query: { query: 'label_values(up{%s}, instance)' % c.nodeExporterSelector, refId: 'instance' },
            definition: 'label_values(up{%s}, instance)' % c.nodeExporterSelector,
            includeAll: true,
            allValue: '.+',
            multi: true,
            refresh: 2,
            sort: 1,
            current: {},
            hide: 0,
          },
          {
            name: 'device',
            label: 'Interface',
            type: 'query',
            datasource: ds,
            query: { query: 'label_values(node_network_receive_drop_total{%s, %s}, device)' % [c.nodeExporterSelector, host], refId: 'device' },
            definition: 'label_values(node_network_receive_drop_total{%s, %s}, device)' % [c.nodeExporterSelector, host],
            includeAll: true,
            allValue: '.+',
            multi: true,
            refresh: 2,
            sort: 1,
            current: {},
            hide: 0,
          },
        ],
      },
      panels: [
        panel(1, 'Top interfaces by drops now', 'table', 'pps', [
          target('topk(%d, instance_device:sluicemon_drops:%s{%s} > 0)' % [c.dashboardTopk, w, hostDevice], '{{instance}} {{device}}', 'A', true),
        ], 0, 0, description='Device and qdisc drops per second over the last %s, the interfaces losing most first.' % c.window),
        panel(2, 'Drops by stage per host', 'timeseries', 'pps', [
          target(stages[i][1], '{{instance}} ' + stages[i][0], refs[i])
          for i in std.range(0, std.length(stages) - 1)
        ], 12, 0, description='Packets lost per second at each stage, per host.'),
        panel(3, 'Qdisc backlog', 'timeseries', 'bytes', [
          target('instance_device:sluicemon_qdisc_backlog:bytes{%s}' % hostDevice, '{{instance}} {{device}}', 'A'),
        ], 0, 8, description='Bytes waiting in each interface\'s qdiscs.'),
        panel(4, 'Softnet per CPU', 'timeseries', 'short', [
          target('instance_cpu:sluicemon_softnet_dropped:%s{%s} > 0' % [w, host], '{{instance}} cpu {{cpu}} drops/s', 'A'),
          target('instance_cpu:sluicemon_softnet_times_squeezed:%s{%s} > 0' % [w, host], '{{instance}} cpu {{cpu}} squeezes/s', 'B'),
        ], 12, 8, description='Softnet drops and time squeezes per second, per CPU that has any.'),
      ],
    },
  },
}
