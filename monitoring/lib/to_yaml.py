#!/usr/bin/env python3
"""Writes the rule groups jsonnet printed as JSON (standard input) as Prometheus YAML
(standard output): each rule's keys in the order Prometheus documents them, and expressions
of several lines as literal blocks, so that the committed file reads like a hand-written one."""
import json
import sys

import yaml

ORDER = ["record", "alert", "expr", "for", "keep_firing_for", "labels", "annotations"]


class Literal(str):
    pass


def literal(dumper, value):
    return dumper.represent_scalar("tag:yaml.org,2002:str", value, style="|")


yaml.SafeDumper.add_representer(Literal, literal)


def rule(r):
    out = {k: r[k] for k in ORDER if k in r}
    out.update({k: v for k, v in r.items() if k not in out})
    if "\n" in out["expr"]:
        out["expr"] = Literal(out["expr"].rstrip("\n") + "\n")
    return out


def main():
    doc = json.load(sys.stdin)
    groups = [{"name": g["name"], "rules": [rule(r) for r in g["rules"]]} for g in doc["groups"]]
    sys.stdout.write(sys.argv[1] if len(sys.argv) > 1 else "")
    yaml.safe_dump({"groups": groups}, sys.stdout, sort_keys=False, width=100,
                   default_flow_style=False, allow_unicode=True)


if __name__ == "__main__":
    main()
