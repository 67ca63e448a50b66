#!/usr/bin/env python3
"""The one table of `make bench`: every TABLE-ROW line (bench/BenchTable.h) of the benchmarks' outputs,
in the order given, as a Markdown table on standard output. Usage: Table.py OUTPUT..."""
import sys

print("| budget | figure | baseline, same run | ratio, min | ratio, median |")
print("|---|---|---|---:|---:|")
for path in sys.argv[1:]:
    with open(path, errors="replace") as output:
        for line in output:
            cells = line.rstrip("\n").split("\t")
            if cells[0] == "TABLE-ROW" and len(cells) == 6:
                print("| " + " | ".join(cell.replace("|", "\\|") for cell in cells[1:]) + " |")
