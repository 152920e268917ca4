#!/usr/bin/env bash
# The network namespaces and qdiscs that the acceptance run, the soak and the end-to-end tests
# watch: two namespaces $ns_a and $ns_b, veth pairs between them, an htb tree that drops.
# Sourced by scripts/harness.sh; run as a command by tests, which name the namespaces in the
# environment:
#
#   ns_a=NAME ns_b=NAME scripts/netns.sh make_namespaces
#   ns_a=NAME ns_b=NAME scripts/netns.sh veth_pair vA vB 77
#   ns_a=NAME scripts/netns.sh htb_tree vA 100kbit

# Two namespaces, IPv6 off (its neighbour and router messages would add drops of their own).
make_namespaces() {
  ip netns add "$ns_a" && ip netns add "$ns_b" || return 1
  for ns in "$ns_a" "$ns_b"; do
    ip netns exec "$ns" sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
    ip -n "$ns" link set lo up
  done
}

# A veth pair DEV_A in A (10.S.0.1) and DEV_B in B (10.S.0.2) with fixed MAC addresses and
# permanent neighbour entries, so no ARP passes through the qdiscs. Extra words go to the
# "ip link add" of both ends (queue counts).
veth_pair() { # DEV_A DEV_B SUBNET [LINK-ARGS...]
  local da=$1 db=$2 s=$3 h
  h=$(printf %02x "$3")
  shift 3
  ip -n "$ns_a" link add "$da" address "02:00:00:00:$h:01" "$@" type veth \
    peer name "$db" address "02:00:00:00:$h:02" "$@" netns "$ns_b" &&
    ip -n "$ns_a" addr add "10.$s.0.1/24" dev "$da" &&
    ip -n "$ns_b" addr add "10.$s.0.2/24" dev "$db" &&
    ip -n "$ns_a" link set "$da" up && ip -n "$ns_b" link set "$db" up &&
    ip -n "$ns_a" neigh replace "10.$s.0.2" lladdr "02:00:00:00:$h:02" dev "$da" nud permanent &&
    ip -n "$ns_b" neigh replace "10.$s.0.1" lladdr "02:00:00:00:$h:01" dev "$db" nud permanent
}

# An htb tree on DEV in A: the root, one class shaped to RATE, and a pfifo leaf of five
# packets, which drops most of a burst. The root's figures already hold the leaf's.
htb_tree() { # DEV RATE
  ip netns exec "$ns_a" tc qdisc add dev "$1" root handle 1: htb default 10 &&
    ip netns exec "$ns_a" tc class add dev "$1" parent 1: classid 1:10 htb rate "$2" ceil "$2" burst 2k quantum 1514 &&
    ip netns exec "$ns_a" tc qdisc add dev "$1" parent 1:10 handle 10: pfifo limit 5
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case ${1:-} in
  make_namespaces | veth_pair | htb_tree) "$@" ;;
  *)
    echo "usage: ns_a=NAME ns_b=NAME $0 make_namespaces|veth_pair|htb_tree ARGS..." >&2
    exit 2
    ;;
  esac
fi
