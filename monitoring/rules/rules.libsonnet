// The recording rules: what sluicemon shows, per second over the window, from node_exporter's
// default series (1.5, with its qdisc collector switched on).
//
// How node_exporter's counters map onto the files sluicemon reads:
//
//   sluicemon                                  node_exporter
//   rx_dropped + rx_missed_errors              node_network_receive_drop_total
//   tx_dropped                                 node_network_transmit_drop_total
//   rx_fifo_errors, tx_fifo_errors             node_network_{receive,transmit}_fifo_total
//   root qdisc drops, backlog (bytes)          node_qdisc_drops_total, node_qdisc_backlog
//   softnet dropped, time_squeeze, per CPU     node_softnet_{dropped,times_squeezed}_total
//   Udp/Udp6 RcvbufErrors, SndbufErrors        node_netstat_Udp{,6}_{Rcvbuf,Sndbuf}Errors
//   TcpExt ListenOverflows, ListenDrops        node_netstat_TcpExt_Listen{Overflows,Drops}
//   TcpExt TCPBacklogDrop                      node_netstat_TcpExt_TCPBacklogDrop (only with
//                                              --collector.netstat.fields naming it)
//   nf_conntrack drop, early_drop, insert_failed node_nf_conntrack_stat_* (summed over CPUs)
//   conntrack entries and limit                node_nf_conntrack_entries{,_limit}
//
// node_exporter's receive drop counter already holds the missed packets (as /proc/net/dev
// does), so the device sum adds each counter once. Its qdisc collector reports each device's
// root qdisc only: ingress qdisc drops appear in no series at all.
//
// A rate over the window keeps its series through a scrape gap shorter than the window
// (a range keeps the samples before the gap); the gauges fall back to their last value within
// the hold window, so no recorded series vanishes in a short gap.
local util = import '../lib/util.libsonnet';

{
  prometheusRules+:: {
    local c = $._config,
    local rate(metric) = util.rate(c, metric),
    local w = util.suffix(c),
    local held(metric) = util.held(c, metric),

    groups+: [
      {
        name: 'sluicemon.rules',
        rules: [
          // RX-DROP/s + RX-MISS/s.
          { record: 'instance_device:sluicemon_rx_drops:' + w, expr: rate('node_network_receive_drop_total') },
          // TX-DROP/s.
          { record: 'instance_device:sluicemon_tx_drops:' + w, expr: rate('node_network_transmit_drop_total') },
          // FIFO-ERR/s: receive and transmit FIFO errors together.
          {
            record: 'instance_device:sluicemon_fifo_errors:' + w,
            expr: '%s\n+ %s' % [rate('node_network_receive_fifo_total'), rate('node_network_transmit_fifo_total')],
          },
          // The drops per second of the window's graph: every device counter, qdiscs apart.
          {
            record: 'instance_device:sluicemon_device_drops:' + w,
            expr: std.join('\n+ ', [rate(m) for m in [
              'node_network_receive_drop_total',
              'node_network_transmit_drop_total',
              'node_network_receive_fifo_total',
              'node_network_transmit_fifo_total',
            ]]),
          },
          // The packets the device moved, for the drop ratio.
          {
            record: 'instance_device:sluicemon_packets:' + w,
            expr: '%s\n+ %s' % [rate('node_network_receive_packets_total'), rate('node_network_transmit_packets_total')],
          },
          // The root qdisc's drops and sent packets, per kind (for the alerts that tell a
          // shaper from a queue overflow).
          { record: 'instance_device_kind:sluicemon_qdisc_drops:' + w, expr: rate('node_qdisc_drops_total') },
          { record: 'instance_device_kind:sluicemon_qdisc_packets:' + w, expr: rate('node_qdisc_packets_total') },
          // QDISC-DROPS per second. A device has one root qdisc at a time; summing over
          // `kind` keeps one series when the root is replaced by another kind, and counts the
          // old one's drops while they are still in the window.
          {
            record: 'instance_device:sluicemon_qdisc_drops:' + w,
            expr: 'sum without (kind) (instance_device_kind:sluicemon_qdisc_drops:%s)' % w,
          },
          // QDISC-BACKLOG: bytes queued at the last scrape (the last one before a gap). One
          // root qdisc at a time: the current one, or in a gap the fullest one last seen.
          {
            record: 'instance_device:sluicemon_qdisc_backlog:bytes',
            expr: 'max without (kind) (node_qdisc_backlog{%s})\nor max without (kind) (%s)' % [c.nodeExporterSelector, held('node_qdisc_backlog')],
          },
          // Every drop of an interface, qdisc drops included (what sluicemon's total and
          // ranking count); an interface without qdisc figures counts its device drops.
          {
            record: 'instance_device:sluicemon_drops:' + w,
            expr: |||
              (
                instance_device:sluicemon_device_drops:%(w)s
                + instance_device:sluicemon_qdisc_drops:%(w)s
              )
              or instance_device:sluicemon_device_drops:%(w)s
              or instance_device:sluicemon_qdisc_drops:%(w)s
            ||| % { w: w },
          },
          // The softnet line, per CPU and per host (softnet is host-wide: no device).
          { record: 'instance_cpu:sluicemon_softnet_dropped:' + w, expr: rate('node_softnet_dropped_total') },
          { record: 'instance_cpu:sluicemon_softnet_times_squeezed:' + w, expr: rate('node_softnet_times_squeezed_total') },
          {
            record: 'instance:sluicemon_softnet_dropped:' + w,
            expr: 'sum without (cpu) (instance_cpu:sluicemon_softnet_dropped:%s)' % w,
          },
          {
            record: 'instance:sluicemon_softnet_times_squeezed:' + w,
            expr: 'sum without (cpu) (instance_cpu:sluicemon_softnet_times_squeezed:%s)' % w,
          },
          // Socket buffers, IPv4 and IPv6 together (either alone where the other is absent).
          { record: 'instance:sluicemon_udp_rcvbuf_errors:' + w, expr: util.both(rate('node_netstat_Udp_RcvbufErrors'), rate('node_netstat_Udp6_RcvbufErrors')) },
          { record: 'instance:sluicemon_udp_sndbuf_errors:' + w, expr: util.both(rate('node_netstat_Udp_SndbufErrors'), rate('node_netstat_Udp6_SndbufErrors')) },
          // Listen queues: ListenDrops counts every SYN or connection a listener dropped,
          // the overflows of its accept queue among them.
          { record: 'instance:sluicemon_tcp_listen_overflows:' + w, expr: rate('node_netstat_TcpExt_ListenOverflows') },
          { record: 'instance:sluicemon_tcp_listen_drops:' + w, expr: rate('node_netstat_TcpExt_ListenDrops') },
          { record: 'instance:sluicemon_tcp_backlog_drops:' + w, expr: rate('node_netstat_TcpExt_TCPBacklogDrop') },
          // Connection tracking: packets dropped for want of a table entry (table full, or
          // the insert lost), entries evicted early to make room, and the table's use.
          {
            record: 'instance:sluicemon_conntrack_drops:' + w,
            expr: '%s\n+ %s' % [rate('node_nf_conntrack_stat_drop'), rate('node_nf_conntrack_stat_insert_failed')],
          },
          { record: 'instance:sluicemon_conntrack_early_drops:' + w, expr: rate('node_nf_conntrack_stat_early_drop') },
          {
            record: 'instance:sluicemon_conntrack_usage:ratio',
            // The last values within the hold window: the current ones while scrapes come.
            expr: '%s / %s' % [held('node_nf_conntrack_entries'), held('node_nf_conntrack_entries_limit')],
          },
        ],
      },
    ],
  },
}
