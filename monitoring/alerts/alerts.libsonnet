// The alerts: one per stage a packet can be lost at, and the health of the data they read.
//
// Every loss alert asks its condition to hold at each evaluation for `for` (at least the
// window: one burst never pages on its own), then keeps firing for `keepFiringFor` after the
// condition last held, so that a scrape gap or a counter reset neither resolves it nor pages
// a second time. Each names the host, the place (interface, CPU, qdisc kind), the stage and
// the rate, and links the runbook's section for what helps.
local util = import '../lib/util.libsonnet';

{
  prometheusAlerts+:: {
    local c = $._config,
    local w = util.suffix(c),
    local sel = c.nodeExporterSelector,
    local hosts = util.hostLabels(c),
    local pct(ratio) = std.toString(ratio * 100) + '%',

    local loss(name, expr, severity, summary, description, forDuration=c['for']) = {
      alert: name,
      expr: expr,
      'for': forDuration,
      keep_firing_for: c.keepFiringFor,
      labels: { severity: severity },
      annotations: {
        summary: summary,
        description: description,
        runbook_url: util.runbook(c, name),
      },
    },
    local health(name, expr, labels, summary, description) = {
      alert: name,
      expr: expr,
      'for': c.healthFor,
      labels: { severity: 'warning' } + labels,
      annotations: {
        summary: summary,
        description: description,
        runbook_url: util.runbook(c, name),
      },
    },
    local rate1 = '{{ $value | printf "%.1f" }}',
    local rate2 = '{{ $value | printf "%.2f" }}',
    local shapers = std.join('|', c.shaperKinds),
    local qdiscDrops = 'instance_device_kind:sluicemon_qdisc_drops:' + w,
    local qdiscPackets = 'instance_device_kind:sluicemon_qdisc_packets:' + w,
    local deviceDrops = 'instance_device:sluicemon_device_drops:' + w,

    // A host up, whose series of one collector are missing: the collector is off, failed, or
    // names its counters otherwise (netdev with --collector.netdev.enable-detailed-metrics).
    local absent(collector, metric, flag) = health(
      'SluicemonCountersAbsent',
      'up{%s} == 1\nunless on (%s) count by (%s) (%s{%s})' % [sel, hosts, hosts, metric, sel],
      { collector: collector },
      '{{ $labels.instance }}: no %s counters (%s)' % [collector, metric],
      '{{ $labels.instance }} is scraped but exports no %s: every sluicemon figure of the %s collector is missing for this host. %s' % [metric, collector, flag],
    ),

    groups+: [
      {
        name: 'sluicemon.alerts',
        rules: [
          loss(
            'SluicemonDeviceDrops',
            '%(d)s > %(t)s\nand %(d)s / (instance_device:sluicemon_packets:%(w)s + %(d)s) > %(r)s' % {
              d: deviceDrops,
              w: w,
              t: c.deviceDropsPerSecond,
              r: c.deviceDropRatio,
            },
            'warning',
            '{{ $labels.instance }} {{ $labels.device }}: %s device drops/s' % rate1,
            'Interface {{ $labels.device }} on {{ $labels.instance }} loses %s packets/s at the device (driver, ring or FIFO: rx_dropped, rx_missed, tx_dropped, FIFO errors) over the last %s, more than %s/s and more than %s of its packets.' % [rate1, c.window, c.deviceDropsPerSecond, pct(c.deviceDropRatio)],
          ),
          loss(
            'SluicemonQdiscDrops',
            '%(q)s{kind!~"%(s)s"} > %(t)s\nand %(q)s / (%(p)s + %(q)s) > %(r)s' % {
              q: qdiscDrops,
              p: qdiscPackets,
              s: shapers,
              t: c.qdiscDropsPerSecond,
              r: c.qdiscDropRatio,
            },
            'warning',
            '{{ $labels.instance }} {{ $labels.device }}: %s qdisc drops/s ({{ $labels.kind }} queue full)' % rate1,
            'The {{ $labels.kind }} root qdisc of {{ $labels.device }} on {{ $labels.instance }} drops %s packets/s over the last %s: its queue overflows (more than %s/s and more than %s of the packets it sends).' % [rate1, c.window, c.qdiscDropsPerSecond, pct(c.qdiscDropRatio)],
          ),
          loss(
            'SluicemonShaperDrops',
            '%s{kind=~"%s"} > %s' % [qdiscDrops, shapers, c.shaperDropsPerSecond],
            'info',
            '{{ $labels.instance }} {{ $labels.device }}: %s drops/s by the {{ $labels.kind }} shaper' % rate1,
            'The {{ $labels.kind }} shaper at the root of {{ $labels.device }} on {{ $labels.instance }} drops %s packets/s over the last %s: traffic exceeds its configured rate. Expected where the shaper is deliberate: silence this alert for that host and device.' % [rate1, c.window],
          ),
          loss(
            'SluicemonQdiscBacklogHigh',
            'instance_device:sluicemon_qdisc_backlog:bytes > %s' % c.qdiscBacklogBytes,
            'warning',
            '{{ $labels.instance }} {{ $labels.device }}: qdisc backlog {{ $value | humanize1024 }}B',
            '{{ $value | humanize1024 }}B wait in the qdiscs of {{ $labels.device }} on {{ $labels.instance }}, more than %s at every evaluation for %s: the link or shaper cannot send as fast as packets arrive, and latency grows.' % [std.toString(c.qdiscBacklogBytes) + ' bytes', c['for']],
          ),
          loss(
            'SluicemonSoftnetDrops',
            'instance_cpu:sluicemon_softnet_dropped:%s > %s' % [w, c.softnetDropsPerSecond],
            'warning',
            '{{ $labels.instance }} cpu {{ $labels.cpu }}: %s softnet drops/s' % rate2,
            'CPU {{ $labels.cpu }} of {{ $labels.instance }} drops %s packets/s at softnet (its input backlog is full) over the last %s, for all interfaces.' % [rate2, c.window],
          ),
          loss(
            'SluicemonSoftnetSqueezes',
            'instance:sluicemon_softnet_times_squeezed:%s > %s' % [w, c.softnetSqueezesPerSecond],
            'info',
            '{{ $labels.instance }} all interfaces: %s softnet time squeezes/s' % rate2,
            'Receive processing on {{ $labels.instance }} ran out of its budget with work left %s times/s over the last %s: no loss yet, but softnet drops follow if it persists.' % [rate2, c.window],
            c.squeezesFor,
          ),
          loss(
            'SluicemonUdpReceiveBufferErrors',
            'instance:sluicemon_udp_rcvbuf_errors:%s > %s' % [w, c.udpBufferErrorsPerSecond],
            'warning',
            '{{ $labels.instance }} sockets: %s UDP receive buffer drops/s' % rate1,
            'UDP sockets on {{ $labels.instance }} drop %s datagrams/s because their receive buffer is full (Udp and Udp6 RcvbufErrors, also counted in InErrors) over the last %s: a receiver reads too slowly for its traffic.' % [rate1, c.window],
          ),
          loss(
            'SluicemonUdpSendBufferErrors',
            'instance:sluicemon_udp_sndbuf_errors:%s > %s' % [w, c.udpBufferErrorsPerSecond],
            'warning',
            '{{ $labels.instance }} sockets: %s UDP send buffer errors/s' % rate1,
            'UDP sends on {{ $labels.instance }} fail %s times/s for want of send buffer space (Udp and Udp6 SndbufErrors) over the last %s.' % [rate1, c.window],
          ),
          loss(
            'SluicemonTcpListenDrops',
            'instance:sluicemon_tcp_listen_drops:%s > %s' % [w, c.tcpListenDropsPerSecond],
            'warning',
            '{{ $labels.instance }} sockets: %s TCP listen drops/s' % rate1,
            'TCP listeners on {{ $labels.instance }} drop %s SYNs or connections/s (TcpExt ListenDrops, overflows of the accept queue among them) over the last %s: a server accepts too slowly or its backlog is too small.' % [rate1, c.window],
          ),
          loss(
            'SluicemonTcpBacklogDrops',
            'instance:sluicemon_tcp_backlog_drops:%s > %s' % [w, c.tcpBacklogDropsPerSecond],
            'warning',
            '{{ $labels.instance }} sockets: %s TCP backlog drops/s' % rate1,
            'TCP sockets on {{ $labels.instance }} drop %s segments/s because the socket backlog is full (TcpExt TCPBacklogDrop) over the last %s.' % [rate1, c.window],
          ),
          loss(
            'SluicemonConntrackDrops',
            'instance:sluicemon_conntrack_drops:%s > %s' % [w, c.conntrackDropsPerSecond],
            'warning',
            '{{ $labels.instance }} conntrack: %s drops/s' % rate2,
            'Connection tracking on {{ $labels.instance }} drops %s packets/s (no table entry: the table is full or the insert failed) over the last %s; new flows fail silently to every other counter.' % [rate2, c.window],
          ),
          loss(
            'SluicemonConntrackTableFull',
            'instance:sluicemon_conntrack_usage:ratio > %s' % c.conntrackUsageRatio,
            'warning',
            '{{ $labels.instance }} conntrack: table {{ $value | humanizePercentage }} full',
            'The connection tracking table of {{ $labels.instance }} is {{ $value | humanizePercentage }} full (more than %s) for %s: once full, new flows are dropped.' % [pct(c.conntrackUsageRatio), c['for']],
          ),
        ],
      },
      {
        name: 'sluicemon.health',
        rules: [
          health(
            'SluicemonExporterDown',
            'up{%s} == 0' % sel,
            {},
            '{{ $labels.instance }}: node exporter down',
            'Prometheus cannot scrape the node exporter of {{ $labels.instance }} (job {{ $labels.job }}) for %s: none of its sluicemon figures or alerts are current.' % c.healthFor,
          ),
          health(
            'SluicemonNoExporters',
            'absent(up{%s})' % sel,
            {},
            'no node exporter targets',
            'Prometheus has no target for {%s}: no host has sluicemon figures.' % sel,
          ),
          health(
            'SluicemonCollectorFailed',
            'node_scrape_collector_success{%s, collector=~"netdev|qdisc|softnet|netstat|conntrack"} == 0' % sel,
            {},
            '{{ $labels.instance }}: the {{ $labels.collector }} collector fails',
            'The node exporter of {{ $labels.instance }} reports its {{ $labels.collector }} collector failing for %s (see its log): the figures it gives are missing or stale.' % c.healthFor,
          ),
          absent('netdev', 'node_network_receive_drop_total',
                 'With --collector.netdev.enable-detailed-metrics the exporter renames its counters (node_network_receive_dropped_total, ...): remove that flag.'),
          absent('qdisc', 'node_qdisc_drops_total',
                 'The qdisc collector is off by default: add --collector.qdisc to the exporter ARGS and restart it.'),
          absent('softnet', 'node_softnet_dropped_total',
                 'Check that --no-collector.softnet is not set.'),
        ],
      },
    ],
  },
}
