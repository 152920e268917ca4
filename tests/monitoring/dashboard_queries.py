#!/usr/bin/env python3
"""Fails when a panel query of the Grafana dashboard, its template variables at "All" (.+),
is not evaluated in the promtool tests TESTS; also checks the variables the panels use exist.

Usage: dashboard_queries.py DASHBOARD.json TESTS.yml
"""
import json
import sys

import yaml


def main():
    dashboard = json.load(open(sys.argv[1]))
    tests = yaml.safe_load(open(sys.argv[2]))
    tested = {t["expr"] for test in tests["tests"] for t in test.get("promql_expr_test", [])}
    variables = {v["name"] for v in dashboard["templating"]["list"]}
    missing = []
    for name in ("datasource", "instance", "device"):
        if name not in variables:
            missing.append(f"no template variable {name}")
    count = 0
    for panel in dashboard["panels"]:
        for target in panel["targets"]:
            count += 1
            expr = target["expr"].replace("$instance", ".+").replace("$device", ".+")
            if expr not in tested:
                missing.append(f"panel {panel['title']!r}: {expr} is not tested")
    for line in missing:
        print(line)
    if not missing:
        print(f"{count} panel queries, each tested")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
