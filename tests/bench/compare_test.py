"""The comparison of scripts/bench: which differences fail a run."""
import importlib.machinery
import importlib.util
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
loader = importlib.machinery.SourceFileLoader("bench", os.path.join(HERE, "..", "..", "scripts", "bench"))
spec = importlib.util.spec_from_loader("bench", loader)
bench = importlib.util.module_from_spec(spec)
loader.exec_module(bench)


def run(host, date, times, **extra):
    """A saved run: {name: ns} on `host` at `date`."""
    entries = []
    for name, ns in times.items():
        e = {"name": name, "run_name": name, "run_type": "iteration", "cpu_time": ns,
             "real_time": ns, "time_unit": "ns", "program": "p"}
        e.update(extra.get(name, {}))
        entries.append(e)
    return {"context": {"host_name": host, "date": date}, "benchmarks": entries}


BASE = {"BM_UpdateDispatch/10": 100.0, "BM_HandWrittenLoopSameComponents/10": 50.0,
        "BM_Other": 10.0}


class CompareTest(unittest.TestCase):
    def verdict(self, now_times, host="a", date="2026-01-01T10:00:00+00:00", extra=None):
        base = run("a", "2026-01-01T09:00:00+00:00", BASE)
        now = run(host, date, now_times, **(extra or {}))
        absolute = bench.same_sitting(now, base, 12)
        return bench.compare(now, base, 1.5, absolute)[1]

    def test_which_figures_fail(self):
        cases = [
            # (what, figures now, host, date, keys that fail)
            ("unchanged", BASE, "a", "2026-01-01T10:00:00+00:00", []),
            ("absolute slowdown, same sitting", dict(BASE, BM_Other=16.0), "a",
             "2026-01-01T10:00:00+00:00", ["p:BM_Other"]),
            ("absolute slowdown, other machine: shown only", dict(BASE, BM_Other=16.0), "b",
             "2026-01-01T10:00:00+00:00", []),
            ("absolute slowdown, a day later: shown only", dict(BASE, BM_Other=16.0), "a",
             "2026-01-02T10:00:00+00:00", []),
            ("whole machine twice as slow: the pair holds", {k: 2 * v for k, v in BASE.items()},
             "b", "2026-01-03T10:00:00+00:00", []),
            ("dispatch slower against its loop, any machine",
             dict(BASE, **{"BM_UpdateDispatch/10": 160.0}), "b", "2026-01-03T10:00:00+00:00",
             ["p:BM_UpdateDispatch/10 (pair)"]),
        ]
        for what, times, host, date, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.verdict(times, host, date), expected)

    def test_figures_use_the_measured_clock_the_median_and_skip_errors(self):
        r = run("a", "d", {"A": 1.0, "B/real_time": 1.0, "C": 1.0},
                **{"A": {"cpu_time": 2.0, "time_unit": "us"},
                   "B/real_time": {"cpu_time": 9.0, "real_time": 3.0},
                   "C": {"error_occurred": True}})
        r["benchmarks"].append({"name": "A_median", "run_name": "A", "run_type": "aggregate",
                                "aggregate_name": "median", "cpu_time": 5.0, "real_time": 5.0,
                                "time_unit": "ns", "program": "p"})
        self.assertEqual(bench.figures(r), {"p:A": 5.0, "p:B/real_time": 3.0})


if __name__ == "__main__":
    sys.exit(unittest.main())
