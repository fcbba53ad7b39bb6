"""What a callgrind profile (one part, as a dump writes it) counted: the instructions in all, the
calls of a function, and the instructions spent inside functions, callees included.

Read from callgrind's own output format (names compressed or not, positions as lines), so no
annotation tool's layout is parsed."""

import re

NAME = re.compile(r"\((\d+)\)(?: (.*))?$")


class Part:
    def __init__(self, path):
        self.path = path
        self.number = 0
        self.total = 0
        self.edges = []  # (caller, callee, calls, inclusive instructions)
        names = {}

        def name(text):
            found = NAME.match(text)
            if not found:
                return text
            if found.group(2) is not None:
                names[found.group(1)] = found.group(2)
            return names.get(found.group(1), text)

        function = callee = None
        calls = None
        summary = None
        with open(path, errors="replace") as lines:
            for line in lines:
                line = line.rstrip("\n")
                if calls is not None:
                    # The line after calls= holds the call's inclusive cost.
                    words = line.split()
                    self.edges.append((function, callee, calls, int(words[1]) if len(words) > 1 else 0))
                    calls = None
                elif line.startswith("fn="):
                    function = name(line[3:])
                elif line.startswith("cfn="):
                    callee = name(line[4:])
                elif line.startswith("calls="):
                    calls = int(line[6:].split()[0])
                elif line.startswith("part:"):
                    self.number = int(line.split()[1])
                elif line.startswith("summary:") or line.startswith("totals:"):
                    summary = int(line.split()[1])
                elif line.startswith(("fl=", "fi=", "fe=", "ob=", "cob=", "cfl=", "cfi=")):
                    # File and object names share the compression tables by kind, not with functions.
                    continue
        self.total = summary or 0

    def calls_of(self, pattern, unless_from=None):
        """Calls of the functions that match, but for those from callers that match unless_from."""
        wanted = re.compile(pattern)
        other = re.compile(unless_from) if unless_from else None
        return sum(calls for caller, callee, calls, _ in self.edges
                   if wanted.search(callee) and not (other and caller and other.search(caller)))

    def inside(self, pattern):
        """Instructions in the functions that match, and in what they call, counted once: calls
        among them are left out."""
        wanted = re.compile(pattern)
        return sum(cost for caller, callee, _, cost in self.edges
                   if wanted.search(callee) and not (caller and wanted.search(caller)))


def parts(prefix):
    """Every part written with --callgrind-out-file=prefix, by part number."""
    import glob
    found = [Part(path) for path in glob.glob(prefix + "*")]
    return sorted(found, key=lambda part: part.number)
