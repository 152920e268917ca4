// What a fleet tunes: which targets are node exporters, the rate window, the thresholds and
// the durations of the alerts. Override in a mixin of your own:
//
//   (import 'sluicemon/mixin.libsonnet') + { _config+:: { window: '10m', for: '10m' } }
//
// The window must hold at least four scrape intervals: 5m for the usual 15 s scrape and for
// a 1 minute scrape alike; 10m or more for slower ones. Keep `for` at least as long as the
// window, so that one burst, however large, never pages on its own: a burst stays in a rate
// for one window only.
{
  _config+:: {
    // The node exporters' series, and the labels that name one of them.
    nodeExporterSelector: 'job="node"',
    hostLabels: ['instance', 'job'],

    window: '5m',
    // How long a value stays after its last scrape when a target misses scrapes (the
    // backlog, the conntrack table): a gap shorter than this keeps every recorded series.
    holdWindow: '5m',

    'for': '5m',
    squeezesFor: '15m',
    // Once firing, an alert stays firing this long after its condition stops holding: a
    // scrape gap or one quiet window does not resolve it and page again.
    keepFiringFor: '5m',
    healthFor: '5m',

    // Packets per second, and (where a packet count exists) the share of the packets lost,
    // both of which must be exceeded: the rate is the floor, the ratio keeps a busy link's
    // normal handful of drops quiet.
    deviceDropsPerSecond: 1,
    deviceDropRatio: 0.0001,
    qdiscDropsPerSecond: 1,
    qdiscDropRatio: 0.0001,
    // Shapers drop by design when traffic exceeds their rate: their drops page apart (info),
    // from a floor of their own.
    shaperKinds: ['cake', 'cbq', 'hfsc', 'htb', 'tbf'],
    shaperDropsPerSecond: 1,
    qdiscBacklogBytes: 1048576,
    softnetDropsPerSecond: 0.1,
    softnetSqueezesPerSecond: 0.1,
    udpBufferErrorsPerSecond: 1,
    tcpListenDropsPerSecond: 1,
    tcpBacklogDropsPerSecond: 1,
    conntrackDropsPerSecond: 0.1,
    conntrackUsageRatio: 0.9,

    // Each alert's runbook_url: this base and the alert's section.
    runbookBase: 'file:///usr/share/doc/sluicemon/runbook.md',

    // The dashboard.
    dashboardUid: 'sluicemon-fleet',
    dashboardTopk: 10,
  },
}
