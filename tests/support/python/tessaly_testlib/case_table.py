"""The reporting shared by the table-driven test scripts (tests/gltf_checks/):
each case gives its name and its problems; a case without problems passed."""


def run_problems(code, expected_code, output, present=(), absent=()):
    """What is wrong with a run: its exit code, and texts its output must
    or must not hold."""
    problems = [] if code == expected_code else ["exit code %d, not %d" % (code, expected_code)]
    problems += ["no %r in the output" % text for text in present if text not in output]
    problems += ["%r in the output" % text for text in absent if text in output]
    return problems


def report(results):
    """Prints each (name, problems, detail) as passed or failed, with the
    detail (the run's output, figures) after a failure or, when short,
    after a pass, then the count line; gives the exit code."""
    failed = 0
    for name, problems, detail in results:
        if problems:
            failed += 1
            print("FAILED: %s: %s\n%s" % (name, "; ".join(problems), detail))
        else:
            print("ok: %s%s" % (name, ": " + detail if detail and "\n" not in detail else ""))
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0
