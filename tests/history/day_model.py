# The reference of the day rules. Each input line holds the days of a history's items, oldest
# first (ISO dates, space-separated); for each the script prints the list the history must
# show: the first date block's separator ("D" and the day), then the items, with a separator
# before the first item of every later day, and nothing else.
import sys

for line in sys.stdin:
    out = []
    last = None
    for day in line.split():
        if day != last:
            out.append("D" + day)
            last = day
        out.append(day)
    print(" ".join(out))
