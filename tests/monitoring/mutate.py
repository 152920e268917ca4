#!/usr/bin/env python3
"""Mutation test of the rules: applies each kind of fault below to every place of the rules
it fits, runs the promtool unit tests against each mutant, and fails when a mutant passes
them all (the tests would not notice that fault).

  for-shorter / for-longer   an alert's `for` 1 minute shorter, 4 minutes longer
  threshold-0 / -2% / +2% / half / double   each `> N` of an alert (1 MiB becomes 512 KiB
                             or 2 MiB)
  or-branch                  each alternative of an `or` removed (the qdisc-only one, ...)
  sum-to-max                 `sum without (...)` turned into `max without (...)`
  keep-firing                an alert's keep_firing_for removed
  window-1m                  every rate window turned into [1m]
  and-side                   each side of an alert's `and` removed (the floor, the ratio)
  unless-removed             the `unless` of a health alert removed

Usage: mutate.py RULES TESTS.yml... (the tests' rule_files are replaced by each mutant)
"""
import concurrent.futures
import copy
import os
import re
import subprocess
import sys
import tempfile

import yaml

NUMBER = re.compile(r"> (\d+(?:\.\d+)?(?:e[-+]?\d+)?)")


def minutes(d):
    m = re.fullmatch(r"(\d+)m", d)
    return int(m.group(1)) if m else None


def mutants(doc):
    """Yields (description, mutated document)."""
    for gi, group in enumerate(doc["groups"]):
        for ri, rule in enumerate(group["rules"]):
            name = rule.get("alert") or rule.get("record")

            def changed(what, **fields):
                d = copy.deepcopy(doc)
                r = d["groups"][gi]["rules"][ri]
                for k, v in fields.items():
                    if v is None:
                        r.pop(k, None)
                    else:
                        r[k] = v
                return f"{name} [{ri}]: {what}", d

            expr = rule["expr"]
            if "alert" in rule:
                m = minutes(rule.get("for", ""))
                if m:
                    yield changed(f"for {m - 1}m", **{"for": f"{m - 1}m"})
                    yield changed(f"for {m + 4}m", **{"for": f"{m + 4}m"})
                if "keep_firing_for" in rule:
                    yield changed("no keep_firing_for", keep_firing_for=None)
                for match in NUMBER.finditer(expr):
                    value = float(match.group(1))
                    for label, new in (("0", 0), ("-2%", value * 0.98), ("+2%", value * 1.02),
                                       ("half", value / 2), ("double", value * 2)):
                        text = expr[:match.start(1)] + repr(new) + expr[match.end(1):]
                        yield changed(f"threshold {match.group(1)} -> {label}", expr=text)
                sides = expr.rstrip("\n").split("\nand ")
                if len(sides) > 1:
                    for i in range(len(sides)):
                        rest = sides[:i] + sides[i + 1:]
                        yield changed(f"and side {i} removed", expr="\nand ".join(rest))
                if "\nunless " in expr:
                    yield changed("unless removed", expr=expr.split("\nunless ")[0])
            alternatives = expr.rstrip("\n").split("\nor ")
            if len(alternatives) > 1:
                for i in range(len(alternatives)):
                    rest = alternatives[:i] + alternatives[i + 1:]
                    yield changed(f"or branch {i} removed", expr="\nor ".join(rest))
            if "sum without" in expr:
                yield changed("sum turned into max", expr=expr.replace("sum without", "max without"))
    d = copy.deepcopy(doc)
    for group in d["groups"]:
        for rule in group["rules"]:
            rule["expr"] = re.sub(r"\[\d+m\]", "[1m]", rule["expr"])
    yield "every window [1m]", d


def main():
    rules, tests = sys.argv[1], sys.argv[2:]
    if not tests:
        print(__doc__, file=sys.stderr)
        return 2
    with open(rules) as f:
        doc = yaml.safe_load(f)
    work = tempfile.mkdtemp(prefix="sluicemon-mutants-")

    def run(item):
        index, (what, mutant) = item
        path = os.path.join(work, f"mutant{index}.yml")
        with open(path, "w") as f:
            yaml.safe_dump(mutant, f, sort_keys=False)
        files = []
        for t in tests:
            with open(t) as f:
                test = yaml.safe_load(f)
            test["rule_files"] = [path]
            copy_path = os.path.join(work, f"mutant{index}-{os.path.basename(t)}")
            with open(copy_path, "w") as f:
                yaml.safe_dump(test, f, sort_keys=False, width=1000)
            files.append(copy_path)
        r = subprocess.run(["promtool", "test", "rules", *files], capture_output=True, text=True)
        return what, r.returncode != 0

    # The unmutated rules must pass, or every mutant would be "killed" for nothing.
    baseline = run((0, ("unmutated", doc)))
    if baseline[1]:
        print("the unit tests fail on the rules as they are")
        return 1
    items = list(enumerate(mutants(doc), start=1))
    survivors = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for what, killed in pool.map(run, items):
            if not killed:
                survivors.append(what)
    subprocess.run(["rm", "-rf", work])
    for what in survivors:
        print(f"survived: {what}")
    print(f"{len(items)} mutants, {len(items) - len(survivors)} caught by the tests")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
